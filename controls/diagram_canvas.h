#pragma once
// The canvas diagrams are drawn on (the process coordinator, the project, topology and
// organisation charts): a view that zooms (Ctrl+wheel, the zoom calls), pans (the middle
// button, or the left one when the diagram is read-only) and prints its scene
// on as many pages as it needs at a readable scale; and the connectors every diagram draws
// its lines with. Diagrams own their geometry and their items; the canvas knows nothing of
// what a block means, so one diagram's layout never leaks into another's.

#include <QGraphicsPathItem>
#include <QGraphicsView>
#include <QPolygonF>

class QPrinter;

namespace zentra {

// A path of horizontal and vertical legs from `from` to `to`. `firstLeg` Vertical goes down
// (or up) to the middle height, across, then on to `to`; Horizontal goes across to the
// middle, then along; points already in line give one straight leg.
QPolygonF ElbowPath(QPointF from, QPointF to, Qt::Orientation firstLeg);

// The three corners of a filled arrow head whose tip is `tip`, pointing away from `from`.
QPolygonF ArrowHead(QPointF tip, QPointF from, qreal size = 10);

// A line along `path` with an arrow head at its end (unless `arrow` is false); the head is
// a child, so removing or moving the connector takes it along.
class DiagramConnector : public QGraphicsPathItem {
public:
    DiagramConnector(const QPolygonF& path, const QPen& pen, bool arrow = true);
    void SetPath(const QPolygonF& path);
    const QPolygonF& Points() const { return m_points; }

private:
    QPolygonF m_points;
    QGraphicsPolygonItem* m_head = nullptr;
};

class DiagramView : public QGraphicsView {
public:
    static constexpr qreal kMinZoom = 0.05;
    static constexpr qreal kMaxZoom = 8.0;

    explicit DiagramView(QWidget* parent = nullptr);

    qreal Zoom() const { return m_zoom; }
    // Clamped to kMinZoom..kMaxZoom.
    void SetZoom(qreal zoom);
    void ZoomIn() { SetZoom(m_zoom * 1.25); }
    void ZoomOut() { SetZoom(m_zoom / 1.25); }
    // The whole diagram in the window, never larger than its own size.
    void ZoomToFit();

    // Prints the scene's items: across the page at their own size when they fit, else
    // scaled to the page's width; as many pages down as the height needs. False when the
    // printer cannot be painted on.
    bool PrintScene(QPrinter& printer) const;
    // The same into an A4 PDF file.
    bool PrintToPdf(const QString& fileName) const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qreal m_zoom = 1.0;
    bool m_panning = false;
    QPoint m_panFrom;
};

}  // namespace zentra
