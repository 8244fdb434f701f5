// The list's columns, the controls it makes on its group's panel and their layout,
// searching and sorting. Paging is in dlist_paging.cpp, row filling in dlist_fill.cpp,
// the record in dlist_record.cpp.

#include "controls/dlist.h"

#include "controls/list_grid.h"
#include "forms/data_group_host.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_runtime.h"
#include "platform/base/cast_by_type.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_text.h"
#include "storage/tables/flat_table.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace zentra {

namespace {

// Taken off the grid's width when the list has its own vertical scroll bar.
constexpr int kBarWidth = 17;
// Stands in for a row height of zero or less; LayoutRows writes it back into Desc.
constexpr int kDefaultRowHeight = 28;

// The schema caption of a field of the group's main table, else the field's own name.
QString captionOf(TDataPanel& group, const QString& field)
{
    if (TSTable* main = group.TableAt(0))
        if (TSField* f = main->FindFieldDef(field); f && !f->caption.isEmpty())
            return f->caption;
    return field;
}

}  // namespace

const TClassInfo* TDList::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TDList, TCustomControl>("TDList", [](PropBuilder<TDList>&) {});
    return info;
}

TDList::TDList(TComponent* owner) : TCustomControl(owner)
{
    // The list itself stays hidden: what the user sees are the controls BuildGrid puts on the
    // panel.
    SetVisible(false);
}

// The controls are owned by the form or the panel, not by the list, so the list has to delete them
// itself.
TDList::~TDList()
{
    Destroying();
    freeControls();
}

// The list's controls can be destroyed without its doing, since others own them. Clearing the
// pointers here keeps freeControls from deleting them twice, and the null checks elsewhere rely on
// it.
void TDList::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == m_grid)
        m_grid = nullptr;
    // The counter sits on the caption panel, so both pointers are dropped together.
    if (component == m_captionPanel) {
        m_captionPanel = nullptr;
        m_counter = nullptr;
    }
    if (component == m_counter)
        m_counter = nullptr;
    if (component == m_vertBar)
        m_vertBar = nullptr;
    // The slot is emptied but not erased, so a field's position in the vector remains its column
    // number.
    for (TEdit*& field : m_searchFields)
        if (field == component)
            field = nullptr;
    if (component == m_inPlace)
        m_inPlace = nullptr;
}

void TDList::freeControls()
{
    // Each pointer is cleared by Notification as its control goes.
    delete m_grid;
    delete m_vertBar;
    // The counter goes before the panel it sits on, while its pointer is still good.
    delete m_counter;
    delete m_captionPanel;
    // The loop walks a copy, because each deletion makes Notification write into m_searchFields.
    for (TEdit* field : std::vector<TEdit*>(m_searchFields))
        delete field;
    m_grid = nullptr;
    m_vertBar = nullptr;
    m_captionPanel = nullptr;
    m_counter = nullptr;
    m_searchFields.clear();
}

// Only grows the columns: with 2 columns, index 4 makes 5, the new ones with default settings. A
// smaller index changes nothing.
void TDList::EnsureColumns(int index)
{
    if (index >= ColCount())
        Desc.Columns.resize(size_t(index) + 1);
}

TDPanel* TDList::Panel() const
{
    return CastByType<TDPanel>(Parent());
}

// Null while the list is not on a data panel; callers check this before using the group.
TDataPanel* TDList::Group() const
{
    TDPanel* panel = Panel();
    return panel ? panel->Group : nullptr;
}

TDForm* TDList::Form() const
{
    return dynamic_cast<TDForm*>(Owner());
}

// Asked of the group each time and not kept, so the list does not hold on to a dataset the group
// has replaced.
db::Dataset* TDList::Rows() const
{
    TDataPanel* group = Group();
    return group ? group->MainRows() : nullptr;
}

// Null both for a column out of range and for one whose field has been destroyed.
TEdit* TDList::SearchField(int column) const
{
    return column >= 0 && size_t(column) < m_searchFields.size() ? m_searchFields[size_t(column)] : nullptr;
}

