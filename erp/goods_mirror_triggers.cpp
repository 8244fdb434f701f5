/*
 * Keeps a goods row, and for equipment an asset row as well, in step with the asset, equipment or
 * contract behind it. Each mirror trigger first checks that the owner has a key and that OV_GOOD
 * has the column pointing back to it. It then passes the owner to goodsMirror, which collects the
 * columns, lets storeMirror update or insert the row, and has the row fitted into the goods tree.
 * EquipmentMirrors stores the asset first, because the goods row takes that asset's key. Asset and
 * equipment triggers end with the resource row, if the dictionary has OV_RESOURCE.
 */
#include "erp/goods_mirror_triggers.h"

#include "erp/ov_trigger_record.h"
#include "erp/posting_tables.h"
#include "erp/resource_triggers.h"
#include "erp/tree_code_triggers.h"
#include "storage/query/service_queries.h"

#include <QStringList>

namespace zentra::erp {

namespace {

struct Column {
    QString name, value;
};

// Inserts or updates the row of `table` whose `backPointer` column names the owner: the
// columns of both, then those of an insert only. Its key.
QString storeMirror(const QString& table, const QString& backPointer, const QString& owner, const QList<Column>& always,
                    const QList<Column>& onInsert, TZThread& session, QString* formerParent = nullptr)
{
    // The key column bears the table's own name, so one pattern serves both tables. For the goods
    // of an asset it reads SELECT OV_GOOD FROM OV_GOOD WHERE (OV_ASSET = :K).
    const QString mirror =
        QueryValue(&session, QStringLiteral("SELECT %1 FROM %1 WHERE (%2 = :K)").arg(table, backPointer), {owner});
    QStringList names, marks, values;
    for (const Column& c : always) {
        names << c.name;
        marks << u':' + c.name;
        values << c.value;
    }
    if (!IsNoKey(mirror)) {
        // Has to be read before the update below overwrites PARENT_GOOD. The query names OV_GOOD
        // whatever `table` is, so formerParent may be passed for goods mirrors only; after an
        // insert it stays empty.
        if (formerParent)
            *formerParent =
                QueryValue(&session, QStringLiteral("SELECT PARENT_GOOD FROM OV_GOOD WHERE (OV_GOOD = :K)"), {mirror})
                    .trimmed();
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << names[i] + QStringLiteral(" = ") + marks[i];
        // The values stand in the order of the marks, with the mirror's key last for :KEY.
        ExecuteStatement(
            &session, QStringLiteral("UPDATE %1 SET %2 WHERE (%1 = :KEY)").arg(table, sets.join(QStringLiteral(", "))),
            values + QStringList{mirror});
        return mirror;
    }
    // These columns are written once: a later save of the owner takes the update path above and
    // leaves them as they were first stored.
    for (const Column& c : onInsert + QList<Column>{{backPointer, owner}}) {
        names << c.name;
        marks << u':' + c.name;
        values << c.value;
    }
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     values);
    // Must directly follow the insert on the same session, as another insert in between would
    // change the answer.
    return LastInsertedKey(&session);
}

// The goods mirror of an owner, placed in the goods tree.
QString goodsMirror(TSTable& owner, const QString& backPointer, const QString& title, bool withTopology,
                    const QList<Column>& onInsert, TZThread& session)
{
    // The title comes as a parameter because the owners keep it in different columns: TITLE,
    // EDESCR or CTITLE.
    QList<Column> always{{QStringLiteral("TITLE"), title},
                         {QStringLiteral("IS_ITEMIZED"), QStringLiteral("1")},
                         {QStringLiteral("ITEM_SERIAL_NO"), FieldText(owner, QStringLiteral("ITEM_SERIAL_NO"))},
                         {QStringLiteral("PARENT_GOOD"), FieldText(owner, QStringLiteral("PARENT_GOOD")).trimmed()}};
    // Contracts pass false, so their goods row is written without a topology.
    if (withTopology)
        always << Column{QStringLiteral("OV_TOPO"), FieldText(owner, QStringLiteral("OV_TOPO"))};
    QString formerParent;
    const QString goods =
        storeMirror(QStringLiteral("OV_GOOD"), backPointer, TriggerKey(owner), always,
                    onInsert + QList<Column>{{QStringLiteral("GTYPE"), FieldText(owner, QStringLiteral("GTYPE"))}},
                    session, &formerParent);
    // Needs the stored row and the parent it had before, so it can only run after storeMirror.
    FitGoodsRowIntoTree(goods, formerParent, session);
    return goods;
}

}  // namespace

// Takes effect before the record is stored, so EquipmentMirrors later copies this same serial
// number into both the asset and the goods row.
void EquipmentSerialNumber(TSTable& equipment, TZThread&)
{
    SetFieldText(equipment, QStringLiteral("ITEM_SERIAL_NO"), FieldText(equipment, QStringLiteral("ECODE")));
}

void AssetMirrors(TSTable& asset, TZThread& session)
{
    const QString key = TriggerKey(asset);
    // Without the back pointer an existing mirror could not be found again. Returning here skips
    // the resource row too.
    if (IsNoKey(key) || !SchemaHasColumn(session, QStringLiteral("OV_GOOD"), QStringLiteral("OV_ASSET")))
        return;
    const QString title = FieldText(asset, QStringLiteral("TITLE"));
    goodsMirror(asset, QStringLiteral("OV_ASSET"), title, true, {}, session);
    if (SchemaHasColumn(session, QStringLiteral("OV_RESOURCE")))
        StoreResource(QStringLiteral("OV_ASSET"), key, QStringLiteral("Asset"), title, true, session);
}

void EquipmentMirrors(TSTable& equipment, TZThread& session)
{
    const QString key = TriggerKey(equipment);
    if (IsNoKey(key) || !SchemaHasColumn(session, QStringLiteral("OV_GOOD"), QStringLiteral("OV_EQUIPMENT")))
        return;
    const QString title = FieldText(equipment, QStringLiteral("EDESCR"));
    // The asset's key is needed for the goods row below. That row then carries both OV_ASSET and
    // OV_EQUIPMENT, so AssetMirrors, run for this asset, finds the same goods row instead of
    // adding a second one.
    const QString asset =
        storeMirror(QStringLiteral("OV_ASSET"), QStringLiteral("OV_EQUIPMENT"), key,
                    {{QStringLiteral("TITLE"), title},
                     {QStringLiteral("OV_TOPO"), FieldText(equipment, QStringLiteral("OV_TOPO"))},
                     {QStringLiteral("IS_ITEMIZED"), QStringLiteral("1")},
                     {QStringLiteral("ITEM_SERIAL_NO"), FieldText(equipment, QStringLiteral("ITEM_SERIAL_NO"))}},
                    {{QStringLiteral("GTYPE"), FieldText(equipment, QStringLiteral("GTYPE"))}}, session);
    goodsMirror(equipment, QStringLiteral("OV_EQUIPMENT"), title, true, {{QStringLiteral("OV_ASSET"), asset}}, session);
    if (SchemaHasColumn(session, QStringLiteral("OV_RESOURCE")))
        StoreResource(QStringLiteral("OV_EQUIPMENT"), key, QStringLiteral("Equipment"), title, true, session);
}

void ContractMirror(TSTable& contract, TZThread& session)
{
    if (IsNoKey(TriggerKey(contract))
        || !SchemaHasColumn(session, QStringLiteral("OV_GOOD"), QStringLiteral("OV_CONTRACT")))
        return;
    goodsMirror(contract, QStringLiteral("OV_CONTRACT"), FieldText(contract, QStringLiteral("CTITLE")), false, {},
                session);
}

}  // namespace zentra::erp
