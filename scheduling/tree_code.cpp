/*
 * Builds path codes and keeps child counts for tree tables whose table and column names are passed
 * in. RecountChildren relies on ChildrenOf leaving the row in question out of the count, so its
 * result is the same before and after that row is written.
 */
#include "scheduling/tree_code.h"

#include "storage/query/service_queries.h"

namespace zentra::sched {

namespace {

// A blank key and "0" both mean that there is no parent or row.
bool isTreeKey(const QString& text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && t != u"0";
}

}  // namespace

QString TreePathCode(const QString& parentCode, const QString& ownKey)
{
    return parentCode.isEmpty() ? ownKey : parentCode + u'-' + ownKey;
}

int ChildrenOf(const TreeColumns& tree, const QString& parent, const QString& row, TZThread& session)
{
    if (!isTreeKey(parent))
        return 0;
    // A row without a key yet cannot be excluded by key, so all children are counted.
    if (!isTreeKey(row))
        return QueryValue(&session,
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2 = :P)").arg(tree.table, tree.parent),
                          {parent.trimmed()})
            .toInt();
    return QueryValue(&session,
                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2 = :P) AND (%3 <> :R)")
                          .arg(tree.table, tree.parent, tree.key),
                      {parent.trimmed(), row.trimmed()})
        .toInt();
}

void RecountChildren(const TreeColumns& tree, const QString& parent, const QString& row, bool rowStays,
                     TZThread& session)
{
    if (!isTreeKey(parent))
        return;
    // With three children including the row, the count is 2 plus 1 if it stays and 2 if it goes.
    const int count = ChildrenOf(tree, parent, row, session) + (rowStays ? 1 : 0);
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE %1 SET %2 = :N WHERE (%3 = :P)").arg(tree.table, tree.childCount, tree.key),
                     {QString::number(count), parent.trimmed()});
}

}  // namespace zentra::sched
