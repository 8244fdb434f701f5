#include "office/grid_split.h"

#include <algorithm>

namespace zentra::office {

std::vector<GridBlock> SplitGrid(int rowCount, int columnCount, int maxRows, int maxColumns)
{
    const int rowBlocks = std::max(1, (rowCount + maxRows - 1) / maxRows);
    const int columnBlocks = std::max(1, (columnCount + maxColumns - 1) / maxColumns);
    std::vector<GridBlock> blocks;
    for (int w = 0; w < rowBlocks; ++w) {
        for (int s = 0; s < columnBlocks; ++s) {
            GridBlock block;
            block.workbook = w + 1;
            block.sheet = s + 1;
            block.firstRow = w * maxRows;
            block.firstColumn = s * maxColumns;
            block.rows = std::clamp(rowCount - block.firstRow, 0, maxRows);
            block.columns = std::clamp(columnCount - block.firstColumn, 0, maxColumns);
            blocks.push_back(block);
        }
    }
    return blocks;
}

QString NumberedFileName(const QString& target, int number)
{
    const int slash = int(std::max(target.lastIndexOf(u'/'), target.lastIndexOf(u'\\')));
    const int dot = int(target.indexOf(u'.', slash + 1));
    if (dot < 0)
        return target + QString::number(number);
    return target.left(dot) + QString::number(number) + target.mid(dot);
}

}  // namespace zentra::office