QString TDList::ColumnTitle(int column) const
{
    if (column < 0 || column >= ColCount())
        return {};
    const QString& caption = Desc.Columns[size_t(column)].Caption;
    TDataPanel* group = Group();
    return TranslateOrKeep(group ? &group->Host() : nullptr, caption);
}

// --- Columns ---

void TDList::BuildColumns(bool rebuild, bool hideLast)
{
    // Has two ways: a rebuild makes the columns from the rows' fields, otherwise the columns at
    // hand are kept and only checked against the rows. Without active rows neither happens, though
    // the hidden-field flag is stored and the list of missing fields emptied.
    Desc.HideLastField = hideLast;
    m_missing.clear();
    TDataPanel* group = Group();
    db::Dataset* rows = Rows();
    if (!group || !rows || !rows->isActive())
        return;
    // A list without columns has nothing to keep, so it is built from the rows whatever the caller
    // asked.
    if (Desc.Columns.empty())
        rebuild = true;
    if (rebuild) {
        if (!hideLast) {
            Desc.ShowCaptions = 1;
            Desc.SearchFields = 1;
            Desc.GroupBox = 1;
        }
        Desc.VerticalScroll = 1;
        Desc.HorizontalScroll = 0;
        Desc.Columns.clear();
        // The main table's key gets no column, except in a query group, where each field of the
        // rows is shown.
        const TSTable* main = group->TableAt(0);
        const QString key =
            main && main->keyField && group->SourceKind != TGroupSource::Query ? main->keyField->name : QString();
        // With hideLast, rows of 4 fields give columns from the first 3 at most.
        const int count = rows->fieldCount() - (hideLast ? 1 : 0);
        for (int i = 0; i < count; ++i) {
            const db::Field& field = rows->field(i);
            if (!key.isEmpty() && field.fieldName().compare(key, Qt::CaseInsensitive) == 0)
                continue;
            TListColumn column;
            column.DataField = field.fieldName();
            column.Caption = captionOf(*group, field.fieldName());
            // Eight pixels for each unit of field size, within 50 to 200: size 3 gives 50, size 10
            // gives 80, size 40 gives 200.
            column.Width = std::clamp(field.size() * 8, 50, 200);
            Desc.Columns.push_back(column);
        }
        return;
    }
    // A kept column whose field the rows do not return is left out, and the list says so.
    std::vector<TListColumn> kept;
    for (const TListColumn& column : Desc.Columns) {
        // Columns with a function, or with no field named, do not depend on a field of the rows
        // and are kept.
        if (column.Function.isEmpty() && !column.DataField.isEmpty() && !rows->findField(column.DataField)) {
            m_missing << column.DataField;
            continue;
        }
        kept.push_back(column);
    }
    Desc.Columns = std::move(kept);
    if (!m_missing.isEmpty()) {
        const QString names = m_missing.join(QStringLiteral(", "));
        LogError(Exception(QStringLiteral("%1: the list %2 shows no column for %3: the rows have no such field")
                               .arg(group->Host().ResourceName(), Name(), names)));
        group->Host().ShowUserMessage(QStringLiteral("LIST_FIELD_NOT_FOUND"), {Name(), names});
    }
}

// --- Controls on the panel ---

void TDList::removePanelFields()
{
    TDPanel* panel = Panel();
    if (!panel)
        return;
    // The fields are gathered first, because deleting one while counting through the panel's
    // controls would shift the rest.
    std::vector<TEdit1*> fields;
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (auto* field = dynamic_cast<TEdit1*>(panel->Controls(i)))
            fields.push_back(field);
    for (TEdit1* field : fields)
        delete field;
}

