/*
 * Shows a field's lookup rows in a grid that drops down beside the field. GridSelectionList builds
 * a panel, a data group and a TDList over them, while ListGroupHost stands between the group and
 * the form and hands the group the lookup dataset. The field's controller works through the
 * FieldSelectionList side and the panel's keys through the TGroupList side, and both end in the
 * same TDList. Because the controller reads from that dataset as well, its current record can
 * drift from the grid's cursor and is set back before the list moves.
 */
#include "controls/selection_list.h"

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_lookup_list.h"
#include "forms/group_list.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <algorithm>

namespace zentra {

namespace {

// Each column is held between 60 and 250, and 21 is added once to their sum: columns of 60, 90 and
// 250 ask for a panel 421 wide.
constexpr int kMinColumnWidth = 60, kMaxColumnWidth = 250, kBarAndFrame = 21;

// The list's group sees the form, except that the query its source names is the field's
// lookup rows: the group pages through the very rows the controller searches.
class ListGroupHost final : public TDataGroupHost {
public:
    // Keeps references to the form's host and to the rows, so both must outlive this object.
    ListGroupHost(TDataGroupHost& form, QString name, db::Dataset& rows)
        : m_form(form), m_name(std::move(name)), m_rows(rows)
    {}
    TZThread* Session() override { return m_form.Session(); }
    TComponent* FormComponent() override { return m_form.FormComponent(); }
    QString ResourceName() const override { return m_form.ResourceName(); }
    bool NoUserInterface() const override { return m_form.NoUserInterface(); }
    bool Interactive() const override { return m_form.Interactive(); }
    // From here some answers are fixed rather than the form's: the group may open its data and is
    // in selection mode whatever state the form is in.
    bool DataOpeningOff() const override { return false; }
    TTask Mode() const override { return TTask::ptSelect; }
    // The empty setters keep the group from changing the form's mode or title through this host.
    void SetMode(TTask) override {}
    bool Designing() const override { return false; }
    bool NoUiBrowse() const override { return false; }
    void SetNoUiBrowse(bool) override {}
    QString Title() const override { return m_form.Title(); }
    void SetCaptionAndTitle(const QString&, const QString&) override {}
    QStringList OpenArguments() const override { return {}; }
    int GroupCount() const override { return m_form.GroupCount(); }
    TDataPanel* Group(int index) override { return m_form.Group(index); }
    TDataPanel* FindLinkedGroup(const TDataPanel&, const QString&) override { return nullptr; }
    db::Dataset* FormDataset(const QString& name) override
    {
        // Just the generated list name leads to the lookup rows; other names still reach the
        // form's datasets.
        return name.compare(m_name, Qt::CaseInsensitive) == 0 ? &m_rows : m_form.FormDataset(name);
    }
    std::vector<TEdit1*> DataFields() override { return m_form.DataFields(); }
    TEdit1* CurrentField() override { return m_form.CurrentField(); }
    bool OpenerFieldValue(const QString&, bool, QString&) override { return false; }
    QString AgentValue(const QString& name) override { return m_form.AgentValue(name); }
    void FireFormEvent(const QString&) override {}  // the list's own query asks for nothing
    QString Translate(const QString& key) override { return m_form.Translate(key); }
    void ShowUserMessage(const QString& key, const QStringList& arguments) override
    {
        m_form.ShowUserMessage(key, arguments);
    }

private:
    TDataGroupHost& m_form;
    QString m_name;
    db::Dataset& m_rows;
};

class GridSelectionList final : public FieldSelectionList, public TGroupList {
public:
    // Dereferences the rows' dataset here and the field's parent further down without a test;
    // MakeGridSelectionList checks both beforehand.
    GridSelectionList(TDForm& form, TEdit1& field, FieldLookupRows& rows)
        : m_form(&form), m_field(&field), m_rows(rows),
          m_host(form, field.Source().GeneratedListName(), *rows.Dataset())
    {
        auto* panel = new TDPanel(&form);
        m_panel = panel;
        // The panel stays hidden until it is filled and placed, and is shown near the end of the
        // constructor.
        panel->SetVisible(false);
        panel->SetParent(&form);
        auto* group = new TDataPanel(&form, m_host, -1);
        m_group = group;
        group->Task = TTask::ptSelect;
        group->SourceKind = TGroupSource::Query;
        // This must be the name given to m_host, since FormDataset recognises the lookup rows by
        // it.
        group->Table = field.Source().GeneratedListName();
        group->SetView(panel);
        panel->Group = group;
        // Connects the panel's keys to this object. The pointer is not an owning one, so the
        // destructor has to clear it.
        panel->List = this;
        // An exception must not leave the constructor: the destructor would not run, and the panel
        // would keep its pointer to an object that no longer exists.
        try {
            group->OpenTables();
        } catch (const std::exception& e) {
            // The list is still built, empty.
            LogError(e);
            form.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), {QString::fromUtf8(e.what())});
        }

