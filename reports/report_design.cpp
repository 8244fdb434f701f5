/*
 * Opens a form's report page as controls that can be edited and writes the result back.
 * BeginReportDesign builds a page view, a band view for each band and a cell or shape view for
 * each element; ApplyReportDesign collects them into a new definition, and EndReportDesign does
 * that and then removes the controls. During the design, places and sizes live in the controls,
 * while the other settings live in the views' own copies of the data, which the inspector rows
 * change. The page's definition stays untouched until it is applied.
 */
#include "reports/report_design.h"

#include "forms/dform.h"
#include "forms/shape.h"
#include "platform/format/number_text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "reports/report_form.h"
#include "reports/report_records.h"
#include "storage/schema/form_record_schema.h"

#include <QPainter>

#include <algorithm>

namespace zentra::reports {

namespace {

// The casts of these helpers are unchecked: an inspector's rows must be given controls of the
// class they were made for.
TReportPageView& pageView(TControl& c)
{
    return static_cast<TReportPageView&>(c);
}
const TReportPageView& pageView(const TControl& c)
{
    return static_cast<const TReportPageView&>(c);
}
TReportBandView& bandView(TControl& c)
{
    return static_cast<TReportBandView&>(c);
}
const TReportBandView& bandView(const TControl& c)
{
    return static_cast<const TReportBandView&>(c);
}
TReportCellView& cellView(TControl& c)
{
    return static_cast<TReportCellView&>(c);
}
const TReportCellView& cellView(const TControl& c)
{
    return static_cast<const TReportCellView&>(c);
}

int numberOr(const QString& text, int current)
{
    return int(StrToInt64Safe(text, current));
}

// A row over an integer member of the page's setup; the page lays its bands out again.
ElementRow pageNumberRow(quint16 tag, int ReportDefinition::*member)
{
    // Both lambdas capture the member pointer by value, because the row is kept in a static
    // inspector and outlives this call. Reading goes through the control passed in, so the same
    // row works for whichever page view is shown.
    return FieldRow(
        record_schema::ReportPage().Row(tag),
        [member](const TControl& c) { return QString::number(pageView(c).Settings.*member); },
        [member](TControl& c, const QString& text) {
            TReportPageView& page = pageView(c);
            page.Settings.*member = numberOr(text, page.Settings.*member);
            page.LayoutBands();
        });
}

const QStringList& bandChoices()
{
    // The positions must follow the numbers of BandKind, since the inspector casts between the
    // two: position 4 is Group Header and has to stay so.
    static const QStringList choices{QStringLiteral("Report Header"), QStringLiteral("Report Footer"),
                                     QStringLiteral("Page Header"),   QStringLiteral("Page Footer"),
                                     QStringLiteral("Group Header"),  QStringLiteral("Group Footer"),
                                     QStringLiteral("Detail")};
    return choices;
}

const QStringList& yesNo()
{
    // The position is the stored value: 0 for No, 1 for Yes.
    static const QStringList choices{QStringLiteral("No"), QStringLiteral("Yes")};
    return choices;
}

}  // namespace

// --- The page ---

const TClassInfo* TReportPageView::StaticClassInfo()
{
    // The local static makes DefineClass run once, at the first call; the empty builder adds no
    // properties to those of TPanel.
    static const TClassInfo* info =
        DefineClass<TReportPageView, TPanel>("TReportPageView", [](PropBuilder<TReportPageView>&) {});
    return info;
}

TReportPageView::TReportPageView(TDForm& form, TReportPage& page)
    : TPanel(&form), m_page(&page), m_box(new TScrollBox(&form))
{
    TScrollBox* box = m_box.get();
    box->SetBorderStyle(bsNone);
    box->SetParent(&form);
    box->SetAlign(alClient);
    box->BringToFront();
    // The page stands inside a scroll box that fills the form, so a page larger than the form can
    // be scrolled.
    SetParent(box);
    Settings = page.Definition;
    // The bands are held by their views from here on. Settings keeps the page's own values, and
    // ApplyReportDesign puts the bands back in.
    Settings.bands.clear();
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    SetShowCaption(false);
    SetColor(clGray);
}

std::vector<TReportBandView*> TReportPageView::Bands() const
{
    // The result is a separate list of the bands that still exist, in the order they were added.
    // That order is also the order from top to bottom in which LayoutBands stacks them.
    std::vector<TReportBandView*> out;
    for (const TRef<TReportBandView>& band : m_bands)
        if (TReportBandView* b = band.get())
            out.push_back(b);
    return out;
}

void TReportPageView::LayoutBands()
{
    // Moving a band calls this method again through TReportBandView::SetBounds; the flag ends such
    // a nested call at once.
    if (m_laying)
        return;
    m_laying = true;
    // Bands are stacked without gaps: heights of 40, 100 and 20 give tops of 0, 40 and 140 and a
    // page view 160 high. The view's height follows from the bands, not from Settings.pageHeight.
    int y = 0;
    for (TReportBandView* band : Bands()) {
        // The call names TPanel to get past the band's own SetBounds, which would ask for a new
        // layout. The height is read again afterwards, so a band raised to the minimum of 1 also
        // counts as 1.
        band->TPanel::SetBounds(0, y, std::max(Settings.pageWidth, 1), std::max(band->Height(), 1));
        y += band->Height();
    }
    // Scrolled, the page stands above or left of the box's origin: it keeps that place.
    TPanel::SetBounds(Left(), Top(), std::max(Settings.pageWidth, 1), std::max(y, 1));
    // The scroll range depends on the page view's size, so it is updated after that is set.
    if (TScrollBox* box = m_box.get())
        box->UpdateScrollRange();
    m_laying = false;
}

TReportBandView* TReportPageView::AddBand()
{
    // A new band starts as a group header of level -1, captioned "GHeader-1" until a level is
    // entered. Its constructor adds it to the end of the page's list, so it appears below the
    // existing bands whatever its kind.
    ReportBand band;
    band.kind = BandKind::GroupHeader;
    band.level = -1;
    band.height = 20;
    auto* view = new TReportBandView(Owner(), *this, std::move(band));
    view->SetColor(clWhite);
    LayoutBands();
    return view;
}

TReportBandView* TReportPageView::BandAt(int y) const
{
    // The y is in the page view's coordinates. A band owns its top edge but not its bottom one:
    // with bands at 0 and 40, a y of 40 belongs to the second. Above the first band or below the
    // last the result is null.
    for (TReportBandView* band : Bands())
        if (y >= band->Top() && y < band->Top() + band->Height())
            return band;
    return nullptr;
}

void TReportPageView::forget(TReportBandView* band)
{
    // Called while the band is being destroyed. It must leave the list before LayoutBands runs,
    // which would otherwise set the bounds of a half destroyed control. References that are
    // already empty are dropped along with it.
    m_bands.erase(std::remove_if(m_bands.begin(), m_bands.end(),
                                 [band](const TRef<TReportBandView>& b) { return !b || b.get() == band; }),
                  m_bands.end());
    LayoutBands();
}

const ElementRecord& TReportPageView::Record() const
{
    // The record is built from the schema alone and holds nothing of a single view, so one serves
    // them all.
    static const ElementRecord record(record_schema::ReportPage(), {});
    return record;
}

const ElementInspector& TReportPageView::Inspector() const
{
    const RecordSchema& s = record_schema::ReportPage();
    // Built at the first call and shared by all page views. The rows get the control as an
    // argument; capturing `this` would tie them to the first view that asked.
    static const ElementInspector inspector{{
        FieldRow(
            s.Row(8), [](const TControl& c) { return pageView(c).Settings.dataName; },
            [](TControl& c, const QString& text) { pageView(c).Settings.dataName = text; }),
        pageNumberRow(9, &ReportDefinition::pageWidth),
        pageNumberRow(10, &ReportDefinition::pageHeight),
        pageNumberRow(11, &ReportDefinition::leftMargin),
        pageNumberRow(12, &ReportDefinition::rightMargin),
        pageNumberRow(13, &ReportDefinition::topMargin),
        pageNumberRow(14, &ReportDefinition::bottomMargin),
    }};
    return inspector;
}

// --- A band ---

const TClassInfo* TReportBandView::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TReportBandView, TPanel>("TReportBandView", [](PropBuilder<TReportBandView>&) {});
    return info;
}

