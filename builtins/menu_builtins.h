#pragma once
// The menu built-ins: the main window's menu by menu file (SetMainMenu), the menus of
// run-time forms and the pop-up menus of controls built from menu text (MainMenuSet,
// PopupMenuSet, PopupMenuMerge), popping them up (PopupMenuOpen, Popup), emptying them
// (PopupClear, PopupClearFull), the design-menu codes (MenuExec) and the navigator bar's
// buttons (NavClick).

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;
class TComponent;
class TMenu;

// Splits a menu text held in one value into its lines (line feeds, with or without
// carriage returns).
QStringList MenuTextLines(const QString& text);

// Builds items from menu text into `menu`, owned by `owner`: a main menu is emptied first,
// a pop-up menu keeps its items. Returns the reason the reading stopped early (empty when
// it read the whole text).
QString LoadMenuText(TMenu& menu, TComponent* owner, const QStringList& lines);

// The command a design-menu code carries when it has no call of its own.
QString MenuExecCommand(int code);

void RegisterMenuBuiltins(ScriptEngine& engine);

}  // namespace zentra