        auto* list = new TDList(&form);
        m_list = list;
        list->SetParent(panel);
        list->Desc.ShowCaptions = 0;
        list->Desc.SearchFields = 0;
        list->Desc.GroupBox = 0;
        list->Desc.VerticalScroll = 1;
        list->Desc.HorizontalScroll = 0;
        // Rows are as high as the field, but not below 18.
        list->Desc.RowHeight = std::max(field.Height(), 18);
        int width = 0;
        for (const QString& name : rows.ShownColumns()) {
            TListColumn column;
            column.DataField = name;
            column.Caption = name;
            const db::Field* shown = rows.Dataset()->findField(name);
            // Allows 9 for each unit of the field's size, within the limits: size 5 gives 45 and
            // becomes 60, size 20 gives 180, size 50 gives 450 and becomes 250. A column whose
            // field is not found gets 60.
            column.Width = std::clamp((shown ? shown->size() : 0) * 9, kMinColumnWidth, kMaxColumnWidth);
            width += column.Width;
            list->Desc.Columns.push_back(column);
        }
        list->BuildGrid();
        if (TListGrid* grid = list->Grid()) {
            // The handler holds a guarded reference to the field and not this list, because
            // closing the drop-down frees the list while the click is still being handled.
            const TRef<TEdit1> alive(&field);
            grid->OnDblClick = [alive](TObject*) {
                if (TEdit1* f = alive.get())
                    if (TDForm* owner = FieldForm(*f))
                        CloseFieldList(*owner, true);
            };
        }
        // The panel gets its place and size first, so that LayoutRows works with the final space.
        panel->PlaceDropDownList(field, *field.Parent(), width + kBarAndFrame);
        list->LayoutRows();
        panel->BringToFront();
        panel->SetVisible(true);
        form.SetSelectionListPanel(panel);
    }

    ~GridSelectionList() override
    {
        // The form may have registered another list's panel in the meantime; that one must stay.
        if (TDForm* form = m_form.get(); form && form->SelectionListPanel() == m_panel.get())
            form->SetSelectionListPanel(nullptr);
        if (TDPanel* panel = m_panel.get()) {
            // The panel lives on for a while after this object, so both of its links are cut
            // before the group is deleted.
            panel->List = nullptr;
            panel->Group = nullptr;
        }
        // The group reads through this list's host: it goes now; the panel (with the grid
        // that may be ending the list from its own click) once the event has returned.
        delete m_group.get();
        FreeListControlLater(m_panel.get());
    }

    // --- FieldSelectionList ---
    void Reload() override
    {
        TDList* list = m_list.get();
        if (!list || !list->Grid())
            return;
        // New rows make the old record numbers meaningless: the cursor returns to the top row and
        // numbering restarts at 1 before the first page is read.
        list->Grid()->SetRow(list->TopDataRow());
        list->RenumberRows(1);
        list->Navigate(list_move::First);
    }
    int CurrentRow() const override
    {
        // The list counts records from 1 and the controller counts rows from 0, so record 5 is row
        // 4. A grid row without a record has number 0 and gives -1, the same answer as when there
        // is no list.
        const TDList* list = m_list.get();
        return list ? list->RecordOfRow(list->CursorRow()) - 1 : -1;
    }
    void SetCurrentRow(int row) override
    {
        TDList* list = m_list.get();
        // A row outside the lookup rows is ignored and the selection stays where it was.
        if (!list || row < 0 || row >= m_rows.RowCount())
            return;
        // Row 40 is record 41. If the page already shows it, the cursor moves there without
        // scrolling; otherwise numbering restarts at 41 on the top row, and Reload fills the page
        // from that record.
        const int record = row + 1;
        for (int r = list->TopDataRow(); r <= list->LastRow(); ++r) {
            if (list->RecordOfRow(r) == record) {
                syncCursor();
                list->SelectRow(r);
                return;
            }
        }
        // Not on this page: the page starts at the row.
        list->RenumberRows(record);
        list->Grid()->SetRow(list->TopDataRow());
        list->Navigate(list_move::Reload);
    }
    TWinControl* ListControl() override { return m_list.get(); }
    // The grid and its scroll bar lie on the list's own panel, beside the list control.
    bool Holds(const TWinControl* control) override
    {
        TDPanel* panel = m_panel.get();
        return control && panel && (control == panel || panel->ContainsControl(control));
    }

