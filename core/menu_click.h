#pragma once
// The one click handler of the application's menu items, wherever they are shown (the
// main menu, the navigation bar's nodes, the "new" drop-down, the menus of forms): it
// finds the command text of what was clicked and runs it with the main session context,
// the item's owning form as the calling form.

#include "platform/ui/control.h"

namespace zentra {

class TDAppl;

// Runs the command of a TMenuItem1 sender. Nothing runs for another sender, an empty
// command, or while the focused field of the form on top is a code field (its keys are
// the code editor's).
void DispatchMenuClick(TDAppl& appl, TObject* sender);
TNotifyEvent MenuClickEvent(TDAppl& appl);

}  // namespace zentra
