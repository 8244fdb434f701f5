/*
 * Turns a finished layout into scene items and finds lines again from a point. DrawLayout creates
 * one item per shape and one connector per line in the layout's own order, so an index means the
 * same in DiagramLayout and DrawnDiagram. FlowPath computes a line's corners from the layout,
 * while FlowLineAt and LineGripPoint read the points back from the connectors. The scene owns the
 * items; DrawnDiagram only points to them and is stale once the scene is cleared.
 */
#include "workflow/coordinator/diagram_items.h"

#include "controls/diagram_canvas.h"

#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace coordinator {

namespace {

// How far a flow line runs straight out of a point before it turns.
constexpr qreal kStub = 12;

// The corners are the points ConnectionPoint gives for 0 to 3, top, right, bottom and left, so
// lines meet the tips.
QPolygonF diamond(const QRectF& r)
{
    return QPolygonF{QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                     QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())};
}

// The value called length is the squared length, so the quotient is the position along the
// segment, 0 at a and 1 at b, and clamping keeps it between the ends. For a (0,0), b (10,0) and p
// (13,4) it is 130/100, clamped to 1, so the distance to b counts: 5. A segment of no length is
// measured from a.
qreal distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const qreal length = QPointF::dotProduct(ab, ab);
    const qreal t = length > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// The pictograms of jobs and events, drawn in a 16-pixel square.
void paintIcon(QPainter& painter, Icon icon, QPointF at)
{
    // The shift and the pen must not leak out, since paint goes on to draw the caption in the
    // item's own coordinates.
    painter.save();
    painter.translate(at);
    painter.setPen(QPen(Qt::black, 1));
    if (icon == Icon::Event) {
        // A clock: the agent waits for the event.
        painter.setBrush(QColor(255, 255, 210));
        painter.drawEllipse(QRectF(1, 1, 14, 14));
        painter.drawLine(QPointF(8, 8), QPointF(8, 3.5));
        painter.drawLine(QPointF(8, 8), QPointF(11.5, 8));
    } else {
        // A person: filled when someone holds the job, an outline when only a role does.
        painter.setBrush(icon == Icon::JobWithUser ? QColor(70, 110, 200) : QColor(Qt::white));
        painter.drawEllipse(QRectF(5, 1, 6, 6));
        painter.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
    }
    painter.restore();
}

}  // namespace

// The position carries the rectangle's corner, so all painting starts from (0,0). The window reads
// the tag back through data(0) of a selected item; a shape with a negative tag cannot be selected.
BlockItem::BlockItem(const ShapeSpec& spec) : m_spec(spec)
{
    setPos(spec.rect.topLeft());
    setData(0, spec.tag);
    setVisible(spec.visible);
    if (spec.tag >= 0) {
        setFlag(ItemIsSelectable);
        if (!spec.caption.isEmpty())
            setToolTip(spec.caption);
    }
}

// Has to cover all that paint draws, or traces stay behind on repainting. A narrow shape is
// therefore extended to the right, where its caption stands.
QRectF BlockItem::boundingRect() const
{
    const qreal half = m_spec.borderWidth + 3;  // the border and the selection frame
    const QRectF r = QRectF(QPointF(0, 0), m_spec.rect.size()).adjusted(-half, -half, half, half);
    return r.width() < kBlockWidth / 2 ? r.adjusted(0, 0, kBlockWidth, 0) : r;
}

// Decides what a click hits: the bare rectangle, without the frame or a caption beside it. The
// empty corners around a diamond or an ellipse count as the block.
QPainterPath BlockItem::shape() const
{
    QPainterPath path;
    path.addRect(QRectF(QPointF(0, 0), m_spec.rect.size()));
    return path;
}

void BlockItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QRectF r(QPointF(0, 0), m_spec.rect.size());
    painter->setPen(QPen(m_spec.border, m_spec.borderWidth));
    if (m_spec.gradient) {
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, Qt::white);
        fill.setColorAt(1, m_spec.colour);
        painter->setBrush(fill);
    } else {
        painter->setBrush(m_spec.colour);
    }
    switch (m_spec.kind) {
    case ShapeKind::Ellipse: painter->drawEllipse(r); break;
    case ShapeKind::Diamond: painter->drawPolygon(diamond(r)); break;
    case ShapeKind::RoundedRect: painter->drawRoundedRect(r, 8, 8); break;
    case ShapeKind::Lane: painter->drawRect(r); break;
    }
    if (m_spec.icon != Icon::None)
        paintIcon(*painter, m_spec.icon, QPointF(40, 5));
    if (!m_spec.caption.isEmpty()) {
        painter->setPen(Qt::black);
        if (r.width() < kBlockWidth / 2) {
            // A closer or a split is too small for its word: it stands beside it.
            painter->drawText(QRectF(r.right() + 4, r.top(), kBlockWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              m_spec.caption);
        } else {
            // The pictogram starts at height 5 and is 16 high, so it ends at 21; a caption below
            // it starts at 22.
            const QRectF text = m_spec.captionAtBottom ? r.adjusted(4, 22, -4, -2) : r.adjusted(4, 0, -4, 0);
            painter->drawText(text, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, m_spec.caption);
        }
    }
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(Qt::darkBlue, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        // The 3 units outwards are the same 3 that boundingRect adds to the border width.
        painter->drawRect(r.adjusted(-3, -3, 3, 3));
    }
}

