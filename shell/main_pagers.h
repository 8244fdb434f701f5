#pragma once
// Run-time forms do not float: each is placed in a page of one of the main window's two
// pagers, the main pager (a page per form) or the right pager (one page, reused). This
// object docks and undocks them, sets their tabs, turns a docked form's main menu into a
// row of drop-down buttons and keeps the redraw lock of the window's client area. It
// knows nothing of what a form contains: forms that want more than plain docking
// implement TDockedForm. The form runtime reaches it as a FormDock (core/form_dock.h).

#include "core/form_dock.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/component.h"
#include "platform/ui/control.h"

#include <functional>
#include <unordered_set>

namespace zentra {

class TCustomForm;
class TDAppl;
class TGlowButton;
class TMenu;
class TPageControl;
class TSplitter;
struct TGlowButtonAppearance;

// A page of the pagers. It holds the form docked in it: the reference clears itself when
// the form goes first, and freeing the page frees the form still docked in it (first,
// while the page is whole, so the pagers tidy up as for any going form).
class TDockPage : public TTabSheet {
public:
    using TTabSheet::TTabSheet;
    ~TDockPage() override;
    TCustomForm* Form() const { return m_form.get(); }
    // Docks (or, with null, lets go of) the form without freeing anything.
    void SetForm(TCustomForm* form) { m_form = form; }
    // The control of its form that had the keyboard when another page came in front, to
    // have it again when the page comes back.
    void KeepKeyboard(TWinControl* control) { m_keyboard = control; }
    TWinControl* KeptKeyboard() const { return m_keyboard.get(); }

private:
    TRef<TCustomForm> m_form;
    TRef<TWinControl> m_keyboard;
};

// The common colours of glow buttons.
const TGlowButtonAppearance& GlowButtonColours();

class TZPagers : public TComponent, public FormDock {
public:
    TZPagers(TDAppl& appl, TComponent* owner, TWinControl* clientArea, TPageControl* pager, TPageControl* rightPager,
             TSplitter* rightSplitter);

    TPageControl* Pager() const { return m_pager; }
    TPageControl* RightPager() const { return m_rightPager; }
    // The pager the next created form is docked in; cleared by every DockForm.
    void SetDockPager(TPageControl* pager) { m_dockPager = pager; }
    void ChooseDockSide(DockSide side) override { m_dockPager = side == DockSide::Right ? m_rightPager : m_pager; }
    TPageControl* DockPager() const { return m_dockPager.get(); }

    // Places the form in the dock pager and binds `onShow` as its show event; without a
    // pager the form stays a window of its own.
    void DockForm(TCustomForm* form, TNotifyEvent onShow) override;
    // Tidies the pager when a docked form goes (also called by itself when a docked form
    // is destroyed); a form that was never docked is left alone.
    void UndockForm(TCustomForm* form) override;
    // The show event docking binds: the page's tab shows the form's caption.
    void TabbedFormShow(TCustomForm* form) override;
    // Turns `menu`'s visible top-level items into drop-down buttons on a panel
    // "MainMenuPanel" at the top of the docked form (one level of sub-items).
    void BuildMenuPanel(TCustomForm* form, TMenu* menu) override;
    // The main menu's window list ("Windows"): one entry per form docked in a page, in the
    // pages' order, each running "call ShowSelectedForm()" with the form's address as its
    // hint. Rebuilt when a form shows or goes and when the menu is made anew.
    void RefreshWindowList();
    // Gives every glow button of the container (and of its panels) the common colours.
    static void StyleGlowButtons(TWinControl* container);
    // The nesting redraw lock of the client area: the first lock repaints it, the last
    // unlock realigns the pages and repaints.
    void LockMainFormRedraw(bool lock) override;
    int RedrawLockCount() const { return m_redrawLock; }
    // Realigns the pages of both pagers.
    void RealignPages();
    // While a realignment of the pages is under way.
    bool Realigning() const { return m_realigning > 0; }
    // The active form's window stays in front.
    void ActiveFormChange();

    // The close buttons of the tabs (bound to the pagers' close events).
    void PageClosePage(int pageIndex, bool& allow);
    void RightPagerClosePage(bool& allow);
    // Before the window closes: every docked form with unsaved changes is brought to the
    // front and closed as its tab's close button would, so that it asks what to do with
    // them. False when one of them stayed (the user kept its changes): the window stays.
    bool CloseFormsWithChanges();
    // Where the new-items sound and the refusal beep go; a test may replace it.
    std::function<void()> Beep;

    // The page holding the form, or null.
    static TTabSheet* PageOf(const TCustomForm* form);
    // The form docked in the page, or null (none, or not a page of the pagers).
    static TCustomForm* FormOf(const TTabSheet* page);

    void Notification(TComponent* component, TOperation operation) override;

private:
    void screenUpdate(bool begin);
    void focusShownForm(TCustomForm* form);
    void keepKeyboardOf(TTabSheet* page);
    void giveKeyboardBack(TTabSheet* page);
    TDAppl& m_appl;
    TWinControl* m_clientArea;
    TPageControl* m_pager;
    TPageControl* m_rightPager;
    TSplitter* m_rightSplitter;
    TRef<TPageControl> m_dockPager;
    std::unordered_set<TCustomForm*> m_docked;
    int m_redrawLock = 0;
    int m_realigning = 0;
};

}  // namespace zentra