TReportBandView::TReportBandView(TComponent* owner, TReportPageView& page, ReportBand band)
    : TPanel(owner), Band(std::move(band)), m_page(&page)
{
    // The elements become child controls of this view, and ApplyReportDesign reads them back from
    // there, so a second copy here would go stale.
    Band.elements.clear();
    SetBevelInner(bvNone);
    SetBevelOuter(bvLowered);
    SetShowCaption(true);
    SetAlignment(taRightJustify);
    SetColor(clWhite);
    SetCaption(BandCaption());
    SetParent(&page);
    // Every band starts at the page's top, and naming TPanel avoids a layout before the band is in
    // the page's list. Whoever creates a band has to call LayoutBands afterwards.
    TPanel::SetBounds(0, 0, std::max(page.Settings.pageWidth, 1), std::max(Band.height, 1));
    page.m_bands.emplace_back(this);
}

TReportBandView::~TReportBandView()
{
    // A deleted band leaves the page's list and the bands behind it move up.
    if (TReportPageView* page = m_page.get())
        page->forget(this);
}

QString TReportBandView::BandCaption() const
{
    // ApplyReportDesign stores the same text as the band's name, so what the developer sees is
    // what is written.
    return BandNameFor(Band.kind, Band.level);
}

void TReportBandView::SetBounds(int left, int top, int width, int height)
{
    // Only the height given here lasts. The layout that follows sets left, top and width again: a
    // band dragged to 75 below one that ends at 40 returns to 40.
    TPanel::SetBounds(left, top, width, height);
    if (TReportPageView* page = m_page.get())
        page->LayoutBands();
}

