#pragma once
// Rows of a dataset written into workbooks: the chosen columns of a list (with or without
// a chart sheet), a whole dataset with typed cells, a query's rows from cell A1, a
// browse list with its title, column titles, widths, alignments, fonts and borders, and
// a grid of texts spread over workbooks and sheets. Showing or saving the result is the
// caller's.

#include "office/workbook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zentra {
namespace db {
class Dataset;
}
}  // namespace zentra

namespace zentra::office {

// One sheet "Δεδομένα": row 1 the captions, then each record from the first, column c
// showing the text of field fieldIndexes[c-1]. With `chart`, a column chart sheet
// "Γράφημα" comes first, over the block from A1 to the last row and column. The dataset
// is left at its end.
Workbook ExportDatasetColumns(db::Dataset& data, const QStringList& captions, const std::vector<int>& fieldIndexes,
                              bool chart);

// One sheet "Δεδομένα": row 1 the field names, then every record: floating-point and BCD
// fields as numbers, date fields as dates, the rest as texts.
Workbook DatasetWorkbook(db::Dataset& data);

// Row 1 the field names, then every record's texts; the range written ("A1:C11").
QString WriteDatasetToSheet(db::Dataset& data, Sheet& sheet, Workbook& book);

// The columns of a browse list as the list shows them.
struct BrowseListColumn {
    QString caption;  // untranslated
    QString field;
    int pixelWidth = 64;
    HAlign align = HAlign::Left;
};
struct BrowseListExport {
    QString formCaption;
    int panelFontSize = 8;
    std::vector<BrowseListColumn> columns;
    QString option;                                    // "1" drops the first column title
    std::function<QString(const QString&)> translate;  // none: captions as they are
    std::function<void(int rowsWritten)> progress;     // called every 500 rows, when set
};
// The form's caption in A1 (red, bold, font + 5), column titles in row 3 (blue, bold,
// font + 2, width = pixels / 8, the column's alignment, a thick border), the rows from
// row 4 (black, thin borders): numbers and texts as text, dates as dates, blobs "blob".
// At most 100 columns; a first title equal to the second (a marker column) is dropped.
// Written to the `.xlsx` file `path` as the rows are read, one row held at a time, so a
// list of any length exports in the same memory; the file is replaced only when the
// export succeeds.
void ExportBrowseList(const BrowseListExport& list, db::Dataset& data, const QString& path);

// A grid of texts, read through a callback.
struct TextGrid {
    int rows = 0, columns = 0;
    std::function<QString(int row, int column)> cell;  // from 0
};
// The grid as text cells (number format "@"): a workbook per 65536 rows, a sheet named
// prefix + n per 256 columns, saved as the target with the workbook's number before its
// extension (legacy extensions written as the current format). True when every workbook
// was saved; saving stops at the first failure.
bool GridToWorkbooks(const TextGrid& grid, const QString& sheetPrefix, const QString& target);

}  // namespace zentra::office
