#pragma once
// The layout file of a drawn tree: an INI text of the sections OPTIONS (Scale and the
// counts), STEPS (per node n: descr, user, role, special_code, data_id, lcode, level,
// step0_id, childcount, childcount0, deleted; for a freely drawn chart also its block's
// left, top, width and height), CONNS (per connection c: Steps1, Steps2; EndX and EndY where
// a line without a child ends) and DELSTEPS (per removed node d: data_id). Keys carry their index in decimal without leading
// zeros and are matched without regard to case. One table of sections and keys drives both
// the reader and the writer, so a key is never read under one name and written under
// another.
//
// The text comes from another computer on a save: the reader is bounded in bytes and
// nodes, refuses a count it cannot hold, and ignores keys whose index is not below their
// count. Keys it does not know are kept and written back by the chart's writer, so a
// newer chart's additions survive an older one's save.

#include "planning/diagrams/tree_nodes.h"

#include <QString>

#include <vector>

namespace zentra::diagrams {

inline constexpr int kMaxLayoutNodes = 10000;
inline constexpr qsizetype kMaxLayoutChars = 8 * 1024 * 1024;

struct LayoutKey {
    QString section, key, value;
};

struct Layout {
    int scale = 0;
    TCoord coord;
    std::vector<LayoutKey> unknown;  // kept in the order read
};

// Who writes: the chart (everything but childcount0, with the connections, the removed
// nodes and the unknown keys), or the server's cleaned copy (Scale, StepCount and the nodes
// not marked deleted, renumbered, with childcount0 for a project).
enum class LayoutWriter { Chart, CleanedOrganogram, CleanedProject };

// Raises naming what is wrong when the text is too long or a count out of bounds. A
// missing key reads as an empty text, 0 or false.
Layout ReadLayout(const QString& text);
QString WriteLayout(const Layout& layout, LayoutWriter writer);

}  // namespace zentra::diagrams
