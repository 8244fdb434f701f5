/*
 * Paints a shape element's figures and lines directly and leaves the other visible types to child
 * controls made on demand. MakeInnerControls picks the child by ShapeType: a picture goes to
 * m_picture, while bar codes, instruments and charts share m_inner, so the first one made keeps
 * that slot. Paint and Draw both end in paintFigure, which takes its geometry from ShapeFigurePath
 * or ShapeLine and then adds the top text. PictureFile and the name given to an inner control are
 * taken up when the child is made, so they have to be set before that.
 */
#include "forms/shape.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/shape_barcode.h"
#include "forms/shape_chart.h"
#include "forms/shape_instrument.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/graphics.h"
#include "storage/resources/path_macros.h"
#include "storage/resources/project_folders.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace zentra {

namespace {

// The sample values the bar code shows until a script sets the real one.
const QString kLoadedSample = QStringLiteral("123456");
const QString kDrawnSample = QStringLiteral("1234567890");

// Relies on the six closed figures being numbered 0 to 5 without a gap.
bool isFigure(int type)
{
    return type >= shape_type::Rectangle && type <= shape_type::Circle;
}

}  // namespace

const QStringList& ShapeTypeNames()
{
    // Built on the first call and then shared by reference. The order must follow the shape_type
    // numbers: entry 14, "Bar Code", is shape_type::BarCode.
    static const QStringList names{QStringLiteral("Rectangle"),
                                   QStringLiteral("Square"),
                                   QStringLiteral("Rectangle (rounded)"),
                                   QStringLiteral("Square (rounded)"),
                                   QStringLiteral("Ellipsis"),
                                   QStringLiteral("Circle"),
                                   QStringLiteral("Line Up"),
                                   QStringLiteral("Line Down"),
                                   QStringLiteral("Line Left"),
                                   QStringLiteral("Line Right"),
                                   QStringLiteral("Line Left-Top Right-Bottom"),
                                   QStringLiteral("Line Left-Bottom Right-Top"),
                                   QStringLiteral("Nothing"),
                                   QStringLiteral("Picture"),
                                   QStringLiteral("Bar Code"),
                                   QStringLiteral("Compass"),
                                   QStringLiteral("Meter"),
                                   QStringLiteral("Chart Bar"),
                                   QStringLiteral("Chart Pie"),
                                   QStringLiteral("Chart Gantt"),
                                   QStringLiteral("LED"),
                                   QStringLiteral("Document")};
    return names;
}

QPainterPath ShapeFigurePath(int type, int width, int height, int penWidth)
{
    QPainterPath path;
    if (!isFigure(type))
        return path;
    // These figures use the smaller side both ways and stay at the top-left corner: an element of
    // 100 by 40 gives a box of 40 by 40.
    const bool square = type == shape_type::Square || type == shape_type::RoundSquare || type == shape_type::Circle;
    const int side = std::min(width, height);
    const QRectF box(0, 0, square ? side : width, square ? side : height);
    const double corner = 5.0 * std::max(penWidth, 0) / 2.0;  // the corner ellipse's radii
    switch (type) {
    case shape_type::Rectangle:
    case shape_type::Square: path.addRect(box); break;
    case shape_type::RoundRect:
    case shape_type::RoundSquare:
        // A pen width of 4 gives radii of 10; a width of 0 or less gives 0, and the figure falls
        // back to plain corners.
        if (corner > 0)
            path.addRoundedRect(box, corner, corner);
        else
            path.addRect(box);
        break;
    default: path.addEllipse(box); break;
    }
    return path;
}

QLineF ShapeLine(int type, int width, int height)
{
    // The last pixel column and row lie one short of the size: 100 by 40 gives right 99 and bottom
    // 39. The clamp keeps an element of size 0 from getting negative coordinates.
    const double right = std::max(width - 1, 0), bottom = std::max(height - 1, 0);
    switch (type) {
    case shape_type::LineUp:
    case shape_type::LineDiagonalUp: return {0, 0, right, 0};
    case shape_type::LineDown: return {0, bottom, right, bottom};
    case shape_type::LineLeft: return {0, 0, 0, bottom};
    case shape_type::LineRight: return {right, 0, right, bottom};
    case shape_type::LineDiagonalDown: return {0, 0, right, bottom};
    default: return {};
    }
}

const TClassInfo* TShape1::StaticClassInfo()
{
    // TShape1 adds no properties of its own to those of TZPanel; the builder callback is empty.
    static const TClassInfo* info = DefineClass<TShape1, TZPanel>("TShape1", [](PropBuilder<TShape1>&) {});
    return info;
}