void TDList::BuildGrid()
{
    // Makes the method repeatable: the controls of an earlier build go before new ones are made.
    freeControls();
    TDPanel* panel = Panel();
    TDataPanel* group = Group();
    if (!panel || !group)
        return;
    TComponent* owner = Owner() ? Owner() : panel;

    m_captionPanel = new TPanel(owner);
    m_captionPanel->SetParent(panel);
    m_captionPanel->SetCaption(QString());
    // Asks to be told when the control is destroyed; Notification then clears the pointer. Each
    // control the list holds a pointer to needs this call.
    FreeNotification(m_captionPanel);
    m_counter = new TLabel(owner);
    m_counter->SetParent(m_captionPanel);
    m_counter->SetAlignment(taRightJustify);
    FreeNotification(m_counter);

    // The panel is hooked once only; otherwise each rebuild would wrap the handler again and lay
    // out the list several times for one resize.
    if (!m_followsPanel) {
        m_followsPanel = true;
        // The handler belongs to the panel and can outlive the list, hence the checked reference
        // in place of a bare `this`. The handler found there still runs first.
        panel->OnResize = [self = TRef<TDList>(this), previous = panel->OnResize](TObject* sender) {
            if (previous)
                previous(sender);
            if (self)
                self->followPanelSize();
        };
    }
    m_grid = new TListGrid(owner, *this);
    m_grid->SetParent(panel);
    FreeNotification(m_grid);
    // Grid column 0 is a fixed strip at the left, so list column c is grid column c + 1 wherever
    // the two meet.
    m_grid->SetFixedCols(1);
    m_grid->SetColCount(ColCount() + 1);
    TGridOptions options = GridOption(goFixedVertLine) | GridOption(goFixedHorzLine) | GridOption(goColSizing);
    if (Desc.UseLines)
        options |= GridOption(goVertLine) | GridOption(goHorzLine);
    m_grid->SetOptions(options);
    // The strip is 15 pixels wide, and has no width in a select group.
    m_grid->SetColWidths(0, group->Task == TTask::ptSelect ? 0 : 15);
    for (int c = 0; c < ColCount(); ++c) {
        m_grid->SetColWidths(c + 1, Desc.Columns[size_t(c)].Width);
        m_grid->SetCells(c + 1, 0, ColumnTitle(c));
    }
    // Zero means no colour was set, and the grid keeps its own.
    if (Desc.ListColor != 0)
        m_grid->SetColor(Desc.ListColor);
    buildContextMenu();

    if (Desc.VerticalScroll) {
        m_vertBar = new TScrollBar(owner);
        m_vertBar->SetParent(panel);
        m_vertBar->SetKind(sbVertical);
        FreeNotification(m_vertBar);
        m_vertBar->OnChange = [this](TObject*) { barChanged(); };
    }
    if (group->Task == TTask::ptBrowse)
        removePanelFields();
    if (Desc.SearchFields && group->Task != TTask::ptSelect) {
        // One field is made for each column, in column order, so that SearchField can use the
        // column number as index.
        for (int c = 0; c < ColCount(); ++c) {
            auto* field = new TEdit(owner);
            field->SetParent(panel);
            field->SetText(Desc.Columns[size_t(c)].SearchText);
            FreeNotification(field);
            // Hooked only after the stored text is put in, so refilling the field on a rebuild
            // starts no search. The m_searching flag lets other code change the text without one.
            field->OnChange = [this, c, field](TObject*) {
                if (!m_searching)
                    SearchColumn(c, field->Text());
            };
            // F4 and Enter apply the typed conditions from where they are typed, as in the
            // list: typing alone only finds the first match.
            field->OnKeyDown = [this](TObject*, quint16& key, TShiftState shift) {
                // VK_F1 + 3 is F4. Setting the key to 0 marks it as used, so it is not handled
                // further.
                if ((key == VK_F1 + 3 || key == VK_RETURN) && !shift) {
                    key = 0;
                    ApplyColumnFilters(Filters.Extra, list_move::First);
                }
            };
            m_searchFields.push_back(field);
        }
    }
}

