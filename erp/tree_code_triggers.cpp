/*
 * Derives a row's path code, level and child count from its parent row, and recounts the parents
 * that a save or delete touches. TreeBeforePost fills the record while it is unsaved;
 * TreeAfterPost then corrects the code in the database once a new row has its real key, so the two
 * must run around the same insert. Goods rows written by plain SQL go through fitStoredRow
 * instead, which works from what is stored. The table descriptions and their SQL are built once
 * and shared.
 */
#include "erp/tree_code_triggers.h"

#include "erp/ov_trigger_record.h"
#include "erp/posting_tables.h"
#include "scheduling/tree_code.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

namespace zentra::erp {

namespace {

struct TreeTable {
    // Names are read from the member columns, since tree has been moved from by then. Members are
    // initialised in declaration order, so columns must stay above the statements. For OV_GOOD,
    // setCode becomes UPDATE OV_GOOD SET GCODE = :C WHERE (OV_GOOD = :K).
    TreeTable(sched::TreeColumns tree, bool coded)
        : columns(std::move(tree)), rootsCoded(coded),
          place(QStringLiteral("SELECT %1 AS PCODE, %2 AS PLEVEL FROM %3 WHERE (%4 = :P)")
                    .arg(columns.code, columns.level, columns.table, columns.key)),
          parentOf(QStringLiteral("SELECT %1 FROM %2 WHERE (%3 = :K)").arg(columns.parent, columns.table, columns.key)),
          highestKey(QStringLiteral("SELECT MAX(%1) FROM %2").arg(columns.key, columns.table)),
          setCode(QStringLiteral("UPDATE %1 SET %2 = :C WHERE (%3 = :K)").arg(columns.table, columns.code, columns.key))
    {}
    sched::TreeColumns columns;
    // Units and positions leave a root row's fields as they are; object types and goods
    // code a root by its own key.
    bool rootsCoded;
    // The statements every row's save runs, written once.
    QString place, parentOf, highestKey, setCode;
};

const TreeTable* treeIn(const QString& name)
{
    static const TreeTable trees[] = {
        {{QStringLiteral("OV_ORGAN_UNIT"), QStringLiteral("OV_ORGAN_UNIT"), QStringLiteral("PARENT_UNIT"),
          QStringLiteral("UCODE"), QStringLiteral("ULEVEL"), QStringLiteral("CHILD_COUNT")},
         false},
        {{QStringLiteral("OV_POS"), QStringLiteral("OV_POS"), QStringLiteral("PARENT_POS"), QStringLiteral("DCODE"),
          QStringLiteral("DLEVEL"), QStringLiteral("CHILD_COUNT")},
         false},
        {{QStringLiteral("OV_OBJECT_TYPE"), QStringLiteral("OV_OBJECT_TYPE"), QStringLiteral("PARENT_TYPE"),
          QStringLiteral("TCODE"), QStringLiteral("TLEVEL"), QStringLiteral("CHILD_COUNT")},
         true},
        {{QStringLiteral("OV_GOOD"), QStringLiteral("OV_GOOD"), QStringLiteral("PARENT_GOOD"), QStringLiteral("GCODE"),
          QStringLiteral("GLEVEL"), QStringLiteral("CHILD_COUNT")},
         true},
    };
    for (const TreeTable& tree : trees)
        if (tree.columns.table == name)
            return &tree;
    return nullptr;
}

// The tree of the table, when the application's dictionary gives it its tree columns (an
// older dictionary may lack them, and then the table keeps no tree).
const TreeTable* treeOf(const QString& name, TZThread& session)
{
    const TreeTable* tree = treeIn(name);
    if (!tree || !SchemaHasColumn(session, name, tree->columns.parent)
        || !SchemaHasColumn(session, name, tree->columns.code) || !SchemaHasColumn(session, name, tree->columns.level)
        || !SchemaHasColumn(session, name, tree->columns.childCount))
        return nullptr;
    return tree;
}

// Where the parent stands. The default, no code and level 0, is what a missing parent counts as,
// so a coded root comes out at level 1.
struct ParentPlace {
    QString code;
    int level = 0;
};

// A parent key that finds no row gives the same empty place as no parent, so the child is then
// coded like a root.
ParentPlace placeOf(const TreeTable& tree, const QString& parent, TZThread& session)
{
    if (IsNoKey(parent))
        return {};
    const QList<ServiceRow> found = QueryRows(&session, tree.place, {parent.trimmed()});
    if (found.isEmpty())
        return {};
    return {found.front().value(QStringLiteral("PCODE")).trimmed(),
            found.front().value(QStringLiteral("PLEVEL")).toInt()};
}

// Reads the database, not the record being edited, so before a save it still gives the former
// parent.
QString storedParent(const TreeTable& tree, const QString& key, TZThread& session)
{
    return QueryValue(&session, tree.parentOf, {key}).trimmed();
}

// The fields of a stored row from its parent as stored, and its parent's count.
void fitStoredRow(const TreeTable& tree, const QString& key, const QString& formerParent, TZThread& session)
{
    const sched::TreeColumns& c = tree.columns;
    const QString parent = storedParent(tree, key, session);
    if (!IsNoKey(formerParent) && formerParent != parent)
        sched::RecountChildren(c, formerParent, key, false, session);
    if (IsNoKey(parent) && !tree.rootsCoded)
        return;
    const ParentPlace place = placeOf(tree, parent, session);
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE %1 SET %2 = :C, %3 = :L, %4 = :N WHERE (%5 = :K)")
                         .arg(c.table, c.code, c.level, c.childCount, c.key),
                     {sched::TreePathCode(place.code, key), QString::number(place.level + 1),
                      QString::number(sched::ChildrenOf(c, key, QString(), session)), key});
    // The row is already stored under this parent, so no key is passed to be added or left out.
    sched::RecountChildren(c, parent, QString(), false, session);
}

}  // namespace

