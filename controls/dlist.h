#pragma once
// TDList: the data list, a data group's rows as a grid. It never holds more than one page:
// as the user scrolls it moves a window of consecutive records through the group's rows
// and fills only the rows that scroll in. The list keeps its settings and columns (and
// reads and writes them as its form-file record, kind 10010); what the user sees are the
// controls it makes on the group's panel: a caption strip with the record counter, the
// grid (TListGrid, which paints the cells), a vertical scroll bar and a search field above
// each column.
//
// Scripts reach a list through its form's first data group (FirstDataList) and drive it
// with Navigate (the browse commands), FillRow (refresh a row), SortByColumn and
// SearchColumn; the grid a "Form_DrawCell" script is given takes frames and formats.

#include "controls/dlist_edit.h"
#include "controls/list_chart.h"
#include "controls/list_description.h"
#include "forms/data_list_port.h"
#include "platform/ui/control.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace zentra {

namespace db {
class Dataset;
class Field;
class SqlDataset;
}  // namespace db
class TDataPanel;
class TDForm;
class TDPanel;
class TEdit;
class TEdit1;
class TLabel;
class TListGrid;
class TPanel;
class TRes;
class TScrollBar;
class TZQuery;

// Scroll codes of Navigate.
namespace list_move {
constexpr int LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, Reload = 4, Track = 5, First = 6, Last = 7;
}

class TDList : public TCustomControl, public TDataListPort {
    ZENTRA_CLASS
public:
    // The most data rows a page holds.
    static constexpr int kMaxPageRows = 100;
    // The tint of a search field whose condition filters the rows.
    static constexpr TColor kFilterColor = 0xC0F0FF;  // RGB(255, 240, 192)

    explicit TDList(TComponent* owner);
    ~TDList() override;

    // --- What the form file says of the list ---
    TListDescription Desc;
    int ColCount() const { return int(Desc.Columns.size()); }
    // Grows the columns so that `index` exists (new ones empty).
    void EnsureColumns(int index);

    // --- The record (kind 10010) ---
    // Reads the record's items after its kind word, up to and including its end tag; an
    // item of a tag the list does not know is skipped by its size, a nested record whole.
    void LoadFromRes(TRes& res);
    void SaveToRes(TRes& res) const;
    bool SameSettings(const TDList& other) const;

    // --- The group, its rows and the controls on its panel ---
    TDPanel* Panel() const;
    TDataPanel* Group() const;
    TDForm* Form() const;
    // The rows the list pages through (the group's main rows), or none.
    db::Dataset* Rows() const;
    TListGrid* Grid() const { return m_grid; }
    TLabel* Counter() const { return m_counter; }
    TScrollBar* VertBar() const { return m_vertBar; }
    TEdit* SearchField(int column) const;
    // Builds the columns from the group's rows: every field of the rows (but the last
    // when `hideLast`) becomes a column captioned with its schema caption. Without
    // `rebuild`, kept columns whose field the rows do not return are dropped, and the
    // list says so once.
    void BuildColumns(bool rebuild, bool hideLast);
    // (Re)makes the grid, the caption strip, the bar and the search fields.
    void BuildGrid();
    // Sizes the grid to the panel, counts its rows and reloads the page.
    void LayoutRows();
    // Columns the last build dropped because the rows have no such field.
    const QStringList& MissingFields() const { return m_missing; }

    // --- Paging ---
    void Navigate(int code, bool fillAll = true);
    // The page from `firstRecord` on (the thumb dropped at that record).
    void RenumberRows(int firstRecord);
    // Fills grid row `row` from the rows' current record.
    void FillRow(int row);
    // Reads the record whose unique field (else the main table's key) equals `key` again
    // through the group's statement and shows it in the current row (a text key quoted,
    // else a number); false when not exactly one record comes back.
    bool RefreshActiveRow(const QString& key, bool asText);
    // The record counter and the current row.
    void RefreshCounter();
    int TopDataRow() const { return m_topDataRow; }
    int LastRow() const { return m_lastRow; }
    int RowsPerPage() const { return m_rowsPerPage; }
    int FilledRows() const { return m_filledRows; }
    int CursorRow() const { return m_cursorRow; }
    // Record number (from 1) that grid row `row` shows, 0 for none.
    int RecordOfRow(int row) const;
    QString KeyOfRow(int row) const;
    bool RowHoldsRecord(int row) const;
    // The current row moves to `row` (a click): the rows move by the distance.
    void SelectRow(int row);

