#pragma once
// Saves a Workbook as an `.xlsx` file with libxlsxwriter: values, fonts, widths,
// alignments, borders, number formats, comments, formulas, pictures and the chart sheet.
// The file is written beside its target and renamed over it.

#include <QString>

#include <functional>

namespace zentra::office {

class Workbook;
struct Cell;
struct CellStyle;

void WriteXlsx(const Workbook& workbook, const QString& path);

// Where cells go when a sheet is written as its rows come: each finished row is written
// out (libxlsxwriter's constant-memory mode), so memory stays flat however many rows
// there are. Rows come in ascending order and the cells of a row from left to right;
// texts are stored in their cells rather than in a table of shared strings.
class XlsxRowSink {
public:
    virtual ~XlsxRowSink() = default;
    // The index a cell gives for this look.
    virtual int StyleIndex(const CellStyle& style) = 0;
    // A column's width in characters (columns and rows from 1); before the first cell.
    virtual void SetColumnWidth(int column, double width) = 0;
    virtual void Write(int row, int column, const Cell& cell) = 0;
};
// A workbook of one sheet whose cells `fill` writes, saved as `path` (written beside it
// and renamed over it; a `fill` that raises leaves the old file as it was).
void WriteXlsxRows(const QString& path, const QString& sheetName, const std::function<void(XlsxRowSink&)>& fill);

// The longest text a cell holds; longer texts are cut there.
constexpr int kMaxCellText = 32767;

// A sheet name current spreadsheets accept: the characters []:*?/\ become "_", at most
// 31 characters, "Sheet" for an empty name.
QString SafeSheetName(const QString& name);

}  // namespace zentra::office
