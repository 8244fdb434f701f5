#include "shell/main_pagers.h"

#include "application/appl.h"
#include "application/menu_click.h"
#include "platform/ui/application.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "shell/list_page_fit.h"
#include "shell/main_form_menu_item.h"

#include <QApplication>
#include <QWidget>

namespace zentra {

namespace {

TGlowButtonAppearance makeGlowButtonColours()
{
    TGlowButtonAppearance a;
    a.BorderColorHot = 0x99CEDB;
    a.BorderColorDown = 0x45667B;
    a.BorderColorChecked = 0x45667B;
    a.BorderColorDisabled = 0xACACAC;
    a.ColorTo = 0xC9D1D5;
    a.ColorChecked = 0xB5DBFB;
    a.ColorCheckedTo = 0x78C7FE;
    a.ColorDisabled = 0xEEEEEE;
    a.ColorDisabledTo = clNone;
    a.ColorDown = 0x76AFF1;
    a.ColorDownTo = 0x4190F3;
    a.ColorHot = 0xEBFDFF;
    a.ColorHotTo = 0xACECFF;
    a.ColorMirror = 0xFFFFFF;
    a.ColorMirrorTo = 0xC9D1D5;
    a.ColorMirrorHot = 0x59DAFF;
    a.ColorMirrorHotTo = 0xA4E9FF;
    a.ColorMirrorDown = 0x0E72F1;
    a.ColorMirrorDownTo = 0x4C9FFD;
    a.ColorMirrorChecked = 0x9FEBFD;
    a.ColorMirrorCheckedTo = 0x56B4FE;
    a.ColorMirrorDisabled = 0xEEEEEE;
    a.ColorMirrorDisabledTo = 0xF2F2F2;
    a.GradientHot = a.GradientMirrorHot = a.GradientDown = a.GradientMirrorDown = a.GradientChecked = ggVertical;
    return a;
}

// The colours that set leaves as the button's own.
void applyGlowButtonColours(TGlowButtonAppearance& target)
{
    const TGlowButtonAppearance& c = GlowButtonColours();
    const TColor ownColor = target.Color, ownBorder = target.BorderColor;
    const TGradientDirection ownGradient = target.Gradient, ownMirror = target.GradientMirror;
    target = c;
    target.Color = ownColor;
    target.BorderColor = ownBorder;
    target.Gradient = ownGradient;
    target.GradientMirror = ownMirror;
}

TDockedForm* docked(TCustomForm* form)
{
    return dynamic_cast<TDockedForm*>(form);
}

}  // namespace

const TGlowButtonAppearance& GlowButtonColours()
{
    static const TGlowButtonAppearance colours = makeGlowButtonColours();
    return colours;
}

TZPagers::TZPagers(TDAppl& appl, TComponent* owner, TWinControl* clientArea, TPageControl* pager,
                   TPageControl* rightPager, TSplitter* rightSplitter)
    : TComponent(owner), m_appl(appl), m_clientArea(clientArea), m_pager(pager), m_rightPager(rightPager),
      m_rightSplitter(rightSplitter)
{
    SetName(QStringLiteral("Pagers"));
}

TDockPage::~TDockPage()
{
    delete m_form.get();
}

TCustomForm* TZPagers::FormOf(const TTabSheet* page)
{
    const auto* dockPage = dynamic_cast<const TDockPage*>(page);
    return dockPage ? dockPage->Form() : nullptr;
}

TTabSheet* TZPagers::PageOf(const TCustomForm* form)
{
    return form ? dynamic_cast<TTabSheet*>(form->Parent()) : nullptr;
}

void TZPagers::screenUpdate(bool begin)
{
    // The bracket of the script library when it is registered, which nests on this lock.
    if (m_appl.Services.ScreenUpdate)
        m_appl.Services.ScreenUpdate(m_appl, begin);
    else
        LockMainFormRedraw(begin);
}

void TZPagers::DockForm(TCustomForm* form, TNotifyEvent onShow)
{
    TPageControl* pager = m_dockPager.get();
    if (TDockedForm* d = docked(form)) {
        if (d->IsBuiltinForm() && !pager)
            pager = m_pager;
        d->Docking();
    }
    if (pager) {
        form->Hide();
        form->SetWindowState(wsMaximized);
        const bool right = pager == m_rightPager;
        TDockPage* page = nullptr;
        if (right) {
            page = pager->PageCount() > 0 ? dynamic_cast<TDockPage*>(pager->Pages(0)) : nullptr;
            if (!page)
                return;  // the window always makes the right pager's page
        } else {
            page = new TDockPage(pager);
            page->SetPageControl(pager);
            page->SetVisible(false);
            page->SetTabVisible(false);
            page->SetAlign(alClient);
        }
        form->SetParent(page);
        form->SetAlign(alClient);
        page->SetForm(form);
        if (!right)
            keepKeyboardOf(pager->ActivePage());
        pager->SetActivePage(page);
        page->SetTabVisible(true);
        page->SetVisible(true);
        if (right && !pager->Visible()) {
            pager->SetVisible(true);
            pager->SetWidth(500);
            m_rightSplitter->SetVisible(true);
        }
        form->OnShow = std::move(onShow);
        form->SetBorderStyle(bsNone);
        m_docked.insert(form);
        FreeNotification(form);
    }
    m_dockPager = nullptr;
}

void TZPagers::UndockForm(TCustomForm* form)
{
    if (!form || !m_docked.count(form))
        return;  // never docked, or already undocked
    m_docked.erase(form);
    RemoveFreeNotification(form);
    RefreshWindowList();
    TTabSheet* page = PageOf(form);
    TPageControl* pager = page ? page->PageControl() : nullptr;
    if (!page || !pager || page->IsDestroying() || pager->IsDestroying())
        return;  // the page itself is going
    page->SetTabVisible(false);
    page->SetVisible(false);
    if (auto* dockPage = dynamic_cast<TDockPage*>(page))
        dockPage->SetForm(nullptr);
    bool activated = false;
    if (TDockedForm* d = docked(form)) {
        if (TCustomForm* caller = d->DockCaller()) {
            TTabSheet* callerPage = PageOf(caller);
            for (int i = 0; i < pager->PageCount(); ++i)
                if (pager->Pages(i) == callerPage) {
                    pager->SetActivePage(callerPage);
                    activated = true;
                    break;
                }
        }
    }
    if (!activated)
        pager->SetActivePage(pager->FindNextPage(pager->ActivePage(), false, true));
    giveKeyboardBack(pager->ActivePage());
    if (pager == m_rightPager) {
        screenUpdate(true);
        pager->SetWidth(0);
        pager->SetVisible(false);
        m_rightSplitter->SetVisible(false);
        RealignPages();
        screenUpdate(false);
    }
}

void TZPagers::TabbedFormShow(TCustomForm* form)
{
    if (TTabSheet* page = PageOf(form)) {
        TPageControl* pager = page->PageControl();
        if (pager) {
            pager->SetTabWidth(0);
            pager->SetTabShape(tsLeftRightRamp);
        }
        page->SetCaption(form->Caption());
        if (pager) {
            ++m_realigning;
            if (TTabSheet* active = pager->ActivePage())
                active->Realign();
            --m_realigning;
        }
        FitListToForm(*form);
    }
    if (TDockedForm* d = docked(form))
        d->DockedShow();
    focusShownForm(form);
    RefreshWindowList();
}

void TZPagers::focusShownForm(TCustomForm* form)
{
    // A form that comes up takes the keyboard: its list, page or first field, unless its
    // own show already put the focus in it.
    TCustomForm* window = form->GetParentForm();
    if (!window || window == form || !form->Showing())
        return;
    if (TWinControl* active = window->ActiveControl(); active && form->ContainsControl(active))
        return;
    if (TWinControl* first = form->FindNextControl(nullptr, true, true, false); first && first->CanFocus())
        form->FocusControl(first);  // a docked form hands it to its window
}

void TZPagers::keepKeyboardOf(TTabSheet* page)
{
    auto* dockPage = dynamic_cast<TDockPage*>(page);
    TCustomForm* form = dockPage ? dockPage->Form() : nullptr;
    TCustomForm* window = form ? form->GetParentForm() : nullptr;
    TWinControl* active = window ? window->ActiveControl() : nullptr;
    if (active && form->ContainsControl(active))
        dockPage->KeepKeyboard(active);
}

void TZPagers::giveKeyboardBack(TTabSheet* page)
{
    // The window whose page closed leaves the keyboard nowhere in sight: the form in front
    // takes it back where it had it (its list, say, for the Enter that opens the next
    // record), else as when it came up.
    auto* dockPage = dynamic_cast<TDockPage*>(page);
    TCustomForm* form = dockPage ? dockPage->Form() : nullptr;
    if (!form || !form->Showing())
        return;
    TWinControl* kept = dockPage->KeptKeyboard();
    if (kept && form->ContainsControl(kept) && kept->CanFocus())
        form->FocusControl(kept);
    else
        focusShownForm(form);
}

void TZPagers::BuildMenuPanel(TCustomForm* form, TMenu* menu)
{
    if (!menu || !form || !form->Parent())
        return;
    if (TDockedForm* d = docked(form);
        d && d->DockResourceName().compare(QLatin1String("EMBR_IMAGES1.FM"), Qt::CaseInsensitive) == 0)
        return;
    if (!PageOf(form))
        return;
    auto* panel = dynamic_cast<TPanel*>(form->FindComponent(u"MainMenuPanel"));
    if (panel) {
        while (panel->ControlCount() > 0)
            delete panel->Controls(panel->ControlCount() - 1);
    } else {
        panel = new TPanel(form);
        panel->SetName(QStringLiteral("MainMenuPanel"));
        panel->SetCaption(QString());
        panel->SetHeight(25);
        // The row stands where the menu bar stood, above the form's contents: what the form
        // places itself moves down by the row's height, so the row covers none of it (the
        // title of a group at the form's top).
        for (int i = 0; i < form->ControlCount(); ++i)
            if (TControl* placed = form->Controls(i); placed->Align() == alNone)
                placed->SetTop(placed->Top() + panel->Height());
        panel->SetParent(form);
        panel->SetAlign(alTop);
        panel->BringToFront();
        panel->SetVisible(true);
    }
    TMenuItem* root = menu->Items();
    int left = 0;
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* item = root->Items(i);
        if (!item->Visible())
            continue;
        auto* button = new TGlowButton(form->Owner());
        // Named after the item; a nameless item still gives a valid, unique name.
        const QString number = QString::number(reinterpret_cast<quintptr>(button));
        button->SetName(item->Name().isEmpty() ? QStringLiteral("MenuButton") + number : item->Name() + number);
        button->SetOpaque(true);
        button->SetBounds(left, 0, 110, 25);
        left += 110;
        button->SetAlign(alLeft);
        button->SetDropDownSplit(false);
        button->SetCaption(item->Caption());
        button->OnClick = item->OnClick;
        button->SetParent(panel);
        auto* popup = new TPopupMenu(form);
        for (int j = 0; j < item->Count(); ++j) {
            TMenuItem* sub = item->Items(j);
            auto* source = dynamic_cast<TCommandMenuItem*>(sub);
            TMenuItem* copy = source ? new TCommandMenuItem(form) : new TMenuItem(form);
            copy->SetName(QStringLiteral("m") + QString::number(reinterpret_cast<quintptr>(copy)));
            copy->SetCaption(sub->Caption());
            copy->OnClick = sub->OnClick;
            copy->SetTag(sub->Tag());
            if (source)
                static_cast<TCommandMenuItem*>(copy)->Command = source->Command;
            popup->Items()->Add(copy);
        }
        button->SetDropDownMenu(popup);
        button->SetDropDownButton(true);
        button->SetDropDownPosition(dpRight);
        button->SetDropDownDirection(ddDown);
    }
    StyleGlowButtons(panel);
}

