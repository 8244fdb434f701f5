#pragma once
// The menu file (.MN): the application's main menu as a resource record stream. A version
// byte 2, the kind word 20000, tag 2 with the menu's toolbar flag, tag 1 with the number
// of top-level item records, the item records, the end word.
//
// An item record is a list of tagged records up to its end word: 2 caption, 10 visible
// flag, 5 bitmap file name, 6 toolbar flag, 1 command text, 4 shortcut text, 20 and 21
// image numbers, 22 files flag, 23 reports flag, 7 once per note line, 3 the number of
// sub-item records, which follow at once.

#include "core/menus/menu_tree.h"

#include <QByteArray>

namespace zentra {

class TRes;

inline constexpr quint16 kMenuFileKind = 20000;

struct MenuFileContent {
    MenuTree Menu;
    // Why the reading stopped before the end word, empty when it did not: the items read
    // until then stay (a truncated or damaged file still gives its valid part).
    QString Problem;
};

// Reads the stream from its start. Never throws: every failure ends the reading and is
// named in Problem. The toolbar flag is 1 after reading, whatever the file held.
MenuFileContent ReadMenuFile(TRes& res);
MenuFileContent ReadMenuFile(const QByteArray& bytes);

// Appends the whole file to an empty stream. An item's note lines are written before its
// sub-item count, so the reader gives every item its own notes back; the reader also takes
// the older order (notes after the count) as the item's own.
void WriteMenuFile(TRes& res, const MenuTree& menu);
QByteArray MenuFileBytes(const MenuTree& menu);

}  // namespace zentra
