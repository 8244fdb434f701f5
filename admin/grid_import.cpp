/*
 * Turns the first sheet of a workbook into a grid of texts and runs one SQL statement per grid row
 * in a single transaction. GridFromWorkbook finds the heading row, counts the columns, copies the
 * rows and notes what stayed behind. RunGridImport takes that grid, perhaps edited since, and
 * builds each statement either from a plan checked against the dictionary or from a template. Both
 * ways pass each cell through boundValue, which reads it by its type word, and collect the values
 * in a list whose positions match the :P numbers in the text. Trouble with a cell or a statement
 * is raised as an exception, which ends the loop and rolls everything back.
 */
#include "admin/grid_import.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "office/office_error.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "script/format_bridge.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_literal.h"
#include "storage/sql/sql_text.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace zentra {

namespace {

// The words must be upper case here, because GridFieldTypeCode upper-cases what was typed before
// it compares.
struct TypeWord {
    const char* word;
    int code;
};
constexpr TypeWord kTypeWords[] = {{"STRING", 1},    {"WIDESTRING", 24}, {"MEMO", 16},    {"DATE", 9},
                                   {"DATETIME", 11}, {"INTEGER", 3},     {"AUTOINC", 14}, {"FLOAT", 6}};

bool isDate(int code)
{
    return code == 9 || code == 11;
}
bool isNumber(int code)
{
    return code == 3 || code == 14 || code == 6;
}

// The value a cell binds for its type word; empty for NULL. Raises naming the line and
// column when a date or number does not read.
QString boundValue(const QString& text, int code, const QString& dialect, int line, int column)
{
    // A cell of blanks alone counts as empty too, whatever its type, and becomes NULL.
    if (text.trimmed().isEmpty())
        return {};
    const FormatSettings& fs = AppFormatSettings();
    if (isDate(code)) {
        double day = 0;
        if (!(code == 9 ? TryStrToDate(text.trimmed(), day, fs) : TryStrToDateTime(text.trimmed(), day, fs)))
            throw Exception(QStringLiteral("Line %1, column %2: \"%3\" is not a date").arg(line).arg(column).arg(text));
        return code == 9 ? sql::SqlDateLiteral(dialect, day) : sql::SqlDateTimeLiteral(dialect, day);
    }
    if (isNumber(code)) {
        QString plain = text.trimmed();
        // The thousands separators must go before the decimal separator is replaced. With "." for
        // thousands and "," for decimals, "1.234,50" becomes "1234,50" and then "1234.50"; the
        // other order would drop both points and give "123450".
        plain.remove(fs.thousandSeparator);
        plain.replace(fs.decimalSeparator, u'.');
        bool ok = false;
        plain.toDouble(&ok);
        if (!ok)
            throw Exception(
                QStringLiteral("Line %1, column %2: \"%3\" is not a number").arg(line).arg(column).arg(text));
        return plain;
    }
    // Texts keep their leading and trailing blanks. Columns without a known type word, which only
    // a template can use, end here as well.
    return text;
}

// Values are bound by name; NULL is written in place so no driver has to bind a null.
QString placeFor(const QString& value, QStringList& bound)
{
    if (value.isEmpty())
        return QStringLiteral("NULL");
    // The size is taken after the value is added, so the first name is :P1 and each number is the
    // value's place in the list. A NULL uses up no number.
    bound << value;
    return QStringLiteral(":P%1").arg(bound.size());
}

// What the typed statements of all rows share, worked out once. The columns and fields lists run
// in parallel, and keyColumns holds a part of the columns list. The table belongs to the
// application's schema and is not owned here.
struct TypedPlan {
    const TSTable* table = nullptr;
    QList<int> columns;     // the grid columns that take part, from 0
    QStringList fields;     // their fields as the dictionary spells them
    QList<int> keyColumns;  // for an update: the columns that name the record
};

// Checks the table, the fields and the key before any row runs, so a mistake in the head rows is
// reported without a transaction being opened.
TypedPlan planTyped(const ImportGrid& grid, const GridImportRequest& request, const TZThread& session)
{
    TypedPlan plan;
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    plan.table = schema ? schema->FindTable(request.table.trimmed()) : nullptr;
    if (!plan.table)
        throw Exception(QStringLiteral("\"%1\" is no table of the application").arg(request.table.trimmed()));
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        // This comes before the field lookup, so a column left without a type word may have any
        // name, or none.
        if (GridFieldTypeCode(grid.fieldTypes.value(c)) < 0)
            continue;
        const TSField* field = plan.table->FindFieldDef(grid.fieldNames.value(c).trimmed());
        if (!field)
            throw Exception(QStringLiteral("Column %1 names \"%2\", which is no field of %3")
                                .arg(c + 1)
                                .arg(grid.fieldNames.value(c), plan.table->name));
        plan.columns << c;
        // The dictionary's spelling is kept, not the typed one, so the exact comparison with the
        // key field's name below holds.
        plan.fields << field->name;
        if (!grid.where.value(c).trimmed().isEmpty())
            plan.keyColumns << c;
    }
    if (plan.columns.isEmpty())
        throw Exception(QStringLiteral("No column has a field type"));
    // Insert wins when both boxes are set, so only a pure update needs a key. With no WHERE mark
    // the table's key field serves, but only if its column has a type word and so takes part.
    if (!request.insert && request.update && plan.keyColumns.isEmpty()) {
        const TSField* key = plan.table->keyField;
        for (int i = 0; key && i < plan.columns.size(); ++i)
            if (plan.fields[i] == key->name)
                plan.keyColumns << plan.columns[i];
        if (plan.keyColumns.isEmpty())
            throw Exception(QStringLiteral("An UPDATE of %1 needs its key column %2 or a marked WHERE column")
                                .arg(plan.table->name, key ? key->name : QStringLiteral("(none)")));
    }
    return plan;
}

