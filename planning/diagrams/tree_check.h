#pragma once
// CheckTree: whether a freely drawn chart is one tree, and its node list when it is. The
// drawing is read as blocks (caption and the stored key, 0 for a block not yet stored) and
// lines (the blocks their two ends are anchored to, -1 for a loose end), each in canvas
// order. Every node gets its parent's index, its level (0 for the root), its code (the keys
// from the root joined by "-") and its number of children, and every line a connection.
//
// A failed check gives the messages the user is shown, in the order they arise: a line
// found twice (from a block to itself) does not stop the check of the connections that
// follows, so it may give two.

#include "planning/diagrams/tree_nodes.h"

#include <QStringList>

#include <vector>

namespace zentra::diagrams {

struct DrawnBlock {
    QString caption;
    qlonglong key = 0;
};

struct DrawnLine {
    int source = -1;  // the block the line starts at
    int target = -1;  // the block it points to
};

struct TreeCheck {
    bool ok = false;
    QStringList messages;
    TCoord coord;
};

TreeCheck CheckTree(const std::vector<DrawnBlock>& blocks, const std::vector<DrawnLine>& lines);

}  // namespace zentra::diagrams