bool IsTreeTable(const QString& table)
{
    // Goes by the name alone; whether the dictionary has the tree columns is checked in treeOf.
    return treeIn(table) != nullptr;
}

void TreeBeforePost(TSTable& table, TZThread& session)
{
    const TreeTable* tree = treeOf(table.name, session);
    if (!tree)
        return;
    const sched::TreeColumns& c = tree->columns;
    const bool fresh = IsNewRecord(table);
    const QString own = fresh ? QString() : TriggerKey(table);
    const QString parent = FieldText(table, c.parent).trimmed();
    // An edited row is still stored under its former parent, so its key is passed with false to
    // leave it out of that count. This comes before the return below, so a unit moved to the root
    // still lowers the count it left.
    if (!fresh && !IsNoKey(own)) {
        const QString former = storedParent(*tree, own, session);
        if (!IsNoKey(former) && former != parent)
            sched::RecountChildren(c, former, own, false, session);
    }
    if (IsNoKey(parent) && !tree->rootsCoded)
        return;
    // A new row's key is not known before it is stored: the next one stands in for it
    // until the row is stored (TreeAfterPost), so a script reading the record sees a code.
    QString number = own;
    if (fresh)
        number = QString::number(QueryValue(&session, tree->highestKey).toLongLong() + 1);
    const ParentPlace place = placeOf(*tree, parent, session);
    // With a parent coded 3-9 at level 2 and the number 17, the row gets code 3-9-17 and level 3.
    SetFieldText(table, c.code, sched::TreePathCode(place.code, number));
    SetFieldText(table, c.level, QString::number(place.level + 1));
    // A new row has no key yet, so no stored row can name it as parent.
    SetFieldText(table, c.childCount, QString::number(fresh ? 0 : sched::ChildrenOf(c, own, QString(), session)));
    sched::RecountChildren(c, parent, own, true, session);
}

void TreeBeforeDelete(TSTable& table, TZThread& session)
{
    const TreeTable* tree = treeOf(table.name, session);
    const QString own = TriggerKey(table);
    if (!tree || IsNoKey(own))
        return;
    // The row is still in the table at this point, so its key is passed to leave it out of the
    // count.
    sched::RecountChildren(tree->columns, storedParent(*tree, own, session), own, false, session);
}

void TreeAfterPost(TSTable& table, TZThread& session)
{
    const TreeTable* tree = treeOf(table.name, session);
    if (!tree || TriggerMarker(table) != u"append")
        return;
    const sched::TreeColumns& c = tree->columns;
    const QString own = TriggerKey(table);
    const QString code = FieldText(table, c.code).trimmed();
    if (IsNoKey(own) || code.isEmpty())
        return;
    // A root that keeps its fields as written (TreeBeforePost) has no stand-in to replace.
    if (IsNoKey(FieldText(table, c.parent).trimmed()) && !tree->rootsCoded)
        return;
    // The code stood in the next key for the row's own: put the key given in its place.
    const qsizetype dash = code.lastIndexOf(u'-');
    const QString parentCode = dash < 0 ? QString() : code.left(dash);
    const QString given = sched::TreePathCode(parentCode, own);
    if (given == code)
        return;
    ExecuteStatement(&session, tree->setCode, {given, own});
}

void FitGoodsRowIntoTree(const QString& goodsKey, const QString& formerParent, TZThread& session)
{
    if (const TreeTable* goods = treeOf(QStringLiteral("OV_GOOD"), session))
        fitStoredRow(*goods, goodsKey, formerParent, session);
}

// The root item is the category's item with CLEVEL 0. A new one takes the category's key as its
// CCODE; later saves rewrite just the title. Without a CLEVEL column in the dictionary nothing is
// done.
void CategoryRootItem(TSTable& category, TZThread& session)
{
    const QString key = TriggerKey(category);
    if (IsNoKey(key) || !SchemaHasColumn(session, QStringLiteral("OV_CATEGORY_ITEM"), QStringLiteral("CLEVEL")))
        return;
    const QString title = FieldText(category, QStringLiteral("TITLE0"));
    const QString item = QueryValue(
        &session,
        QStringLiteral("SELECT OV_CATEGORY_ITEM FROM OV_CATEGORY_ITEM WHERE (OV_CATEGORY = :K) AND (CLEVEL = 0)"),
        {key});
    if (IsNoKey(item))
        ExecuteStatement(&session,
                         QStringLiteral("INSERT INTO OV_CATEGORY_ITEM (CCODE, OV_CATEGORY, TITLE, CLEVEL) VALUES (:C, "
                                        ":K, :T, 0)"),
                         {key, key, title});
    else
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_CATEGORY_ITEM SET TITLE = :T WHERE (OV_CATEGORY_ITEM = :I)"),
                         {title, item});
}

}  // namespace zentra::erp