    // --- Searching and sorting ---
    // Finds the first record whose column value begins with `text` (letter case ignored)
    // and shows the page from it; false when none does.
    bool SearchColumn(int column, const QString& text);
    // A title click: the column's sort goes none/descending -> ascending -> descending.
    // Without `addColumn` the list sorts by that column alone; with it (Shift held) a
    // sorted column flips in place and another one becomes a further sort column. A
    // "Local Data" group always sorts ascending by one column. The current record stays
    // current, on its screen row where the page allows.
    void SortByColumn(int column, bool addColumn = false);

    // --- TDataListPort ---
    TControl* ListControl() override { return this; }
    void ShowGroupRows() override;
    void ReloadRows() override { Navigate(list_move::Reload); }
    void FocusRows() override;
    void ShowSavedRecord(const QString& key, bool newestFirst) override;

    // The column's title as shown (the caption translated), with its sort mark.
    QString ColumnTitle(int column) const;

    // --- Mouse, list events and the chart (dlist_mouse.cpp) ---
    // The grid's mouse-down: a title click sorts; a click above the data rows opens the
    // clicked column's related record in its edit form; a click on a data row moves the
    // current record there, selects in a lookup list, toggles the mark with Ctrl. Clicks
    // on cells end in "Lst_Click" and the list's own "<name>_Click" events.
    void ClickCell(TMouseButton button, TShiftState shift, int x, int y);
    // The grid's double click: "Lst_DblClick" and "<name>_DblClick" for the cell under
    // the last mouse position, unless it is a title.
    void DoubleClick();
    // Mouse-up: the counter refreshes and the position is kept for DoubleClick.
    void MouseReleased(int x, int y);
    // Mouse move: the grid's hint becomes the text of the cell under the mouse.
    void MouseMoved(int x, int y);
    // Collecting columns for a chart: the first call starts, clicks on cells add their
    // column, a call with -1 stops and draws the chart (a column below -1 only stops).
    void CreateChart(int column);
    const ListChartColumns& ChartColumns() const { return m_chartColumns; }
    // The chart the last collection drew (kept until the next one), or none.
    ListChartWindow* LastChart() const { return m_lastChart.get(); }
    // Set by "DisableLocators": the search fields no longer find records.
    bool LocatorsOff() const { return m_locatorsOff; }
    void DisableLocators() { m_locatorsOff = true; }
    // --- In-grid editing (dlist_edit.cpp) ---
    // A cell is edited in place by a data-entry field of the form runtime laid over it:
    // any bound column of a ptBrowseEdit group (the value is posted to the group's rows),
    // and the columns scripts name with SetEditableFields (the value is written to the
    // group's unique table at once).
    TListEditing Editing;
    // Names the editable fields (up to the first empty name).
    void SetEditableFields(const QStringList& names);
    // Whether the cell can be edited; EditRow becomes its row when it can, else -1.
    bool CanEditCell(int col, int row);
    // Lays the in-place field over the cell with the cell's value; false when the cell
    // cannot be edited.
    bool BeginCellEdit(int col, int row);
    // Writes what was typed. On a refusal (a text that does not read for the field, a
    // write the database refuses) the field stays open with the typed text, the user is
    // told why and LastEditError() keeps the reason.
    bool CommitCellEdit();
    // Esc: the field closes and the cell keeps its value.
    void CancelCellEdit();
    bool CellEditing() const;
    // A computed column of a list edited in place (a ptBrowseEdit group): the column's
    // expression is evaluated with the rows on grid row `row`'s record and the result
    // stored in the column's field of that record (numbers with the column's decimals).
    // Nothing for a list not edited in place, a row without a record or a column without
    // an expression; a failure is logged and the record keeps its value.
    void StoreEditedCell(int col, int row);
    // Every column's, on the current row ("LoadEditFields" and "ReLoadEditFields").
    void StoreEditedCells() override;
    TEdit1* InPlaceField() const { return m_inPlace; }
    const QString& LastEditError() const { return m_editError; }

