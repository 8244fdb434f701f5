/*
 * Records pages as text instead of drawing them. addPage appends a line for the page and then one
 * for each item of a kind it knows, in the page's order, building them from the small formatting
 * helpers. Lines and the page number add up over the sink's whole life, so a fresh comparison
 * needs a fresh sink.
 */
#include "reports/recording_sink.h"

#include <cmath>

namespace zentra::reports {

namespace {

QString number(double value)
{
    // Rounding hides tiny differences of floating point arithmetic, and 'g' drops trailing zeros:
    // 12.346 gives "12.35", 820.0 gives "820".
    return QString::number(std::round(value * 100) / 100, 'g', 10);
}

QString point(QPointF p)
{
    return number(p.x()) + u',' + number(p.y());
}

QString size(QSizeF s)
{
    return number(s.width()) + u'x' + number(s.height());
}

QString colour(const QColor& c)
{
    // name() has the form #rrggbb, so two colours that differ in opacity alone read the same.
    return c.isValid() ? c.name() : QStringLiteral("none");
}

QString alignment(Qt::Alignment a)
{
    // Vertical alignment is not recorded.
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("centre");
    return QStringLiteral("left");
}

QString quoted(QString text)
{
    // Backslashes go first; later, they would double the ones added for quotes and line breaks.
    // Escaping the breaks keeps an item on one line.
    text.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'"', QStringLiteral("\\\""))
        .replace(u'\n', QStringLiteral("\\n"));
    return u'"' + text + u'"';
}

QString textLine(const printing::TextItem& t)
{
    // One arg call fills all four places at once, so a "%1" inside the report's text is not taken
    // for a placeholder.
    QString line = QStringLiteral("text %1 %2 %3 %4")
                       .arg(point(t.box.topLeft()), size(t.box.size()), alignment(t.alignment), quoted(t.text));
    if (t.wrap)
        line += QStringLiteral(" wrap");
    if (t.font.bold())
        line += QStringLiteral(" bold");
    if (t.font.italic())
        line += QStringLiteral(" italic");
    // A font sized in pixels reports -1 here and gets no size.
    if (t.font.pointSize() > 0)
        line += QStringLiteral(" %1pt").arg(t.font.pointSize());
    if (t.color != Qt::black)
        line += u' ' + colour(t.color);
    return line;
}

}  // namespace

void RecordingSink::addPage(const printing::Page& page)
{
    m_lines << QStringLiteral("page %1 %2").arg(++m_pages).arg(size(page.size));
    for (const printing::PageItem& item : page.items) {
        if (const auto* t = std::get_if<printing::TextItem>(&item)) {
            m_lines << textLine(*t);
        } else if (const auto* l = std::get_if<printing::LineItem>(&item)) {
            m_lines << QStringLiteral("line %1 %2 w%3").arg(point(l->line.p1()), point(l->line.p2()), number(l->width));
        } else if (const auto* r = std::get_if<printing::RectItem>(&item)) {
            // A frame without width counts as "none" even when its colour is set.
            m_lines << QStringLiteral("rect %1 %2 fill %3 frame %4 r%5")
                           .arg(point(r->rect.topLeft()), size(r->rect.size()), colour(r->fill),
                                r->frameWidth > 0 ? colour(r->frame) : QStringLiteral("none"), number(r->cornerRadius));
        } else if (const auto* p = std::get_if<printing::PictureItem>(&item)) {
            m_lines << QStringLiteral("picture %1 %2 %3")
                           .arg(point(p->box.topLeft()), size(p->box.size()), quoted(p->name));
        } else if (const auto* f = std::get_if<printing::FieldItem>(&item)) {
            // A field is recorded by its face, in the form of a text line.
            m_lines << QStringLiteral("field ") + textLine(f->face);
        } else if (const auto* tb = std::get_if<printing::TableItem>(&item)) {
            // Only the number of rows is recorded, not what the cells hold.
            m_lines << QStringLiteral("table %1 %2 rows %3")
                           .arg(point(tb->box.topLeft()), size(tb->box.size()))
                           .arg(tb->rows.size());
        }
    }
}

}  // namespace zentra::reports
