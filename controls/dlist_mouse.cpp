// What the mouse does on a list's grid: title clicks sort, a click above the data rows
// opens the clicked column's related record, data-row clicks move the current record,
// select in a lookup list or toggle the mark, and clicks and double clicks fire the
// list's script events. The chart collection takes the columns clicked while it runs.

#include "controls/dlist.h"

#include "controls/dlist_events.h"
#include "controls/list_grid.h"
#include "core/command_text.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_runtime.h"
#include "forms/group_list.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "storage/schema/schema_model.h"

#include <QApplication>

namespace zentra {

namespace {

// The list the user clicks is the one the scripts' record functions (CursorRecordID) read,
// though another form was opened after it.
void takeCurrentPanel(TDForm* form, TDPanel* panel)
{
    if (FormHost* host = form ? form->Host() : nullptr; host && panel)
        host->SetCurrentPanel(panel);
}

}  // namespace

void TDList::ClickCell(TMouseButton button, TShiftState shift, int x, int y)
{
    TDForm* form = Form();
    TDataPanel* group = Group();
    if (!m_grid || !group || (form && form->Designing()))
        return;
    takeCurrentPanel(form, Panel());
    const bool selecting = group->Task == TTask::ptSelect;
    try {
        int col = 0, row = 0;
        const bool onCell = m_grid->MouseToCell(x, y, col, row);
        if (m_chartColumns.collecting) {
            if (onCell)
                CreateChart(col - 1);
            return;
        }
        if (!onCell)
            return;
        if (button == mbRight) {
            // The cell becomes current; the column's search field takes the typing.
            if (col >= m_grid->FixedCols())
                m_grid->SetCol(col);
            if (row >= m_topDataRow && RowHoldsRecord(row))
                SelectRow(row);
            if (TEdit* field = SearchField(col - 1); field && field->CanFocus())
                field->SetFocus();
            return;
        }
        if (row == 0 && m_grid->FixedRows() > 0 && Desc.SearchFields) {
            if (col >= m_grid->FixedCols())
                m_grid->SetCol(col);
            SortByColumn(col - 1, (shift & ShiftBit(ssShift)) != 0);
            return;
        }
        if (row < m_topDataRow) {
            editFormClick(col, row);
        } else {
            db::Dataset* rows = Rows();
            // A pending edit of an editable browse is written before the record moves.
            if (group->Task == TTask::ptBrowseEdit && rows
                && (rows->state() == db::Dataset::State::Edit || rows->state() == db::Dataset::State::Insert))
                rows->post();
            const bool browsing = group->Task == TTask::ptBrowse || selecting;
            if (!browsing && !RowHoldsRecord(row))
                return;
            if (rows && rows->isActive() && RowHoldsRecord(row)) {
                const bool expander = button == mbLeft && OnExpander(row, x, y);
                if (col >= m_grid->FixedCols())
                    m_grid->SetCol(col);
                SelectRow(row);
                row = m_cursorRow;
                // A click on a tree record's expander folds or unfolds its branch.
                if (expander) {
                    ToggleTreeNode(row);
                    RefreshCounter();
                    return;
                }
            }
        }
        // The end of a cell click: selection, marks, then the events.
        RefreshCounter();
        if (selecting && button == mbLeft && (shift & (ShiftBit(ssShift) | ShiftBit(ssCtrl) | ShiftBit(ssAlt))) == 0) {
            if (TDPanel* panel = Panel(); panel && panel->List) {
                panel->List->ReturnSelection(true);
                // The click took the focus into the list, which is now gone: the field the
                // list belonged to takes it back, as after Enter in the list.
                if (TEdit1* field = form ? form->CurrentEdit() : nullptr)
                    field->FocusEditor();
            }
        }
        if ((shift & ShiftBit(ssCtrl)) && RowHoldsRecord(row)) {
            group->ToggleMark(KeyOfRow(row));
            m_grid->Invalidate();
        }
        FireListEvents(*this, ListEvent::Click, m_grid->Col(), row, m_grid->Cells(col, row));
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("Error in the click on the list %1").arg(Name()));
        LogError(e);
        if (selecting)
            if (TDPanel* panel = Panel(); panel && panel->List)
                panel->List->ReturnSelection(false);
    }
}