// The right-click menu of a browse list: "New" and "Delete" add and remove a record,
// "Filter" keeps the rows whose value in the clicked column is the clicked cell's, "Show
// All" takes every filter away. Each acts on this list, whichever form is in front.
void TDList::buildContextMenu()
{
    // Both the form and the group must be in browse mode; in other cases the grid gets no menu
    // from here.
    TDForm* form = Form();
    TDataPanel* group = Group();
    if (!form || !group || form->Mode() != TTask::ptBrowse || group->Task != TTask::ptBrowse)
        return;
    // The grid owns the menu and its items, so they go with it when the list is rebuilt.
    auto* menu = new TPopupMenu(m_grid);
    const std::tuple<const char*, TShortCut, std::function<void()>> items[] = {
        {"New", TShortCut(VK_INSERT), [this] { NewRecord(); }},
        {"Delete", TShortCut(VK_DELETE), [this] { DeleteCurrentRecord(); }},
        {"-", 0, nullptr},
        {"Filter", 0, [this] { FilterByCurrentCell(); }},
        {"Show All", 0, [this] { ClearFilters(); }},
    };
    for (const auto& [caption, shortcut, action] : items) {
        auto* item = new TMenuItem(m_grid);
        const QString text = QLatin1String(caption);
        item->SetCaption(text == u"-" ? text : group->Host().Translate(text));
        item->SetShortCut(shortcut);
        // The separator has an empty action; giving it a handler would call an empty function.
        if (action)
            item->OnClick = [action](TObject*) { action(); };
        menu->Items()->Add(item);
    }
    m_grid->SetPopupMenu(menu);
}

void TDList::LayoutRows()
{
    TDPanel* panel = Panel();
    TDataPanel* group = Group();
    if (!m_grid || !panel || !group)
        return;
    if (Desc.RowHeight <= 0)
        Desc.RowHeight = kDefaultRowHeight;
    // The strip for the search fields is one row high, and zero when none were made, whatever Desc
    // says.
    const int searchStrip = Desc.SearchFields && !m_searchFields.empty() ? Desc.RowHeight : 0;
    if (!Desc.GroupBox)
        Desc.CaptionHeight = 0;
    // The area above the grid holds the caption or the search strip with 4 pixels to spare,
    // whichever is taller: a caption of 20 and rows of 28 give 32.
    const int top = std::max(Desc.CaptionHeight, searchStrip + 4);
    // Remembered so that followPanelSize can pass over resize events that leave the size as it
    // was.
    m_laidOutSize = {panel->ClientWidth(), panel->ClientHeight()};
    const int width = panel->ClientWidth() - (Desc.VerticalScroll ? kBarWidth : 0);
    const int height = std::max(panel->ClientHeight() - top, 0);
    m_captionPanel->SetBounds(0, 0, panel->ClientWidth(), top);
    m_captionPanel->SetVisible(Desc.GroupBox != 0 || searchStrip > 0);
    m_counter->SetBounds(std::max(panel->ClientWidth() - 200, 0), 2, 196, std::max(top - searchStrip - 4, 16));
    m_counter->SetVisible(true);
    m_grid->SetBounds(0, top, width, height);
    m_grid->SetVisible(true);
    if (m_vertBar) {
        m_vertBar->SetBounds(width, top, kBarWidth, height);
        m_vertBar->SetVisible(true);
    }

    // The rows that fit; at most one page of the list's size.
    const int rowHeight = Desc.RowHeight;
    // A height of 300 with rows of 28 gives 300 / 29 = 10 rows, the title row included.
    int rowCount = rowHeight > 0 ? height / (rowHeight + 1) : 2;  // each row with its grid line
    if (Desc.FixedRowCount > 0)
        rowCount = Desc.FixedRowCount;
    m_topDataRow = Desc.ShowCaptions ? 1 : 0;
    // Leaves room for at least one data row below the titles, and for no more than kMaxPageRows of
    // them.
    rowCount = std::clamp(rowCount, m_topDataRow + 1, kMaxPageRows + m_topDataRow);
    m_grid->SetRowCount(rowCount);
    m_grid->SetFixedRows(m_topDataRow);
    m_grid->SetDefaultRowHeight(rowHeight);
    for (int r = 0; r < rowCount; ++r)
        m_grid->SetRowHeights(r, rowHeight);
    // Comes after the loop, which gave the title row the common height.
    if (Desc.TitleHeight > 0 && Desc.ShowCaptions)
        m_grid->SetRowHeights(0, Desc.TitleHeight);
    // Ten grid rows with titles make 9 the last row and 9 the rows per page; without titles, 9 and
    // 10.
    m_lastRow = rowCount - 1;
    m_rowsPerPage = rowCount - m_topDataRow;
    // The keys belonged to the former layout; the reload at the end reads the page again.
    m_rowKeys.fill(QString());
    // FitColumns: the search fields over their columns, then the form's script hooked on
    // "Form_Resize", with which an application fits what it placed beside the list.
    placeSearchFields();
    if (TDForm* form = Form(); form && !form->Designing())
        form->FireFormEvent(QStringLiteral("Form_Resize"));
    // A failed read is logged and goes no further, so the controls stay laid out and the resize or
    // opening that led here carries on.
    try {
        Navigate(list_move::Reload, true);
    } catch (const std::exception& e) {
        LogError(e);
    }
}

