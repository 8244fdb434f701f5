#pragma once
// The items the main window makes for its "new" drop-down and the actions it files under
// the main menu and the navigation tree: menu items whose command text a click runs with
// the main session context.

#include "core/menus/menu_item.h"

namespace zentra {

class TDAppl;

class TCommandMenuItem : public TMenuItem1 {
public:
    using TMenuItem1::TMenuItem1;
    // Drawn to catch the eye (the "new" items and actions marked for attention).
    bool Attention = false;
};

// The click event of the application's menu items (DispatchMenuClick).
TNotifyEvent CommandItemClick(TDAppl& appl);

}  // namespace zentra
