/*
 * Turns the canvas's own pen, brush and font settings into QPainter calls, and measures text with
 * or without a painter. Begin makes a painter for a device and owns it, Attach borrows one, and
 * both go through End first, so the canvas holds at most one painter. Outlined shapes pass through
 * applyPen and text through applyFont just before drawing, since both write to the painter's one
 * pen. Rectangles arrive with exclusive right and bottom edges and are converted to Qt's widths
 * here.
 */
#include "platform/ui/canvas.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QTextLayout>

namespace zentra {

// The cast gives null when there is no application object yet and when the process runs a plain
// QCoreApplication, so both count as having no fonts.
bool FontsAvailable()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

namespace {

// Labels measure their text whenever their font or parent changes, and every form opened
// builds the same few again: a text's measure in a font is kept, a few hundred per thread.
struct Measured {
    QFont font;
    QString text;
    int wrapWidth = 0;
    bool operator==(const Measured&) const = default;
};

size_t qHash(const Measured& key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.text, key.wrapWidth);
}

constexpr qsizetype kMostMeasuresKept = 512;

TPoint measureWithFonts(const QFont& font, const QString& text, int wrapWidth)
{
    thread_local QHash<Measured, TPoint> kept;
    Measured key{font, text, wrapWidth};
    if (const auto it = kept.constFind(key); it != kept.constEnd())
        return *it;
    QFontMetrics fm(font);
    const QRect r = wrapWidth > 0 ? fm.boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap, text)
                                  : fm.boundingRect(QRect(0, 0, 100000, 100000), 0, text);
    // An empty text has an empty bounding rectangle, so the font's line height is the least height
    // given back.
    const TPoint need{r.width(), std::max(r.height(), fm.height())};
    // At 512 entries the whole cache is dropped before the new one goes in, so the next texts are
    // measured afresh and memory stays bounded.
    if (kept.size() >= kMostMeasuresKept)
        kept.clear();
    kept.insert(std::move(key), need);
    return need;
}

}  // namespace

TPoint MeasureText(const TFont& font, const QString& text, int wrapWidth)
{
    if (FontsAvailable())
        return measureWithFonts(font.ToQFont(), text, wrapWidth);
    // Without fonts: an average character is a little over half the character height.
    int h = font.Height() < 0 ? -font.Height() : font.Height();
    int lineH = h + h / 4 + 1;
    int lines = int(text.count(u'\n')) + 1;
    int longest = 0;
    for (const QString& line : text.split(u'\n'))
        longest = std::max(longest, int(line.size()));
    int w = longest * (h * 6 / 10);
    if (wrapWidth > 0 && w > wrapWidth) {
        // Worked through for a height of -11 and ten characters: a line is 11 + 2 + 1 = 14 high, a
        // character 66 / 10 = 6 wide, so w is 60. Wrapped at 25, 60 / 25 = 2 lines are added to
        // the one counted, giving 25 by 42.
        lines += w / std::max(wrapWidth, 1);
        w = wrapWidth;
    }
    return {w, lines * lineH};
}

const TClassInfo* TCanvas::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TCanvas, TPersistent>("TCanvas", [](PropBuilder<TCanvas>& b) {
        b.Object("Brush", "TBrush", &TCanvas::Brush, static_cast<void (TCanvas::*)(TBrush*)>(nullptr))
            .Object("Font", "TFont", &TCanvas::Font, &TCanvas::SetFont)
            .Object("Pen", "TPen", &TCanvas::Pen, static_cast<void (TCanvas::*)(TPen*)>(nullptr));
    });
    return info;
}

// The three objects live as long as the canvas. Begin, Attach and End leave them and the pen
// position alone, so settings carry over from one device to the next.
TCanvas::TCanvas() : m_pen(new TPen), m_brush(new TBrush), m_font(new TFont) {}

// Ends painting while the device must still exist: a device given to Begin has to outlive the
// canvas or the call to End.
TCanvas::~TCanvas()
{
    End();
}

void TCanvas::Begin(QPaintDevice* device)
{
    // The old painter goes first, because Qt allows one active painter per device and make_unique
    // would build the new one before the assignment destroyed the old.
    End();
    if (!FontsAvailable())
        throw Exception(QStringLiteral("Drawing needs a graphical application"));
    m_own = std::make_unique<QPainter>(device);
    m_painter = m_own.get();
    m_device = device;
}

// The painter is borrowed: call End, or Attach or Begin again, before its owner destroys it. A
// null painter leaves a canvas that can still measure text.
void TCanvas::Attach(QPainter* painter)
{
    End();
    m_painter = painter;
    m_device = painter ? painter->device() : nullptr;
}

void TCanvas::End()
{
    m_own.reset();
    m_painter = nullptr;
    m_device = nullptr;
}

