#pragma once
// Menu text: the plain-text form of a menu that scripts and the menu designer write. One
// line per item caption, followed by the lines that give its command ("call", "vbs",
// "js", "php"), shortcut ("key"), visibility ("visible False"), notes ("//"), picture
// ("bitmap") and tool-bar mark ("toolbar"); "popup" ... "end" enclose sub-items.
//
// Words are matched case-sensitively and, where noted, anywhere in the line: a caption
// can therefore never hold an attribute word ("Adjustments" holds "js" and is dropped),
// and inside a sub-menu a caption holding " end" closes the level. No line is an error.

#include "core/menus/menu_tree.h"

namespace zentra {

struct MenuTextResult {
    std::vector<MenuNode> Items;
    // Set when the reading stopped before the end of the text (an eleventh note of one
    // item); the items read until then stay.
    QString Problem;
};

MenuTextResult ParseMenuText(const QStringList& lines);

// The menu as text, read back by ParseMenuText: a first line "toolbar" when the flag is
// set, then every item with its attributes, sub-items indented by five blanks.
QStringList WriteMenuText(const MenuTree& menu);

}  // namespace zentra
