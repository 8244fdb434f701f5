/*
 * Turns a menu into a numbered tree of web items and keeps a published copy of it for other
 * threads. WebMenuSourceOf prefers the published copy and calls the fallback only while there is
 * none.
 */
#include "agents/web_page_menu.h"

#include "core/menu_item.h"
#include "platform/ui/menus.h"

namespace zentra {

namespace {

void addItems(const TMenuItem& parent, std::vector<TWebMenuItem>& items, int& number)
{
    for (int i = 0; i < parent.Count(); ++i) {
        const TMenuItem* item = parent.Items(i);
        // A skipped item takes no number, and its submenu is left out with it.
        if (!item->Visible() || item->Tag() == kSystemMenuTag)
            continue;
        const auto* own = dynamic_cast<const TMenuItem1*>(item);
        // The counter is shared by all levels, and a parent is numbered before its children: File
        // 1, its Open 2, then Edit 3.
        TWebMenuItem web{++number, item->Caption(), own ? own->Command : QString(), {}};
        addItems(*item, web.items, number);
        items.push_back(std::move(web));
    }
}

}  // namespace

std::vector<TWebMenuItem> WebMenuOf(const TMenu& menu)
{
    std::vector<TWebMenuItem> items;
    int number = 0;
    if (menu.Items())
        addItems(*menu.Items(), items, number);
    return items;
}

void TWebMenuSnapshot::Publish(std::vector<TWebMenuItem> menu)
{
    // Built before locking, so the lock covers only the pointer swap.
    auto copy = std::make_shared<const std::vector<TWebMenuItem>>(std::move(menu));
    std::lock_guard lock(m_lock);
    m_menu = std::move(copy);
}

std::shared_ptr<const std::vector<TWebMenuItem>> TWebMenuSnapshot::Current() const
{
    std::lock_guard lock(m_lock);
    // The caller's pointer keeps its list alive and unchanged after a later Publish.
    return m_menu;
}

TWebMenuSource WebMenuSourceOf(std::shared_ptr<const TWebMenuSnapshot> snapshot, TWebMenuSource fallback)
{
    return [snapshot = std::move(snapshot), fallback = std::move(fallback)](TZThread& session) {
        // A published but empty menu is still returned as it is.
        if (auto menu = snapshot ? snapshot->Current() : nullptr)
            return *menu;
        return fallback ? fallback(session) : std::vector<TWebMenuItem>{};
    };
}

}  // namespace zentra