const ElementRecord& TReportBandView::Record() const
{
    static const ElementRecord record(record_schema::ReportBand(), {});
    return record;
}

const ElementInspector& TReportBandView::Inspector() const
{
    const RecordSchema& s = record_schema::ReportBand();
    static const ElementInspector inspector{{
        ChoiceRow(
            s.Row(6), bandChoices(), [](const TControl& c) { return int(bandView(c).Band.kind); },
            [](TControl& c, int v) {
                TReportBandView& band = bandView(c);
                band.Band.kind = BandKind(v);
                // The caption is made from kind and level, so a change of either has to set it
                // again.
                band.SetCaption(band.BandCaption());
            }),
        GeometryRow(s.Row(4), 3),
        FieldRow(
            s.Row(25), [](const TControl& c) { return QString::number(bandView(c).Band.level); },
            [](TControl& c, const QString& text) {
                TReportBandView& band = bandView(c);
                band.Band.level = numberOr(text, band.Band.level);
                band.SetCaption(band.BandCaption());
            }),
        FieldRow(
            s.Row(19), [](const TControl& c) { return bandView(c).Band.groupField; },
            [](TControl& c, const QString& text) { bandView(c).Band.groupField = text; }),
        FieldRow(
            s.Row(8), [](const TControl& c) { return bandView(c).Band.dataName; },
            [](TControl& c, const QString& text) { bandView(c).Band.dataName = text; }),
        ChoiceRow(
            s.Row(29), yesNo(), [](const TControl& c) { return bandView(c).Band.newPageAfter ? 1 : 0; },
            [](TControl& c, int v) { bandView(c).Band.newPageAfter = v == 1; }),
        FieldRow(
            s.Row(30), [](const TControl& c) { return QString::number(bandView(c).Band.recordCount); },
            [](TControl& c, const QString& text) {
                TReportBandView& band = bandView(c);
                band.Band.recordCount = numberOr(text, band.Band.recordCount);
            }),
    }};
    return inspector;
}

// --- A cell ---

const TClassInfo* TReportCellView::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TReportCellView, TPanel>("TReportCellView", [](PropBuilder<TReportCellView>&) {});
    return info;
}

TReportCellView::TReportCellView(TComponent* owner, ReportCell cell) : TPanel(owner), Cell(std::move(cell))
{
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    SetBorderStyle(bsSingle);
    SetShowCaption(true);
    // The numbers are those of ReportCell::alignment; anything other than 1 or 2 counts as left.
    SetAlignment(Cell.alignment == 1 ? taRightJustify : Cell.alignment == 2 ? taCenter : taLeftJustify);
    if (!Cell.fontName.isEmpty())
        Font()->SetName(Cell.fontName);
    if (Cell.fontSize > 0)
        Font()->SetSize(Cell.fontSize);
    Font()->SetColor(Cell.fontColor);
    // Remembers the font as first shown, after the cell's own name and size were applied. Written
    // compares with it to tell a font the developer chose from one the control merely started
    // with.
    m_shownFont = Font()->Name();
    m_shownSize = Font()->Size();
    SetBounds(Cell.left, Cell.top, std::max(Cell.width, 1), std::max(Cell.height, 1));
    showText();
}

