// The tab pager of a form with several data groups (page i shows the panel of group i),
// what a change of page fires, PageUp and PageDown between pages, and how the form puts
// the focus on one of its fields.

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_runtime.h"
#include "forms/group_list.h"
#include "platform/base/log_sink.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/keys.h"

namespace zentra {

// Can be called again: the pager is created and placed only the first time, and later calls reuse
// its pages, add those lacking and refresh captions and parents.
void TDForm::BuildTabs(bool fitToFirstPanel)
{
    // A single group needs no pager. With no groups at all the method goes on and makes a pager
    // without pages, placed from Desc.
    if (m_task == TTask::ptReport || m_task == TTask::ptPrint || m_dataGroups.size() == 1)
        return;
    if (!m_tabPager) {
        m_tabPager = new TPageControl(this);
        m_tabPager->SetName(QStringLiteral("TabPager"));
        m_tabPager->SetParent(this);
        TDPanel* first = GroupPanel(0);
        if (fitToFirstPanel && first) {
            m_tabPager->SetBounds(0, 0, first->Width(), first->Height());
        } else if ((Desc.TabWidth > 0 && Desc.TabHeight > 0) || m_dataGroups.empty()) {
            m_tabPager->SetBounds(Desc.TabLeft, Desc.TabTop, Desc.TabWidth, Desc.TabHeight);
            // A stored alignment beyond the last known value falls back to none, which keeps the
            // bounds just set.
            m_tabPager->SetAlign(Desc.TabAlign <= alClient ? TAlign(Desc.TabAlign) : alNone);
        } else {
            // A form file that keeps no placement for its pager: the pager fills the form.
            m_tabPager->SetAlign(alClient);
        }
        m_tabPager->OnChange = [this](TObject*) { TabChanged(); };
    }
    m_tabPager->SetVisible(true);
    for (int i = 0; i < int(m_dataGroups.size()); ++i) {
        TTabSheet* page = nullptr;
        if (i < m_tabPager->PageCount()) {
            page = m_tabPager->Pages(i);
        } else {
            page = new TTabSheet(this);
            page->SetPageControl(m_tabPager);
            page->SetTabVisible(true);
        }
        TDPanel* panel = GroupPanel(i);
        page->SetCaption(panel ? panel->Caption() : QString());
        // Each page is made active in turn, so the loop leaves the last group's page active;
        // SelectPage picks another.
        m_tabPager->SetActivePage(page);
        if (panel) {
            panel->SetParent(page);
            panel->SetAlign(alClient);
        }
    }
}

// Calls TabChanged itself, even when the page is already the active one, so the tab events can
// fire again for the same page. False means nothing was changed.
bool TDForm::SelectPage(int index)
{
    if (!m_tabPager || index < 0 || index >= m_tabPager->PageCount())
        return false;
    m_tabPager->SetActivePageIndex(index);
    TabChanged();
    return true;
}

void TDForm::TabChanged()
{
    if (!m_tabPager)
        return;
    // Remembers whether updating was begun, so that both the normal end and the catch block end it
    // once; without the catch, a throwing event handler would leave it open.
    const bool bracket = m_host != nullptr;
    if (bracket)
        m_host->ScreenUpdate(true);
    try {
        // An open drop-down list closes without a choice.
        if (TDPanel* selection = m_selectionListPanel.get(); selection && selection->List)
            selection->List->ReturnSelection(false);
        const int index = m_tabPager->ActivePageIndex();
        // In other tasks a page change only closes the open list; no event fires and the current
        // panel stays.
        if ((m_task == TTask::ptEdit || m_task == TTask::ptAppend || m_task == TTask::ptDelete) && index >= 0
            && index < int(m_dataGroups.size())) {
            TDPanel* panel = GroupPanel(index);
            // Set before the events fire, so their handlers already find the new page's panel as
            // the current one. It may be null when the group has no panel.
            if (m_host)
                m_host->SetCurrentPanel(panel);
            // Page 1 with a panel named Orders fires NotBk_OnTabClick1, then
            // NotBk_OnTabClick_Orders. The panel is shown after both, so a handler that hides it
            // is overruled.
            FireFormEvent(QStringLiteral("NotBk_OnTabClick%1").arg(index));
            if (panel) {
                FireFormEvent(QStringLiteral("NotBk_OnTabClick_") + panel->Name());
                panel->SetVisible(true);
                panel->BringToFront();
            }
        }
    } catch (...) {
        if (bracket)
            m_host->ScreenUpdate(false);
        throw;
    }
    if (bracket)
        m_host->ScreenUpdate(false);
}

void TDForm::HandleKeyMessage(TAppMessage& message, bool& handled)
{
    if (handled || !m_tabPager || m_selectionListPanel.get())
        return;
    if (message.Key != VK_PRIOR && message.Key != VK_NEXT)
        return;
    const int count = m_tabPager->PageCount();
    if (count == 0)
        return;
    const int active = m_tabPager->ActivePageIndex();
    // Paging wraps round: of three pages, PageDown on page 2 goes to 0 and PageUp on page 0 goes
    // to 2. With no active page (-1), PageUp takes the last and PageDown the first.
    int next = 0;
    if (message.Key == VK_PRIOR)
        next = active <= 0 ? count - 1 : active - 1;
    else
        next = active >= count - 1 ? 0 : active + 1;
    SelectPage(next);
    // TabChanged raises the panel only while editing, appending or deleting; this does it for the
    // other tasks too.
    if (TDPanel* panel = GroupPanel(next))
        panel->BringToFront();
    handled = true;
}

bool TDForm::FocusField(TEdit1& field)
{
    TWinControl* editor = field.Editor();
    if (!editor || !editor->Visible() || !editor->CanFocus())
        return false;
    // Recorded before the focus moves, so code that runs on the focus change already sees this
    // field as current. A refused field leaves the old one in place.
    m_currentEdit = &field;
    editor->SetFocus();
    return true;
}

void TDForm::FocusFirstField(TDPanel& panel, bool& handled)
{
    TEdit1* first = nullptr;
    // Picks the lowest tab number among fields whose editor can take the focus. Negative numbers
    // are passed over and the first of equals wins: of 3, -1, 1, 1 it takes the first 1.
    for (TEdit1* field : panel.Fields())
        if (field->TabNumber >= 0 && (!first || field->TabNumber < first->TabNumber) && field->Editor()
            && field->Editor()->Visible() && field->Editor()->CanFocus())
            first = field;
    // With no suitable field, handled keeps the value the caller gave it.
    if (first)
        handled = FocusField(*first);
}

}  // namespace zentra
