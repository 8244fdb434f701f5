/*
 * Copies a laid-out cube grid into a workbook in memory and writes the file in one step at the
 * end. A single pass decides for each grid cell whether it becomes a number, a text or nothing.
 */
#include "reports/cube/cube_export.h"

#include "office/workbook.h"
#include "office/xlsx_writer.h"

namespace zentra::cube {

void ExportCubeGrid(const CubeGrid& grid, const QString& path, const QString& sheetName)
{
    office::Workbook workbook;
    workbook.sheets.emplace_back();
    office::Sheet& sheet = workbook.sheets.back();
    sheet.name = office::SafeSheetName(sheetName);
    office::CellStyle header;
    header.bold = true;
    header.align = office::HAlign::Center;
    const int headerStyle = workbook.StyleIndex(header);
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c) {
            const GridCell& from = grid.cell(r, c);
            const bool number = from.kind == GridCell::Kind::Value || from.kind == GridCell::Kind::Total;
            // Numbers are skipped by a missing value, not by amount, so a 0 is still written. The
            // test also guards the dereference of the value below.
            if (from.kind == GridCell::Kind::Covered || (number ? !from.value : from.text.isEmpty()))
                continue;
            // The grid counts from 0 and the sheet from 1: grid cell (0, 0) becomes At(1, 1).
            office::Cell& to = sheet.At(r + 1, c + 1);
            if (number) {
                office::CellStyle style;
                style.bold = from.kind == GridCell::Kind::Total;
                style.numberFormat = from.format;
                to.kind = office::CellKind::Number;
                to.number = *from.value;
                to.style = workbook.StyleIndex(style);
            } else {
                to.kind = office::CellKind::Text;
                to.text = from.text;
                to.style = headerStyle;
            }
        }
    office::WriteXlsx(workbook, path);
}

}  // namespace zentra::cube
