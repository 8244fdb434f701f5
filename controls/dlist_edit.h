#pragma once
// The state a data list keeps for editing in place, for tree rows and for the filters of
// its columns. The list owns it; the routines are the list's (dlist_edit.cpp,
// dlist_tree.cpp, list_column_filter.cpp).

#include <QSet>
#include <QString>
#include <QStringList>

namespace zentra {

// The columns scripts made editable and the last value typed into each.
struct TListEditing {
    QStringList Fields;  // query field names
    QStringList Values;  // one per field
    int EditRow = -1;    // the grid row being edited, -1 for none
};

// A list of coded records shown as a tree: a top-level code is five digits ("00001"), a
// child's code its parent's, "-" and five digits, so the code order is the tree order.
struct TListTree {
    bool On = false;
    QString Table;            // the table that holds the codes
    QString CodeField;        // the record's code
    QString LevelField;       // the record's level, 0 at the top
    QString FlagField;        // set to 0 in every inserted record (none when empty)
    QString Text3, Text4;     // kept
    QSet<QString> Collapsed;  // codes whose descendants are hidden
};

// What the column filters start from: the WHERE of the group's query as the form made it,
// with the values of its own parameters, taken at the first filter.
struct TListFilterState {
    bool BaseTaken = false;
    QString Extra;  // the last extra condition, applied again with the columns'

    QString BaseCondition;
    QString BaseOrder;
    QStringList BaseParams;
    // The filter dialog's last choice: its items (0 the "all" item) and the positions
    // chosen.
    QStringList Items;
    QList<int> Chosen;
};

}  // namespace zentra