void TReportCellView::showText()
{
    // The designer shows the expression itself, as no record is there to evaluate it; the text
    // appears only when there is no expression.
    SetCaption(Cell.expression.isEmpty() ? Cell.text : Cell.expression);
}

void TReportCellView::SetExpression(const QString& expression)
{
    // An empty expression counts as plain text: it clears the text as well, and the caption
    // becomes empty.
    Cell.expression = expression;
    // A plain text shows as it stands; an expression's text comes from each record.
    if (!expression.startsWith(u'='))
        Cell.text = expression;
    showText();
}

ReportCell TReportCellView::Written() const
{
    // Cell keeps the place and size it was created with, while moving or resizing changes the
    // control alone. Current bounds must therefore be taken from the control, and code that needs
    // them should call this method instead of reading Cell.
    ReportCell cell = Cell;
    cell.left = Left();
    cell.top = Top();
    cell.width = Width();
    cell.height = Height();
    // The font is the cell's own once the developer chose one.
    if (Font()->Name() != m_shownFont)
        cell.fontName = Font()->Name();
    // A cell with size 0 is shown in the control's default size but is still written with 0,
    // unless the size was changed during the design.
    if (Font()->Size() != m_shownSize)
        cell.fontSize = Font()->Size();
    return cell;
}

TReportCellView* TReportCellView::Duplicate() const
{
    // Starting from Written gives the copy the current bounds and font. It is placed 5 to the
    // right and 5 down so that it does not cover the original, and "Total" becomes "Total_dup".
    ReportCell cell = Written();
    cell.name = cell.name + QStringLiteral("_dup");
    auto* copy = new TReportCellView(Owner(), cell);
    copy->SetColor(Color());
    copy->SetParent(Parent());
    copy->SetBounds(Left() + 5, Top() + 5, Width(), Height());
    return copy;
}

const ElementRecord& TReportCellView::Record() const
{
    static const ElementRecord record(record_schema::ReportCell(), {});
    return record;
}

const ElementInspector& TReportCellView::Inspector() const
{
    const RecordSchema& s = record_schema::ReportCell();
    // The font row has an empty setter, so it only shows the name; the font itself is changed on
    // the control and picked up by Written.
    static const ElementInspector inspector{{
        FieldRow(
            s.Row(5), [](const TControl& c) { return cellView(c).Cell.expression; },
            [](TControl& c, const QString& text) { cellView(c).SetExpression(text); }),
        FieldRow(
            s.Row(7), [](const TControl& c) { return cellView(c).Cell.name; },
            [](TControl& c, const QString& text) { cellView(c).Cell.name = text; }),
        GeometryRow(s.Row(1), 0),
        GeometryRow(s.Row(2), 1),
        GeometryRow(s.Row(3), 2),
        GeometryRow(s.Row(4), 3),
        ChoiceRow(
            s.Row(8), {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")},
            [](const TControl& c) { return cellView(c).Cell.alignment; },
            [](TControl& c, int v) {
                TReportCellView& cell = cellView(c);
                // Both are needed: the cell's number is what gets written, the control's alignment
                // is what the developer sees.
                cell.Cell.alignment = v;
                cell.SetAlignment(v == 1 ? taRightJustify : v == 2 ? taCenter : taLeftJustify);
            }),
        FieldRow(
            s.Row(9), [](const TControl& c) { return cellView(c).Cell.format; },
            [](TControl& c, const QString& text) { cellView(c).Cell.format = text; }),
        FieldRow(s.Row(10), [](const TControl& c) { return c.Font()->Name(); }, {}),
        ChoiceRow(
            s.Row(25), yesNo(), [](const TControl& c) { return cellView(c).Cell.variableHeight != 0 ? 1 : 0; },
            [](TControl& c, int v) { cellView(c).Cell.variableHeight = v; }),
        FieldRow(
            s.Row(18), [](const TControl& c) { return QString::number(cellView(c).Cell.column); },
            [](TControl& c, const QString& text) {
                TReportCellView& cell = cellView(c);
                cell.Cell.column = numberOr(text, cell.Cell.column);
            }),
        FieldRow(
            s.Row(19), [](const TControl& c) { return QString::number(cellView(c).Cell.row); },
            [](TControl& c, const QString& text) {
                TReportCellView& cell = cellView(c);
                cell.Cell.row = numberOr(text, cell.Cell.row);
            }),
    }};
    return inspector;
}

// --- A shape ---

const TClassInfo* TReportShapeView::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TReportShapeView, TPanel>("TReportShapeView", [](PropBuilder<TReportShapeView>&) {});
    return info;
}