static Qt::PenStyle toQt(TPenStyle s)
{
    switch (s) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

static Qt::BrushStyle toQt(TBrushStyle s)
{
    switch (s) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// Copies the pen and, when `fill` is set, the brush into the painter, which must not be null:
// callers check first. With `fill` off the painter's brush is cleared, so one left by an earlier
// shape cannot fill this one.
void TCanvas::applyPen(bool fill)
{
    QPen pen(ToQColor(m_pen->Color()));
    pen.setWidth(m_pen->Width());
    pen.setStyle(toQt(m_pen->Style()));
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    m_painter->setPen(pen);
    if (fill)
        m_painter->setBrush(QBrush(ToQColor(m_brush->Color()), toQt(m_brush->Style())));
    else
        m_painter->setBrush(Qt::NoBrush);
}

// QPainter draws text in its pen colour, so this replaces the pen applyPen set; outlined shapes
// therefore apply theirs again on each call.
void TCanvas::applyFont() const
{
    if (!m_painter)
        return;
    m_painter->setFont(m_font->ToQFont());
    m_painter->setPen(ToQColor(m_font->Color()));
}

void TCanvas::LineTo(int x, int y)
{
    if (m_painter) {
        applyPen(false);
        // The end point itself is not drawn, as on the framework's surfaces.
        m_painter->drawLine(QPoint(m_penPos.X, m_penPos.Y),
                            QPoint(x - (x > m_penPos.X) + (x < m_penPos.X), y - (y > m_penPos.Y) + (y < m_penPos.Y)));
    }
    m_penPos = {x, y};
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (!m_painter || x2 <= x1 || y2 <= y1)
        return;
    // The fill covers the full area and the outline is drawn over its edge, so with a psClear pen
    // the fill still reaches all four sides.
    if (m_brush->Style() != bsClear)
        m_painter->fillRect(QRect(x1, y1, x2 - x1, y2 - y1),
                            QBrush(ToQColor(m_brush->Color()), toQt(m_brush->Style())));
    if (m_pen->Style() != psClear) {
        applyPen(false);
        int w = m_pen->Width();
        // Insetting keeps a wide outline inside the rectangle. For 0 to 10 with width 3, the path
        // runs from 1 to 8 and the strokes cover pixels 0 to 2 and 7 to 9.
        int inset = w / 2;
        m_painter->drawRect(QRect(x1 + inset, y1 + inset, x2 - x1 - w, y2 - y1 - w));
    }
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    if (!m_painter)
        return;
    applyPen(true);
    // The half pixel puts the path on pixel centres: 0 to 10 becomes 0.5 to 9.5. Qt wants radii,
    // so the corner sizes x3 and y3 are halved.
    m_painter->drawRoundedRect(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1), x3 / 2.0, y3 / 2.0);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!m_painter)
        return;
    applyPen(true);
    m_painter->drawEllipse(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    if (!m_painter || points.empty())
        return;
    QPolygon poly;
    for (const auto& p : points)
        poly << QPoint(p.X, p.Y);
    applyPen(true);
    m_painter->drawPolygon(poly);
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
    if (!m_painter || points.empty())
        return;
    QPolygon poly;
    for (const auto& p : points)
        poly << QPoint(p.X, p.Y);
    applyPen(false);
    m_painter->drawPolyline(poly);
    m_penPos = points.back();
}

void TCanvas::FillRect(const TRect& r)
{
    if (m_painter && !r.IsEmpty() && m_brush->Style() != bsClear)
        m_painter->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                            QBrush(ToQColor(m_brush->Color()), toQt(m_brush->Style())));
}

void TCanvas::FrameRect(const TRect& r)
{
    if (!m_painter || r.IsEmpty())
        return;
    QColor c = ToQColor(m_brush->Color());
    m_painter->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    m_painter->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    m_painter->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    m_painter->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

// Draws `width` rings inwards and leaves `r` as what is inside them, with or without a painter, so
// calls can be chained. It stops early once `r` is empty.
void TCanvas::Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width)
{
    for (int i = 0; i < width && !r.IsEmpty(); ++i) {
        if (m_painter) {
            QColor tl = ToQColor(topLeft), br = ToQColor(bottomRight);
            m_painter->fillRect(QRect(r.Left, r.Top, r.Width() - 1, 1), tl);
            m_painter->fillRect(QRect(r.Left, r.Top, 1, r.Height() - 1), tl);
            m_painter->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), br);
            m_painter->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), br);
        }
        r = r.Inflated(-1, -1);
    }
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    if (!m_painter)
        return;
    QFontMetrics fm(m_font->ToQFont());
    if (m_brush->Style() != bsClear)
        m_painter->fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), ToQColor(m_brush->Color()));
    applyFont();
    // Qt places text by its baseline, so the ascent is added to the top.
    m_painter->drawText(QPoint(x, y + fm.ascent()), text);
    m_penPos = {x + fm.horizontalAdvance(text), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const QString& text)
{
    if (!m_painter)
        return;
    m_painter->save();
    QRect qr(r.Left, r.Top, r.Width(), r.Height());
    m_painter->setClipRect(qr, Qt::IntersectClip);
    if (m_brush->Style() != bsClear)
        m_painter->fillRect(qr, ToQColor(m_brush->Color()));
    QFontMetrics fm(m_font->ToQFont());
    applyFont();
    m_painter->drawText(QPoint(x, y + fm.ascent()), text);
    m_painter->restore();
}