void TDList::placeSearchFields()
{
    if (!m_grid)
        return;
    // Puts the fields just above the grid: with the grid at 32 and rows of 28 they start at 2.
    const int top = m_grid->Top() - Desc.RowHeight - 2;
    // Starts after the fixed strip: with the grid at 0 and a strip of 15, x is 16. A column 100
    // wide gets a field at 17 of width 97, and the next column starts at 117, one pixel being the
    // grid line.
    int x = m_grid->Left() + m_grid->ColWidths(0) + 1;
    for (int c = 0; c < ColCount() && size_t(c) < m_searchFields.size(); ++c) {
        const int w = m_grid->ColWidths(c + 1);
        // A destroyed field leaves a gap, but x still moves on so the others stay over their
        // columns.
        if (TEdit* field = m_searchFields[size_t(c)]) {
            field->SetBounds(x + 1, std::max(top, 0), std::max(w - 3, 0), Desc.RowHeight);
            field->SetVisible(true);
        }
        x += w + 1;
    }
}

void TDList::ShowGroupRows()
{
    TDataPanel* group = Group();
    db::Dataset* rows = Rows();
    if (!group || !rows || !rows->isActive())
        return;
    // The first show builds the grid from the columns; a reopen keeps the page.
    if (!m_grid) {
        BuildColumns(false, Desc.HideLastField);
        BuildGrid();
        // Rows filled before mean there is a page to return to; otherwise the record numbers are
        // cleared and the page starts afresh.
        const bool keepPage = m_filledRows > 0;
        if (!keepPage)
            m_recordOfRow.fill(0);
        LayoutRows();
        return;
    }
    // The group read its rows again (a record form saved): the user's sort, filters and
    // current record stay as they were.
    const QString key = KeyOfRow(m_cursorRow);
    const int offset = std::max(m_cursorRow - m_topDataRow, 0);
    LayoutRows();
    restoreView(key, offset);
}

void TDList::followPanelSize()
{
    TDPanel* panel = Panel();
    db::Dataset* rows = Rows();
    // A tree keeps the page its folding made.
    if (!m_grid || !panel || !rows || !rows->isActive() || IsTree()
        || (m_laidOutSize.X == panel->ClientWidth() && m_laidOutSize.Y == panel->ClientHeight()))
        return;
    // The grid's column is noted before the new layout and set again afterwards if the grid still
    // has it.
    const int column = m_grid->Col();
    LayoutRows();
    Navigate(list_move::Reload, true);
    if (m_grid->Col() != column && column < m_grid->ColCount())
        m_grid->SetCol(column);
}