    // --- Tree rows (dlist_tree.cpp) ---
    TListTree Tree;
    bool IsTree() const { return Tree.On && !Tree.LevelField.isEmpty(); }
    // The level of grid row `row`'s record (0 at the top, -1 for no record).
    int RowLevel(int row) const;
    // The tree's settings took effect: the rows are read in code order (the tree's
    // order) and shown from the first.
    void ShowAsTree();
    // Inserts a child of the current row's record with the next code of its level.
    bool InsertTreeChild();
    // Collapses or expands the current row's record: a collapsed record's descendants
    // leave the rows (the group's query is run again without them).
    void ToggleTreeNode(int row);
    bool RowCollapsed(int row) const;
    // Whether grid row `row`'s record has children (shown or folded away).
    bool RowIsParent(int row) const;
    // Whether the grid point (x, y) falls on grid row `row`'s expander.
    bool OnExpander(int row, int x, int y) const;
    // Paints the indentation and the expander of a tree row's first data cell; the text
    // rectangle shrinks by what was drawn.
    void DrawTreeCell(TCanvas& canvas, int row, TRect& textRect) const;

    // --- Column filters (list_column_filter.cpp) ---
    TListFilterState Filters;
    // The conditions of the search fields (and `extra`) become the WHERE of the group's
    // query, every value bound; the query runs again and the list moves with `code`.
    // A "Local Data" group filters the rows it holds in memory instead (`extra`, a
    // condition for the query, does not apply there). False when nothing was applied
    // (no query, a bad text).
    bool ApplyColumnFilters(const QString& extra, int code);
    // Opens the filter dialog for `column` (its distinct values or date ranges) and, when
    // the user chose, filters the list by the choice.
    void OpenColumnFilter(int column);
    // Whether the rows shown are filtered (by the search fields, the dialog's choice or the
    // form's condition); the counter then says so.
    bool FilterOn() const { return m_filterOn; }
    // "Show All": every search field emptied, the dialog's choice and the form's extra
    // condition dropped, the rows read again.
    void ClearFilters();
    // "Filter": the current cell's value becomes its column's filter.
    void FilterByCurrentCell();

    // --- Record commands of a browse list (dlist_commands.cpp) ---
    // Whether the list browses records (of a ptBrowse group) it can open, add and delete.
    bool BrowsesRecords() const;
    // Enter on a row: the form's double-click events when it has them, else the record
    // opened in its table's record form.
    void OpenCurrentRecord();
    // A new record in the table's record form (a tree: a child of the current record).
    void NewRecord() override;
    // The current record deleted once the user confirms, through the record form Enter
    // opens (so its lines go with it and its table events run); the record below it
    // becomes current. False when nothing was deleted.
    bool DeleteCurrentRecord() override;
    // Whether Enter opens a record form: the form's double-click events or the table's
    // record form file.
    bool OpensRecordForm() const;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TListGrid;
    void clearRow(int row);
    void moveRowContent(int from, int to);
    void fillPage(bool fillAll);
    void setBar();
    void barChanged();
    // The rows' count for the bar and the counter, -1 while counting it would run a
    // statement: the count then runs once control returns to the event loop, so the first
    // page shows without waiting for it.
    int shownCount();
    void countSoon();
    void placeSearchFields();
    void buildContextMenu();
    void removePanelFields();
    void freeControls();
    // `field`: the column's field among the rows, found by the caller (null: none).
    QString cellText(int column, db::Field* field, int& typeCode) const;
    // The field of `name` among the rows, for the row key (slot 0) or a column (its index
    // + 1). A query's own result is searched once per opening and name, not once per cell
    // of every row the page fills.
    db::Field* rowField(db::Dataset& rows, db::SqlDataset* own, size_t slot, const QString& name);
    struct FoundField {
        QString name;
        db::Field* field = nullptr;
        bool found = false;
    };
    quint64 m_foundUnder = 0;  // the fields serial of the result they were found in
    std::vector<FoundField> m_foundFields;

