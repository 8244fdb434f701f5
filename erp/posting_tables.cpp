/*
 * Gives the posting code its way to rows: reads and writes of single fields by column name, table
 * copies that edit and store records, and first-row reads by statement. Within a saved set,
 * SharedCopy and KeptRow reuse the copies, rows and queries held in the context; otherwise each
 * call works afresh. A copy is opened in its constructor, goes through append, or seekKey and
 * edit, and then post, and is closed by its destructor.
 */
#include "erp/posting_tables.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/posting_context.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/connection.h"
#include "platform/db/sql_dataset.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/ztable.h"

#include <array>

namespace zentra::erp {

Record FirstRow(TZThread& session, const QString& sql, const QStringList& values)
{
    return QueryFirstRow(&session, sql, values);
}

// Asks the application's dictionary, not the database. An empty column asks for the table alone,
// and with no application or schema the answer is false.
bool SchemaHasColumn(TZThread& session, const QString& table, const QString& column)
{
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* entry = schema ? schema->FindTable(table) : nullptr;
    return entry && (column.isEmpty() || entry->FindFieldDef(column));
}

namespace {

// A field found by name, for the table, the dataset's fields it was found among and the
// name's own text: it stands while the dataset keeps those fields.
struct FoundField {
    const TSTable* table = nullptr;
    const db::SqlDataset* data = nullptr;
    quint64 fields = 0;
    QString name;  // held, so that no other text takes its place in memory meanwhile
    db::Field* field = nullptr;
};

}  // namespace

// Finds a field through a per-thread array of 1024 slots. A slot answers only when the table,
// dataset, field serial and the place and length of the name's text all match; an equal text
// stored elsewhere is merely looked up again. A column that is not found is kept too, as null,
// until the serial changes. Client queries, offline tables and a serial of 0 go past the slots.
TFieldRef PostingField(TSTable& table, const QString& column)
{
    TZTable* z = table.TableData;
    if (table.ClientQuery || !z || z->Offline)
        return rows::FieldByName(table, column);
    const db::SqlDataset& data = z->Data();
    const quint64 fields = data.fieldsSerial();
    if (fields == 0)
        return rows::FieldByName(table, column);
    // The names are mostly the program's own constants: one text, at one place, per name.
    constexpr size_t kSlots = 1024;
    thread_local std::array<FoundField, kSlots> found;
    const size_t at =
        (reinterpret_cast<quintptr>(column.constData()) / sizeof(QChar) ^ reinterpret_cast<quintptr>(&table) / 8)
        % kSlots;
    FoundField& slot = found[at];
    if (slot.table == &table && slot.data == &data && slot.fields == fields
        && slot.name.constData() == column.constData() && slot.name.size() == column.size())
        return slot.field;
    db::Field* field = z->FindField(column);
    slot = {&table, &data, fields, column, field};
    return field;
}

QString FieldText(TSTable& table, const QString& column)
{
    return PostingField(table, column).asString();
}

QVariant FieldValue(TSTable& table, const QString& column)
{
    return PostingField(table, column).value();
}

Amount FieldAmount(TSTable& table, const QString& column)
{
    const QVariant value = FieldValue(table, column);
    if (value.isNull())
        return {};
    // Doubles convert directly; any other type, such as an integer 12, goes through its text.
    if (value.typeId() == QMetaType::Double)
        return Amount::FromDouble(value.toDouble());
    return Amount::FromText(value.toString());
}

bool HasField(TSTable& table, const QString& column)
{
    return bool(PostingField(table, column));
}

void SetFieldText(TSTable& table, const QString& column, const QString& text)
{
    if (TFieldRef field = PostingField(table, column))
        field.setAsString(text);
}

void SetFieldValue(TSTable& table, const QString& column, const QVariant& value)
{
    if (TFieldRef field = PostingField(table, column))
        field.setValue(value);
}

// Rounds before the change to double: with 2 decimals, 12.344 is stored as 12.34. A field that is
// not found is passed over without an error.
void SetFieldAmount(TSTable& table, const QString& column, Amount amount, int decimals)
{
    SetFieldValue(table, column, amount.roundedTo(decimals).toDouble());
}

TableCopy::TableCopy(TZThread& session, const QString& table)
{
    TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* dictionaryEntry = schema ? schema->FindTable(table) : nullptr;
    if (!dictionaryEntry)
        throw Exception(QStringLiteral("The table %1 is not in the data dictionary").arg(table));
    m_copy = NewTable(*schema, 0, &session);
    TSTable& t = m_copy->Entry();
    t.CopyDictionaryAttributes(*dictionaryEntry);
    m_copy->Table()->SetTableName(dictionaryEntry->name);
    // The posting only appends and edits rows it seeks by key: the copy reads those rows
    // alone, so a posting costs the same on a ledger of any size.
    m_copy->Table()->SetKeyedOnly(true);
    rows::SetEventHooks(t, true);
    // Opening comes after the name, keyed reading and hooks are set, and its outcome is checked
    // below, since a table left closed could take no rows.
    rows::Activate(t, true);
    if (!rows::IsOpen(t))
        throw Exception(QStringLiteral("The table %1 could not be opened").arg(table));
}

// Cancels a pending append or edit before closing. Errors are logged and go no further, as one
// leaving a destructor would end the program.
TableCopy::~TableCopy()
{
    try {
        m_copy->Table()->Cancel();
        m_copy->Table()->Activate(false);
    } catch (...) {
        LogCurrentError();
    }
}

TSTable& TableCopy::entry()
{
    return m_copy->Entry();
}

bool TableCopy::seekKey(const QString& key)
{
    return !key.isEmpty() && rows::SeekKey(entry(), key);
}

void TableCopy::append()
{
    // Set before the row call, so it names the operation while that call runs; post leaves it as
    // append or edit set it.
    m_copy->Table()->OperationMarker = QStringLiteral("append");
    rows::Append(entry());
}

void TableCopy::edit()
{
    m_copy->Table()->OperationMarker = QStringLiteral("edit");
    rows::Edit(entry());
}

void TableCopy::post()
{
    rows::Post(entry());
}

void TableCopy::remove()
{
    m_copy->Table()->OperationMarker = QStringLiteral("delete");
    rows::DeleteRecord(entry());
}

QString TableCopy::lastKey()
{
    return m_copy->Table()->LastKeyText;
}

// Outside a saved set the caller's local pointer owns the copy, so the result is good only while
// that pointer is kept and not passed to another call. Inside a set the context owns it, under the
// table's name as written, and one copy with its current row serves all callers, so seek again
// before editing.
TableCopy& SharedCopy(PostingContext& context, TZThread& session, const QString& table,
                      std::unique_ptr<TableCopy>& local)
{
    if (!context.inSavedSet) {
        local = std::make_unique<TableCopy>(session, table);
        return *local;
    }
    std::shared_ptr<TableCopy>& copy = context.sharedCopies[table];
    if (!copy)
        copy = std::make_shared<TableCopy>(session, table);
    return *copy;
}

// Inside a saved set, answers repeated reads from memory. A changed write stamp drops the table's
// rows, and only that table's stamp is watched, so the statement should read from that table
// alone. An empty result is kept like any other.
Record KeptRow(PostingContext& context, TZThread& session, const QString& table, const QString& sql,
               const QStringList& values)
{
    if (!context.inSavedSet || !session.Connection)
        return FirstRow(session, sql, values);
    const quint64 stamp = session.Connection->writeStamp(table);
    KeptRows& kept = context.keptRows[table.toUpper()];
    if (kept.stamp != stamp) {
        kept.rows.clear();
        kept.stamp = stamp;
    }
    const KeptRead key{sql, values};
    if (auto found = kept.rows.constFind(key); found != kept.rows.constEnd())
        return *found;
    // A set that reads many records of one table keeps the latest of them.
    constexpr qsizetype kKeptPerTable = 512;
    if (kept.rows.size() >= kKeptPerTable)
        kept.rows.clear();
    std::shared_ptr<TZQuery>& query = context.keptQueries[sql];
    if (!query) {
        query = std::make_shared<TZQuery>(&session);
        query->SQL = QStringList{sql};
    }
    const Record row = FirstRowOf(*query, values);
    kept.rows.insert(key, row);
    return row;
}

Record RowByKey(PostingContext& context, TZThread& session, const QString& table, const QString& key)
{
    if (key.trimmed().isEmpty())
        return {};
    // The statement's text is written once per table: every line reads its goods and types.
    thread_local QHash<QString, QString> statements;
    auto sql = statements.constFind(table);
    if (sql == statements.constEnd()) {
        constexpr qsizetype kKeptTables = 256;
        if (statements.size() >= kKeptTables)
            statements.clear();
        // T_EVENT gives SELECT * FROM T_EVENT WHERE (T_EVENT = :K), so this suits only tables
        // whose key column bears the table's name.
        sql = statements.insert(table, QStringLiteral("SELECT * FROM %1 WHERE (%1 = :K)").arg(table));
    }
    return KeptRow(context, session, table, *sql, {key});
}

// Counts blanks and 0 as no key, unlike RowByKey, which still looks up 0. The text 00 counts as a
// key.
bool IsNoKey(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == u"0";
}

}  // namespace zentra::erp
