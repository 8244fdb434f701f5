#pragma once
// What the form runtime needs of the list that shows a data group as a grid (a group of
// "Display Type" 1). The list itself belongs to the control layer above the form runtime:
// that layer adds the list's record kind to FormRuntime::Elements and registers, through
// FormRuntime::Lists, how a list is made for a group whose form file holds none. The
// runtime reaches a group's list only through this interface.

#include <QString>

#include <functional>

namespace zentra {

class TControl;
class TDataPanel;
class TDPanel;

class TDataListPort {
public:
    virtual ~TDataListPort() = default;
    // The control the list is (a child of the group's panel).
    virtual TControl* ListControl() = 0;
    // The group has opened (or opened again): build the columns when the list has none,
    // lay the grid out on the panel and show the page from its first shown record.
    virtual void ShowGroupRows() = 0;
    // The group's rows changed under the list (a record saved by another form): the page
    // is read again from its first shown record, the current row kept.
    virtual void ReloadRows() = 0;
    // A record form called from the list saved `key`: after a new record or a deletion
    // (`newestFirst`) the rows are read again by the group's key, the highest first, from
    // the top; after an edit the saved record becomes the current one.
    virtual void ShowSavedRecord(const QString& key, bool newestFirst) = 0;
    // The form recomputes its computed fields: a list edited in place stores its computed
    // columns of the current row in that row's record.
    virtual void StoreEditedCells() {}
    // The list takes the keyboard (a browse opened with no field to focus).
    virtual void FocusRows() {}
    // The record commands of a browse list: a new record, the current one deleted once
    // the user confirms.
    virtual void NewRecord() {}
    virtual bool DeleteCurrentRecord() { return false; }
};

// Makes the list of a group that shows as a grid, on that group's panel; none when the
// control layer is not there (the group then shows its fields as they are).
using DataListMaker = std::function<TDataListPort*(TDataPanel& group, TDPanel& panel)>;

// The list among the children of a group's panel, or none.
TDataListPort* FindGroupList(TDPanel& panel);

}  // namespace zentra
