#pragma once
// The tree fields of the platform's hierarchical tables (organisation units, positions,
// object types, goods): a row's path code ("3-9-17"), its level and its child count, set
// before the row is stored and put right once the database has given a new row its key;
// the parent's child count recounted when a row comes, moves or goes. A category saved
// gets its root item.

#include <QString>

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

// Before a row of a tree table is stored (2004) or deleted (2003), and after a new row
// was stored (2005); other tables are left.
void TreeBeforePost(TSTable& table, TZThread& session);
void TreeBeforeDelete(TSTable& table, TZThread& session);
void TreeAfterPost(TSTable& table, TZThread& session);
bool IsTreeTable(const QString& table);

// A goods row written by a plain statement (a mirror of an asset, equipment or contract):
// its code, level and child count from the row as stored, and the counts of its parent and
// of the parent it left (`formerParent`, empty when it is new or did not move).
void FitGoodsRowIntoTree(const QString& goodsKey, const QString& formerParent, TZThread& session);

// The root item of a saved category (3013): made once, its title kept in step.
void CategoryRootItem(TSTable& category, TZThread& session);

}  // namespace zentra::erp
