#pragma once
// The main window's menu handed over to the web pages. The menu's items live on the main
// thread and the HTTP daemon answers on threads of its own, so the pages never touch an
// item: the main thread publishes a copy of the menu whenever it makes it, and each
// request reads the latest copy under a lock. Until a copy is published (a hosting
// instance without a main window, or before its menu is made), the pages fall back to
// the action map.

#include "web/web_page_data.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class TMenu;

// The items of a menu as the pages show them, read on the thread that owns the menu. The
// system menu's fixed entries are left out (they serve the desktop, not the application);
// hidden items and the sub-items of hidden items too. Items are numbered 1, 2, ... in the
// order of the tree (depth first), which the links carry.
std::vector<TWebMenuItem> WebMenuOf(const TMenu& menu);

// The items of `menu` whose command is one of `commands` (compared without the blanks
// around them), with the sub-menus that hold any; the items keep their numbers.
std::vector<TWebMenuItem> WebMenuOfCommands(const std::vector<TWebMenuItem>& menu, const QStringList& commands);

class TWebMenuSnapshot {
public:
    void Publish(std::vector<TWebMenuItem> menu);
    // The latest published menu; null before the first.
    std::shared_ptr<const std::vector<TWebMenuItem>> Current() const;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const std::vector<TWebMenuItem>> m_menu;
};

// The published menu, or what `fallback` reads until one is published.
TWebMenuSource WebMenuSourceOf(std::shared_ptr<const TWebMenuSnapshot> snapshot,
                               TWebMenuSource fallback = ReadActionMapMenu);

}  // namespace zentra
