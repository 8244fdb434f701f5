#pragma once
// The path codes of rows of a tree stored by parent key, one rule for every tree of the
// platform (topology, categories, positions, organisation units, object types, goods, the
// charts drawn as trees): a row's code is its parent's code, "-" and its own key ("3-9-17"),
// a root's code its own key; its level one more than its parent's. A parent's child count
// is the number of rows that name it as parent, recounted from those rows, so saving a row
// again does not raise it.

#include <QString>

namespace zentra {
class TZThread;
}

namespace zentra::sched {

QString TreePathCode(const QString& parentCode, const QString& ownKey);

// The columns of a tree table; the names are the program's own, never a request's.
struct TreeColumns {
    QString table, key, parent, code, level, childCount;
};

// The rows under `parent`, not counting `row` (a row being stored or deleted, as it stands
// in the table before the statement).
int ChildrenOf(const TreeColumns& tree, const QString& parent, const QString& row, TZThread& session);

// Writes the parent's child count: its children without `row`, plus `row` when it stays
// under the parent. A parent that is no key is left.
void RecountChildren(const TreeColumns& tree, const QString& parent, const QString& row, bool rowStays,
                     TZThread& session);

}  // namespace zentra::sched