    // --- TGroupList: the panel's keys ---
    void Navigate(int code) override
    {
        if (TDList* list = m_list.get()) {
            // The controller may have read other rows since the last key, so the dataset returns
            // to the cursor's record first; otherwise the move would start from the wrong place.
            syncCursor();
            list->Navigate(code);
        }
    }
    void RefreshColumnEdits() override {}
    void ReturnSelection(bool accepted) override
    {
        // The call destroys this object, so no member may be used after it.
        if (TDForm* form = m_form.get())
            CloseFieldList(*form, accepted);  // frees this list
    }
    int TabPosition() const override { return -1; }
    void FocusList() override
    {
        if (TDList* list = m_list.get(); list && list->Grid() && list->Grid()->CanFocus())
            list->Grid()->SetFocus();
    }
    TEdit1* InPlaceField() override { return nullptr; }
    // Rows are chosen whole and not edited in place, so the column stays 0 and setting it does
    // nothing.
    int Col() const override { return 0; }
    void SetCol(int) override {}
    int ColCount() const override { return ColumnCount(); }
    int Row() const override { return m_list ? m_list->CursorRow() : 0; }
    void SetRow(int row) override
    {
        if (TDList* list = m_list.get()) {
            syncCursor();
            list->SelectRow(row);
        }
    }
    bool RowShowsRecord(int row) const override { return m_list && m_list->RowHoldsRecord(row); }
    int ColumnCount() const override { return m_list ? m_list->ColCount() : 0; }
    QString ColumnFieldName(int column) const override
    {
        // An index outside the columns gives an empty name, so callers may ask without checking
        // the range.
        return m_list && column >= 0 && column < m_list->ColCount() ? m_list->Desc.Columns[size_t(column)].DataField
                                                                    : QString();
    }
    int ColumnWidth(int column) const override
    {
        return m_list && column >= 0 && column < m_list->ColCount() ? m_list->Desc.Columns[size_t(column)].Width : 0;
    }
    void SetColumnWidth(int column, int width) override
    {
        TDList* list = m_list.get();
        if (!list || column < 0 || column >= list->ColCount())
            return;
        list->Desc.Columns[size_t(column)].Width = width;
        // Grid columns lie one to the right of the described ones: column 0 here is grid column 1.
        // The description is changed as well, so ColumnWidth returns the new width.
        if (list->Grid())
            list->Grid()->SetColWidths(column + 1, width);
    }

private:
    // Reading the rows' values moves their current record: the list's moves start from
    // the record its cursor shows.
    void syncCursor()
    {
        TDList* list = m_list.get();
        db::Dataset* rows = m_rows.Dataset();
        // 0 means that the cursor's row holds no record; the dataset is then left where it is.
        const int record = list ? list->RecordOfRow(list->CursorRow()) : 0;
        if (rows && rows->isActive() && record > 0 && rows->recNo() != record)
            rows->setRecNo(record);
    }

    TRef<TDForm> m_form;
    TRef<TEdit1> m_field;
    // Belongs to the caller and must outlive this list.
    FieldLookupRows& m_rows;
    // The group refers to this host, which is destroyed with the list; that is why the destructor
    // deletes the group itself and does not leave it to the form.
    ListGroupHost m_host;
    TRef<TDPanel> m_panel;
    TRef<TDataPanel> m_group;
    TRef<TDList> m_list;
};

}  // namespace

// Returns null when the field has no form, no parent or no dataset, the three things the
// constructor relies on.
std::unique_ptr<FieldSelectionList> MakeGridSelectionList(TEdit1& field, FieldLookupRows& rows)
{
    TDForm* form = FieldForm(field);
    if (!form || !field.Parent() || !rows.Dataset())
        return nullptr;
    return std::make_unique<GridSelectionList>(*form, field, rows);
}

}  // namespace zentra
