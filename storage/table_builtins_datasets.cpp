/*
 * Copies rows between queries and flat tables by field name, and builds flat tables from query
 * results. The overloads that take handles look the objects up in storage_handles and pass them to
 * the typed overloads, which do the work through CopyFields. Two further functions ask the
 * database for key values: the next Oracle sequence number for a record being inserted, and the
 * last identity value.
 */
#include "storage/table_builtins_datasets.h"

#include "core/zthread.h"
#include "platform/db/field.h"
#include "storage/flat_table.h"
#include "storage/flat_table_field.h"
#include "storage/flat_table_utils.h"
#include "storage/schema_model.h"
#include "storage/schema_table_rows.h"
#include "storage/table_builtins.h"
#include "storage/zquery.h"
#include "storage/ztable.h"

namespace zentra {

namespace {

bool CopiedByValue(int typeCode)
{
    return typeCode == int(db::FieldType::Memo) || typeCode == int(db::FieldType::Blob);
}

// The target's fields lead: source fields it lacks are ignored, and target fields the source lacks
// are not touched. Source needs only a findField that returns null for an unknown name.
template <typename Source>
void CopyFields(TZFlatTable& target, Source& source)
{
    for (int i = 0; i < target.fieldCount(); ++i) {
        TZFlatField& into = target.field(i);
        auto* from = source.findField(into.fieldName());
        if (!from)
            continue;
        // The target's type decides. Memo and blob contents are passed on as values; the rest goes
        // through text, which lets the two field types differ.
        if (CopiedByValue(into.typeCode()))
            into.setValue(from->value());
        else
            into.setAsString(from->asString());
    }
}

// A query's fields through the same names as a flat table's.
struct QueryFields {
    // Held by reference, so the adapter must not outlive the query.
    TZQuery& query;
    db::Field* findField(const QString& name) { return query.FindField(name); }
};

}  // namespace

void CopyMatchingFields(TZFlatTable& target, TZQuery& source)
{
    if (source.WrapsFlat()) {
        CopyFields(target, *source.Flat());
        return;
    }
    QueryFields fields{source};
    CopyFields(target, fields);
}

void CopyMatchingFields(TZFlatTable& target, TZFlatTable& source) { CopyFields(target, source); }

void TMoveData(TZQuery& source, TZFlatTable& target)
{
    // Moves the source's own cursor and leaves it at the end. The target must be open already and
    // is not emptied here.
    for (source.First(); !source.Eof(); source.Next()) {
        target.append();
        CopyMatchingFields(target, source);
        target.post();
    }
}

void TMoveData(TZFlatTable& source, TZFlatTable& target)
{
    for (source.first(); !source.eof(); source.next()) {
        target.append();
        CopyMatchingFields(target, source);
        target.post();
    }
}

void TMoveData(const QString& sourceHandle, const QString& targetHandle, TZThread*)
{
    const auto target = storage_handles::Find<TZFlatTable>(targetHandle);
    if (!target)
        return;
    // The source handle is tried as a query first, then as a flat table; if it is neither, nothing
    // is copied.
    if (const auto query = storage_handles::Find<TZQuery>(sourceHandle))
        TMoveData(*query, *target);
    else if (const auto flat = storage_handles::Find<TZFlatTable>(sourceHandle))
        TMoveData(*flat, *target);
}

std::unique_ptr<TZFlatTable> SaveToClientDataSet(TZQuery& query, bool indexEveryColumn)
{
    auto table = std::make_unique<TZFlatTable>();
    for (int i = 0; i < query.FieldCount(); ++i) {
        const db::Field& field = query.Field(i);
        // Text columns need their size in the definition. An AutoInc column becomes a plain
        // Integer one, as the copy holds numbers the source has already given out.
        const db::FieldType type = field.dataType();
        if (type == db::FieldType::String || type == db::FieldType::WideString)
            table->addFieldDef(field.fieldName(), type, field.size());
        else if (type == db::FieldType::AutoInc)
            table->addFieldDef(field.fieldName(), db::FieldType::Integer);
        else
            table->addFieldDef(field.fieldName(), type);
        if (indexEveryColumn)
            table->addIndexDef(field.fieldName(), field.fieldName());
    }
    // The order matters: the field and index definitions must be complete before the table is
    // prepared, and it must be open before rows are appended.
    PrepareFlatTable(*table);
    table->open();
    TMoveData(query, *table);
    return table;
}

QString SaveToClientDataSet(const QString& queryHandle, const QString& indexFlag, TZThread*)
{
    const auto query = storage_handles::Find<TZQuery>(queryHandle);
    if (!query)
        return QStringLiteral("0");
    // Only the flag "1" asks for indexes. Ownership passes to a shared pointer for the handle
    // store.
    return storage_handles::Put(
        std::shared_ptr<TZFlatTable>(SaveToClientDataSet(*query, indexFlag == QLatin1String("1"))));
}

void TSetUniqueField(const QString& tableHandle, TZThread* context)
{
    const auto copy = storage_handles::Find<TSessionTable>(tableHandle);
    if (!copy || !context || context->SqlFlavour != QLatin1String("ORACLE") || !copy->Table())
        return;
    db::Dataset& data = copy->Table()->Data();
    const TSField* key = copy->Entry().keyField;
    // Only a record being inserted gets a new key; one being edited keeps the key it has.
    if (data.state() != db::Dataset::State::Insert || !key)
        return;
    TZQuery query(context);
    query.UseClientMode();
    // The sequence is named after the key field: ORDERNO gives SELECT ORDERNO_ID.NEXTVAL FROM
    // DUAL. Oracle uses up a number with each such SELECT, even if the record is never posted.
    query.SQL = QStringList{QStringLiteral("SELECT ") + key->name + QStringLiteral("_ID.NEXTVAL FROM DUAL")};
    query.Activate(true);
    if (query.IsOpen() && query.RecordCount() > 0) {
        query.First();
        if (db::Field* next = query.FindField(QStringLiteral("NEXTVAL")))
            data.fieldByName(key->name).setAsString(next->asString());
    }
    query.Close();
}

QString SelectIdentity(TZThread* context)
{
    // On SQL Server @@IDENTITY belongs to the connection and covers any table, so this must run on
    // the session that did the insert, before another insert there replaces the value.
    TZQuery query(context);
    query.SQL = QStringList{QStringLiteral("SELECT @@IDENTITY")};
    query.Activate(true);
    if (!query.IsOpen() || query.RecordCount() == 0)
        return {};
    query.First();
    return query.Field(0).asString();
}

}  // namespace zentra