    int m_mouseX = 0, m_mouseY = 0;  // the last mouse position, for DoubleClick
    bool m_locatorsOff = false;
    TListGrid* m_grid = nullptr;  // owned by the form
    TPanel* m_captionPanel = nullptr;
    TLabel* m_counter = nullptr;
    TScrollBar* m_vertBar = nullptr;
    std::vector<TEdit*> m_searchFields;
    bool m_settingBar = false;
    bool m_countQueued = false;
    bool m_searching = false;
    QStringList m_missing;
    QSet<int> m_failedColumns;  // columns whose text could not be made (logged once)
    // Sorted columns in the order they were added (the ORDER BY's order).
    std::vector<int> m_sortOrder;
    ListChartColumns m_chartColumns;
    std::unique_ptr<ListChartWindow> m_lastChart;
    void editFormClick(int col, int row);
    void fireClickEvents(int col, int row);

    // The page.
    int m_topDataRow = 1, m_lastRow = 0, m_rowsPerPage = 0, m_filledRows = 0, m_cursorRow = 1;
    std::array<int, kMaxPageRows + 1> m_recordOfRow{};
    std::array<QString, kMaxPageRows> m_rowKeys;

    bool applyLocalFilters(int code);                          // list_local_filter.cpp
    bool scriptedFilterItems(int column, QStringList& items);  // list_filter_dialog.cpp
    void sortLocalRows(int column);
    void showRecordAt(int record, int offset);
    // The field the rows' keys are kept by: the group's unique field, else its main key.
    QString rowKeyField() const;
    // The record of `key` current, `offset` rows below the page's top (else the first
    // record), once the rows were read again.
    void showKey(const QString& key, int offset);
    // The rows read again, then showKey.
    void rereadKeeping(const QString& key, int offset);
    // The deletion of DeleteCurrentRecord once asked: the record form saving it as a
    // deletion, or, for a table with no record form, one DELETE statement.
    bool deleteThroughRecordForm(const QString& key);
    bool deleteByStatement(const QString& key);
    // The ORDER BY of the sorted columns, names taken from the rows; empty for none.
    QString sortOrderText(db::Dataset& rows) const;
    // A reopened group: the list's filters and sort put back on its new statement and the
    // record that was current shown again.
    void restoreView(const QString& key, int offset);
    void runFormCommand(const QString& command);
    void showFilterSign();
    // The page laid out again for the panel's new size, the current record kept in view:
    // a list made larger (its window, its page) shows more rows.
    void followPanelSize();
    bool m_followsPanel = false;
    TPoint m_laidOutSize;
    bool m_filterOn = false;
    // The form's own condition, order and values, kept once before the first filter.
    void takeFilterBase(TZQuery& query);
    QStringList allColumnValues(int column);

    // In-grid editing and tree rows.
    bool writeEditedCell(int column, int row, const QString& typed, QString& error);
    void requery();
    void fillTreeNode(int n, db::Dataset& rows);
    // FillRow from any rows; only the list's own rows say which record the row shows.
    void fillRowFrom(int row, db::Dataset& rows, bool tracksRecord);
    TEdit1* m_inPlace = nullptr;  // owned by the form
    int m_editCol = -1;
    QString m_editError;
    std::array<int, kMaxPageRows> m_rowLevels{};
    std::array<QString, kMaxPageRows> m_rowCodes;
};

// The list of a form's first data group that shows as a grid, or none.
TDList* FirstDataList(TDForm& form);

}  // namespace zentra
