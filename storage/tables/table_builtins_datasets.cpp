/*
 * Moves rows between datasets, for native callers and for scripts. The script forms turn handles
 * into live objects and pass them to the native forms, which share one path: walk the source,
 * append a record to the target, fill it by field name and post it. Saving a query first builds
 * the columns of a new flat table from the query's fields and then fills it along that path. The
 * two key helpers stand apart, each running a small query of its own on the session context.
 */
#include "storage/tables/table_builtins_datasets.h"

#include "core/context/zthread.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_utils.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"

namespace zentra {

namespace {

bool CopiedByValue(int typeCode)
{
    return typeCode == int(db::FieldType::Memo) || typeCode == int(db::FieldType::Blob);
}

}  // namespace

void CopyMatchingFields(TZFlatTable& target, db::Dataset& source)
{
    // Driven by the target, so extra source fields are ignored and a target field without a
    // namesake keeps what it had. The caller must have the target in an append or edit state, as
    // TMoveData does.
    for (int i = 0; i < target.fieldCount(); ++i) {
        db::Field& into = target.field(i);
        const db::Field* from = source.findField(into.fieldName());
        if (!from)
            continue;
        // The target's type picks the way, not the source's. Going through text lets fields of
        // different types meet, such as a counter and an integer.
        if (CopiedByValue(into.typeCode()))
            into.setValue(from->value());
        else
            into.setAsString(from->asString());
    }
}

void TMoveData(db::Dataset& source, TZFlatTable& target)
{
    // The walk leaves the source at its end; its earlier position is not restored.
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
    // All column and index definitions must be in place before this, and the table must be open
    // before rows are appended.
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
    return storage_handles::Put(
        std::shared_ptr<TZFlatTable>(SaveToClientDataSet(*query, indexFlag == QLatin1String("1"))));
}

void TSetUniqueField(const QString& tableHandle, TZThread* context)
{
    const auto copy = storage_handles::Find<TSessionTable>(tableHandle);
    if (!copy || !context || context->SqlFlavour != QLatin1String("ORACLE") || !copy->Table())
        return;
    db::Dataset& data = *copy->Table();
    const TSField* key = copy->Entry().keyField;
    // Outside an insert the row already has its key, which must not be replaced.
    if (data.state() != db::Dataset::State::Insert || !key)
        return;
    TZQuery query(context);
    query.UseClientMode();
    // A key field named ORDERS reads ORDERS_ID.NEXTVAL. Each run uses up a sequence number, even
    // if the insert is cancelled later.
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
    // Call it straight after the insert: a later insert on the same connection that generates an
    // identity replaces the value.
    TZQuery query(context);
    query.SQL = QStringList{QStringLiteral("SELECT @@IDENTITY")};
    query.Activate(true);
    if (!query.IsOpen() || query.RecordCount() == 0)
        return {};
    query.First();
    return query.Field(0).asString();
}

}  // namespace zentra
