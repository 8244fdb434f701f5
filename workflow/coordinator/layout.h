#pragma once
// The flow diagram of a block list, as geometry: a shape per block in a column per
// nesting level and a row per block, the lanes side by side (the script's, then one per
// user and one per role a job names), and the lines between shapes by their numbered
// connection points (0 top, 1 right, 2 bottom, 3 left). Nothing here draws; the window
// turns this into items, tests and the benchmark read it as it is.

#include "workflow/coordinator/block_model.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace coordinator {

constexpr int kBlockWidth = 110;
constexpr int kBlockHeight = 50;
constexpr int kLeftMargin = 10;
constexpr int kLaneTop = 5;
constexpr int kFirstRow = 70;
constexpr int kRowPitch = kBlockHeight + 15;

const QColor kMoneyGreen(192, 220, 192);
const QColor kYellow(255, 255, 0);
const QColor kAqua(0, 255, 255);
const QColor kLaneBlue(0, 0, 255);
const QColor kJobBorder(128, 128, 128);

enum class ShapeKind { Ellipse, Diamond, RoundedRect, Lane };
enum class Icon { None, Event, JobWithUser, JobWithoutUser };

struct ShapeSpec {
    int tag = -1;  // the block's index in the list; -1 for the open-space ends
    ShapeKind kind = ShapeKind::RoundedRect;
    QRectF rect;
    QString caption;
    QColor colour;
    QColor border = Qt::black;
    int borderWidth = 1;
    bool gradient = false;  // white at the top to the colour at the bottom
    bool captionAtBottom = false;
    bool visible = true;
    Icon icon = Icon::None;
    int pointCount = 4;  // blocks 4; lane headers and footers 2 (left, right); open space 1 (top)
};

struct LineSpec {
    int fromShape = 0, fromPoint = 0;
    int toShape = 0, toPoint = 0;
    bool laneBorder = false;  // dashed blue, no arrow; every other line is a flow line
};

struct DiagramLayout {
    std::vector<ShapeSpec> shapes;
    std::vector<LineSpec> lines;
    // The shape of a block (its tag), or -1.
    int ShapeOf(int tag) const;
};

// `panelColour` fills jobs and events, as the application's panels are coloured.
DiagramLayout LayOut(const TCoord& coord, const QColor& panelColour = QColor(220, 228, 240));

// Where a connection point of a shape lies.
QPointF ConnectionPoint(const ShapeSpec& shape, int point);

// The direction a line leaves or enters a point: (0,-1) up, (1,0) right, (0,1) down, (-1,0) left.
QPointF PointDirection(const ShapeSpec& shape, int point);

}  // namespace coordinator
