#pragma once
// "ImportDataFromXLS": the rows of a worksheet read into a table of the application. The
// sheet's first row names the columns (fields of the table, checked against the schema
// before any SQL is made); each row below it, up to the first whose first cell is empty
// (at most 100,000), is written with bound values: updated where a row with the same
// first-column value exists, inserted otherwise. The whole sheet is one transaction, so a
// row that fails leaves the table as it was.

#include <QString>

namespace zentra {

namespace office {
class Workbook;
}
class ScriptEngine;
class TZThread;

struct SheetImport {
    int inserted = 0;
    int updated = 0;
};

inline constexpr int kMaxImportRows = 100000;

// Imports sheet `sheetName` (the first sheet when empty) into `table` (the sheet's name
// when empty); raises a script error naming the sheet, table, column or cell at fault.
SheetImport ImportWorkbookSheet(const office::Workbook& book, const QString& sheetName, const QString& table,
                                TZThread& session);

// ImportDataFromXLS(file, sheet[, table]): the file confined to the application's folders.
void RegisterWorkbookImport(ScriptEngine& engine);

}  // namespace zentra