// A click above the data rows on a column of a related table opens that table's record
// (or a new one) in the column's edit form.
void TDList::editFormClick(int col, int row)
{
    TDataPanel* group = Group();
    TDForm* form = Form();
    const int c = col - 1;
    if (!group || !form || c < 0 || c >= ColCount())
        return;
    const TListColumn& column = Desc.Columns[size_t(c)];
    if (column.TableIndex == 0)
        return;
    TSTable* main = group->TableAt(0);
    TSTable* related = group->TableAt(column.TableIndex);
    TSField* entry = group->EntryField(column.TableIndex);
    if (!main || !related || !entry || !related->keyField || column.EditForm.isEmpty())
        throw Exception(
            QStringLiteral("the column %1 of the list %2 has no related table to open").arg(column.DataField, Name()));
    const QString table = group->SourceKind == TGroupSource::Query ? QString() : related->name;
    const QString link = group->Table + u'.' + main->name + u'.' + entry->name + u'=' + related->keyField->name;
    const bool onRecord = RowHoldsRecord(m_grid->Row());
    // Every text goes in as a script literal: a name with a quote adds no statement.
    const QStringList arguments{ScriptLiteral(onRecord ? QStringLiteral("ptEdit") : QStringLiteral("ptAppend")),
                                ScriptLiteral(column.EditForm), ScriptLiteral(table), QStringLiteral("1"),
                                ScriptLiteral(link)};
    if (form->Runtime())
        form->Runtime()->Engine().RunCommandText(QStringLiteral("call OpenFormTop(") + arguments.join(u',') + u')',
                                                 static_cast<ControlRef>(form), form->Session());
    (void)row;
}

void TDList::DoubleClick()
{
    TDForm* form = Form();
    if (!m_grid || (form && form->Designing()))
        return;
    int col = 0, row = 0;
    if (!m_grid->MouseToCell(m_mouseX, m_mouseY, col, row) || row == m_grid->FixedRows() - 1)
        return;
    takeCurrentPanel(form, Panel());
    FireListEvents(*this, ListEvent::DblClick, m_grid->Col(), m_grid->Row(), m_grid->Cells(col, row));
}

void TDList::MouseReleased(int x, int y)
{
    RefreshCounter();
    m_mouseX = x;
    m_mouseY = y;
}

void TDList::MouseMoved(int x, int y)
{
    int col = 0, row = 0;
    if (m_grid && m_grid->MouseToCell(x, y, col, row) && col > 0 && row > 0)
        m_grid->SetHint(m_grid->Cells(col, row));
}

void TDList::CreateChart(int column)
{
    if (!m_chartColumns.collecting) {
        Screen()->SetCursor(crHandPoint);
        m_chartColumns.Start();
        return;
    }
    db::Dataset* rows = Rows();
    if (column >= 0) {
        if (column < ColCount() && rows) {
            const TListColumn& c = Desc.Columns[size_t(column)];
            if (db::Field* field = c.DataField.isEmpty() ? nullptr : rows->findField(c.DataField))
                m_chartColumns.Add(field->index(), c.DataField, ColumnTitle(column));
        }
        return;
    }
    Screen()->SetCursor(crDefault);
    m_chartColumns.collecting = false;
    if (column != -1 || !rows || m_chartColumns.Count() == 0)
        return;
    const ListChartData data = CollectChartData(*rows, m_chartColumns);
    RefreshCounter();
    // The chart is a window of its own; without widgets (a server) nothing is drawn.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    TDataPanel* group = Group();
    QString title = group ? group->Host().Title() : QString();
    title += (title.isEmpty() ? QString() : QStringLiteral(": ")) + data.setNames.join(QStringLiteral(", "))
             + QStringLiteral(" by ") + data.categoryCaption;
    m_lastChart = std::make_unique<ListChartWindow>(data, title);
    if (group && group->Host().Interactive())
        m_lastChart->Show();
}

}  // namespace zentra
