#pragma once
// The items the main window makes for its menus, its "new" drop-down and its navigation
// tree: each carries a script command text that a click runs with the main session context.

#include "platform/ui/menus.h"

namespace zentra {

class TDAppl;

class TCommandMenuItem : public TMenuItem {
public:
    using TMenuItem::TMenuItem;
    QString Command;
    // Drawn to catch the eye (the "new" items and actions marked for attention).
    bool Attention = false;
};

// The click event of command items: runs the clicked item's command text through the
// script engine with the main session context; other senders and empty texts run nothing.
TNotifyEvent CommandItemClick(TDAppl& appl);

}  // namespace zentra
