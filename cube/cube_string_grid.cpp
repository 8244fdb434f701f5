/*
 * Copies the grid's cell texts and then pads each column right of the row headers with spaces,
 * going by the caller's measure. That measure must grow with each added space, or the padding
 * loops would not end.
 */
#include "cube/cube_string_grid.h"

#include <algorithm>

namespace zentra::cube {

std::vector<QStringList> StringGridRows(const CubeGrid& grid, const std::function<int(const QString&)>& width)
{
    std::vector<QStringList> rows(std::size_t(grid.rowCount()));
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            rows[std::size_t(r)] << grid.cell(r, c).text;
    const QString space(u' ');
    const int twoSpaces = 2 * width(space);
    for (int c = grid.headerColumns(); c < grid.columnCount(); ++c) {
        int widest = 0;
        for (const QStringList& row : rows)
            widest = std::max(widest, width(row[c]));
        const int fitted = widest + twoSpaces;
        for (int r = 0; r < grid.rowCount(); ++r) {
            QString& text = rows[std::size_t(r)][c];
            if (r < grid.headerRows()) {
                // With one unit per character and a widest text of 5, fitted is 7: the header "ab"
                // gets 3 spaces after and 2 before, while the value "12" below gets 3 before and
                // stops at 5.
                for (bool after = true; width(text + space) <= fitted; after = !after)
                    text = after ? text + space : space + text;
            } else {
                while (width(space + text) <= fitted - twoSpaces)
                    text.prepend(space);
            }
        }
    }
    return rows;
}

}  // namespace zentra::cube
