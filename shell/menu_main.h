#pragma once
// The main window's main menu: the application's menu file (.MN) with the system menu
// around it, the action map that words and targets the system entries, and the
// navigation bar fed from the menu. Made when the main window opens and again whenever a
// script replaces it.

#include "core/menus/menu_action_map.h"
#include "core/menus/menu_tree.h"
#include "platform/ui/menus.h"

namespace zentra {

class TDAppl;
class TZMainForm;
class TZThread;
struct SystemMenuSession;

class TMainMenu1 : public TMainMenu {
public:
    using TMainMenu::TMainMenu;
    QString FileName;  // the menu file's resource name; empty for none
    qint32 ToolbarFlag = 1;
    ActionMap Actions;
};

// Loads the action map from the session's database (the system rows of OV_ACTMAP).
void LoadActionMap(TDAppl& appl, TZThread& context, ActionMap& map);

// Adds the file's items to the menu (after clearing it); false when the file does not
// exist (nothing is added then). A damaged file gives the items read before the damage,
// and the damage is written to the log once.
bool LoadMenuFile(TDAppl& appl, TZThread& context, TMainMenu1& menu, const QString& fileName);

// Writes the menu's own items (not the system entries) to its menu file; nothing without
// a file name.
void SaveMenuFile(TZThread& context, const TMainMenu1& menu);

// Replaces the window's main menu: a new menu from the file (and the system menu around
// it) or, with an empty name, the system menu alone; a named file that does not exist
// leaves the menu empty. Then the navigation bar is rebuilt.
TMainMenu1* SetMainMenu(TDAppl& appl, TZMainForm& window, const QString& fileName);

// Fills the application object's menu services: the main menu at the start (from the
// user's menu file), SetMainMenu by name, and the commands of action codes.
void RegisterMainMenu(TDAppl& appl);

}  // namespace zentra
