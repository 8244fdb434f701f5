#pragma once
// The pivot table as plain texts, for the cube report's "StringGrid" page: every cell's
// text (a spanning cell's in its first cell, the cells it covers empty), the columns right
// of the row headers fitted to their texts: each as wide as its widest text plus two
// spaces, a header cell padded with spaces alternately after and before its text so it
// stands centred, a value cell padded before its text so it stands right-aligned, two
// spaces short of the column's width. The row headers' columns keep their texts as they are.

#include "cube/cube_grid.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace zentra::cube {

// `width` measures a text as the page shows it (the font's advance on screen).
std::vector<QStringList> StringGridRows(const CubeGrid& grid, const std::function<int(const QString&)>& width);

}  // namespace zentra::cube
