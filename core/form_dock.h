#pragma once
// How run-time forms and the window that hosts them reach each other. Run-time forms do
// not float: the desktop shell places each in a page of one of its main window's two
// pagers (the main pager, a page per form, or the right pager, one page reused). The form
// runtime sits below the shell, so the two meet here: the shell implements FormDock (its
// pagers) and hands it out through MainFormPort::Dock(); a run-time form that wants more
// than plain docking implements TDockedForm, which the shell calls back.

#include "platform/ui/control.h"

#include <QString>

namespace zentra {

class TCustomForm;
class TMenu;

// What the pagers ask of a form they hold. A form without it is docked as it is and
// closed and released directly when its page closes.
class TDockedForm {
public:
    virtual ~TDockedForm() = default;
    // One of the program's own form classes: docked in the main pager when nobody chose.
    virtual bool IsBuiltinForm() const { return false; }
    // Called while the form is being docked (a run-time form takes the form opened last
    // as its caller here).
    virtual void Docking() {}
    // The form that opened this one: its page is activated when this one goes.
    virtual TCustomForm* DockCaller() const { return nullptr; }
    // The resource the form was loaded from ("EMBR_IMAGES1.FM" never gets a menu panel).
    virtual QString DockResourceName() const { return {}; }
    // The close button of the form's tab. False keeps the page (the form refused or
    // stays open, e.g. the user kept unsaved data).
    virtual bool CloseFromPage() = 0;
    // Whether closing the form would lose changes the user made: closing the main window
    // asks about such forms first.
    virtual bool HasUnsavedChanges() const { return false; }
    // The form's own show handler, which the docking's show event took over.
    virtual void DockedShow() {}
};

// The pager a form is docked in.
enum class DockSide { Main, Right };

// What the form runtime asks of the window's pagers.
class FormDock {
public:
    virtual ~FormDock() = default;
    // The pager the next docked form goes to; every DockForm forgets the choice. Without
    // one a form stays a window of its own (a built-in form goes to the main pager).
    virtual void ChooseDockSide(DockSide side) = 0;
    // Places the form in the chosen pager and binds `onShow` as its show event.
    virtual void DockForm(TCustomForm* form, TNotifyEvent onShow) = 0;
    // Tidies the pager when a docked form goes; a form that was never docked is left alone.
    virtual void UndockForm(TCustomForm* form) = 0;
    // The show event docking binds: the page's tab shows the form's caption.
    virtual void TabbedFormShow(TCustomForm* form) = 0;
    // Turns the menu's visible top-level items into a row of drop-down buttons at the top
    // of the docked form.
    virtual void BuildMenuPanel(TCustomForm* form, TMenu* menu) = 0;
    // The nesting redraw lock of the window's client area.
    virtual void LockMainFormRedraw(bool lock) = 0;
};

// Closes a built-in window that may stand in one of `dock`'s pagers (null: none): out of the
// pager, hidden, and deleted once the events that led here are done.
void ReleaseDockedWindow(FormDock* dock, TCustomForm& window);

}  // namespace zentra
