/*
 * Copies the desktop's menu into plain items, cuts such a copy down to a user's commands, and
 * keeps the latest copy for the request threads. Publishing swaps in a whole new list under the
 * lock, and readers get a shared pointer, so a request keeps the list it took while a newer one
 * arrives.
 */
#include "web/web_page_menu.h"

#include "core/menus/menu_item.h"
#include "platform/ui/menus.h"

#include <QSet>

namespace zentra {

namespace {

void addItems(const TMenuItem& parent, std::vector<TWebMenuItem>& items, int& number)
{
    for (int i = 0; i < parent.Count(); ++i) {
        const TMenuItem* item = parent.Items(i);
        if (!item->Visible() || item->Tag() == kSystemMenuTag)
            continue;
        const auto* own = dynamic_cast<const TMenuItem1*>(item);
        // The number grows before the sub-items are read: File is 1, its New and Open 2 and 3, and
        // the next menu 4.
        TWebMenuItem web{++number, item->Caption(), own ? own->Command : QString(), {}};
        addItems(*item, web.items, number);
        items.push_back(std::move(web));
    }
}

void keepCommands(const std::vector<TWebMenuItem>& items, const QSet<QString>& commands,
                  std::vector<TWebMenuItem>& kept)
{
    for (const TWebMenuItem& item : items) {
        if (item.items.empty()) {
            // An item without a command is never kept, so separators drop out too.
            if (!item.command.trimmed().isEmpty() && commands.contains(item.command.trimmed()))
                kept.push_back(item);
            continue;
        }
        TWebMenuItem menu{item.number, item.caption, item.command, {}};
        keepCommands(item.items, commands, menu.items);
        // A sub-menu left empty by the filter disappears with its caption.
        if (!menu.items.empty())
            kept.push_back(std::move(menu));
    }
}

}  // namespace

std::vector<TWebMenuItem> WebMenuOfCommands(const std::vector<TWebMenuItem>& menu, const QStringList& commands)
{
    QSet<QString> allowed;
    for (const QString& command : commands)
        allowed.insert(command.trimmed());
    std::vector<TWebMenuItem> kept;
    keepCommands(menu, allowed, kept);
    return kept;
}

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
    // Built before locking, so readers wait only for the swap.
    auto copy = std::make_shared<const std::vector<TWebMenuItem>>(std::move(menu));
    std::lock_guard lock(m_lock);
    m_menu = std::move(copy);
}

std::shared_ptr<const std::vector<TWebMenuItem>> TWebMenuSnapshot::Current() const
{
    std::lock_guard lock(m_lock);
    return m_menu;
}

TWebMenuSource WebMenuSourceOf(std::shared_ptr<const TWebMenuSnapshot> snapshot, TWebMenuSource fallback)
{
    return [snapshot = std::move(snapshot), fallback = std::move(fallback)](TZThread& session) {
        // A published menu without items still counts; only a missing one leads to the fallback.
        if (auto menu = snapshot ? snapshot->Current() : nullptr)
            return *menu;
        return fallback ? fallback(session) : std::vector<TWebMenuItem>{};
    };
}

}  // namespace zentra