void TZPagers::RefreshWindowList()
{
    auto* window = dynamic_cast<TCustomForm*>(Owner());
    TMainMenu* menu = window && !window->IsDestroying() ? window->Menu() : nullptr;
    TMenuItem* list = nullptr;
    for (int i = 0; menu && i < menu->Items()->Count(); ++i)
        if (TMenuItem* item = menu->Items()->Items(i);
            item->Tag() == kSystemMenuTag && item->Caption() == QLatin1String("Windows"))
            list = item;
    if (!list)
        return;
    for (int i = list->Count() - 1; i >= 0; --i)
        if (TMenuItem* entry = list->Items(i); entry->Tag() == kWindowListItemTag) {
            list->Remove(entry);
            delete entry;
        }
    for (TPageControl* pager : {m_pager, m_rightPager})
        for (int i = 0; pager && i < pager->PageCount(); ++i) {
            TCustomForm* form = FormOf(pager->Pages(i));
            if (!form || !m_docked.count(form) || form->IsDestroying())
                continue;
            auto* entry = new TMenuItem1(window);
            entry->SetTag(kWindowListItemTag);
            entry->SetCaption(form->Caption());
            entry->SetHint(QString::number(quintptr(form)));
            entry->Command = QStringLiteral("call ShowSelectedForm()");
            entry->OnClick = MenuClickEvent(m_appl);
            list->Add(entry);
        }
}