TShape1::TShape1(TComponent* owner) : TZPanel(owner)
{
    SetBevelOuter(bvNone);
}

TZThread* TShape1::Session() const
{
    // Climbs the owner chain to the nearest form, so a shape owned by another component inside a
    // form still finds the session. Without a form above it the result is null, and PicturePath
    // then gives an empty path.
    for (TComponent* owner = Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TDForm*>(owner))
            return form->Session();
    return nullptr;
}

QString TShape1::PicturePath() const
{
    // Three cases follow: a name with a bracket is expanded as a macro, a plain file name is
    // looked up in two folders, and anything else, such as a name with a folder in it, gives an
    // empty path.
    if (PictureFile.isEmpty())
        return {};
    TZThread* session = Session();
    if (PictureFile.contains(u'[')) {
        if (!session)
            return {};
        try {
            return ResolvePath(ExpandPathMacros(PictureFile, *session));
        } catch (const std::exception&) {
            return {};  // a macro the application lacks, or a path leaving its folder
        }
    }
    // A plain name: the project's resources (where the record's reading fetched it), else
    // the application's folder.
    if (!session || !IsPlainFileName(PictureFile))
        return {};
    try {
        const QString fetched = ResolvePath(JoinStoredPath(ServerCopyFolderOf(*session), PictureFile));
        // The fetched copy is taken only if it is on disk. The path in the application's folder
        // below is returned without that test, so a caller must expect the load to fail.
        if (QFileInfo::exists(fetched))
            return fetched;
    } catch (const std::exception&) {
        // No resource folder: only the application's folder is left.
    }
    const QString folder = session->Application ? session->Application->InstalledFolder : QString();
    return folder.isEmpty() ? QString() : ResolvePath(JoinStoredPath(folder, PictureFile));
}

void TShape1::makePicture()
{
    // The file is loaded only when the image is first made. Later calls keep the loaded picture
    // and just reapply Stretched, the stacking order and visibility.
    if (!m_picture) {
        auto* image = new TImage(this);
        image->SetParent(this);
        image->SetBounds(0, 0, Width(), Height());
        m_picture = image;
        const QString path = PicturePath();
        try {
            if (!path.isEmpty())
                image->Picture()->LoadFromFile(path);
        } catch (const std::exception&) {
            // A picture that cannot be read leaves the image empty.
        }
    }
    m_picture->SetStretch(Stretched);
    m_picture->BringToFront();
    m_picture->SetVisible(true);
}

void TShape1::makeBarCode(const QString& sample)
{
    // Any inner control already present is kept, whatever its kind. The sample is therefore used
    // only on the first making and does not overwrite a value set since then.
    if (m_inner)
        return;
    auto* code = new TBarCode1(Owner() ? Owner() : this);
    if (!ElementName.isEmpty())
        code->SetName(ElementName + QStringLiteral("_BARCODE"));
    code->SetParent(this);
    code->SetBounds(0, 0, Width(), Height());
    code->SetAlign(alClient);
    code->SetText(sample);
    code->SetVisible(true);
    m_inner = code;
}

void TShape1::MakeInnerControls()
{
    // Inner controls belong to the shape's owner, normally the form, and only have the shape as
    // parent; without an owner the shape owns them itself.
    TComponent* owner = Owner() ? Owner() : this;
    switch (ShapeType) {
    case shape_type::Picture:
        if (!ElementName.isEmpty())
            SetName(ElementName);
        makePicture();
        return;
    case shape_type::BarCode: makeBarCode(kLoadedSample); return;
    case shape_type::Compass:
    case shape_type::Meter:
    case shape_type::Led:
        if (!m_inner) {
            const TInstrumentKind kind = ShapeType == shape_type::Compass ? TInstrumentKind::Compass
                                         : ShapeType == shape_type::Meter ? TInstrumentKind::Meter
                                                                          : TInstrumentKind::Led;
            auto* instrument = new TInstrument1(owner, kind);
            instrument->SetParent(this);
            // A meter leaves a margin of one pixel on each side: in an element 100 wide it starts
            // at 1 and is 98 wide.
            if (kind == TInstrumentKind::Meter)
                instrument->SetBounds(1, 1, Width() - 2, Height() - 2);
            else
                instrument->SetBounds(0, 0, Width(), Height());
            instrument->SetText(QStringLiteral("0"));
            instrument->SetVisible(true);
            if (!ElementName.isEmpty())
                instrument->SetName(ElementName);
            m_inner = instrument;
        }
        return;
    case shape_type::ChartBar:
    case shape_type::ChartPie:
    case shape_type::ChartGantt:
        if (!m_inner) {
            const TChartKind kind = ShapeType == shape_type::ChartBar   ? TChartKind::Bar
                                    : ShapeType == shape_type::ChartPie ? TChartKind::Pie
                                                                        : TChartKind::Gantt;
            auto* chart = new TChart1(owner, kind);
            chart->SetParent(this);
            chart->SetBounds(1, 1, Width() - 2, Height() - 2);
            chart->SetVisible(true);
            if (!ElementName.isEmpty())
                chart->SetName(ElementName);
            // The series name is built from the chart's name, so the name has to be set first: a
            // chart named SALES gets the series SALES_BAR, SALES_PIE or SALES_GANTT.
            const char* suffix = kind == TChartKind::Bar ? "_BAR" : kind == TChartKind::Pie ? "_PIE" : "_GANTT";
            chart->SeriesName = chart->Name() + QLatin1String(suffix);
            m_inner = chart;
        }
        // Leaves the switch instead of returning, so the alignment below also runs for a chart
        // made earlier. If m_inner holds another kind of control, the cast there gives null and
        // nothing is aligned.
        break;
    case shape_type::Document:
        if (!ElementName.isEmpty())
            SetName(ElementName);
        return;
    default: return;
    }
    // A chart fills its parent, and its element fills the panel it stands on.
    if (auto* chart = dynamic_cast<TChart1*>(m_inner.get())) {
        SetAlign(alClient);
        chart->SetAlign(alClient);
    }
}