TReportShapeView::TReportShapeView(TComponent* owner, ReportShape shape) : TPanel(owner), Shape(std::move(shape))
{
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    SetBorderStyle(bsNone);
    SetShowCaption(false);
    // A line may have no width or height in its record; at least 1 each way leaves something to
    // see and to select.
    SetBounds(Shape.left, Shape.top, std::max(Shape.width, 1), std::max(Shape.height, 1));
}

ReportShape TReportShapeView::Written() const
{
    ReportShape shape = Shape;
    shape.left = Left();
    shape.top = Top();
    shape.width = Width();
    shape.height = Height();
    // The record is built last because it has to reflect the bounds just taken from the control.
    shape.record = ShapeRecord(shape);
    return shape;
}

TReportShapeView* TReportShapeView::Duplicate() const
{
    ReportShape shape = Written();
    // The record made by Written was built before this change of name; the copy's own Written
    // builds it anew when the design is applied.
    shape.name = shape.name + QStringLiteral("_dup");
    auto* copy = new TReportShapeView(Owner(), shape);
    copy->SetColor(Color());
    copy->SetParent(Parent());
    copy->SetBounds(Left() + 5, Top() + 5, Width(), Height());
    return copy;
}

void TReportShapeView::Paint(TCanvas& canvas)
{
    TPanel::Paint(canvas);
    QPainter& p = *canvas.Painter();
    // The painter belongs to the canvas, so its pen and brush are put back at the end.
    p.save();
    // Its extent, dotted, so a line or a white figure can be found on its band.
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // A pen one wide draws the right and bottom edges one pixel beyond the rectangle's size; the
    // -1 keeps them inside the control.
    p.drawRect(QRect(0, 0, Width() - 1, Height() - 1));
    // As the report draws it: the pen inside the area, lines along its edges.
    const double pen = std::max(Shape.penWidth, 1);
    p.setPen(QPen(ToQColor(Shape.penColor), pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // A stroke lies half on each side of its path, so the path moves in by half the pen. With a
    // pen of 4 on a shape of 100 by 50 the path starts at 2,2 and measures 96 by 46, and the
    // stroke ends exactly at the edge.
    const QRectF area = QRectF(0, 0, Width(), Height()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    switch (Shape.type) {
    case shape_type::Rectangle:
    case shape_type::RoundRect:
        // Set for the closed figures alone; the other types keep the empty brush.
        p.setBrush(ToQColor(Shape.fillColor));
        if (Shape.type == shape_type::RoundRect)
            p.drawRoundedRect(area, 4, 4);
        else
            p.drawRect(area);
        break;
    case shape_type::LineUp: p.drawLine(area.topLeft(), area.topRight()); break;
    case shape_type::LineDown: p.drawLine(area.bottomLeft(), area.bottomRight()); break;
    case shape_type::LineLeft: p.drawLine(area.topLeft(), area.bottomLeft()); break;
    case shape_type::LineRight: p.drawLine(area.topRight(), area.bottomRight()); break;
    case shape_type::LineDiagonalDown: p.drawLine(area.topLeft(), area.bottomRight()); break;
    case shape_type::LineDiagonalUp: p.drawLine(area.bottomLeft(), area.topRight()); break;
    case shape_type::Picture:
    // The designer shows the picture's file text and, below, the bar code's text, without loading
    // or encoding anything.
    case shape_type::Document: p.drawText(QRect(0, 0, Width(), Height()), Qt::AlignCenter, Shape.picture); break;
    case shape_type::BarCode: p.drawText(QRect(0, 0, Width(), Height()), Qt::AlignCenter, Shape.text); break;
    // An unknown type still shows its dotted extent, so it can be found and changed.
    default: break;
    }
    p.restore();
}

namespace {

TReportShapeView& shapeView(TControl& c)
{
    return static_cast<TReportShapeView&>(c);
}
const TReportShapeView& shapeView(const TControl& c)
{
    return static_cast<const TReportShapeView&>(c);
}

// A row over one of the shape's settings; the shape is drawn again after each change.
ElementRow shapeRow(quint16 tag, std::function<QString(const ReportShape&)> get,
                    std::function<void(ReportShape&, const QString&)> set)
{
    // The getter and setter see only the ReportShape; the conversion from the control and the
    // repaint happen here, so a new row cannot forget them.
    return FieldRow(
        record_schema::Shape().Row(tag), [get](const TControl& c) { return get(shapeView(c).Shape); },
        [set](TControl& c, const QString& text) {
            set(shapeView(c).Shape, text);
            c.Invalidate();
        });
}

// A colour row: shows the colour's name; takes a name, "$hex" or a number, else refuses it.
ElementRow shapeColorRow(quint16 tag, qint32 ReportShape::*member)
{
    return shapeRow(
        tag, [member](const ReportShape& s) { return ColorToString(s.*member); },
        [member](ReportShape& s, const QString& text) { s.*member = StringToColor(text.trimmed()); });
}

ElementRow shapeTextRow(quint16 tag, QString ReportShape::*member)
{
    return shapeRow(
        tag, [member](const ReportShape& s) { return s.*member; },
        [member](ReportShape& s, const QString& text) { s.*member = text; });
}

}  // namespace

const ElementRecord& TReportShapeView::Record() const
{
    static const ElementRecord record(record_schema::Shape(), {});
    return record;
}

const ElementInspector& TReportShapeView::Inspector() const
{
    const RecordSchema& s = record_schema::Shape();
    static const ElementInspector inspector{{
        ChoiceRow(
            s.Row(7), ShapeTypeNames(), [](const TControl& c) { return shapeView(c).Shape.type; },
            [](TControl& c, int v) {
                // The chosen position is stored as the type, so ShapeTypeNames has to follow the
                // numbers of shape_type.
                shapeView(c).Shape.type = v;
                c.Invalidate();
            }),
        shapeTextRow(10, &ReportShape::name),
        shapeTextRow(9, &ReportShape::picture),
        shapeTextRow(8, &ReportShape::text),
        shapeColorRow(11, &ReportShape::penColor),
        shapeRow(
            5, [](const ReportShape& shape) { return QString::number(shape.penWidth); },
            [](ReportShape& shape, const QString& text) {
                // An entry of 0 or less becomes 1, the same minimum Paint uses.
                shape.penWidth = std::max(numberOr(text, shape.penWidth), 1);
            }),
        shapeColorRow(20, &ReportShape::fillColor),
        GeometryRow(s.Row(1), 0),
        GeometryRow(s.Row(2), 1),
        GeometryRow(s.Row(3), 2),
        GeometryRow(s.Row(4), 3),
    }};
    return inspector;
}

// --- Opening and closing a design ---

TReportPageView* BeginReportDesign(TDForm& form)
{
    // A form without a report page gives null, which EndReportDesign accepts.
    TReportPage* page = FindReportPage(form);
    if (!page)
        return nullptr;
    auto* view = new TReportPageView(form, *page);
    for (const ReportBand& band : page->Definition.bands) {
        auto* bandView = new TReportBandView(&form, *view, band);
        // The elements are read from the page's definition, since the band view has just cleared
        // its own copy.
        for (const BandElement& element : band.elements) {
            TPanel* shown = nullptr;
            if (const auto* cell = std::get_if<ReportCell>(&element)) {
                auto* c = new TReportCellView(&form, *cell);
                c->SetColor(bandView->Color());
                shown = c;
            } else {
                shown = new TReportShapeView(&form, std::get<ReportShape>(element));
                shown->SetColor(bandView->Color());
            }
            // Parents are set in drawing order; ApplyReportDesign reads the child controls in
            // their order and so gets the drawing order back.
            shown->SetParent(bandView);
        }
    }
    // Until now all bands stand at the top, one over the other.
    view->LayoutBands();
    return view;
}

void ApplyReportDesign(TReportPageView& view)
{
    TReportPage* page = view.Page();
    if (!page)
        return;
    // Page values come from Settings, which the inspector changes; the bands are collected anew
    // from their views, so deleted ones are gone and added ones are included.
    ReportDefinition written = view.Settings;
    written.bands.clear();
    for (TReportBandView* band : view.Bands()) {
        ReportBand b = band->Band;
        // The bounds in Band are those from opening; the current ones come from the control, with
        // the place and width the layout gave it.
        b.top = band->Top();
        b.left = band->Left();
        b.width = band->Width();
        b.height = band->Height();
        b.name = band->BandCaption();
        b.elements.clear();
        for (int i = 0; i < band->ControlCount(); ++i) {
            TControl* c = band->Controls(i);
            // Child controls that are neither cells nor shapes are not written.
            if (auto* cell = dynamic_cast<TReportCellView*>(c))
                b.elements.emplace_back(cell->Written());
            else if (auto* shape = dynamic_cast<TReportShapeView*>(c))
                b.elements.emplace_back(shape->Written());
        }
        written.bands.push_back(std::move(b));
    }
    // The definition is replaced in one step after everything has been collected, so an exception
    // on the way leaves the old one whole.
    page->Definition = std::move(written);
}

void EndReportDesign(TReportPageView* view)
{
    if (!view)
        return;
    // The design must be applied first, as it is read from the controls deleted below.
    ApplyReportDesign(*view);
    // The box is fetched while the view can still be asked for it. It goes last because the view
    // stands inside it. The caller's pointer to the view is invalid afterwards.
    TRef<TScrollBox> box(view->Box());
    delete view;
    delete box.get();
}

TReportCellView* AddCell(TReportBandView& band, const QRect& bounds)
{
    ReportCell cell;
    cell.alignment = 0;
    auto* view = new TReportCellView(band.Owner(), cell);
    // Replaces the single border that the constructor sets for cells opened from a definition.
    view->SetBorderStyle(bsNone);
    view->SetColor(band.Color());
    view->SetParent(&band);
    // Bounds are relative to the band. They are set on the control alone, which is enough because
    // Written reads them there; an empty rectangle still gives a cell of 1 by 1.
    view->SetBounds(bounds.left(), bounds.top(), std::max(bounds.width(), 1), std::max(bounds.height(), 1));
    return view;
}

TReportShapeView* AddShape(TReportBandView& band, const QRect& bounds)
{
    // Everything but the bounds and the colour behind it starts from the defaults of ReportShape.
    auto* view = new TReportShapeView(band.Owner(), ReportShape{});
    view->SetColor(band.Color());
    view->SetParent(&band);
    view->SetBounds(bounds.left(), bounds.top(), std::max(bounds.width(), 1), std::max(bounds.height(), 1));
    return view;
}

bool FitToBand(TReportCellView& cell)
{
    auto* band = dynamic_cast<TReportBandView*>(cell.Parent());
    TReportPageView* page = band ? band->PageView() : nullptr;
    if (!band || !page)
        return false;
    bool moved = false;
    // The cell goes to the band that holds its vertical middle, measured on the page. With bands
    // at 0 and 40, a cell with top 35 and height 16 has its middle at 43 and moves to the second.
    const int middle = band->Top() + cell.Top() + cell.Height() / 2;
    if (TReportBandView* other = page->BandAt(middle); other && other != band) {
        // Worked out before the parent changes, while the cell's top still refers to the old band.
        // In the example it is 0 + 35 - 40 = -5, which KeepInBand then raises to 0.
        const int top = band->Top() + cell.Top() - other->Top();
        cell.SetParent(other);
        cell.SetColor(other->Color());
        cell.SetTop(top);
        band = other;
        moved = true;
    }
    // Runs without a change of band too, so a cell dropped outside all bands returns into its own.
    // The result tells only whether the band changed.
    KeepInBand(cell);
    return moved;
}

void KeepInBand(TControl& element)
{
    auto* band = dynamic_cast<TReportBandView*>(element.Parent());
    if (!band)
        return;
    // The size is limited first: std::clamp needs an upper bound not below the lower one, and an
    // element wider than its band would make it negative. In a band 820 wide, an element 900 wide
    // at 10 becomes 820 wide at 0.
    const int width = std::min(element.Width(), band->Width());
    const int height = std::min(element.Height(), band->Height());
    const int left = std::clamp(element.Left(), 0, band->Width() - width);
    const int top = std::clamp(element.Top(), 0, band->Height() - height);
    // Bounds that already fit are not set again.
    if (left != element.Left() || top != element.Top() || width != element.Width() || height != element.Height())
        element.SetBounds(left, top, width, height);
}

}  // namespace zentra::reports