void TZPagers::StyleGlowButtons(TWinControl* container)
{
    if (!container)
        return;
    for (int i = 0; i < container->ControlCount(); ++i) {
        TControl* control = container->Controls(i);
        if (auto* button = dynamic_cast<TGlowButton*>(control)) {
            applyGlowButtonColours(button->Appearance());
            button->Invalidate();
        } else if (auto* panel = dynamic_cast<TPanel*>(control)) {
            StyleGlowButtons(panel);
        }
    }
}

void TZPagers::LockMainFormRedraw(bool lock)
{
    if (m_appl.HelpMode)
        return;
    if (lock) {
        if (m_redrawLock == 0) {
            // Off and at once on again: the area repaints now, before the changes.
            m_clientArea->DisableRedraw();
            m_clientArea->EnableRedraw();
        }
        ++m_redrawLock;
        return;
    }
    if (--m_redrawLock == 0) {
        m_clientArea->DisableRedraw();
        RealignPages();
        m_clientArea->EnableRedraw();
    }
}

void TZPagers::RealignPages()
{
    ++m_realigning;
    if (TTabSheet* active = m_rightPager->ActivePage(); active && m_rightPager->PageCount() > 0)
        m_rightPager->Pages(0)->Realign();
    for (int i = 0; i < m_pager->PageCount(); ++i)
        m_pager->Pages(i)->Realign();
    --m_realigning;
}