void TShape1::SetDesigning(bool on)
{
    Designing = on;
    SetEnabled(!on);
    if (on)
        SetColor(clCream);
}

void TShape1::paintFigure(TCanvas& canvas, int x, int y) const
{
    QPainter& p = *canvas.Painter();
    p.save();
    p.translate(x, y);
    QPen pen(ToQColor(PenColor));
    // The outline is at least one pixel wide, while the corner radii below use PenWidth as it
    // stands: a width of 0 draws a one-pixel outline with plain corners.
    pen.setWidth(std::max(PenWidth, 1));
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    if (isFigure(ShapeType)) {
        // The pen is centred on the path: inset it by half the pen so the outline stays
        // inside the element, as the framework's figures do.
        const double inset = pen.widthF() / 2.0;
        const QPainterPath outline = ShapeFigurePath(ShapeType, Width(), Height(), PenWidth);
        const QRectF box = outline.boundingRect();
        // A point is scaled first and shifted second, the reverse of the call order. For a box 100
        // wide and a pen of 4, the inset is 2 and the factor 0.96, so the path runs from 2 to 98
        // and the pen's outer edge from 0 to 100. The lower limit of 1 on the divisor avoids
        // dividing by zero on an empty box.
        QTransform fit;
        fit.translate(inset, inset);
        fit.scale((box.width() - 2 * inset) / std::max(box.width(), 1.0),
                  (box.height() - 2 * inset) / std::max(box.height(), 1.0));
        // Smoothing starts at the rounded rectangle; the plain rectangle and square keep hard
        // edges.
        p.setRenderHint(QPainter::Antialiasing, ShapeType >= shape_type::RoundRect);
        p.setBrush(ToQColor(FillColor));
        p.drawPath(fit.map(outline));
    } else if (const QLineF line = ShapeLine(ShapeType, Width(), Height()); !line.isNull()) {
        // A line whose two ends coincide counts as null and is skipped, so "Line Up" on an element
        // one pixel wide draws nothing.
        p.drawLine(line);
    }
    p.restore();
    if (!TopText.isEmpty()) {
        // The painter's shift has been undone by now, so the band adds x and y itself. It is 30
        // pixels high whatever the element's height.
        TRect band{x, y, x + Width(), y + 30};
        canvas.Brush()->SetStyle(bsClear);
        canvas.DrawText(TopText, band, dtLeft | dtNoPrefix | dtWordBreak);
        // The canvas outlives this call, so the brush goes back to solid for whatever is drawn
        // next.
        canvas.Brush()->SetStyle(bsSolid);
    }
}

void TShape1::Draw(TCanvas& canvas, int x, int y)
{
    SetCaption(QString());
    if (ShapeType == shape_type::Picture)
        makePicture();
    else if (ShapeType == shape_type::BarCode)
        makeBarCode(kDrawnSample);
    paintFigure(canvas, x, y);
}

void TShape1::Paint(TCanvas& canvas)
{
    // The panel's face has to come first, or it would cover the figure.
    TZPanel::Paint(canvas);
    // The top text is drawn with the canvas font, so the element's own font is put there before
    // paintFigure runs. Draw does not do this and uses the font the caller left on its canvas.
    canvas.Font()->Assign(Font());
    paintFigure(canvas, 0, 0);
}

}  // namespace zentra
