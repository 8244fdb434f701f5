/*
 * Copies rows between database tables and flat .DAT files. The export runs a SELECT and appends
 * one file row per result row, with numbered OV_FK_ columns holding the code of each foreign row a
 * key points at. ImportTable deletes the table's rows and inserts those of the file, while
 * ImportDatRecords matches each record by one column, then updates or inserts it, turning carried
 * codes back into key values by lookup. Both imports read the whole file into typed values before
 * they open a transaction, so a file that cannot be read leaves the table untouched.
 */
#include "storage/table_export.h"

#include "core/user_interaction.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "storage/db_connection.h"
#include "storage/flat_row_filter.h"
#include "storage/flat_table.h"
#include "storage/flat_table_utils.h"
#include "storage/project_folders.h"
#include "storage/schema_model.h"
#include "storage/session_transaction.h"
#include "storage/sql_dialect.h"
#include "storage/sql_text.h"
#include "storage/table_builtins.h"
#include "storage/table_export_columns.h"
#include "storage/zquery.h"

#include <QFileInfo>

namespace zentra {

namespace {

// Tells, in each exported row, how many groups of numbered OV_FK_ columns carriedKeys has to read.
const QString kFkCount = QStringLiteral("OV_FK_COUNT");

// Numbers start at 1 for the export and the import alike: the stem OV_FK_FTABLE with n = 2 gives
// OV_FK_FTABLE2.
QString fkColumn(const char* stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}

// A value placed in a statement without quotes must be a number; anything else stands
// between quotes, so a value read from a row or a file never changes the statement.
QString valueLiteral(const QString& value)
{
    return sql::IsNumber(value) ? value : sql::QuoteText(value);
}

// A missing field, a null and an empty text all come back as the empty string, so callers test
// isEmpty alone and cannot tell the three apart.
QString fieldText(TZFlatField* field)
{
    return field && !field->isNull() ? field->asString() : QString();
}

// Runs one statement of typed values on the session: an INSERT or an UPDATE with its
// condition line.
void runTyped(TZThread* context, const QStringList& lines, const QList<sql::TypedValue>& values)
{
    TZQuery query(context);
    query.SQL = lines;
    // Only the first line is tested, so an UPDATE gets no extra line, and lines must not be empty.
    // In Oracle, DUAL is the one-row table to select from when no real table is meant.
    if (query.Dialect == dialect::Oracle && lines.constFirst().startsWith(QLatin1String("INSERT")))
        query.SQL << QStringLiteral("FROM DUAL");
    // The lines passed in name no columns to write; these reach the query only through the
    // builder, so it must have them before Execute.
    query.Builder().SetTypedValues(values);
    query.Execute();
}

void runStatement(TZThread* context, const QString& statement)
{
    TZQuery query(context);
    query.SQL = QStringList{statement};
    query.Execute();
}

// SET IDENTITY_INSERT for the table on SQL Server, switched off again however the
// import ends.
class IdentityInsert {
public:
    IdentityInsert(const QString& table, TZThread* context) : m_context(context)
    {
        // On any other dialect m_table stays empty, which is what the destructor tests, so neither
        // statement is sent.
        if (context->SqlFlavour != dialect::MsSqlServer)
            return;
        m_table = sql::Bracketed(table);
        // SQL Server refuses explicit values for an identity column unless this is on, and a
        // session can have it on for one table at a time. If the statement throws, the object was
        // never constructed and its destructor does not run.
        ExecSQLNoRows(QStringLiteral("SET IDENTITY_INSERT ") + m_table + QStringLiteral(" ON"), context);
    }
    ~IdentityInsert()
    {
        if (!m_table.isEmpty())
            ExecSQLNoRows(QStringLiteral("SET IDENTITY_INSERT ") + m_table + QStringLiteral(" OFF"), m_context);
    }
    // A copy would send OFF a second time, the first of them while the other object still needs
    // the setting.
    IdentityInsert(const IdentityInsert&) = delete;
    IdentityInsert& operator=(const IdentityInsert&) = delete;

private:
    // Not owned. It must outlive this object, because the destructor sends a statement through it.
    TZThread* m_context;
    QString m_table;
};

// Swaps a name from a file or a caller for the schema's own field, so statements use the schema's
// spelling and an unknown name raises EReadError. The text in what opens the message, for example
// "Row 3 of the file". The result refers into the table's schema and owns nothing.
const TSField& schemaFieldOf(const TSTable& table, const QString& name, const QString& what)
{
    const TSField* field = table.FindFieldDef(name);
    if (!field)
        throw EReadError(QStringLiteral("%1: table %2 has no field '%3'").arg(what, table.name, name));
    return *field;
}

// Reads the foreign keys of the file's current row, each as the field to fill and a finished
// SELECT that finds its value. Table and field names are looked up in the schema before they enter
// the SELECT, and the code goes through QuoteText. Nothing is queried here; ImportDatRecords runs
// the lookups later. The row number serves only the messages.
std::vector<TCarriedKey> carriedKeys(TZFlatTable& file, const TSTable& table, const TRdb& schema, int row)
{
    std::vector<TCarriedKey> keys;
    TZFlatField* countField = file.findField(kFkCount);
    // A file without the count column, or a row where it is null, carries no keys; this is not an
    // error.
    if (!countField || countField->isNull())
        return keys;
    const qint64 count = countField->asInteger();
    const QString where = QStringLiteral("Row %1 of the file").arg(row);
    // Each key takes five columns, so a count above the number of columns cannot be right. The
    // test also bounds the loop below.
    if (count < 0 || count > file.fieldCount())
        throw EReadError(QStringLiteral("%1 carries %2 foreign keys").arg(where).arg(count));
    for (int n = 1; n <= int(count); ++n) {
        auto column = [&](const char* stem) {
            // A column that is absent raises, whereas a null in a present one reads as empty text,
            // which OV_FK_FVALUE may well hold.
            TZFlatField* field = file.findField(fkColumn(stem, n));
            if (!field)
                throw EReadError(QStringLiteral("%1 carries %2 foreign keys but the file has no column %3")
                                     .arg(where)
                                     .arg(count)
                                     .arg(fkColumn(stem, n)));
            return fieldText(field);
        };
        TCarriedKey key;
        key.masterField = schemaFieldOf(table, column("OV_FK_MFIELD"), where).name;
        const QString foreignTableName = column("OV_FK_FTABLE");
        const TSTable* foreign = schema.FindTable(foreignTableName);
        if (!foreign)
            throw EReadError(QStringLiteral("%1: the schema has no table '%2'").arg(where, foreignTableName));
        const TSField& foreignField = schemaFieldOf(*foreign, column("OV_FK_FFIELD"), where);
        const TSField& foreignCode = schemaFieldOf(*foreign, column("OV_FK_FCODE"), where);
        const QString code = column("OV_FK_FVALUE");
        // Without a code the lookup stays empty and the import runs no query for this key. For
        // foreign table T, field ID, code column CODE and code A1 the text is SELECT ID FROM T
        // WHERE (CODE='A1'), with the names as Bracketed writes them.
        if (!code.isEmpty())
            key.lookup = QStringLiteral("SELECT ") + sql::Bracketed(foreignField.name) + QStringLiteral(" FROM ")
                         + sql::Bracketed(foreign->name) + QStringLiteral(" WHERE (") + sql::Bracketed(foreignCode.name)
                         + QStringLiteral("=") + sql::QuoteText(code) + QStringLiteral(")");
        keys.push_back(std::move(key));
    }
    return keys;
}

// Judges a key value that was looked up: no text and "0" both mean that no row was found, so the
// record is inserted. The comparison is by text, so "0.0" does not count as zero.
bool isEmptyOrZero(const QString& text)
{
    return text.isEmpty() || text == QLatin1String("0");
}

// SelectFrom can report a failure as the text <error>. Raising here keeps that text from being
// taken for a key value and ends the import before Commit.
QString selectChecked(const QString& statement, TZThread* context)
{
    const QString value = SelectFrom(statement, context);
    if (value == QLatin1String("<error>"))
        throw Exception(QStringLiteral("Reading the result of \"%1\" failed").arg(statement));
    return value;
}

// Asks the user for the file when a script names no table: the table is the chosen
// file's name up to ".DAT". False when the user cancels (or declines to overwrite).
bool chooseFile(bool save, QString& table, QString& folder, QString& fileName, TZThread* context)
{
    FileQuestion question;
    question.Save = save;
    question.Title = save ? QStringLiteral("Export Table") : QStringLiteral("Import Table");
    question.DefaultExt = QStringLiteral("DAT");
    question.Filter = QStringLiteral("Data Files (*.DAT)|*.DAT");
    // The name given in the dialog becomes the table name, which is what this suggestion tells the
    // user.
    if (save)
        question.FileName = QStringLiteral("Give_the_exact_table_name");
    if (context)
        question.InitialDir = ResolvePath(ResourceFolderOf(*context));
    const std::optional<QString> path = UserAtScreen().ChooseFile(question);
    if (!path)
        return false;
    const QFileInfo chosen(*path);
    // Asked for an export only, since an import needs the file to exist. The 30 is a minimum
    // width: a shorter name is padded with spaces on its left.
    if (save && chosen.exists()
        && !UserAtScreen().Confirm(QStringLiteral("Overwrite %1 ; ").arg(chosen.fileName(), 30)))
        return false;
    const QString name = chosen.fileName();
    // The search ignores case and the file name is rebuilt from the result, so orders.dat gives
    // table orders and file orders.DAT. A name without .DAT is taken whole and gets it appended.
    const qsizetype dat = name.indexOf(QLatin1String(".DAT"), 0, Qt::CaseInsensitive);
    table = dat < 0 ? name : name.left(dat);
    fileName = table + QStringLiteral(".DAT");
    // The slash is needed because ExportFilePath joins folder and file name without adding one.
    folder = chosen.absolutePath() + u'/';
    // A file called just .DAT leaves no table name and is treated like a cancelled dialog.
    return !table.isEmpty();
}

}  // namespace

// Used by the export and both imports, so they resolve a name alike. Only the file name is
// checked; the folder is taken as given and has to bring its own closing separator.
QString ExportFilePath(const QString& folder, const QString& fileName)
{
    if (!IsPlainFileName(fileName))
        throw EInOutError(QStringLiteral("\"%1\" is not a plain file name").arg(fileName));
    return ResolvePath(folder + fileName);
}

// Gathers the rows in a flat table and saves it after the last one, so an error on the way leaves
// an existing file as it was. The filter is put into the WHERE clause as written and so must be a
// condition in the database's own SQL; an empty one exports every row.
void ExportTable(QString table, QString folder, QString fileName, const QString& filter, const QList<TExportKey>& keys,
                 TZThread* context)
{
    // The three names are passed by value because chooseFile fills them in when no table is given.
    if (table.isEmpty() && !chooseFile(true, table, folder, fileName, context))
        return;
    const TSTable* t = SchemaTableOf(table, context);
    if (!t)
        return;
    // Resolved ahead of the query, so a bad file name fails before any row is read.
    const QString path = ExportFilePath(folder, fileName);
    const BusyCursorScope busy;

    TZFlatTable flat;
    AddExportColumns(flat, *t, true);
    flat.addFieldDef(kFkCount, db::FieldType::Integer);
    // All columns have to be defined before the table is prepared and opened, so the groups are
    // laid out from the number of keys. Two keys give OV_FK_MFIELD1 to OV_FK_FVALUE1 followed by
    // OV_FK_MFIELD2 to OV_FK_FVALUE2.
    for (int n = 1; n <= keys.size(); ++n)
        for (const char* stem : {"OV_FK_MFIELD", "OV_FK_FTABLE", "OV_FK_FFIELD", "OV_FK_FCODE", "OV_FK_FVALUE"})
            flat.addFieldDef(fkColumn(stem, n), db::FieldType::String, 100);
    PrepareFlatTable(flat);
    flat.open();

    TZQuery query(context);
    query.UseClientMode();
    QString statement = QStringLiteral("SELECT * FROM ") + sql::Bracketed(t->name);
    if (!filter.isEmpty())
        statement += QStringLiteral(" WHERE (") + filter + QStringLiteral(")");
    query.SQL = QStringList{statement};
    query.Activate(true);
    // Raised before anything is saved, so a SELECT that fails does not replace an older export
    // with an empty one.
    if (!query.IsOpen())
        throw Exception(query.LastError);

    // Which query column fills which file column, found once.
    std::vector<std::pair<int, TZFlatField*>> copied;
    // Query columns the file lacks are passed over. OV_FK_COUNT is left out because the row loop
    // sets it from the number of keys.
    for (int i = 0; i < query.FieldCount(); ++i)
        if (TZFlatField* target = flat.findField(query.Field(i).fieldName()); target && target->fieldName() != kFkCount)
            copied.emplace_back(i, target);

    for (query.First(); !query.Eof(); query.Next()) {
        flat.append();
        for (const auto& [column, target] : copied)
            CopyFieldValue(query.Field(column), *target);
        flat.fieldByName(kFkCount).setAsInteger(keys.size());
        // The names are the same in every row and only the code differs; they are repeated because
        // the import reads the keys row by row.
        for (int n = 1; n <= keys.size(); ++n) {
            const TExportKey& key = keys[n - 1];
            flat.fieldByName(fkColumn("OV_FK_MFIELD", n)).setAsString(key.masterField);
            flat.fieldByName(fkColumn("OV_FK_FTABLE", n)).setAsString(key.foreignTable);
            flat.fieldByName(fkColumn("OV_FK_FFIELD", n)).setAsString(key.foreignField);
            flat.fieldByName(fkColumn("OV_FK_FCODE", n)).setAsString(key.foreignCode);
            db::Field* master = query.FindField(key.masterField);
            const QString value = master ? master->asString() : QString();
            // The key keeps its names but gets no OV_FK_FVALUE, for which carriedKeys builds no
            // lookup.
            if (value.isEmpty())
                continue;
            // Stores the foreign row's code in place of its key value, which may be another one in
            // the importing database. A master value of 7 with foreign field ID and code column
            // CODE asks for CODE WHERE (ID=7); the import asks the reverse. This costs one query
            // per key and row.
            const QString code = SelectFrom(QStringLiteral("SELECT ") + sql::Bracketed(key.foreignCode)
                                                + QStringLiteral(" FROM ") + sql::Bracketed(key.foreignTable)
                                                + QStringLiteral(" WHERE (") + sql::Bracketed(key.foreignField)
                                                + QStringLiteral("=") + valueLiteral(value) + QStringLiteral(")"),
                                            context);
            flat.fieldByName(fkColumn("OV_FK_FVALUE", n)).setAsString(code);
        }
        flat.post();
    }
    query.Close();
    flat.close();
    flat.saveToFile(path);
}

// Turns each file row into the typed values of one INSERT. An empty value is not listed, and one
// that cannot be rendered is traced and dropped, where ReadDatRecords would raise. A row left with
// no values still adds an empty list, so the result has one entry per row read.
std::vector<QList<sql::TypedValue>> ReadTableImportRows(TZFlatTable& file, const TSTable& table, const QString& dialect,
                                                        const FormatSettings& settings,
                                                        const std::function<void(const QString&)>& trace)
{
    // The schema columns the file has, in schema order.
    std::vector<std::pair<const TSField*, TZFlatField*>> columns;
    for (int i = 0; i < table.fldcount; ++i)
        if (const TSField* field = table.FieldAt(i))
            if (TZFlatField* source = file.findField(field->name))
                columns.emplace_back(field, source);
    // Raised before ImportTable deletes anything. Otherwise a file made for another table would
    // cost the table its rows and bring only lists without values.
    if (columns.empty())
        throw EReadError(QStringLiteral("The file holds no column of table %1").arg(table.name));

    std::vector<QList<sql::TypedValue>> rows;
    rows.reserve(size_t(file.recordCount()));
    SetDataSetActive(file, true);
    for (file.first(); !file.eof(); file.next()) {
        QList<sql::TypedValue> values;
        for (const auto& [field, source] : columns) {
            const QString text = fieldText(source);
            if (text.isEmpty())
                continue;
            sql::TypedValue value{field->name, field->dtype, text};
            try {
                // A trial run whose result is discarded: it shows whether the text can be written
                // as this type in this dialect while the value can still be left out.
                sql::RenderValue(dialect, value, true, settings);
            } catch (const std::exception&) {
                // The caller may pass no trace function, and calling an empty std::function would
                // throw out of this handler.
                if (trace)
                    trace(QStringLiteral("EXCEPTION FIELDNAME : ") + field->name + u'=' + text);
                continue;
            }
            values.append(std::move(value));
        }
        rows.push_back(std::move(values));
    }
    return rows;
}

// Replaces the table's entire content with the rows of the file. A cancelled dialog or a table
// SchemaTableOf does not find ends the call with nothing changed.
void ImportTable(QString table, QString folder, QString fileName, TZThread* context)
{
    if (table.isEmpty() && !chooseFile(false, table, folder, fileName, context))
        return;
    const TSTable* t = SchemaTableOf(table, context);
    if (!t)
        return;
    const BusyCursorScope busy;
    try {
        TZFlatTable file;
        file.loadFromFile(ExportFilePath(folder, fileName));
        const auto rows = ReadTableImportRows(file, *t, context->SqlFlavour, AppFormatSettings(), LogTrace);
        file.close();

        // Declared before the transaction and therefore destroyed after it: the setting goes off
        // once the transaction object is gone, also when an insert throws.
        IdentityInsert identity(t->name, context);
        TSessionTransaction transaction(context);
        const QString target = sql::Bracketed(t->name);
        // Runs inside the transaction, so the removal of the old rows is committed together with
        // the new ones.
        runStatement(context, QStringLiteral("DELETE FROM ") + target);
        for (const auto& values : rows)
            runTyped(context, {QStringLiteral("INSERT INTO ") + target}, values);
        transaction.Commit();
    } catch (const std::exception& error) {
        // By now unwinding has destroyed the transaction and the identity setting, so the error is
        // raised with both already ended.
        raise_exception(ExceptionMessage(error), context);
    }
}

// Collects, for each row that passes the filter, the match value, the values to write and the
// carried keys. It sends no statement, and a value that cannot be rendered raises with its row and
// column. An empty filter takes every row.
std::vector<TDatRecord> ReadDatRecords(TZFlatTable& file, const TSTable& table, const QString& filter,
                                       const QString& matchColumn, const QString& dialect,
                                       const FormatSettings& settings)
{
    // The import needs the key field to address a row for update, and carriedKeys needs the schema
    // to find foreign tables.
    if (!table.keyField || !table.schema)
        throw Exception(QStringLiteral("Table %1 has no key field").arg(table.name));
    const TSField& key = *table.keyField;
    const TSField& match = schemaFieldOf(table, matchColumn, QStringLiteral("The match column"));
    SetDataSetActive(file, true);
    TZFlatField* matchSource = file.findField(match.name);
    // The column has to be in the file as well as in the schema; without this test every record
    // would search for an empty match value.
    if (!matchSource)
        throw EReadError(QStringLiteral("The file has no column %1").arg(match.name));
    std::unique_ptr<TFlatRowFilter> rowFilter;
    if (!filter.isEmpty())
        rowFilter = std::make_unique<TFlatRowFilter>(filter, file);

    std::vector<TDatRecord> records;
    int row = 0;
    for (file.first(); !file.eof(); file.next()) {
        // Counted ahead of the filter, so messages give the position in the file: with rows 1 and
        // 2 filtered out, the next one is still row 3.
        ++row;
        if (rowFilter && !rowFilter->Matches())
            continue;
        TDatRecord record;
        record.matchValue = fieldText(matchSource);
        for (int i = 0; i < table.fldcount; ++i) {
            // With a filter the file's own key value is left out of the record; without one it is
            // kept like any other column. Comparing addresses works because key refers to the
            // schema's own field object.
            const TSField* field = table.FieldAt(i);
            // A blob cannot be written by a statement.
            if (!field || (field == &key && rowFilter) || field->dtype == ftype::Blob)
                continue;
            // Whatever the file holds in these three columns is not taken into the values.
            if (field->name == QLatin1String("OV_PROCESS") || field->name == QLatin1String("ACOMMAND1")
                || field->name == QLatin1String("PVAL2"))
                continue;
            const QString text = fieldText(file.findField(field->name));
            // Covers a column the file lacks as well as an empty one, so an empty value in the
            // file does not clear the column on an update.
            if (text.isEmpty())
                continue;
            sql::TypedValue value{field->name, field->dtype, text};
            try {
                sql::RenderValue(dialect, value, true, settings);
            } catch (const std::exception&) {
                throw EReadError(QStringLiteral("Row %1 of the file holds no value of column %2: '%3'")
                                     .arg(row)
                                     .arg(field->name, text));
            }
            record.values.append(std::move(value));
        }
        record.keys = carriedKeys(file, table, *table.schema, row);
        records.push_back(std::move(record));
    }
    return records;
}

// Updates the row whose match column equals the record's match value, or inserts a new row when
// none is found. Unlike ImportTable it deletes nothing, so rows the file does not mention stay.
void ImportDatRecords(const QString& table, const QString& folder, const QString& fileName, const QString& filter,
                      const QString& matchColumn, TZThread* context)
{
    const TSTable* t = SchemaTableOf(table, context);
    if (!t || !BuildsStatementsFor(context))
        return;
    const BusyCursorScope busy;
    try {
        // Everything is read and checked before the first statement runs.
        TZFlatTable file;
        file.loadFromFile(ExportFilePath(folder, fileName));
        std::vector<TDatRecord> records =
            ReadDatRecords(file, *t, filter, matchColumn, context->SqlFlavour, AppFormatSettings());
        file.close();
        // Both pointers are used unchecked because ReadDatRecords has already raised if the table
        // has no key field or no such match column.
        const QString key = sql::Bracketed(t->keyField->name);
        const QString match = sql::Bracketed(t->FindFieldDef(matchColumn)->name);

        TSessionTransaction transaction(context);
        const QString target = sql::Bracketed(t->name);
        for (TDatRecord& record : records) {
            // For key ID, match column CODE and match value A1 in table T this asks SELECT ID FROM
            // T WHERE (CODE = 'A1'). The match value is quoted whatever type the column has.
            const QString found = selectChecked(QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + target
                                                    + QStringLiteral(" WHERE (") + match + QStringLiteral(" = ")
                                                    + sql::QuoteText(record.matchValue) + QStringLiteral(")"),
                                                context);
            // Has to come before the record is written, since it sets the foreign key fields among
            // its values. A key without a code passes on an empty value.
            for (const TCarriedKey& carried : record.keys) {
                const QString value = carried.lookup.isEmpty() ? QString() : selectChecked(carried.lookup, context);
                sql::SetFieldValue(record.values, carried.masterField, ftype::Float, value);
            }
            // A found key of 7 ends the update in WHERE (ID=7), so the row is addressed by its key
            // and not by the match value.
            if (isEmptyOrZero(found))
                runTyped(context, {QStringLiteral("INSERT INTO ") + target}, record.values);
            else
                runTyped(context,
                         {QStringLiteral("UPDATE ") + target,
                          QStringLiteral("WHERE (") + key + u'=' + valueLiteral(found) + u')'},
                         record.values);
        }
        // Reached only when every record went through; any exception leaves the block before it.
        transaction.Commit();
    } catch (const std::exception& error) {
        raise_exception(ExceptionMessage(error), context);
    }
}

}  // namespace zentra
