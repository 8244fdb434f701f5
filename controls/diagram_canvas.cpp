/*
 * Zooming, wheel and fit calls all end in SetZoom, the one place where the factor is clamped and
 * the view's transform replaced. Dragging moves the scroll bars instead: a press starts it, moves
 * continue it from the last point, and a release ends it, the base class getting the mouse events
 * that are no part of a pan. Printing leaves the view's zoom aside and renders the scene's own
 * rectangle in page-high slices. Connectors take a path, usually from ElbowPath, and point their
 * head along its last leg.
 */
#include "controls/diagram_canvas.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zentra {

QPolygonF ElbowPath(QPointF from, QPointF to, Qt::Orientation firstLeg)
{
    // Points that share an x or a y need no bend, so they give two points instead of four.
    if (qFuzzyCompare(from.x(), to.x()) || qFuzzyCompare(from.y(), to.y()))
        return QPolygonF{from, to};
    if (firstLeg == Qt::Vertical) {
        // From (0,0) to (100,60) the middle is 30, giving (0,0), (0,30), (100,30), (100,60).
        const qreal middle = (from.y() + to.y()) / 2;
        return QPolygonF{from, QPointF(from.x(), middle), QPointF(to.x(), middle), to};
    }
    const qreal middle = (from.x() + to.x()) / 2;
    return QPolygonF{from, QPointF(middle, from.y()), QPointF(middle, to.y()), to};
}

QPolygonF ArrowHead(QPointF tip, QPointF from, qreal size)
{
    // The angle is that of the line arriving at the tip; both back corners lie `size` away from
    // the tip. For a tip at (100,0) reached from (0,0) with size 10 they are about (91,4.4) and
    // (91,-4.4).
    const qreal angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    constexpr qreal kSpread = 0.45;  // radians either side of the line
    return QPolygonF{tip, tip - QPointF(size * std::cos(angle - kSpread), size * std::sin(angle - kSpread)),
                     tip - QPointF(size * std::cos(angle + kSpread), size * std::sin(angle + kSpread))};
}

DiagramConnector::DiagramConnector(const QPolygonF& path, const QPen& pen, bool arrow)
{
    setPen(pen);
    if (arrow) {
        m_head = new QGraphicsPolygonItem(this);
        m_head->setPen(pen);
        m_head->setBrush(QBrush(pen.color()));
    }
    // The head must exist by now, because SetPath also gives it its shape.
    SetPath(path);
}

void DiagramConnector::SetPath(const QPolygonF& path)
{
    m_points = path;
    QPainterPath line;
    line.addPolygon(path);
    setPath(line);
    // The head follows the last leg only, so it needs two points to know its direction.
    if (m_head && path.size() >= 2)
        m_head->setPolygon(ArrowHead(path.back(), path[path.size() - 2]));
}

DiagramView::DiagramView(QWidget* parent) : QGraphicsView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
}

void DiagramView::SetZoom(qreal zoom)
{
    // Clamping before storing keeps m_zoom equal to the scale really shown, which ZoomIn, ZoomOut
    // and the wheel multiply.
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    setTransform(QTransform::fromScale(m_zoom, m_zoom));
}

void DiagramView::ZoomToFit()
{
    if (!scene())
        return;
    const QRectF items = scene()->itemsBoundingRect();
    const QSize room = viewport()->size();
    if (items.isEmpty() || room.isEmpty())
        return;
    // The tighter side decides: items of 2000 by 500 in a window of 1000 by 600 give 0.5. SetZoom
    // still applies kMinZoom, so a huge diagram may not fit whole.
    SetZoom(std::min({1.0, room.width() / items.width(), room.height() / items.height()}));
    centerOn(items.center());
}

bool DiagramView::PrintScene(QPrinter& printer) const
{
    if (!scene())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The margin of 10 on each side also keeps the width above zero, so the division below holds
    // for a scene without items.
    const QRectF items = scene()->itemsBoundingRect().adjusted(-10, -10, 10, 10);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Scene units are screen pixels: at 96 to the inch a diagram prints at its own size.
    const qreal natural = printer.resolution() / 96.0;
    // At 300 dots to the inch the natural scale is 3.125; items 800 wide on a page of 2400 pixels
    // take 3 instead, and a page 3300 pixels high then holds 1100 scene units.
    const qreal scale = std::min(natural, page.width() / items.width());
    const qreal sliceHeight = page.height() / scale;
    for (qreal top = items.top(); top < items.bottom(); top += sliceHeight) {
        // Painting begins on an open first page, so a new one is asked for only from the second
        // slice on.
        if (top > items.top())
            printer.newPage();
        const QRectF slice(items.left(), top, items.width(), std::min(sliceHeight, items.bottom() - top));
        const QRectF target(0, 0, slice.width() * scale, slice.height() * scale);
        scene()->render(&painter, target, slice, Qt::KeepAspectRatio);
    }
    return painter.end();
}

bool DiagramView::PrintToPdf(const QString& fileName) const
{
    // Size and output are set before PrintScene, which reads the page's rectangle and resolution
    // from the printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(fileName);
    return PrintScene(printer);
}

void DiagramView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // One wheel notch is 120: a delta of -240 gives -2 steps and divides the zoom by 1.25 twice.
    // Smaller deltas give 0 steps and leave the zoom alone.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        SetZoom(m_zoom * std::pow(1.25, steps));
    event->accept();
}

void DiagramView::mousePressEvent(QMouseEvent* event)
{
    // The middle button always pans; the left one pans only a read-only diagram, so on an
    // editable one it still picks and drags blocks.
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && !isInteractive())) {
        m_panning = true;
        m_panFrom = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void DiagramView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_panning) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPoint now = event->position().toPoint();
    const QPoint moved = now - m_panFrom;
    m_panFrom = now;
    // The bars move against the mouse, so the diagram follows the pointer: 10 pixels to the right
    // lower the horizontal value by 10.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
    event->accept();
}

void DiagramView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_panning) {
        m_panning = false;
        unsetCursor();
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

}  // namespace zentra
