#pragma once
// The application object's design menus: the design and context pop-up menu of a form or
// control (AddDesignMenu) and the designer's top-level menus of the main menu
// (AddDesignMainMenu). Items are named by item codes 11001 to 11149; each carries a script
// command, its own call or "call MenuExec(<code>)", which the menu click dispatcher runs.
// Which codes a form gets depends on its mode and on the user's rights (DesignMenuCodes).

#include <QList>
#include <QString>

#include <optional>

namespace zentra {

class FormRuntime;
class TControl;
class TDAppl;
class TDForm;
class TMainMenu;
class TMenuItem1;
class TComponent;
enum class TTask : quint8;

// The codes an opened form's design pop-up menu is built from, by its mode and the user's
// rights; none: the form gets no pop-up menu (ptSelect, ptBrowseEdit, ptShow, ptPrint).
std::optional<QList<int>> DesignMenuCodes(TTask task, bool developer, bool administrator, bool resourceSave);

// The item of a code as `builder` makes it (true: the main menu's builder), owned by
// `owner`; none when the table drops it for this form (`form` may be null).
TMenuItem1* MakeDesignItem(TDAppl& appl, TComponent* owner, int code, bool mainMenu, TDForm* form);

// Gives the control a design pop-up menu of these codes (its own menu refilled, or a new
// one); an empty list leaves it an empty menu. Nothing in help mode.
void AddDesignMenu(TDAppl& appl, TControl& control, const QList<int>& codes);

// Appends a top-level item `caption` with the items of these codes to the main menu.
void AddDesignMainMenu(TDAppl& appl, TMainMenu& menu, TComponent* owner, const QString& caption,
                       const QList<int>& codes);

// Appends to the form's pop-up menu (made when it has none) the commands of its buttons and
// of its navigators' visible buttons that carry a shortcut text, so that the key runs the
// command anywhere on the form: command buttons first in component order after a line, then
// a line and the keyed buttons of each navigator, their captions translated. Nothing without
// a user interface.
void AddShortcutItems(TDAppl& appl, TDForm& form);

// At start-up: the menus every opened form gets (its design pop-up menu; a browse form's
// saved filters too), and the main window's design menu ("Developer").
void RegisterFormMenus(TDAppl& appl, FormRuntime& runtime);

}  // namespace zentra