// For the cells "7" and "Ann" under ID (INTEGER) and NAME (STRING), an insert lists both fields
// with :P1 and :P2. An update keyed on ID sets NAME to :P1 and compares ID with :P2, and the bound
// list is then "Ann", "7".
QString typedStatement(const ImportGrid& grid, const QStringList& row, const TypedPlan& plan, bool insert,
                       const QString& dialect, int line, QStringList& bound)
{
    const QString table = sql::Bracketed(plan.table->name);
    QStringList names, places, conditions;
    for (int i = 0; i < plan.columns.size(); ++i) {
        const int c = plan.columns[i];
        const QString value =
            boundValue(row.value(c), GridFieldTypeCode(grid.fieldTypes.value(c)), dialect, line, c + 1);
        // A key column goes into the condition, not among the fields to set. An empty one is
        // refused because in SQL a comparison with NULL by "=" matches no record.
        if (!insert && plan.keyColumns.contains(c)) {
            if (value.isEmpty())
                throw Exception(QStringLiteral("Line %1: the WHERE column %2 is empty").arg(line).arg(c + 1));
            continue;
        }
        names << sql::Bracketed(plan.fields[i]);
        places << placeFor(value, bound);
    }
    // One arg() call with all three texts fills the places in a single pass, so a "%1" inside a
    // field name is not taken for a place.
    if (insert)
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), places.join(u','));
    QStringList sets;
    for (int i = 0; i < names.size(); ++i)
        sets << names[i] + u'=' + places[i];
    if (sets.isEmpty())
        throw Exception(QStringLiteral("Line %1: nothing to set besides the WHERE columns").arg(line));
    // The key values are bound in a second pass, after those of SET, so the numbers rise in the
    // order in which they appear in the statement. They cannot be NULL, as the first pass has
    // refused empty ones.
    for (int i = 0; i < plan.columns.size(); ++i)
        if (plan.keyColumns.contains(plan.columns[i])) {
            const int c = plan.columns[i];
            bound << boundValue(row.value(c), GridFieldTypeCode(grid.fieldTypes.value(c)), dialect, line, c + 1);
            conditions << sql::Bracketed(plan.fields[i]) + QStringLiteral("=:P%1").arg(bound.size());
        }
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
        .arg(table, sets.join(u','), conditions.join(QStringLiteral(" AND ")));
}

// Replaces each placeholder by a bound name or NULL and copies the text between. "SET A=_cell_2
// WHERE B=_cell_1" on the cells "7" and "x" gives "SET A=:P1 WHERE B=:P2" with "x", "7" bound. A
// column named twice is bound twice.
QString templateStatement(const ImportGrid& grid, const QStringList& row, const QString& text, const QString& dialect,
                          int line, QStringList& bound)
{
    static const QRegularExpression placeholder(QStringLiteral("_cell_(\\d+)"));
    QString statement;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int column = match.captured(1).toInt();
        // A number too long for an int is converted to 0 and so is refused here as well.
        if (column < 1 || column > grid.ColumnCount())
            throw Exception(QStringLiteral("The template names _cell_%1, beyond the grid's %2 columns")
                                .arg(match.captured(1))
                                .arg(grid.ColumnCount()));
        statement += text.mid(from, match.capturedStart() - from);
        const int code = GridFieldTypeCode(grid.fieldTypes.value(column - 1));
        statement += placeFor(boundValue(row.value(column - 1), code, dialect, line, column), bound);
        from = match.capturedEnd();
    }
    // The rest after the last placeholder. A template without placeholders comes back unchanged
    // and runs once for each grid row.
    return statement + text.mid(from);
}

}  // namespace