QPolygonF FlowPath(const DiagramLayout& layout, const LineSpec& line)
{
    const ShapeSpec& from = layout.shapes[static_cast<std::size_t>(line.fromShape)];
    const ShapeSpec& to = layout.shapes[static_cast<std::size_t>(line.toShape)];
    const QPointF start = ConnectionPoint(from, line.fromPoint);
    const QPointF end = ConnectionPoint(to, line.toPoint);
    if (line.laneBorder)
        return QPolygonF{start, end};
    const QPointF out = PointDirection(from, line.fromPoint);
    const QPointF in = PointDirection(to, line.toPoint);
    // With a start at x = 100 on a right side, the stub ends at x = 112. Both stubs point away
    // from their shapes, so a line neither leaves nor enters along an edge.
    const QPointF a = start + out * kStub;
    const QPointF b = end + in * kStub;
    // Both ends on the same side (a loop back, a condition to its closer): around the
    // outside of both shapes rather than through one of them.
    if (out == in) {
        // The outer of the two stub ends is taken. With both ends on left sides and stubs at x =
        // 88 and x = 38, the line runs down at 38 and so clears both shapes.
        if (out.y() == 0) {
            const qreal x = out.x() < 0 ? std::min(a.x(), b.x()) : std::max(a.x(), b.x());
            return QPolygonF{start, QPointF(x, start.y()), QPointF(x, end.y()), end};
        }
        const qreal y = out.y() < 0 ? std::min(a.y(), b.y()) : std::max(a.y(), b.y());
        return QPolygonF{start, QPointF(start.x(), y), QPointF(end.x(), y), end};
    }
    // One end across, the other along: one corner, out of the first stub straight to the
    // height (or column) of the second.
    if ((out.y() == 0) != (in.y() == 0)) {
        // Out of a right side at (100,50) into a top at (60,150), the stubs end at (112,50) and
        // (60,138), and the corner is (112,138).
        const QPointF corner = out.y() == 0 ? QPointF(a.x(), b.y()) : QPointF(b.x(), a.y());
        return QPolygonF{start, a, corner, b, end};
    }
    QPolygonF path{start};
    // What remains are opposite sides, such as bottom to top. The elbow joins the two stub ends,
    // setting out in the direction of the first.
    path += zentra::ElbowPath(a, b, out.x() == 0 ? Qt::Vertical : Qt::Horizontal);
    path << end;
    return path;
}

DrawnDiagram DrawLayout(QGraphicsScene& scene, const DiagramLayout& layout)
{
    DrawnDiagram drawn;
    drawn.shapes.reserve(layout.shapes.size());
    for (const ShapeSpec& spec : layout.shapes) {
        auto* item = new BlockItem(spec);
        scene.addItem(item);
        drawn.shapes.push_back(item);
    }
    const QPen flowPen(Qt::black, 1);
    const QPen borderPen(kLaneBlue, 1, Qt::DashLine);
    drawn.lines.reserve(layout.lines.size());
    for (const LineSpec& line : layout.lines) {
        auto* connector = new zentra::DiagramConnector(FlowPath(layout, line), line.laneBorder ? borderPen : flowPen,
                                                       !line.laneBorder);
        // Blocks stay at the default height 0, so lane borders run behind them and flow lines in
        // front.
        connector->setZValue(line.laneBorder ? -1 : 1);
        scene.addItem(connector);
        drawn.lines.push_back(connector);
    }
    return drawn;
}

int FlowLineAt(const DiagramLayout& layout, const DrawnDiagram& drawn, QPointF at, qreal tolerance)
{
    int best = -1;
    // Starting from the tolerance shuts out lines farther away. With a tolerance of 5 and lines at
    // 4 and 2 the second is taken; at equal distance the later one wins.
    qreal nearest = tolerance;
    for (std::size_t i = 0; i < drawn.lines.size() && i < layout.lines.size(); ++i) {
        if (layout.lines[i].laneBorder)
            continue;
        const QPolygonF& points = drawn.lines[i]->Points();
        for (qsizetype k = 0; k + 1 < points.size(); ++k) {
            const qreal d = distanceToSegment(at, points[k], points[k + 1]);
            if (d <= nearest) {
                nearest = d;
                best = static_cast<int>(i);
            }
        }
    }
    return best;
}

// For the points (0,0), (0,12) and (50,12) the legs measure 12 and 50, so the grip is (25,12). The
// first of equally long legs is kept, and a line without points gives (0,0).
QPointF LineGripPoint(const zentra::DiagramConnector& line)
{
    const QPolygonF& points = line.Points();
    QPointF grip = points.value(0);
    qreal longest = -1;
    for (qsizetype k = 0; k + 1 < points.size(); ++k) {
        const QPointF leg = points[k + 1] - points[k];
        const qreal length = std::hypot(leg.x(), leg.y());
        if (length > longest) {
            longest = length;
            grip = (points[k] + points[k + 1]) / 2;
        }
    }
    return grip;
}

}  // namespace coordinator
