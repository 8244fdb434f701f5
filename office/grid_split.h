#pragma once
// How a grid too large for one sheet of the old spreadsheet generation (256 columns,
// 65536 rows) is spread: each block of 65536 rows becomes a workbook, each block of 256
// columns a sheet of it, and workbook w is saved under the target's name with w put
// before the extension ("_DUMMY.XLS" -> "_DUMMY1.XLS", "_DUMMY2.XLS").

#include <QString>

#include <vector>

namespace zentra::office {

constexpr int kOldSheetRows = 65536;
constexpr int kOldSheetColumns = 256;

struct GridBlock {
    int workbook = 1, sheet = 1;        // from 1
    int firstRow = 0, firstColumn = 0;  // grid coordinates, from 0
    int rows = 0, columns = 0;
};

// Blocks in workbook order, then sheet order; one empty block for an empty grid.
std::vector<GridBlock> SplitGrid(int rowCount, int columnCount, int maxRows = kOldSheetRows,
                                 int maxColumns = kOldSheetColumns);
// The name before the first "." of the file name, the number, then the rest from that ".".
QString NumberedFileName(const QString& target, int number);

}  // namespace zentra::office