// Puts the user's filters, sort and current record back on a freshly read query. Rows that are no
// TZQuery, or a query that wraps a flat table, are left as they are.
void TDList::restoreView(const QString& key, int offset)
{
    auto* query = dynamic_cast<TZQuery*>(Rows());
    if (!query || query->WrapsFlat() || !m_grid)
        return;
    // The statement is the group's own again: the filters take it as their base anew.
    Filters.BaseTaken = false;
    // Either the extra filter or text in one of the search fields is enough to need filtering
    // again.
    bool filtered = !Filters.Extra.isEmpty();
    for (int c = 0; c < ColCount(); ++c)
        if (TEdit* field = SearchField(c); field && !field->Text().isEmpty())
            filtered = true;
    if (filtered)
        ApplyColumnFilters(Filters.Extra, list_move::Reload);
    const QString order = sortOrderText(*query);
    if (!order.isEmpty()) {
        // Changing the order takes these steps in turn: split the statement, replace its ORDER BY,
        // close, then open again so the rows arrive in the new order. A failed opening is seen
        // from IsOpen, with the reason in LastError.
        query->SplitSQL();
        query->SetOrderBy(order);
        query->Close();
        query->Activate(true);
        if (!query->IsOpen())
            LogTrace(QStringLiteral("the list %1 could not sort again: %2").arg(Name(), query->LastError));
    }
    // When the query did not open, the grid is left alone.
    if (query->IsOpen())
        showKey(key, offset);
}

// --- Searching and sorting ---

bool TDList::SearchColumn(int column, const QString& text)
{
    db::Dataset* rows = Rows();
    if (!rows || !rows->isActive() || column < 0 || column >= ColCount())
        return false;
    TListColumn& c = Desc.Columns[size_t(column)];
    // Stored before the checks, so BuildGrid can put the text back even when no search was
    // possible.
    c.SearchText = text;
    if (text.isEmpty() || c.DataField.isEmpty() || m_locatorsOff)
        return false;
    // The rows compare the value themselves: the text never becomes part of a statement.
    const int before = rows->recNo();
    bool found = false;
    try {
        found = rows->locate(c.DataField, {text}, db::Dataset::CaseInsensitive | db::Dataset::PartialKey);
    } catch (const std::exception& e) {
        LogError(e);
    }
    if (!found) {
        // A failed search may have moved the rows, so the former record is made current again; a
        // number of 0 or less means there was none.
        if (before > 0 && rows->recNo() != before)
            rows->setRecNo(before);
        return false;
    }
    // The page starts at the found record, which becomes the current row.
    m_recordOfRow.fill(0);
    // Slot 0 holds the record the page starts from; a reload reads on from there.
    m_recordOfRow[0] = rows->recNo();
    if (m_grid)
        m_grid->SetRow(m_topDataRow);
    Navigate(list_move::Reload, true);
    return true;
}