int TCanvas::DrawText(const QString& text, TRect& r, quint32 flags)
{
    // The estimate heeds just dtWordBreak and dtCalcRect, and nothing is drawn.
    if (!FontsAvailable()) {
        TPoint need = MeasureText(*m_font, text, (flags & dtWordBreak) ? r.Width() : 0);
        if (flags & dtCalcRect) {
            r.Right = r.Left + need.X;
            r.Bottom = r.Top + need.Y;
        }
        return need.Y;
    }
    QFont font = m_font->ToQFont();
    QFontMetrics fm(font);
    int qtFlags = 0;
    qtFlags |= (flags & dtCenter) ? Qt::AlignHCenter : (flags & dtRight) ? Qt::AlignRight : Qt::AlignLeft;
    if (flags & dtSingleLine)
        qtFlags |= (flags & dtVCenter) ? Qt::AlignVCenter : (flags & dtBottom) ? Qt::AlignBottom : Qt::AlignTop;
    else
        qtFlags |= Qt::AlignTop;
    if (flags & dtWordBreak)
        qtFlags |= Qt::TextWordWrap;
    if (!(flags & dtNoPrefix))
        qtFlags |= Qt::TextShowMnemonic;
    QString shown = text;
    if (flags & dtSingleLine)
        shown.replace(u'\n', u' ').remove(u'\r');
    // Shortened after the line breaks of single-line text are gone, and with the mnemonic flag so
    // a hidden ampersand takes no width.
    if (flags & dtEndEllipsis)
        shown = fm.elidedText(shown, Qt::ElideRight, r.Width(), qtFlags & Qt::TextShowMnemonic);
    QRect area(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0));
    if (flags & dtCalcRect) {
        // Measured in an oversized rectangle so that nothing but the wrap width limits it; the
        // size then extends `r` from its unmoved top-left corner.
        QRect need =
            fm.boundingRect(QRect(r.Left, r.Top, (flags & dtWordBreak) ? std::max(r.Width(), 1) : 100000, 100000),
                            qtFlags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), shown);
        r.Right = r.Left + need.width();
        r.Bottom = r.Top + std::max(need.height(), fm.height());
        return r.Height();
    }
    // Painted, the text is laid out once and tells its own bounds: measuring it first as
    // well made every caption of a repaint be laid out twice.
    if (!m_painter)
        return fm.boundingRect(area, qtFlags, shown).height();
    QRect bounds;
    m_painter->save();
    if (!(flags & dtNoClip))
        m_painter->setClipRect(area, Qt::IntersectClip);
    applyFont();
    m_painter->drawText(area, qtFlags, shown, &bounds);
    m_painter->restore();
    return bounds.height();
}

int TCanvas::TextWidth(const QString& text) const
{
    if (!FontsAvailable())
        return MeasureText(*m_font, text).X;
    return QFontMetrics(m_font->ToQFont()).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString& text) const
{
    if (!FontsAvailable())
        return MeasureText(*m_font, text).Y;
    return QFontMetrics(m_font->ToQFont()).height();
}

TPoint TCanvas::TextExtent(const QString& text) const
{
    return {TextWidth(text), TextHeight(text)};
}

void TCanvas::Draw(int x, int y, const QImage& image)
{
    if (m_painter && !image.isNull())
        m_painter->drawImage(QPoint(x, y), image);
}

void TCanvas::StretchDraw(const TRect& r, const QImage& image)
{
    if (m_painter && !image.isNull())
        m_painter->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), image);
}

void TCanvas::SetClipRect(const TRect& r)
{
    // Replaces the clip in force, unlike TextRect and DrawText, which intersect with it.
    if (m_painter)
        m_painter->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TCanvas::ClearClip()
{
    if (m_painter)
        m_painter->setClipping(false);
}

TRect TCanvas::ClipRect() const
{
    if (!m_painter)
        return {};
    QRect c = m_painter->hasClipping()
                  ? m_painter->clipBoundingRect().toAlignedRect()
                  : QRect(0, 0, m_device ? m_device->width() : 0, m_device ? m_device->height() : 0);
    // QRect::right() is the last column inside, so the exclusive edge is left plus width: columns
    // 0 to 99 give 100.
    return {c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
}

TColor TCanvas::Pixel(int x, int y) const
{
    auto* img = dynamic_cast<QImage*>(m_device);
    if (!img || !img->valid(x, y))
        return clNone;
    QPoint p = m_painter ? m_painter->transform().map(QPoint(x, y)) : QPoint(x, y);
    return FromQColor(img->pixelColor(p));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (m_painter)
        m_painter->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

}  // namespace zentra
