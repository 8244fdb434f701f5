#pragma once
// The grid data import: the first sheet of a workbook laid into an editable grid, then
// one statement per grid row. The grid's head rows are typed by the administrator:
//   FieldNames:  the field of each column (from the sheet's first row, or typed)
//   FieldTypes:  STRING, WIDESTRING, MEMO, DATE, DATETIME, INTEGER, AUTOINC or FLOAT
//   Default:     shown for the administrator's notes, not read
//   WHERE:       a marked column ties an UPDATE to its record (see below)
// The statement is either the typed INSERT or UPDATE of the named table (its name and the
// field names checked against the dictionary; columns of any other type word left out),
// or a template SQL text in which "_cell_N" stands for column N's value ("_cell_1" never
// hits "_cell_10"). Values are always bound: texts as they are, dates read with the
// application's format, numbers with its thousands separators dropped and checked as
// numbers; an empty cell is NULL.
// An UPDATE changes the record its WHERE columns name, or, with none marked, the one the
// table's key column names; an UPDATE with neither is refused before anything runs, as it
// would change every record once per row. The whole grid is one transaction: the first
// row the database refuses (or whose value does not read) rolls back all rows, and the
// log says which line it was.

#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

namespace office {
class Sheet;
class Workbook;
}  // namespace office
class TZThread;

// The type words of the FieldTypes row and the field type codes they stand for
// (-1 for any other word).
int GridFieldTypeCode(const QString& typeWord);

inline constexpr int kMaxGridDataRows = 9996;
inline constexpr int kMaxGridColumns = 255;

// A cell's text as the sheet shows it: numbers and dates as the application's format
// writes them (so they read back as they were), empty for an empty or missing cell.
QString WorkbookCellText(const office::Sheet& sheet, int row, int column);

struct ImportGrid {
    // One entry per column in each row, all of the same length.
    QStringList fieldNames, fieldTypes, defaults, where;
    QList<QStringList> rows;
    // What the load read differently or left out of the sheet, for the log: a title above
    // the table, rows after the first empty one or past the limit, values beyond the
    // heading's columns. Empty when the grid holds the whole sheet.
    QStringList notes;
    int ColumnCount() const { return int(fieldNames.size()); }
};

// The grid of the first sheet: its columns up to the first empty cell of the sheet's
// heading row (at most kMaxGridColumns), its rows up to the first whose cells are all empty (at most
// kMaxGridDataRows). The heading row is row 1, unless the sheet starts as the program's
// own list workbooks do: a title alone in row 1, row 2 empty, the column titles in row 3.
// Whatever of the sheet is left out is said in the grid's notes. Numbers and dates show
// as the application's format writes them, so the import reads them back as they were.
ImportGrid GridFromWorkbook(const office::Workbook& book, bool firstRowHasNames);
// The same from a workbook file; a legacy .xls (which cannot be read here), a damaged
// file or one without sheets is refused with a message that names it.
ImportGrid GridFromWorkbookFile(const QString& path, bool firstRowHasNames);

struct GridImportRequest {
    QString table;
    bool insert = false;
    bool update = false;
    QString templateText;  // used when it holds more than blanks and line ends
};

struct GridImportOutcome {
    QStringList log;
    int rowsDone = 0;  // rows whose statements ran (all rolled back when !ok)
    bool ok = true;
};

// Runs the import on the session's database (bounded by the grid's own bounds).
GridImportOutcome RunGridImport(const ImportGrid& grid, const GridImportRequest& request, TZThread& session);

}  // namespace zentra