void TDList::SortByColumn(int column, bool addColumn)
{
    TDataPanel* group = Group();
    auto* query = dynamic_cast<TZQuery*>(Rows());
    if (!group || column < 0 || column >= ColCount())
        return;
    TListColumn& clicked = Desc.Columns[size_t(column)];
    const bool local = group->LocalData == 1;
    // State 1 is ascending and 2 descending; another click on an ascending column turns it round.
    // This must be worked out before the states are reset below. Local rows are always sorted
    // ascending, by one column.
    const int state = local ? 1 : (clicked.SortState == 1 ? 2 : 1);
    if (local || !addColumn) {
        for (TListColumn& c : Desc.Columns)
            c.SortState = 0;
        m_sortOrder.clear();
    }
    // A column already in the order keeps its place: sorting by A, adding B, then adding A again
    // gives A descending, then B.
    if (std::find(m_sortOrder.begin(), m_sortOrder.end(), column) == m_sortOrder.end())
        m_sortOrder.push_back(column);
    clicked.SortState = state;
    if (m_grid)
        for (int c = 0; c < ColCount(); ++c)
            m_grid->SetCells(c + 1, 0, ColumnTitle(c));
    // Rows held in memory need no statement, so they are sorted in place.
    if (local && dynamic_cast<TZFlatTable*>(Rows())) {
        sortLocalRows(column);
        return;
    }
    if (!query || !query->IsOpen())
        return;
    const QString order = sortOrderText(*query);
    if (order.isEmpty())
        return;
    // The current record stays current: found again by its key after the rows are read
    // in their new order.
    const TSTable* main = group->TableAt(0);
    const QString keyField = main && main->keyField ? main->keyField->name : QString();
    QVariant key;
    const int offset = std::max(m_cursorRow - m_topDataRow, 0);
    // The key is read while the query is still open; closing it below loses the current record.
    if (db::Field* k = keyField.isEmpty() ? nullptr : query->findField(keyField); k && query->recNo() > 0)
        key = k->value();
    query->SplitSQL();
    query->SetOrderBy(order);
    query->Close();
    query->Activate(true);
    if (!query->IsOpen()) {
        LogTrace(
            QStringLiteral("the list %1 could not sort by %2: %3").arg(Name(), clicked.DataField, query->LastError));
        return;
    }
    m_recordOfRow.fill(0);
    bool found = false;
    try {
        // Without a valid key no search is made, and the list falls back to its first page.
        found = key.isValid() && query->locate(keyField, {key});
    } catch (const std::exception& e) {
        LogError(e);
    }
    if (!found) {
        Navigate(list_move::First, true);
        return;
    }
    showRecordAt(query->recNo(), offset);
}

QString TDList::sortOrderText(db::Dataset& rows) const
{
    // Each name comes from the rows themselves, and goes into the statement bracketed.
    QStringList order;
    for (int c : m_sortOrder) {
        const TListColumn& sorted = Desc.Columns[size_t(c)];
        db::Field* field = sorted.DataField.isEmpty() ? nullptr : rows.findField(sorted.DataField);
        // Columns without a matching field, such as those filled by a function, are left out, so
        // the text may come back empty; callers then leave the order alone.
        if (field && sorted.SortState != 0)
            order << sql::Bracketed(field->fieldName()) + (sorted.SortState == 2 ? QStringLiteral(" DESC") : QString());
    }
    return order.join(QStringLiteral(", "));
}

QString TDList::rowKeyField() const
{
    TDataPanel* group = Group();
    if (!group)
        return {};
    // The group's own unique field takes precedence over the main table's key; empty when there is
    // neither.
    if (!group->UniqueField.isEmpty())
        return group->UniqueField;
    const TSTable* main = group->TableAt(0);
    return main && main->keyField ? main->keyField->name : QString();
}

// Ends a reread by making the record with this key current, `offset` rows below the page's top. An
// empty key, a missing field or a record no longer among the rows leads to the first page.
void TDList::showKey(const QString& key, int offset)
{
    db::Dataset* rows = Rows();
    if (!rows || !rows->isActive())
        return;
    const QString field = rowKeyField();
    m_recordOfRow.fill(0);
    bool found = false;
    try {
        // The checks run from left to right, so the search is made only for a key and a field that
        // exist.
        found = !key.isEmpty() && !field.isEmpty() && rows->findField(field) && rows->locate(field, {key});
    } catch (const std::exception& e) {
        LogError(e);
    }
    if (!found) {
        if (m_grid)
            m_grid->SetRow(m_topDataRow);
        Navigate(list_move::First, true);
        return;
    }
    showRecordAt(rows->recNo(), offset);
}

