/*
 * Carries table rows out to flat files and back in. The export copies a select's rows and adds to
 * each one a description of its foreign keys, with the code of the row each key points to. One
 * import empties the table and inserts the file's rows as they stand; the other looks up each row
 * by a match column, updates or inserts it, and uses the carried codes to find the foreign ids
 * valid in this database. Both imports read the whole file before they open a transaction, write
 * through bound statements and turn failures into script errors.
 */
#include "storage/tables/table_export.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/parameters.h"
#include "platform/db/row_store.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/db_connection.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_rewrite.h"
#include "storage/sql/sql_text.h"
#include "storage/tables/flat_row_filter.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_utils.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/table_export_columns.h"

#include <QFileInfo>
#include <QHash>

#include <memory>
#include <unordered_map>

namespace zentra {

namespace {

// Column with the number of foreign key groups a row carries. Export and import must agree on this
// name and on the numbered stems.
const QString kFkCount = QStringLiteral("OV_FK_COUNT");

QString fkColumn(const char* stem, int n)
{
    // Groups count from 1: the stem OV_FK_FCODE with 2 gives OV_FK_FCODE2.
    return QLatin1String(stem) + QString::number(n);
}

// A value placed in a statement without quotes must be a number; anything else stands
// between quotes, so a value read from a row or a file never changes the statement.
QString valueLiteral(const QString& value)
{
    return sql::IsNumber(value) ? value : sql::QuoteText(value);
}

QString fieldText(TZFlatField* field)
{
    // A missing column and a null both read as empty text, which the import loops take as "no
    // value".
    return field && !field->isNull() ? field->asString() : QString();
}

// The rows of one table written through statements prepared once and bound row by row,
// so a table of many rows costs one translation per column set rather than per row.
// A row names only the columns it has values for (as a statement with literals would),
// so each column set has a statement of its own; a file's rows mostly share one.
class BoundTableWriter {
public:
    // connectionOf must run before SqlFlavour is read, since it is what rejects a null context.
    // Members are initialised in the order of their declaration, so m_connection has to stay the
    // first of them.
    BoundTableWriter(TZThread* context, const TSTable& table)
        : m_connection(*connectionOf(context)), m_dialect(context->SqlFlavour), m_table(sql::Bracketed(table.name))
    {}

    void Insert(const QList<sql::TypedValue>& values) { run(values, QString(), QVariant()); }
    // Updates the row whose key column holds `key`.
    void Update(const QList<sql::TypedValue>& values, const QString& keyColumn, const QVariant& key)
    {
        run(values, keyColumn, key);
    }

    // The first column of the first row the statement finds with `value` bound to its
    // one parameter; null when it finds none.
    QVariant SelectOne(const QString& statement, const QVariant& value)
    {
        db::Statement& st = prepared(statement, 1);
        st.bind(0, value);
        // Set up before execute(), so the cached statement is finished even when running or
        // fetching throws.
        Finish finish{st};
        st.execute();
        db::RowStore rows;
        rows.reset(st.columnCount());
        if (!st.fetch(rows) || rows.rowCount() == 0)
            return QVariant();
        const db::Cell& cell = rows.cell(0, 0);
        switch (cell.kind) {
        case db::Cell::Integer: return QVariant(qlonglong(cell.integer));
        case db::Cell::Float: return QVariant(cell.real);
        case db::Cell::Null: return QVariant();
        default: return rows.text(cell);
        }
    }

private:
    // Ends one run of a statement without freeing it; the statement stays in the cache for the
    // next row.
    struct Finish {
        db::Statement& st;
        ~Finish() { st.finish(); }
    };

    static db::Connection* connectionOf(TZThread* context)
    {
        if (!context || !context->Connection)
            throw Exception(QStringLiteral("The session has no database connection"));
        return context->Connection.get();
    }

    // An insert without a key column, else an update of the row the key finds.
    void run(const QList<sql::TypedValue>& values, const QString& keyColumn, const QVariant& key)
    {
        const bool insert = keyColumn.isEmpty();
        // An update takes one value more than its columns, the key. With three columns the values
        // bind to 0, 1 and 2 and the key to 3, matching the WHERE at the end of the statement.
        const qsizetype count = values.size() + (insert ? 0 : 1);
        db::Statement& st = prepared(statementFor(values, keyColumn), count);
        const FormatSettings& settings = AppFormatSettings();
        int i = 0;
        for (const sql::TypedValue& value : values)
            st.bind(i++, sql::BoundValue(value, insert, settings));
        if (!insert)
            st.bind(i, key);
        Finish finish{st};
        st.execute();
    }

