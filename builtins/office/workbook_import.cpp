/*
 * Imports one worksheet into one application table through the script command registered at the
 * end. The command confines the path, reads the workbook and hands it to ImportWorkbookSheet,
 * which resolves sheet, table and header fields before the first statement runs. Each data row is
 * then turned into texts by BoundValue, looked up by its first column with RowExists, and written
 * by Execute. Errors found along the way leave through Refuse as script errors, and the
 * transaction is committed only after the last row.
 */
#include "builtins/office/workbook_import.h"

#include "builtins/forms/form_access.h"
#include "builtins/system/ini_files.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "office/cell_ref.h"
#include "office/document_names.h"
#include "office/office_error.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/script_error.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_literal.h"
#include "storage/sql/sql_text.h"

#include <algorithm>

namespace zentra {

namespace {

using office::Cell;
using office::CellKind;

// Does not return, so code after a failed check can rely on what was checked, such as a pointer
// that is not null.
[[noreturn]] void Refuse(const QString& what)
{
    throw EScriptError(QStringLiteral("ImportDataFromXLS: ") + what);
}

// Ignores case and answers null for an unknown name. FieldAt ends the loop by answering null past
// the last field.
TSField* FieldNamed(const TSTable& table, const QString& name)
{
    for (int i = 0; TSField* field = table.FieldAt(i); ++i)
        if (field->name.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

// The value a cell binds for a field of that type: numbers as SQL numbers, dates as the
// dialect's date text, the rest as the text the cell shows. Empty for an empty cell.
QString BoundValue(const Cell* cell, const TSField& field, const QString& dialect, const FormatSettings& fs, int row,
                   int column)
{
    // An empty result means NULL to Execute and, in the first column, the end of the data to
    // ImportWorkbookSheet.
    if (!cell || cell->kind == CellKind::Empty)
        return {};
    const bool numeric = ftype::IsNumericKey(field.dtype);
    const bool date = field.dtype == ftype::Date || field.dtype == ftype::DateTime;
    if (numeric || date) {
        // A number or date cell is used as stored; only a text cell has to be parsed. The text "
        // 12 " is trimmed and read as 12, while blank text counts as an empty cell and not as an
        // error.
        double number = cell->number;
        if (cell->kind == CellKind::Text) {
            const QString text = cell->text.trimmed();
            if (text.isEmpty())
                return {};
            // For dates -1 is the fallback asked of StrToDateApp, so getting it back means the
            // text could not be read.
            const bool read = date ? (number = StrToDateApp(text, -1, fs)) != -1 : TryStrToFloatApp(text, number, fs);
            if (!read)
                Refuse(QStringLiteral("cell %1 holds \"%2\", which is no %3 for %4")
                           .arg(office::CellName(row, column), text,
                                date ? QStringLiteral("date") : QStringLiteral("number"), field.name));
        }
        // Seventeen significant digits let a double be read back exactly: 0.1 is bound as
        // 0.10000000000000001. The decimal sign is a point whatever the application's format.
        return date ? sql::SqlDateLiteral(dialect, number) : QString::number(number, 'g', 17);
    }
    switch (cell->kind) {
    case CellKind::Text: return cell->text;
    case CellKind::Boolean: return cell->number != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case CellKind::Date: return DateToStrApp(cell->number, fs);
    default: return FloatToStrApp(cell->number, fs);
    }
}

// One statement with its values bound; an empty value is written as NULL.
void Execute(TZThread& session, const QString& head, const QStringList& names, const QStringList& values,
             const QString& tail, const QString& keyValue)
{
    TZQuery query(&session);
    query.UseClientMode();
    QStringList parts;
    QStringList bound;
    // The head chooses the form: an UPDATE pairs each name with its value, anything else is
    // written as a column list with VALUES.
    const bool update = head.startsWith(QLatin1String("UPDATE"));
    for (int i = 0; i < names.size(); ++i) {
        // NULL stands in the SQL itself and takes no parameter. Values 7, empty and x give :P0,
        // NULL and :P2, with only 7 and x bound, so bound has to keep the order of the
        // placeholders.
        const QString place = values[i].isEmpty() ? QStringLiteral("NULL") : QStringLiteral(":P%1").arg(i);
        if (!values[i].isEmpty())
            bound << values[i];
        parts << (update ? names[i] + QStringLiteral(" = ") + place : place);
    }
    if (update)
        query.SQL = {head + QStringLiteral(" SET ") + parts.join(QStringLiteral(", ")), tail};
    else
        query.SQL = {head + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                     + parts.join(QStringLiteral(", ")) + u')'};
    // The key belongs to :K in the tail, which follows the SET list, so it is bound last.
    if (update)
        bound << keyValue;
    query.ParamValues = bound;
    query.ExecuteStatement(true);
}

// Tells whether at least one row has the value. Where several do, the UPDATE that follows changes
// them all, yet the import counts one updated row.
bool RowExists(TZThread& session, const QString& table, const QString& key, const QString& value)
{
    TZQuery query(&session);
    query.UseClientMode();
    query.SQL = {QStringLiteral("SELECT COUNT(*) AS N FROM ") + table + QStringLiteral(" WHERE ") + key
                 + QStringLiteral(" = :K")};
    query.ParamValues = {value};
    query.Activate(true);
    // A failed query must not pass for a missing row, or the caller would go on to insert.
    if (!query.IsOpen())
        Refuse(QStringLiteral("cannot read %1: %2").arg(table, query.LastError));
    query.First();
    return query.FieldByName(QStringLiteral("N")).asString().toLongLong() > 0;
}

}  // namespace

SheetImport ImportWorkbookSheet(const office::Workbook& book, const QString& sheetName, const QString& tableName,
                                TZThread& session)
{
    const office::Sheet* sheet = nullptr;
    for (const office::Sheet& s : book.sheets)
        if (sheetName.isEmpty() || s.name.compare(sheetName, Qt::CaseInsensitive) == 0) {
            sheet = &s;
            break;
        }
    if (!sheet)
        Refuse(sheetName.isEmpty() ? QStringLiteral("the workbook has no sheet")
                                   : QStringLiteral("the workbook has no sheet \"%1\"").arg(sheetName));
    const QString target = tableName.isEmpty() ? sheet->name : tableName;
    // A session without an application, or one without a schema, ends in the same refusal as an
    // unknown table.
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* table = schema ? schema->FindTable(target) : nullptr;
    if (!table)
        Refuse(QStringLiteral("\"%1\" is no table of the application").arg(target));

    // The header row: one field of the table per cell, up to the first empty one.
    std::vector<TSField*> fields;
    QStringList names;
    for (int column = 1;; ++column) {
        const Cell* cell = sheet->Find(1, column);
        // Only text counts as a heading. A number or date in row 1 ends the header like an empty
        // cell, and columns to its right are not imported.
        const QString header = cell && cell->kind == CellKind::Text ? cell->text.trimmed() : QString();
        if (header.isEmpty())
            break;
        TSField* field = FieldNamed(*table, header);
        if (!field)
            Refuse(QStringLiteral("column %1 of sheet \"%2\" names \"%3\", which is no field of %4")
                       .arg(office::CellName(1, column), sheet->name, header, table->name));
        // Fields are compared by pointer, so headings that differ only in case are caught as the
        // same field.
        if (std::find(fields.begin(), fields.end(), field) != fields.end())
            Refuse(QStringLiteral("sheet \"%1\" names the field %2 twice").arg(sheet->name, field->name));
        fields.push_back(field);
        // The SQL uses the schema's spelling of the name, not the sheet's. The lists names, fields
        // and values run in parallel, so one index serves all three.
        names << sql::Bracketed(field->name);
    }
    if (fields.empty())
        Refuse(QStringLiteral("the first row of sheet \"%1\" names no columns").arg(sheet->name));

    const QString bracketedTable = sql::Bracketed(table->name);
    const FormatSettings& fs = AppFormatSettings();
    SheetImport result;
    // Opened after the checks on names. An error in a later row leaves the function before Commit,
    // so the earlier rows are not kept.
    TSessionTransaction transaction(&session);
    // Covers rows 2 to 100001, that is 100000 data rows; anything below is left unread.
    for (int row = 2; row < 2 + kMaxImportRows; ++row) {
        QStringList values;
        for (int column = 1; column <= int(fields.size()); ++column)
            values << BoundValue(sheet->Find(row, column), *fields[size_t(column - 1)], session.SqlFlavour, fs, row,
                                 column);
        if (values.front().isEmpty())
            break;
        // The lookup runs for each row on the session that writes, so a repeated key finds the row
        // just added. Keys A, B, A into an empty table give two inserted and one updated.
        if (RowExists(session, bracketedTable, names.front(), values.front())) {
            Execute(session, QStringLiteral("UPDATE ") + bracketedTable, names, values,
                    QStringLiteral("WHERE ") + names.front() + QStringLiteral(" = :K"), values.front());
            ++result.updated;
        } else {
            Execute(session, QStringLiteral("INSERT INTO ") + bracketedTable, names, values, {}, {});
            ++result.inserted;
        }
    }
    transaction.Commit();
    return result;
}

void RegisterWorkbookImport(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.commands().add(QStringLiteral("ImportDataFromXLS"), Takes(Text).Optional({Text}), [](CommandCall& call) {
        TZThread* session = call.session;
        if (!session)
            Refuse(QStringLiteral("no session to import into"));
        // The folders come from the session, which is why it is checked first.
        const QString path =
            ConfinedScriptPath(call.args.at(0), ApplicationFolders(session), QStringLiteral("ImportDataFromXLS"));
        office::Workbook book;
        try {
            book = office::ReadXlsx(office::ExistingDocument(path));
        } catch (const office::EOfficeError& error) {
            // Reader errors are turned into script errors, so a script meets one kind of failure.
            Refuse(error.message());
        }
        const SheetImport done = ImportWorkbookSheet(book, call.args.at(1), call.args.at(2), *session);
        call.engine.host().WriteTrace(
            QStringLiteral("ImportDataFromXLS: %1 rows added, %2 rows updated").arg(done.inserted).arg(done.updated));
    });
}

}  // namespace zentra