// Either finds the saved record in the present order, or orders the rows by key, highest first,
// and puts the record at the top of the page.
void TDList::ShowSavedRecord(const QString& key, bool newestFirst)
{
    auto* query = dynamic_cast<TZQuery*>(Rows());
    TDataPanel* group = Group();
    if (!query || query->WrapsFlat() || !m_grid || !group || !query->IsOpen())
        return;
    if (!newestFirst) {
        showKey(key, std::max(m_cursorRow - m_topDataRow, 0));
        return;
    }
    const TSTable* main = group->TableAt(0);
    db::Field* keyField = main && main->keyField ? query->findField(main->keyField->name) : nullptr;
    if (!keyField)
        return;
    // The user's sort gives way to the key's: the titles say so.
    m_sortOrder.clear();
    for (int c = 0; c < ColCount(); ++c) {
        TListColumn& column = Desc.Columns[size_t(c)];
        // Only a column showing the key is marked as sorted. The list may have none, as
        // BuildColumns leaves the key out, and then m_sortOrder stays empty.
        column.SortState = column.DataField.compare(keyField->fieldName(), Qt::CaseInsensitive) == 0 ? 2 : 0;
        if (column.SortState)
            m_sortOrder.push_back(c);
        m_grid->SetCells(c + 1, 0, ColumnTitle(c));
    }
    query->SplitSQL();
    query->SetOrderBy(sql::Bracketed(keyField->fieldName()) + QStringLiteral(" DESC"));
    query->Close();
    query->Activate(true);
    if (!query->IsOpen()) {
        LogTrace(QStringLiteral("the list %1 could not order by its key: %2").arg(Name(), query->LastError));
        return;
    }
    showKey(key, 0);
}

// Opens the same statement again without changing its order or filters, then returns to the given
// record. If it does not open, the page stays as drawn.
void TDList::rereadKeeping(const QString& key, int offset)
{
    auto* query = dynamic_cast<TZQuery*>(Rows());
    if (!query)
        return;
    query->Close();
    query->Activate(true);
    if (!query->IsOpen()) {
        LogTrace(QStringLiteral("the list %1 could not read its rows again: %2").arg(Name(), query->LastError));
        return;
    }
    showKey(key, offset);
}

// A "Local Data" group holds its rows in memory: they are put in the column's order
// there, and the current record stays current.
void TDList::sortLocalRows(int column)
{
    auto* rows = dynamic_cast<TZFlatTable*>(Rows());
    const QString& name = Desc.Columns[size_t(column)].DataField;
    // Null when the rows are not an active flat table or the column has no field among them;
    // nothing is sorted then.
    db::Field* field = rows && rows->isActive() && !name.isEmpty() ? rows->findField(name) : nullptr;
    if (!field)
        return;
    const int offset = std::max(m_cursorRow - m_topDataRow, 0);
    try {
        rows->setIndexFieldNames(field->fieldName());
    } catch (const std::exception& e) {
        LogError(e);
        return;
    }
    // The flat table keeps its current row through a new order.
    const int record = rows->recNo();
    m_recordOfRow.fill(0);
    // No current record, as with empty rows: there is nothing to return to, so the first page is
    // shown.
    if (record <= 0) {
        Navigate(list_move::First, true);
        return;
    }
    showRecordAt(record, offset);
}

// After a new order: the page is read again with `record` current, `offset` rows below
// the page's top as it stood before, where the rows allow.
void TDList::showRecordAt(int record, int offset)
{
    // Record 20 with offset 4 starts the page at 16 and selects the fifth data row. Record 3 with
    // offset 5 cannot start before 1, so it ends up in the third.
    const int first = std::max(record - offset, 1);
    m_recordOfRow[0] = first;
    if (m_grid)
        m_grid->SetRow(m_topDataRow + (record - first));
    Navigate(list_move::Reload, true);
}

TDList* FirstDataList(TDForm& form)
{
    // Takes the groups in the form's order and passes over those whose view is no TDPanel or whose
    // list is no TDList; null when none is left.
    for (TDataPanel* group : form.DataGroups())
        if (auto* panel = dynamic_cast<TDPanel*>(group->View()))
            if (auto* list = dynamic_cast<TDList*>(FindGroupList(*panel)))
                return list;
    return nullptr;
}

}  // namespace zentra