    QString statementFor(const QList<sql::TypedValue>& values, const QString& keyColumn)
    {
        // Cache key of the column set: columns A and B give ":A,B," for an insert and "ID:A,B,"
        // for an update by ID. Order counts, so the same columns in another order get a statement
        // of their own.
        QString columns = keyColumn + u':';
        for (const sql::TypedValue& value : values)
            columns += value.name + u',';
        // A new set gets an empty entry here, filled below through this reference; nothing may be
        // added to the hash in between, as that could move the entry.
        QString& text = m_texts[columns];
        if (!text.isEmpty())
            return text;
        const bool insert = keyColumn.isEmpty();
        QStringList names, marks, pairs;
        for (int i = 0; i < values.size(); ++i) {
            names << sql::Bracketed(values[i].name);
            // Marks are numbered by position rather than named after the column, so a column name
            // with spaces or signs does not matter. A and B become :V0 and :V1, the order in which
            // run() binds them.
            marks << QStringLiteral(":V%1").arg(i);
            pairs << names.constLast() + u'=' + marks.constLast();
        }
        // The texts go into a single arg() call, so a percent sign and digit inside a name are not
        // taken for a placeholder.
        const QString statement =
            insert ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(m_table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                   : QStringLiteral("UPDATE %1 SET %2 WHERE (%3=:KEY)")
                         .arg(m_table, pairs.join(QStringLiteral(", ")), sql::Bracketed(keyColumn));
        text = statement;
        return text;
    }

    // The statement of the text, rewritten for the session's dialect and prepared on its
    // first use.
    db::Statement& prepared(const QString& accessText, qsizetype parameters)
    {
        // Looked up by the text before rewriting, so the rewriting is also done just once per
        // statement.
        std::unique_ptr<db::Statement>& st = m_statements[accessText];
        if (!st) {
            const QString text = sql::RewriteForExecute(m_dialect, {accessText}).join(u'\n');
            db::Parameters unbound;
            unbound.refresh(db::parseParameters(text).names);
            st = m_connection.prepare(text, &unbound);
            // Binding goes by position, so a statement whose parameter count differs from the
            // values at hand, for instance after rewriting, must not run.
            if (st->parameterCount() != parameters) {
                // Leaves an empty entry, so a later call prepares again instead of getting the
                // refused statement.
                st.reset();
                throw Exception(QStringLiteral("The statement \"%1\" takes %2 values, not %3")
                                    .arg(text)
                                    .arg(st->parameterCount())
                                    .arg(parameters));
            }
        }
        return *st;
    }

    // Not owned: the session's connection must outlive the writer.
    db::Connection& m_connection;
    QString m_dialect;
    QString m_table;
    // Each column set's statement (keyed by the update's key column and the columns).
    QHash<QString, QString> m_texts;
    // Statements are held by pointer, so a reference returned by prepared() stays good while the
    // map grows.
    std::unordered_map<QString, std::unique_ptr<db::Statement>> m_statements;
};

// For statements that return no rows; it runs through a query of its own on the session context.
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
        // On other databases m_table stays empty, which tells the destructor there is nothing to
        // switch off.
        if (context->SqlFlavour != dialect::MsSqlServer)
            return;
        m_table = sql::Bracketed(table);
        // SQL Server refuses explicit values for an identity column without this, and allows it
        // for one table per session at a time, so two of these guards must not overlap on a
        // session.
        ExecSQLNoRows(QStringLiteral("SET IDENTITY_INSERT ") + m_table + QStringLiteral(" ON"), context);
    }
    ~IdentityInsert()
    {
        if (!m_table.isEmpty())
            ExecSQLNoRows(QStringLiteral("SET IDENTITY_INSERT ") + m_table + QStringLiteral(" OFF"), m_context);
    }
    // A copy would switch the setting off while the first guard still needs it.
    IdentityInsert(const IdentityInsert&) = delete;
    IdentityInsert& operator=(const IdentityInsert&) = delete;

private:
    TZThread* m_context;
    QString m_table;
};

// Returns the schema's own field, so names that came from a file or a script enter statements in
// the schema's spelling and unknown ones stop the import. `what` opens the error message.
const TSField& schemaFieldOf(const TSTable& table, const QString& name, const QString& what)
{
    const TSField* field = table.FindFieldDef(name);
    if (!field)
        throw EReadError(QStringLiteral("%1: table %2 has no field '%3'").arg(what, table.name, name));
    return *field;
}

// Reads the foreign key groups of the file's current row; `row` serves the messages only. A file
// without the count column, or a row with a null count, carries no keys.
std::vector<TCarriedKey> carriedKeys(TZFlatTable& file, const TSTable& table, const TRdb& schema, int row)
{
    std::vector<TCarriedKey> keys;
    TZFlatField* countField = file.findField(kFkCount);
    if (!countField || countField->isNull())
        return keys;
    const qint64 count = countField->asInteger();
    const QString where = QStringLiteral("Row %1 of the file").arg(row);
    // Each group needs columns of its own, so a count above the file's column count cannot be
    // right. The limit also keeps the conversion to int below within range.
    if (count < 0 || count > file.fieldCount())
        throw EReadError(QStringLiteral("%1 carries %2 foreign keys").arg(where).arg(count));
    for (int n = 1; n <= int(count); ++n) {
        auto column = [&](const char* stem) {
            TZFlatField* field = file.findField(fkColumn(stem, n));
            // A missing column is an error, while an empty one is allowed here and judged by the
            // use made of it.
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
        key.code = column("OV_FK_FVALUE");
        // An empty code leaves the lookup empty as well, which ImportDatRecords takes as a
        // reference to nothing. The code itself is bound to :CODE and never becomes part of the
        // text.
        if (!key.code.isEmpty())
            key.lookup = QStringLiteral("SELECT ") + sql::Bracketed(foreignField.name) + QStringLiteral(" FROM ")
                         + sql::Bracketed(foreign->name) + QStringLiteral(" WHERE (") + sql::Bracketed(foreignCode.name)
                         + QStringLiteral("=:CODE)");
        keys.push_back(std::move(key));
    }
    return keys;
}

bool isEmptyOrZero(const QString& text)
{
    // Applied to the text of a found key: no row gives an empty text, and a key of 0 counts as no
    // row too.
    return text.isEmpty() || text == QLatin1String("0");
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
    // The table is taken from the file name, so the suggested name asks the user for it.
    if (save)
        question.FileName = QStringLiteral("Give_the_exact_table_name");
    if (context)
        question.InitialDir = ResolvePath(ResourceFolderOf(*context));
    const std::optional<QString> path = UserAtScreen().ChooseFile(question);
    if (!path)
        return false;
    const QFileInfo chosen(*path);
    if (save && chosen.exists()
        && !UserAtScreen().Confirm(QStringLiteral("Overwrite %1 ; ").arg(chosen.fileName(), 30)))
        return false;
    const QString name = chosen.fileName();
    // The first ".DAT" in any case ends the table name: "Orders.dat" gives "Orders", and a name
    // without it is kept whole.
    const qsizetype dat = name.indexOf(QLatin1String(".DAT"), 0, Qt::CaseInsensitive);
    table = dat < 0 ? name : name.left(dat);
    fileName = table + QStringLiteral(".DAT");
    // The slash is needed because ExportFilePath joins folder and name without adding one.
    folder = chosen.absolutePath() + u'/';
    // A file called just ".DAT" leaves no table name and counts as a cancel.
    return !table.isEmpty();
}

}  // namespace

QString ExportFilePath(const QString& folder, const QString& fileName)
{
    // Checked on the name alone, before the folder is put in front. The folder must bring its own
    // trailing separator.
    if (!IsPlainFileName(fileName))
        throw EInOutError(QStringLiteral("\"%1\" is not a plain file name").arg(fileName));
    return ResolvePath(folder + fileName);
}

// Failures leave here as exceptions, whereas the two imports pass theirs to raise_exception. An
// unknown table or a cancelled dialog ends the export quietly.
void ExportTable(QString table, QString folder, QString fileName, const QString& filter, const QList<TExportKey>& keys,
                 TZThread* context)
{
    if (table.isEmpty() && !chooseFile(true, table, folder, fileName, context))
        return;
    const TSTable* t = SchemaTableOf(table, context);
    if (!t)
        return;
    const QString path = ExportFilePath(folder, fileName);
    const BusyCursorScope busy;

    TZFlatTable flat;
    AddExportColumns(flat, *t, true);
    flat.addFieldDef(kFkCount, db::FieldType::Integer);
    // Five text columns per key: two keys add ten, from OV_FK_MFIELD1 to OV_FK_FVALUE2. They must
    // be defined before the table is prepared and opened.
    for (int n = 1; n <= keys.size(); ++n)
        for (const char* stem : {"OV_FK_MFIELD", "OV_FK_FTABLE", "OV_FK_FFIELD", "OV_FK_FCODE", "OV_FK_FVALUE"})
            flat.addFieldDef(fkColumn(stem, n), db::FieldType::String, 100);
    PrepareFlatTable(flat);
    flat.open();

    TZQuery query(context);
    query.UseClientMode();
    QString statement = QStringLiteral("SELECT * FROM ") + sql::Bracketed(t->name);
    // The filter is SQL, not a value, and goes in as written; the parentheses keep it together as
    // one condition.
    if (!filter.isEmpty())
        statement += QStringLiteral(" WHERE (") + filter + QStringLiteral(")");
    query.SQL = QStringList{statement};
    query.Activate(true);
    // A failed open shows only as a closed query with its message in LastError. Going on would
    // replace the file with one that has no rows.
    if (!query.IsOpen())
        throw Exception(query.LastError);

    // Which query column fills which file column, found once.
    std::vector<std::pair<int, TZFlatField*>> copied;
    // Query columns without a file column are skipped. The count column is left out even if the
    // table has one of that name, because the loop below sets it for each row.
    for (int i = 0; i < query.FieldCount(); ++i)
        if (TZFlatField* target = flat.findField(query.Field(i).fieldName()); target && target->fieldName() != kFkCount)
            copied.emplace_back(i, target);

    for (query.First(); !query.Eof(); query.Next()) {
        flat.append();
        for (const auto& [column, target] : copied)
            CopyFieldValue(query.Field(column), *target);
        // Written on every row, as 0 when there are no keys, since the import reads the count row
        // by row.
        flat.fieldByName(kFkCount).setAsInteger(keys.size());
        for (int n = 1; n <= keys.size(); ++n) {
            const TExportKey& key = keys[n - 1];
            flat.fieldByName(fkColumn("OV_FK_MFIELD", n)).setAsString(key.masterField);
            flat.fieldByName(fkColumn("OV_FK_FTABLE", n)).setAsString(key.foreignTable);
            flat.fieldByName(fkColumn("OV_FK_FFIELD", n)).setAsString(key.foreignField);
            flat.fieldByName(fkColumn("OV_FK_FCODE", n)).setAsString(key.foreignCode);
            db::Field* master = query.FindField(key.masterField);
            const QString value = master ? master->asString() : QString();
            // An empty reference has no code to look up; OV_FK_FVALUE stays unset and the import
            // reads it as empty.
            if (value.isEmpty())
                continue;
            // Fetches the code by which another database can recognise the referenced row, whose
            // id may differ there. This is one query per row and key: 1000 rows with two filled
            // keys make 2000 lookups.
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
    // The file is written only after the last row, so an error before this point leaves an earlier
    // file at that path as it was.
    flat.saveToFile(path);
}

// The lenient reader: a value that does not fit its column is traced and dropped, and its row is
// still imported. ReadDatRecords stops at such a value instead.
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
    // Thrown before ImportTable deletes anything; otherwise a file of another table would empty
    // this one and put nothing useful back.
    if (columns.empty())
        throw EReadError(QStringLiteral("The file holds no column of table %1").arg(table.name));

    std::vector<QList<sql::TypedValue>> rows;
    rows.reserve(size_t(file.recordCount()));
    SetDataSetActive(file, true);
    for (file.first(); !file.eof(); file.next()) {
        QList<sql::TypedValue> values;
        for (const auto& [field, source] : columns) {
            const QString text = fieldText(source);
            // Leaving the column out lets the database apply its default. Null and empty text are
            // not told apart.
            if (text.isEmpty())
                continue;
            sql::TypedValue value{field->name, field->dtype, text};
            try {
                // Called only as a test that the text can be written as the column's type; the
                // result is not used, as the value is bound later.
                sql::RenderValue(dialect, value, true, settings);
            } catch (const std::exception&) {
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

// Replaces the table's whole content: the rows present are deleted, then the file's rows are
// inserted with the keys they carry.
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
        // Reading ends before the delete, so a file that cannot be loaded or read leaves the table
        // untouched.
        const auto rows = ReadTableImportRows(file, *t, context->SqlFlavour, AppFormatSettings(), LogTrace);
        file.close();

        // Declared before the transaction so that it is destroyed after it: IDENTITY_INSERT goes
        // off once the transaction is over, on success and on error alike.
        IdentityInsert identity(t->name, context);
        TSessionTransaction transaction(context);
        runStatement(context, QStringLiteral("DELETE FROM ") + sql::Bracketed(t->name));
        BoundTableWriter writer(context, *t);
        for (const auto& values : rows)
            writer.Insert(values);
        // Reached only when the delete and all inserts have succeeded; an exception on the way
        // skips it.
        transaction.Commit();
    } catch (const std::exception& error) {
        // The objects of the try block are already destroyed here, so the transaction has ended
        // before the error is raised to the script.
        raise_exception(ExceptionMessage(error), context);
    }
}

// The strict reader: the first value that does not fit its column ends the import with the row and
// column in the message.
std::vector<TDatRecord> ReadDatRecords(TZFlatTable& file, const TSTable& table, const QString& filter,
                                       const QString& matchColumn, const QString& dialect,
                                       const FormatSettings& settings)
{
    // The schema is needed as well as the key, because carried keys name other tables to be looked
    // up in it.
    if (!table.keyField || !table.schema)
        throw Exception(QStringLiteral("Table %1 has no key field").arg(table.name));
    const TSField& key = *table.keyField;
    const TSField& match = schemaFieldOf(table, matchColumn, QStringLiteral("The match column"));
    SetDataSetActive(file, true);
    TZFlatField* matchSource = file.findField(match.name);
    if (!matchSource)
        throw EReadError(QStringLiteral("The file has no column %1").arg(match.name));
    std::unique_ptr<TFlatRowFilter> rowFilter;
    // Built once and bound to the file, so Matches() judges whichever record the file stands on.
    if (!filter.isEmpty())
        rowFilter = std::make_unique<TFlatRowFilter>(filter, file);

    std::vector<TDatRecord> records;
    int row = 0;
    for (file.first(); !file.eof(); file.next()) {
        // Counts filtered rows too, so the number in a message is the row's place in the file,
        // from 1.
        ++row;
        if (rowFilter && !rowFilter->Matches())
            continue;
        TDatRecord record;
        record.matchValue = fieldText(matchSource);
        for (int i = 0; i < table.fldcount; ++i) {
            const TSField* field = table.FieldAt(i);
            // A blob cannot be written by a statement.
            if (!field || (field == &key && rowFilter) || field->dtype == ftype::Blob)
                continue;
            // These three columns are skipped in any table, so an import neither sets nor changes
            // them.
            if (field->name == QLatin1String("OV_PROCESS") || field->name == QLatin1String("ACOMMAND1")
                || field->name == QLatin1String("PVAL2"))
                continue;
            const QString text = fieldText(file.findField(field->name));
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
        // Read while the file still stands on this row, and outside the column loop because the
        // key groups are not schema columns.
        record.keys = carriedKeys(file, table, *table.schema, row);
        records.push_back(std::move(record));
    }
    return records;
}

// Merges the file into the table: rows found by the match column are updated, others inserted, and
// rows the file does not mention stay. There is no file dialog here, so the table must be named.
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
        // keyField and the match field are used without a test because ReadDatRecords has thrown
        // if either is missing; keep this after that call.
        const QString find = QStringLiteral("SELECT ") + sql::Bracketed(t->keyField->name) + QStringLiteral(" FROM ")
                             + sql::Bracketed(t->name) + QStringLiteral(" WHERE (")
                             + sql::Bracketed(t->FindFieldDef(matchColumn)->name) + QStringLiteral(" = :MATCH)");

        TSessionTransaction transaction(context);
        BoundTableWriter writer(context, *t);
        for (TDatRecord& record : records) {
            // Only the first matching row is taken, even if several match. The lookup runs after
            // the earlier records are written, so a record can find a row inserted by this same
            // import.
            const QVariant found = writer.SelectOne(find, record.matchValue);
            for (const TCarriedKey& carried : record.keys) {
                // The id in the file belongs to the database it came from. If a row holds 12 with
                // code C7, and C7 has id 40 here, 40 is written. An empty code, or one not found,
                // gives an empty value instead of the old id.
                const QVariant value =
                    carried.lookup.isEmpty() ? QVariant() : writer.SelectOne(carried.lookup, carried.code);
                sql::SetFieldValue(record.values, carried.masterField, ftype::Float, value.toString());
            }
            if (isEmptyOrZero(found.toString()))
                writer.Insert(record.values);
            else
                writer.Update(record.values, t->keyField->name, found);
        }
        transaction.Commit();
    } catch (const std::exception& error) {
        raise_exception(ExceptionMessage(error), context);
    }
}

}  // namespace zentra