QString WorkbookCellText(const office::Sheet& sheet, int row, int column)
{
    const office::Cell* cell = sheet.Find(row, column);
    if (!cell)
        return {};
    const FormatSettings& fs = AppFormatSettings();
    switch (cell->kind) {
    case office::CellKind::Empty: return {};
    case office::CellKind::Text: return cell->text;
    case office::CellKind::Number: return FloatToStrApp(cell->number, fs);
    case office::CellKind::Date:
        // A whole number of days is written as a date alone, one with a fraction, such as 45000.5,
        // with its time of day.
        return cell->number == int(cell->number) ? DateToStrApp(cell->number, fs) : DateTimeToStr(cell->number, fs);
    case office::CellKind::Boolean: return cell->number != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case office::CellKind::Formula: return office::CellValueText(*cell);
    }
    return {};
}

int GridFieldTypeCode(const QString& typeWord)
{
    const QString upper = typeWord.trimmed().toUpper();
    for (const TypeWord& t : kTypeWords)
        if (upper == QLatin1String(t.word))
            return t.code;
    return -1;
}

namespace {

// With no columns to look at, every row counts as empty, so a sheet without a heading loads no
// rows.
bool rowEmpty(const office::Sheet& sheet, int row, int columns)
{
    for (int c = 1; c <= columns; ++c)
        if (!WorkbookCellText(sheet, row, c).isEmpty())
            return false;
    return true;
}

// The row that holds the column titles: row 1, or row 3 below a title alone in row 1
// and an empty row 2, as the program's own list workbooks are laid out.
int headingRow(const office::Sheet& sheet, int lastColumn)
{
    // Both A3 and B3 must be filled. "Customers" in A1 over an empty row 2 and the titles "No" and
    // "Name" gives row 3; with "No" alone the heading stays in row 1.
    const bool titleAlone = !WorkbookCellText(sheet, 1, 1).isEmpty() && WorkbookCellText(sheet, 1, 2).isEmpty();
    if (titleAlone && rowEmpty(sheet, 2, lastColumn) && !WorkbookCellText(sheet, 3, 1).isEmpty()
        && !WorkbookCellText(sheet, 3, 2).isEmpty())
        return 3;
    return 1;
}

}  // namespace

ImportGrid GridFromWorkbook(const office::Workbook& book, bool firstRowHasNames)
{
    const office::Sheet* sheet = book.SheetAt(1);
    if (!sheet)
        throw Exception(QStringLiteral("The workbook has no sheet"));
    // The extent of the sheet's values, to say what the grid leaves out.
    int lastRow = 0, lastColumn = 0;
    // Cells without text, which may still be stored, do not extend the sheet, so the notes speak
    // only of values.
    for (const auto& [key, cell] : sheet->Cells())
        if (!WorkbookCellText(*sheet, office::Sheet::RowOf(key), office::Sheet::ColumnOf(key)).isEmpty()) {
            lastRow = std::max(lastRow, office::Sheet::RowOf(key));
            lastColumn = std::max(lastColumn, office::Sheet::ColumnOf(key));
        }
    ImportGrid grid;
    const int heading = headingRow(*sheet, lastColumn);
    if (heading > 1)
        grid.notes << QStringLiteral("Row 1 holds the title \"%1\": the table was read from row %2 on")
                          .arg(WorkbookCellText(*sheet, 1, 1))
                          .arg(heading);
    int columns = 0;
    while (columns < kMaxGridColumns && !WorkbookCellText(*sheet, heading, columns + 1).isEmpty())
        ++columns;
    // Without names in the sheet the heading row still fixes the number of columns, but it is
    // loaded as the first data row and the field names stay blank for typing.
    for (int c = 1; c <= columns; ++c)
        grid.fieldNames << (firstRowHasNames ? WorkbookCellText(*sheet, heading, c) : QString());
    grid.fieldTypes = grid.defaults = grid.where = QStringList(columns, QString());
    const int first = firstRowHasNames ? heading + 1 : heading;
    int row = first;
    for (; row <= lastRow && row - first < kMaxGridDataRows; ++row) {
        if (rowEmpty(*sheet, row, columns))
            break;
        QStringList cells;
        for (int c = 1; c <= columns; ++c)
            cells << WorkbookCellText(*sheet, row, c);
        grid.rows << cells;
    }
    // After the loop, row is the first one not loaded: past lastRow when all were read, otherwise
    // the empty row or the first beyond the limit. Starting at row 2, the limit loads rows 2 to
    // 9997 and stops at 9998.
    if (row <= lastRow) {
        const bool atLimit = row - first >= kMaxGridDataRows;
        int withValues = 0;
        // Only the loaded columns are looked at. When the later rows have values just to the right
        // of them, the count stays 0 and the note on columns below reports them.
        for (int r = atLimit ? row : row + 1; r <= lastRow; ++r)
            withValues += rowEmpty(*sheet, r, columns) ? 0 : 1;
        if (atLimit)
            grid.notes << QStringLiteral("Rows %1 to %2 of the sheet were not loaded: at most %3 rows are loaded at "
                                         "a time")
                              .arg(row)
                              .arg(lastRow)
                              .arg(kMaxGridDataRows);
        else if (withValues > 0)
            grid.notes << QStringLiteral("The load stopped at the empty row %1: rows %2 to %3 of the sheet (%4 with "
                                         "values) were not loaded")
                              .arg(row)
                              .arg(row + 1)
                              .arg(lastRow)
                              .arg(withValues);
    }
    // A title right after the counted columns means that the count ended at the limit, not at an
    // empty heading cell.
    if (lastColumn > columns && !WorkbookCellText(*sheet, heading, columns + 1).isEmpty())
        grid.notes << QStringLiteral("Columns %1 to %2 of the sheet were not loaded: at most %3 columns are loaded at "
                                     "a time")
                          .arg(columns + 1)
                          .arg(lastColumn)
                          .arg(kMaxGridColumns);
    else if (lastColumn > columns)
        grid.notes << QStringLiteral("Columns %1 to %2 of the sheet hold values but no title in row %3: they were not "
                                     "loaded")
                          .arg(columns + 1)
                          .arg(lastColumn)
                          .arg(heading);
    return grid;
}

