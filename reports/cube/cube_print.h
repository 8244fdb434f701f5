#pragma once
// The cube report's "Print" menu: the pivot table printed as the print dialog chose (a
// printer, or a PDF file), with margins of 20 mm on the left and 5 mm elsewhere, black and
// white, flat or as the table shows (cube_export.h).

#include "cube/cube_export.h"
#include "reports/windows/report_printing.h"

namespace zentra::cube {

// Raises zentra::Exception when the printer or the file cannot take the table.
void PrintCubeGrid(const CubeGrid& grid, const ReportPrintChoice& choice, const QString& title, GridPrintMode mode);

}  // namespace zentra::cube
