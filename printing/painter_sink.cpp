/*
 * Draws the page model with QPainter. PaintPage makes one mapping from the page's unit to the
 * target and visits the items in list order, so a later one is painted over an earlier one.
 * PainterSink keeps a single painter open from the first addPage to finish, and whether that
 * painter is active tells it if a document is under way. MeasureText shares its text flags with
 * the drawing, so both wrap and align a text alike.
 */
#include "printing/painter_sink.h"

#include "platform/base/exception.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace zentra::printing {

namespace {

// QPainter cuts text at its box unless told otherwise, so the flag is added when the item does not
// clip.
int textFlags(const TextItem& item)
{
    return int(item.alignment) | (item.wrap ? Qt::TextWordWrap : 0) | (item.clip ? 0 : Qt::TextDontClip);
}

// Page places to device places: whole device units, halves to the even one.
class PageMapping {
public:
    // A page without a width or height keeps the factor 1 on that axis, which avoids a division by
    // zero. A page 200 wide on a target 1000 wide gets the factor 5.
    PageMapping(const QSizeF& page, const QRectF& target) : m_origin(target.topLeft())
    {
        if (page.width() > 0)
            m_sx = target.width() / page.width();
        if (page.height() > 0)
            m_sy = target.height() / page.height();
    }

    QPointF point(const QPointF& p) const
    {
        // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
        return QPointF(std::nearbyint(m_origin.x() + p.x() * m_sx), std::nearbyint(m_origin.y() + p.y() * m_sy));
    }
    // Both corners are rounded, not the size, so boxes that touch on the page touch on the device.
    // At factor 1, boxes from 0 to 10.4 and from 10.4 to 20.8 become 0 to 10 and 10 to 21: one is
    // wider, but no gap opens.
    QRectF rect(const QRectF& r) const { return QRectF(point(r.topLeft()), point(r.bottomRight())); }
    // A pen has one width for both directions, so the smaller factor counts: with factors 2 and 3
    // a width of 1.5 becomes 3. The result is not rounded.
    double width(double w) const { return w * std::min(m_sx, m_sy); }

private:
    QPointF m_origin;
    double m_sx = 1, m_sy = 1;
};

void paintText(QPainter& painter, const TextItem& item, const QRectF& box)
{
    painter.setFont(item.font);
    painter.setPen(QPen(item.color));
    painter.drawText(box, textFlags(item), item.text);
}

class ItemPainter {
public:
    // Both references are kept, so the painter and the mapping must outlive this object.
    ItemPainter(QPainter& painter, const PageMapping& map) : m_painter(painter), m_map(map) {}

    void operator()(const TextItem& item) const { paintText(m_painter, item, m_map.rect(item.box)); }

    void operator()(const LineItem& item) const
    {
        m_painter.setPen(QPen(item.color, m_map.width(item.width)));
        m_painter.drawLine(QLineF(m_map.point(item.line.p1()), m_map.point(item.line.p2())));
    }

    void operator()(const RectItem& item) const
    {
        const QRectF rect = m_map.rect(item.rect);
        // Without a frame the area is filled directly and no pen is involved; with both colours
        // invalid nothing is drawn.
        if (!item.frame.isValid()) {
            if (item.fill.isValid())
                m_painter.fillRect(rect, item.fill);
            return;
        }
        m_painter.setPen(QPen(item.frame, m_map.width(item.frameWidth)));
        m_painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
        if (item.cornerRadius > 0)
            m_painter.drawRoundedRect(rect, m_map.width(item.cornerRadius), m_map.width(item.cornerRadius));
        else
            m_painter.drawRect(rect);
        // The brush would stay set on the shared painter, so it is taken off for whatever is drawn
        // next.
        m_painter.setBrush(Qt::NoBrush);
    }

    void operator()(const PictureItem& item) const
    {
        const QRectF box = m_map.rect(item.box);
        // A picture at its own size is copied as it is, not resampled.
        if (box.size() == QSizeF(item.image.size()))
            m_painter.drawImage(box.topLeft(), item.image);
        else
            m_painter.drawImage(box, item.image);
    }

    // Only the face is drawn; the input state has no meaning on paper.
    void operator()(const FieldItem& item) const { (*this)(item.face); }

    // Cells are laid out in page units and go through the item operators above, so each edge is
    // rounded from its exact place and rounding errors do not add up across the table. A row
    // without a height is not drawn.
    void operator()(const TableItem& item) const
    {
        TextItem cell;
        cell.font = item.font;
        cell.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        double top = item.box.top();
        for (std::size_t r = 0; r < item.rows.size() && r < item.rowHeights.size(); ++r) {
            double left = item.box.left();
            for (std::size_t c = 0; c < item.columnWidths.size(); ++c) {
                const QRectF area(left, top, item.columnWidths[c], item.rowHeights[r]);
                (*this)(RectItem{area, QColor(), Qt::black, 1, 0});
                // The text stays one page unit inside the frame: a cell of 50 by 10 leaves 48 by 8
                // for it.
                cell.box = area.adjusted(1, 1, -1, -1);
                // A row with fewer texts than columns still gets its empty framed cells; texts
                // beyond the last column are not drawn.
                cell.text = c < std::size_t(item.rows[r].size()) ? item.rows[r][qsizetype(c)] : QString();
                (*this)(cell);
                left += item.columnWidths[c];
            }
            top += item.rowHeights[r];
        }
    }

private:
    QPainter& m_painter;
    const PageMapping& m_map;
};

}  // namespace

void PaintPage(const Page& page, QPainter& painter, const QRectF& target)
{
    const PageMapping map(page.size, target);
    const ItemPainter paint(painter, map);
    for (const PageItem& item : page.items)
        std::visit(paint, item);
}

// No page mapping is applied here: the font is measured for the device, so the item's box must
// already be in device units.
QRectF MeasureText(const TextItem& item, const QPaintDevice& device)
{
    return QFontMetricsF(item.font, &device).boundingRect(item.box, textFlags(item), item.text);
}

void PainterSink::addPage(const Page& page)
{
    // An inactive painter means the first page, or one added after finish(), which starts the
    // document anew. If begin() fails the painter stays inactive, and the next call tries again.
    if (!m_painter.isActive()) {
        if (!m_painter.begin(&m_device))
            throw Exception(QStringLiteral("the printer cannot start the document"));
    } else if (auto* sheets = dynamic_cast<QPagedPaintDevice*>(&m_device)) {
        if (!sheets->newPage())
            throw Exception(QStringLiteral("the printer cannot start a new page"));
    }
    // Counted once the device has accepted the page, so a refused one does not show in
    // pageCount().
    ++m_pages;
    PaintPage(page, m_painter, QRectF(0, 0, m_device.width(), m_device.height()));
}

// May be called repeatedly or before any page: PrinterSink calls it from its own finish() and
// again from its destructor.
void PainterSink::finish()
{
    if (m_painter.isActive())
        m_painter.end();
}

}  // namespace zentra::printing
