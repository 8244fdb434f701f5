#pragma once
// The system menu: the fixed tree of entries the platform puts around the application's
// own menu (My Workspace before it; Views, System, Windows, Help and Developer after it).
// Most entries are action codes whose caption and command the action map gives.

#include "core/menus/menu_action_map.h"
#include "platform/ui/control.h"

#include <functional>

namespace zentra {

class TMainMenu;

// The name of the checked item that shows or hides the main window's tool bar.
inline constexpr char kToolBarItemName[] = "TOOLBARS";

// Who the session is, as far as the system menu cares.
struct SystemMenuSession {
    bool Gui = true;          // without a user interface nothing is added
    bool HostedHere = false;  // this process hosts the application
    bool Administrator = false;
    bool Developer = false;
    bool DepartmentHead = false;
    bool CeoDashboard = false;
    bool DemoApplication = false;
    bool UseErp = false;       // the application uses the ERP functions
    bool ToolBarShown = true;  // the main window's tool bar, whose item is checked while it shows
};

// Adds the system entries to `menu`, items owned by `owner`, clicks going to `click`;
// captions pass through `translate` (literal ones marked untranslated stay as they are).
// An action code missing from the map gives an entry with empty caption and command.
void AddSystemMenu(TMainMenu& menu, TComponent* owner, const SystemMenuSession& session, const ActionMap& actions,
                   const std::function<QString(const QString&)>& translate, const TNotifyEvent& click);

}  // namespace zentra