void TZPagers::ActiveFormChange()
{
    TCustomForm* form = Screen()->ActiveForm();
    if (!form || !form->Peer())
        return;
    QWidget* window = form->Peer()->Widget()->window();
    if (form != Application()->MainForm())
        window->raise();
    window->activateWindow();
}

void TZPagers::PageClosePage(int pageIndex, bool& allow)
{
    screenUpdate(true);  // closed by the pager's closed-page event
    if (pageIndex < 0 || pageIndex >= m_pager->PageCount())
        return;
    TTabSheet* page = m_pager->Pages(pageIndex);
    TCustomForm* form = FormOf(page);
    if (!form)
        return;
    if (TDockedForm* d = docked(form)) {
        // The form may ask whether its changes may go: it stays in front while it asks, so
        // that the user sees what the question is about; undocking hides its page after.
        m_pager->SetActivePage(page);
        TRef<TCustomForm> alive(form);
        if (!d->CloseFromPage() && alive && PageOf(alive) == page) {
            // The form stays (the user kept its data): so does its page.
            page->SetTabVisible(true);
            m_pager->SetActivePage(page);
            allow = false;
            screenUpdate(false);
        }
        return;
    }
    page->SetVisible(false);
    page->SetTabVisible(false);
    UndockForm(form);
    form->SetParent(nullptr);  // released on its own, not freed with the page
    form->Close();
    form->Release();
}

bool TZPagers::CloseFormsWithChanges()
{
    for (TPageControl* pager : {m_pager, m_rightPager}) {
        for (int i = pager->PageCount() - 1; i >= 0; --i) {
            TTabSheet* page = pager->Pages(i);
            TCustomForm* form = FormOf(page);
            TDockedForm* d = form ? docked(form) : nullptr;
            if (!d || !d->HasUnsavedChanges())
                continue;
            pager->SetActivePage(page);
            if (!pager->ClosePage(i))
                return false;
            // A closing form may have closed others with it.
            i = std::min(i, pager->PageCount());
        }
    }
    return true;
}

void TZPagers::RightPagerClosePage(bool& allow)
{
    // Opened here in every case so that the closed-page event always has one to close.
    screenUpdate(true);
    TTabSheet* page = m_rightPager->PageCount() > 0 ? m_rightPager->Pages(0) : nullptr;
    TCustomForm* form = FormOf(page);
    if (!form)
        return;
    if (TDockedForm* d = docked(form)) {
        // A form that refuses (the inspector, an activity window with open dependants)
        // keeps the page.
        allow = d->CloseFromPage();
    } else {
        UndockForm(form);
        form->SetParent(nullptr);
        form->Close();
        form->Release();  // undocked: the page, which stays for the next side form, let it go
    }
    if (!allow)
        screenUpdate(false);  // no closed-page event follows a refusal
}

void TZPagers::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    // The form is being destroyed: compare addresses, its own class is already gone.
    for (TCustomForm* form : m_docked)
        if (static_cast<TComponent*>(form) == component) {
            UndockForm(form);
            break;
        }
}

}  // namespace zentra
