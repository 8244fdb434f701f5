#pragma once
// The menu built-ins: the main window's menu by menu file (SetMainMenu), the menus of
// run-time forms and the pop-up menus of controls built from menu text (MainMenuSet,
// PopupMenuSet, PopupMenuMerge), popping them up (PopupMenuOpen, Popup), emptying them
// (PopupClear, PopupClearFull), the design-menu codes (MenuExec) and the navigator bar's
// buttons (NavClick).

#include <QString>
#include <QStringList>

#include <functional>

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

// The menu of a script's menu block, from its lines: a pop-up menu of the control at
// `reference` (its own, filled further, or a new one given the block's name), or a main
// menu of the form at `reference` (the form's menu of that name, else a new one; it
// becomes the form's menu when the form has none) shown as the docked form's menu
// buttons. A reference that names no live component builds nothing; a text that stops
// early is traced through `trace`.
void BuildScriptMenu(bool mainMenu, const QString& name, const void* reference, const QStringList& lines,
                     const std::function<void(const QString&)>& trace);

// The command a design-menu code carries when it has no call of its own.
QString MenuExecCommand(int code);

void RegisterMenuBuiltins(ScriptEngine& engine);

}  // namespace zentra
