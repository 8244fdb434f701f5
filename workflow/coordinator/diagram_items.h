#pragma once
// The coordinator's layout turned into items of a scene on the shared diagram canvas: a
// block item per shape (ellipse, diamond, rounded rectangle or lane box, with the job and
// event pictograms) and a connector per line, flow lines routed in right angles out of
// and into their connection points.

#include "workflow/coordinator/layout.h"

#include <QGraphicsItem>

#include <vector>

class QGraphicsScene;

namespace zentra {
class DiagramConnector;
}

namespace coordinator {

class BlockItem : public QGraphicsItem {
public:
    explicit BlockItem(const ShapeSpec& spec);
    const ShapeSpec& Spec() const { return m_spec; }
    int Tag() const { return m_spec.tag; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    ShapeSpec m_spec;
};

struct DrawnDiagram {
    std::vector<BlockItem*> shapes;                // by shape index of the layout
    std::vector<zentra::DiagramConnector*> lines;  // by line index of the layout
};

// The right-angled path of a flow line: out of its start point, along, into its end point.
QPolygonF FlowPath(const DiagramLayout& layout, const LineSpec& line);

// Adds the items of a layout to the scene (which the caller cleared).
DrawnDiagram DrawLayout(QGraphicsScene& scene, const DiagramLayout& layout);

// The flow line (not a lane border) within `tolerance` of a scene point, nearest first; -1.
int FlowLineAt(const DiagramLayout& layout, const DrawnDiagram& drawn, QPointF at, qreal tolerance);

// A point in the middle of the longest leg of a line: where a person clicks it.
QPointF LineGripPoint(const zentra::DiagramConnector& line);

}  // namespace coordinator
