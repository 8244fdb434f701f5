#pragma once
// What a form panel's keys need of its data group's list: the grid of a browse group or
// the rows of a field's drop-down selection list. The list control implements it and
// hands itself to the panel (TDPanel::List); the panel decides what each key does.

#include <QString>

namespace zentra {

class TEdit1;

class TGroupList {
public:
    virtual ~TGroupList() = default;

    // Moves the list: 0 a line up, 1 a line down, 2 a page up, 3 a page down, 6 to the
    // top, 7 to the bottom.
    virtual void Navigate(int code) = 0;
    // A drop-down selection list: its column fields take the current row, and the list
    // closes, accepting the row or not.
    virtual void RefreshColumnEdits() = 0;
    virtual void ReturnSelection(bool accepted) = 0;

    // The list's place in the tab order of its panel, and the focus.
    virtual int TabPosition() const = 0;
    virtual void FocusList() = 0;

    // The grid: the in-place field of its current cell (none without one), its current
    // column and row, and whether a row shows a record.
    virtual TEdit1* InPlaceField() = 0;
    virtual int Col() const = 0;
    virtual void SetCol(int col) = 0;
    virtual int ColCount() const = 0;
    virtual int Row() const = 0;
    virtual void SetRow(int row) = 0;
    virtual bool RowShowsRecord(int row) const = 0;

    // The list's columns (not the grid's fixed one): field names and widths in pixels.
    virtual int ColumnCount() const = 0;
    virtual QString ColumnFieldName(int column) const = 0;
    virtual int ColumnWidth(int column) const = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
};

}  // namespace zentra
