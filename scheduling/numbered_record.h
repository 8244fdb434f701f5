#pragma once
// A node of a tree stored by parent key (the topology's OV_TOPO, the categories'
// OV_CATEGORY_ITEM) inserted with its level and a code built from the keys on its path:
// under a parent of level 2 and code "3-17" the new row 42 gets level 3 and code
// "3-17-42"; a node whose parent is missing (or not given) is a root of level 1 whose code
// is its own key. Table and field names must be plain names (and the schema's, when the
// session has one); the parent key must be an integer.

#include <QString>

namespace zentra {
class TZThread;
}

namespace zentra::sched {

struct NumberedTree {
    QString table, keyField, parentField, titleField, levelField, codeField;
};

// The new row's key. Raises on a refused name, key or statement.
QString InsertNumberedRecord(const NumberedTree& tree, const QString& parentKey, const QString& title,
                             TZThread& session);

NumberedTree TopologyTree();  // OV_TOPO: TCODE, TLEVEL, TITLE, OV_TOPO_PARENT; "New Topo"
NumberedTree CategoryTree();  // OV_CATEGORY_ITEM: CCODE, CLEVEL, TITLE, OV_CATEGORY_ITEM_PARENT; "New Category"

}  // namespace zentra::sched
