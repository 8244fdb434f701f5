#pragma once
// A menu as plain data: what the menu file stores and the menu text describes for each
// item, before any item of the component model exists. The readers of both formats make
// this tree; the main window and the forms turn it into their menu items.

#include <QString>
#include <QStringList>

#include <vector>

namespace zentra {

// An item keeps at most this many note lines; the shortcut text at most this many characters.
inline constexpr int kMaxMenuNotes = 10;
inline constexpr int kMaxShortcutText = 20;

struct MenuNode {
    QString Caption;  // "-" is a separator
    QString Command;  // the script command text a click runs
    QString ShortcutText;
    QString Bitmap;  // picture file of the application's resource folder
    qint32 Toolbar = 0;
    bool Visible = true;
    qint32 SmallImage = -1;
    qint32 LargeImage = -1;
    bool Files = false;
    bool Reports = false;
    QStringList Notes;
    std::vector<MenuNode> Children;

    bool operator==(const MenuNode&) const = default;
};

// The items of a whole menu and its toolbar flag.
struct MenuTree {
    qint32 Toolbar = 1;
    std::vector<MenuNode> Items;

    bool operator==(const MenuTree&) const = default;
};

}  // namespace zentra
