/*
 * Moves the dictionary rows of one table between the database and flat-table files, guided by
 * constant lists that say which dictionary tables each operation touches. The table operations
 * first resolve the scope and table name, and stop without effect when that yields no table.
 * Export then runs one query per part and saves the result as a file. Import goes the other way in
 * two stages: loadPart turns the files into checked rows in memory, and importParts replaces the
 * stored rows with them. Both sides build paths in partFile and select rows by the part's selector
 * column, so the constants below tie them together.
 */
#include "storage/resources/dict_file.h"
#include "storage/resources/dict_file_rows.h"

#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "platform/db/field.h"
#include "platform/format/format_settings.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_builder.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_text.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_utils.h"
#include "storage/tables/table_export_columns.h"

#include <QRegularExpression>

#include <span>
#include <vector>

namespace zentra {

namespace {

// One dictionary table as the files carry it: the column that names the table a row
// belongs to, the file suffix, the counter column an import leaves to the database and,
// for the extensions of a system table, the column naming each extension.
struct DictPart {
    const char* table;
    const char* selector;
    const char* suffix;
    // Null when no column is left out; loadPart then passes an empty counter name to the row
    // check.
    const char* counter = nullptr;
    // Decides how an import replaces rows: with a name column only the named rows go, without one
    // all rows of the table do. The export's prefix filter also needs it.
    const char* name = nullptr;
};

constexpr DictPart kSysDoc{"OV_SYS_DOC", "FILENAME", ".SYS.DOC.DAT"};
constexpr DictPart kSysFields{"OV_ESYS22", "TABLE", ".ESYS22.DAT", "FIELD", "FLDNAME"};
constexpr DictPart kSysIndexes{"OV_ESYS23", "TABLE", ".ESYS23.DAT", "INDEX", "INDEXNAME"};
constexpr DictPart kZenList{"OV_ZEN21", "FILENAME", ".ZEN21.DAT"};
constexpr DictPart kZenDoc{"OV_ZEN_DOC", "FILENAME", ".ZEN.DOC.DAT"};
constexpr DictPart kZenFields{"OV_ZEN22", "TABLE", ".ZEN22.DAT", "FIELD"};
constexpr DictPart kZenIndexes{"OV_ZEN23", "TABLE", ".ZEN23.DAT", "INDEX"};

// Documentation is exported together with the other parts but imported through lists of its own,
// so ImportTableDictionary leaves the documentation rows as they are.
constexpr DictPart kSysExport[] = {kSysDoc, kSysFields, kSysIndexes};
constexpr DictPart kZenExport[] = {kZenList, kZenDoc, kZenFields, kZenIndexes};
constexpr DictPart kSysImport[] = {kSysFields, kSysIndexes};
constexpr DictPart kZenImport[] = {kZenList, kZenFields, kZenIndexes};
constexpr DictPart kSysDocImport[] = {kSysDoc};
constexpr DictPart kZenDocImport[] = {kZenDoc};
constexpr DictPart kSysDelete[] = {kSysFields, kSysIndexes};
constexpr DictPart kZenDelete[] = {kZenList, kZenDoc, kZenFields, kZenIndexes};

// The comparison respects case: "SYS" is neither scope, and the operation then does nothing.
bool isSys(const QString& scope)
{
    return scope == QLatin1String("sys");
}
bool isZen(const QString& scope)
{
    return scope == QLatin1String("zen");
}

// The table the operation is about, or none (nothing happens): the scope must be one of
// the two and the table the schema's, with a name that can name a file.
const TSTable* subjectTable(const QString& table, const QString& scope, const TZThread* context)
{
    if ((!isSys(scope) && !isZen(scope)) || !BuildsStatementsFor(context))
        return nullptr;
    const TSTable* t = SchemaTableOf(table, context);
    // The name becomes part of a path in partFile, so it is tested with an extension attached
    // before a file is opened or a row changed. A delete passes through the same test although it
    // uses no file.
    if (t && !IsPlainFileName(t->name + QStringLiteral(".DAT")))
        throw EInOutError(QStringLiteral("\"%1\" cannot name a dictionary file").arg(t->name));
    return t;
}

// A missing dictionary table raises, while a missing subject table merely makes the operation do
// nothing.
const TSTable& dictionaryTable(const DictPart& part, const TZThread* context)
{
    const TSTable* dict = SchemaTableOf(QLatin1String(part.table), context);
    if (!dict)
        throw Exception(QStringLiteral("The schema has no dictionary table %1").arg(QLatin1String(part.table)));
    return *dict;
}

// Table CUST with kSysFields gives CUST.ESYS22.DAT in the folder. Export and import must keep
// sharing this function, or one would not find the other's files.
QString partFile(const QString& folder, const TSTable& table, const DictPart& part)
{
    return ResolvePath(JoinStoredPath(folder, table.name + QLatin1String(part.suffix)));
}

// "WHERE ([TABLE] = 'CUST')"
QString selectorCondition(const DictPart& part, const TSTable& table)
{
    return QStringLiteral("WHERE (") + sql::Bracketed(QLatin1String(part.selector)) + QStringLiteral(" = ")
           + sql::QuoteText(table.name) + u')';
}

// Runs one statement in the session of `context`. For an insert the caller passes just "INSERT
// INTO" and the target; the columns and values come from the typed values handed to the builder.
void execute(TZThread* context, const QStringList& lines, const QList<sql::TypedValue>& values = {})
{
    TZQuery query(context);
    query.UseClientMode();
    query.SQL = lines;
    // DUAL is Oracle's one-row table, the source for a SELECT of constants. The line is added only
    // when there are values, so the deletes keep their plain form.
    if (!values.isEmpty() && query.Dialect == dialect::Oracle)
        query.SQL << QStringLiteral("FROM DUAL");
    query.Builder().SetTypedValues(values);
    query.Execute();
}

void deleteRows(const DictPart& part, const TSTable& table, TZThread* context)
{
    execute(context, {QStringLiteral("DELETE FROM ") + sql::Bracketed(QLatin1String(part.table)) + u' '
                      + selectorCondition(part, table)});
}

// The rows of one file, read and checked, ready to insert.
struct LoadedPart {
    // Points into one of the constant lists above, which outlive any import; loadPart must not be
    // given a temporary.
    const DictPart* part;
    // Already in brackets, so it goes into the INSERT text as it stands.
    QString target;
    std::vector<QList<sql::TypedValue>> rows;
};

// Takes the first value whose column name matches, case ignored. A null value and an absent column
// both come back as an empty string.
QString namedValue(const QList<sql::TypedValue>& values, const char* column)
{
    for (const sql::TypedValue& value : values)
        if (value.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return value.value;
    return {};
}

// A system table is extended by the application and by every package it took: a file
// replaces only the extensions it names, and the others' rows stay.
void deleteNamedRows(const LoadedPart& part, const TSTable& table, TZThread* context)
{
    // One DELETE per file row: a file naming extensions A and B removes those two from the table,
    // and a file without rows removes nothing.
    for (const auto& values : part.rows)
        execute(context, {QStringLiteral("DELETE FROM ") + sql::Bracketed(QLatin1String(part.part->table)) + u' '
                          + selectorCondition(*part.part, table) + QStringLiteral(" AND (")
                          + sql::Bracketed(QLatin1String(part.part->name)) + QStringLiteral(" = ")
                          + sql::QuoteText(namedValue(values, part.part->name)) + u')'});
}

// Reads one file whole. The flat table ends with this call, so the rows carry their values as text
// and hold no link to its fields.
LoadedPart loadPart(const DictPart& part, const TSTable& table, const QString& folder, TZThread* context)
{
    const TSTable& dict = dictionaryTable(part, context);
    const QString path = partFile(folder, table, part);
    TZFlatTable file;
    file.loadFromFile(path);
    const TDictRowCheck check{table.name, QLatin1String(part.selector),
                              part.counter ? QString::fromLatin1(part.counter) : QString(), context->SqlFlavour, path};
    return {&part, sql::Bracketed(dict.name), ReadDictionaryRows(file, dict, check, AppFormatSettings())};
}

}  // namespace

// Pairs dictionary columns with file columns by name once, then walks the rows. A dictionary
// column the file lacks stays out of the insert, and a file column the dictionary lacks is
// ignored. The first bad row or value raises, so the caller gets all rows or none.
std::vector<QList<sql::TypedValue>> ReadDictionaryRows(TZFlatTable& file, const TSTable& dictionary,
                                                       const TDictRowCheck& check, const FormatSettings& settings)
{
    SetDataSetActive(file, true);
    // Without this column the owner of a row cannot be told, so the file is refused even when it
    // has no rows.
    TZFlatField* selector = file.findField(check.selector);
    if (!selector)
        throw EReadError(QStringLiteral("\"%1\" has no column %2").arg(check.path, check.selector));

    std::vector<std::pair<const TSField*, TZFlatField*>> columns;
    for (int i = 0; i < dictionary.fldcount; ++i) {
        const TSField* field = dictionary.FieldAt(i);
        // Leaving the counter out here keeps it out of every INSERT, so the number from the source
        // database is not carried over.
        if (!field || (!check.counter.isEmpty() && field->name == check.counter))
            continue;
        if (TZFlatField* source = file.findField(field->name))
            columns.emplace_back(field, source);
    }

    std::vector<QList<sql::TypedValue>> rows;
    int row = 0;
    for (file.first(); !file.eof(); file.next()) {
        // Raised before the checks, so that messages count rows from 1.
        ++row;
        // A null owner is compared as empty text and so does not match a table that has a name.
        const QString owner = selector->isNull() ? QString() : selector->asString();
        if (owner.compare(check.table, Qt::CaseInsensitive) != 0)
            throw EReadError(QStringLiteral("Row %1 of \"%2\" belongs to table '%3', not %4")
                                 .arg(row)
                                 .arg(check.path, owner, check.table));
        QList<sql::TypedValue> values;
        for (const auto& [field, source] : columns) {
            sql::TypedValue value{field->name, field->dtype, source->isNull() ? QString() : source->asString()};
            try {
                // The rendered text is discarded; the call is made only to see whether it raises.
                // A value that cannot be converted thus shows up before anything is deleted, and
                // is reported with its row and column.
                sql::RenderValue(check.flavour, value, true, settings);
            } catch (const std::exception&) {
                throw EReadError(QStringLiteral("Row %1 of \"%2\" holds no value of column %3: '%4'")
                                     .arg(row)
                                     .arg(check.path, field->name, value.value));
            }
            values.append(std::move(value));
        }
        rows.push_back(std::move(values));
    }
    return rows;
}

namespace {

void importParts(std::span<const DictPart> parts, const TSTable& table, const QString& folder, TZThread* context)
{
    // All files are loaded before the transaction starts: with a good field file and a broken
    // index file, no statement is run.
    std::vector<LoadedPart> loaded;
    for (const DictPart& part : parts)
        loaded.push_back(loadPart(part, table, folder, context));

    // A statement that raises below leaves the function before Commit is reached.
    TSessionTransaction transaction(context);
    for (const LoadedPart& part : loaded) {
        // Only the system fields and indexes have a name column. For them an empty file changes
        // nothing, while for the other parts it clears the table's rows. The deletes of a part all
        // run before its first insert, so they cannot remove a row just inserted.
        if (part.part->name)
            deleteNamedRows(part, table, context);
        else
            deleteRows(*part.part, table, context);
        for (const auto& values : part.rows)
            execute(context, {QStringLiteral("INSERT INTO ") + part.target}, values);
    }
    transaction.Commit();
}

// Builds a flat table with the dictionary table's columns, fills it from a query and saves it. The
// file is written even when no row matches, because an import fails on a missing file.
void exportPart(const DictPart& part, const TSTable& table, const QString& folder, const QString& namePrefix,
                TZThread* context)
{
    const TSTable& dict = dictionaryTable(part, context);
    TZFlatTable file;
    AddExportColumns(file, dict, false);
    PrepareFlatTable(file);
    file.open();

    TZQuery query(context);
    query.UseClientMode();
    query.SQL = QStringList{QStringLiteral("SELECT * FROM ") + dict.name, selectorCondition(part, table)};
    query.Activate(true);
    // Stops here with the query's own error text, so that a failed query does not end as a file
    // without rows.
    if (!query.IsOpen())
        throw Exception(query.LastError);
    // Pairs each query column with its flat-table field by name, once for all rows; the column
    // order in the database therefore does not matter, and columns without a counterpart are
    // dropped.
    std::vector<std::pair<int, TZFlatField*>> copied;
    for (int i = 0; i < query.FieldCount(); ++i)
        if (TZFlatField* target = file.findField(query.Field(i).fieldName()))
            copied.emplace_back(i, target);
    // Stays null, and every row is copied, when the part has no name column, the prefix is empty
    // or the query lacks the column. With the prefix "PK_", "pk_Rate" is copied and "Rate" is
    // skipped.
    db::Field* name = part.name && !namePrefix.isEmpty() ? query.findField(QLatin1String(part.name)) : nullptr;
    for (query.First(); !query.Eof(); query.Next()) {
        if (name && !name->asString().startsWith(namePrefix, Qt::CaseInsensitive))
            continue;  // another package's or the application's own extension
        file.append();
        for (const auto& [column, target] : copied)
            CopyFieldValue(query.Field(column), *target);
        file.post();
    }
    query.Close();
    file.close();
    file.saveToFile(partFile(folder, table, part));
}

}  // namespace

void ExportTableDictionary(const QString& table, const QString& scope, const QString& folder, TZThread* context,
                           const QString& extensionPrefix)
{
    const TSTable* t = subjectTable(table, scope, context);
    if (!t)
        return;
    const BusyCursorScope busy;
    // The parts are saved one after another, so an error in a later one leaves the earlier files
    // in the folder.
    for (const DictPart& part :
         isSys(scope) ? std::span<const DictPart>(kSysExport) : std::span<const DictPart>(kZenExport))
        exportPart(part, *t, folder, extensionPrefix, context);
}

// A package brings application tables this database does not have yet: their dictionary
// rows come first and the upgrade then creates the tables. Such a name must be a plain
// identifier.
const TSTable* importedTable(const QString& table, const QString& scope, const TZThread* context, TSTable& newTable)
{
    if (const TSTable* t = subjectTable(table, scope, context))
        return t;
    // At most 60 characters, the first a letter or underscore: "2CUST" and "MY TABLE" give no
    // table, and the import does nothing.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,59}$"));
    if (!isZen(scope) || !BuildsStatementsFor(context) || !identifier.match(table).hasMatch())
        return nullptr;
    // Only the name is filled in; the path, the selector condition and the row check use nothing
    // else of the table. The caller owns the object and must keep it while it uses the returned
    // pointer.
    newTable.name = table;
    return &newTable;
}

void ImportTableDictionary(const QString& table, const QString& scope, const QString& folder, TZThread* context)
{
    const BusyCursorScope busy;
    TSTable newTable;
    if (const TSTable* t = importedTable(table, scope, context, newTable))
        importParts(isSys(scope) ? std::span<const DictPart>(kSysImport) : std::span<const DictPart>(kZenImport), *t,
                    folder, context);
}

// Takes the same path as ImportTableDictionary with a list of one part. That part has no name
// column, so even for a system table all its documentation rows are replaced.
void ImportDocDictionary(const QString& table, const QString& scope, const QString& folder, TZThread* context)
{
    const BusyCursorScope busy;
    TSTable newTable;
    if (const TSTable* t = importedTable(table, scope, context, newTable))
        importParts(isSys(scope) ? std::span<const DictPart>(kSysDocImport) : std::span<const DictPart>(kZenDocImport),
                    *t, folder, context);
}

void DeleteTableDictionary(const QString& table, const QString& scope, TZThread* context)
{
    // Resolved without the new-table fallback of the imports, so a table the schema lacks is left
    // alone for "zen" too.
    const TSTable* t = subjectTable(table, scope, context);
    if (!t)
        return;
    const BusyCursorScope busy;
    TSessionTransaction transaction(context);
    for (const DictPart& part :
         isSys(scope) ? std::span<const DictPart>(kSysDelete) : std::span<const DictPart>(kZenDelete))
        deleteRows(part, *t, context);
    transaction.Commit();
}

}  // namespace zentra
