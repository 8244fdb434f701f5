#pragma once
// The pivot table written to a workbook of one sheet, cell for cell as the table shows it:
// headers as bold texts (a spanning header in its first cell), values and totals as
// numbers in their measure's format, totals bold, empty cells left out.

#include "reports/cube/cube_grid.h"

#include <QString>

namespace zentra::cube {

// Raises zentra::Exception (the office layer's) when the file cannot be written.
void ExportCubeGrid(const CubeGrid& grid, const QString& path, const QString& sheetName);

}  // namespace zentra::cube