ImportGrid GridFromWorkbookFile(const QString& path, bool firstRowHasNames)
{
    QFile file(path);
    // The first bytes decide, not the file's extension, so an old workbook renamed to .xlsx gets
    // this message too.
    if (file.open(QIODevice::ReadOnly) && file.peek(4) == QByteArray("\xD0\xCF\x11\xE0", 4))
        throw Exception(QStringLiteral("%1 is a workbook of the older .xls kind, which cannot be read here; save it "
                                       "as an .xlsx workbook and load that")
                            .arg(path));
    file.close();
    try {
        return GridFromWorkbook(office::ReadXlsx(path), firstRowHasNames);
    } catch (const office::EOfficeError& error) {
        throw Exception(error.message());
    }
}

GridImportOutcome RunGridImport(const ImportGrid& grid, const GridImportRequest& request, TZThread& session)
{
    GridImportOutcome out;
    QString templateText = request.templateText;
    if (templateText.trimmed().isEmpty())
        templateText.clear();
    // A template with any text wins over both check boxes, and the table name is then not looked
    // at.
    const bool typed = templateText.isEmpty();
    const bool insert = request.insert;
    if (typed && !request.insert && !request.update) {
        out.log << QStringLiteral("Choose Insert or Update, or write a SQL template: nothing was run");
        out.ok = false;
        return out;
    }
    TypedPlan plan;
    try {
        if (typed)
            plan = planTyped(grid, request, session);
    } catch (const std::exception& error) {
        out.log << ExceptionMessage(error);
        out.ok = false;
        return out;
    }

    // Declared outside the try block so that the handler can still roll it back.
    TSessionTransaction transaction(&session);
    int line = 0;
    try {
        for (const QStringList& row : grid.rows) {
            ++line;
            out.log << QStringLiteral("Line %1").arg(line);
            QStringList bound;
            // Built anew for each row, because an empty cell changes the text itself and not only
            // the bound values.
            const QString statement = typed
                                          ? typedStatement(grid, row, plan, insert, session.SqlFlavour, line, bound)
                                          : templateStatement(grid, row, templateText, session.SqlFlavour, line, bound);
            // Logged before it runs, so a refused statement can be read above its error. The log
            // shows the :P names, not the values.
            out.log << QString() << statement << QString();
            TZQuery query(&session);
            query.UseClientMode();
            query.SQL = QStringList{statement};
            query.ParamValues = bound;
            query.ExecuteStatement(true);
            out.log << QStringLiteral("Import ok!");
            ++out.rowsDone;
        }
        transaction.Commit();
    } catch (const std::exception& error) {
        transaction.Rollback();
        out.ok = false;
        out.log << ExceptionMessage(error)
                << QStringLiteral("Line %1 failed: nothing of this import was kept").arg(line);
    }
    // Written after a rollback as well; success is told by the ok field, not by this line.
    out.log << QString() << QStringLiteral("Data Import Finished");
    return out;
}

}  // namespace zentra
