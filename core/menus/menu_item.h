#pragma once
// TMenuItem1: the menu item of the application's menus (the main menu, the menus of forms
// and the pop-up menus scripts build). Besides its caption it keeps what the menu file
// and the menu text store, above all the script command text a click runs.

#include "core/menus/menu_tree.h"
#include "platform/ui/menus.h"

#include <functional>

namespace zentra {

// Tag of the system menu's fixed top-level entries: never written to a menu file or text.
inline constexpr qint64 kSystemMenuTag = -1;
// Tags of items copied into the action menu of an agent's window and of the mail form.
inline constexpr qint64 kAgentStepItemTag = 110;
inline constexpr qint64 kMailItemTag = 111;
// Tag of the window list's entries under "Windows" (one per open page of the main window).
inline constexpr qint64 kWindowListItemTag = 112;

class TMenuItem1 : public TMenuItem {
public:
    // Named "m" and a number unique to the item, visible, with image index -1.
    explicit TMenuItem1(TComponent* owner);

    QString Command;
    QString ShortcutText;
    QString Bitmap;
    qint32 ToolbarFlag = 0;
    bool VisibleFlag = true;
    qint32 SmallImage = -1;
    qint32 LargeImage = -1;
    bool FilesFlag = false;
    bool ReportsFlag = false;
    QStringList Notes;

    // Takes the node's fields (not its children): the caption, the visibility, the
    // shortcut converted from its text (cut to its first 20 characters).
    void Apply(const MenuNode& node);
    void SetShortcutText(const QString& text);
};

// The pop-up menu class of the application's menus: the design and context menus of forms
// and controls and the pop-up menus scripts declare; its items are TMenuItem1.
class TPopupMenu1 : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
};

// The stored fields of an item and its sub-items; a plain menu item gives its caption.
MenuNode MenuNodeOf(const TMenuItem* item);
// The menu's items that a menu file or text keeps (every top-level item not tagged as a
// system entry) and its toolbar flag.
MenuTree MenuTreeOf(const TMenu* menu, qint32 toolbar);

// Adds the nodes, recursively, as TMenuItem1 items owned by `owner` under `parent`, each
// clicking `click`. `made` is told of every item made.
void AddMenuNodes(TComponent* owner, TMenuItem* parent, const std::vector<MenuNode>& nodes, const TNotifyEvent& click,
                  const std::function<void(TMenuItem1*)>& made = {});

}  // namespace zentra
