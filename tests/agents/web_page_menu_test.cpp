// The main window's menu handed to the web pages: the items as the pages show them, the
// action map until a menu is published, and readers on the daemon's threads while the
// main thread publishes.

#include "web/web_page_menu.h"

#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "platform/ui/menus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zentra::test {
namespace {

// The item's place in the tree comes from the parent alone; top-level items pass menu.Items(). The
// returned pointer lets a test nest under the item, tag it or hide it.
TMenuItem1* item(TMenu& menu, TMenuItem* parent, const QString& caption, const QString& command = {})
{
    auto* made = new TMenuItem1(&menu);
    made->SetCaption(caption);
    made->Command = command;
    parent->Add(made);
    return made;
}

TEST(WebMenu, TheMenuTreeAsThePagesShowIt)
{
    TMainMenu menu(nullptr);
    TMenuItem1* system = item(menu, menu.Items(), QStringLiteral("My Workspace"));
    // The tag, not the caption, marks the entry to leave out. Its child "Inbox" carries no tag and
    // has a command of its own, so it has to disappear with its parent.
    system->SetTag(kSystemMenuTag);
    item(menu, system, QStringLiteral("Inbox"), QStringLiteral("call Inbox()"));
    TMenuItem1* sales = item(menu, menu.Items(), QStringLiteral("Sales"));
    item(menu, sales, QStringLiteral("Customers"), QStringLiteral("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM\")"));
    item(menu, sales, QStringLiteral("-"));
    TMenuItem1* reports = item(menu, sales, QStringLiteral("Reports"));
    item(menu, reports, QStringLiteral("By city"), QStringLiteral("call ByCity()"));
    // Hidden after it was added, which works because WebMenuOf() reads the tree later, when it is
    // called.
    item(menu, sales, QStringLiteral("Hidden"))->SetVisible(false);
    item(menu, menu.Items(), QStringLiteral("Ελληνικά"), QStringLiteral("call Greek()"));

    const std::vector<TWebMenuItem> web = WebMenuOf(menu);
    ASSERT_EQ(web.size(), 2u) << "the system entry and its items are left out";
    const TWebMenuItem& s = web[0];
    EXPECT_EQ(s.caption, QStringLiteral("Sales"));
    ASSERT_EQ(s.items.size(), 3u) << "the hidden item is left out";
    EXPECT_EQ(s.items[0].command, QStringLiteral("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM\")"));
    EXPECT_EQ(s.items[1].caption, QStringLiteral("-"));
    EXPECT_EQ(s.items[2].items.at(0).caption, QStringLiteral("By city"));
    // Numbered depth first, so a link names one item of the tree.
    EXPECT_EQ(s.number, 1);
    // Sales is 1, Customers 2, the separator 3, Reports 4 and By city 5. The separator uses up a
    // number, while the hidden item and the system entry do not, so the Greek item that follows is
    // 6.
    EXPECT_EQ(s.items[2].items.at(0).number, 5);
    EXPECT_EQ(web[1].number, 6);
    EXPECT_EQ(FindWebMenuItem(web, 5)->command, QStringLiteral("call ByCity()"));

    // The page: a divider for the separator, a sub-menu at depth 1, the Greek caption as is.
    QStringList lines;
    BuildWebMainMenu(
        lines, web,
        {QStringLiteral("http://127.0.0.1:8092"), QStringLiteral("http://127.0.0.1:8092"), QStringLiteral("DEMO")});
    const QString page = lines.join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("    <li class=\"divider\"></li>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("       <li class=\"dropdown-submenu\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("/DEMO/MAINMENUITEM/5\">By city</a></li>"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Ελληνικά")));
    EXPECT_FALSE(page.contains(QStringLiteral("Inbox")));
}

TEST(WebMenu, TheActionMapServesUntilAMenuIsPublished)
{
    // Shared between the test and the source made from it: what is published here is what the
    // source returns at its next call.
    auto snapshot = std::make_shared<TWebMenuSnapshot>();
    int fallbackReads = 0;
    const TWebMenuSource source = WebMenuSourceOf(snapshot, [&](TZThread&) {
        ++fallbackReads;
        return std::vector<TWebMenuItem>{{7, QStringLiteral("From the action map"), {}, {}}};
    });
    TZThread session;
    EXPECT_EQ(source(session).at(0).number, 7);
    snapshot->Publish({{1, QStringLiteral("From the window"), {}, {}}});
    EXPECT_EQ(source(session).at(0).caption, QStringLiteral("From the window"));
    // An empty list still counts as published. The total of one fallback read below shows that
    // neither this call nor the one before it went back to the action map.
    snapshot->Publish({});
    EXPECT_TRUE(source(session).empty()) << "an empty menu is a menu: the action map stays out";
    EXPECT_EQ(fallbackReads, 1);
}

TEST(WebMenu, ReadersOnOtherThreadsAlwaysSeeOneWholeMenu)
{
    // The main thread publishes menus whose every caption names their generation; the
    // daemon's threads read meanwhile and must never see two generations in one menu.
    auto snapshot = std::make_shared<TWebMenuSnapshot>();
    // The fallback is empty, so a reader that starts before the first publish gets a menu without
    // items; its loop then does nothing and front() is not called on an empty list.
    const TWebMenuSource source = WebMenuSourceOf(snapshot, [](TZThread&) { return std::vector<TWebMenuItem>{}; });
    // Generation 7 gives five top items captioned "7", each with one sub-item also captioned "7".
    // Any mixture of two generations therefore shows as unequal captions.
    const auto menuOf = [](int generation) {
        const QString g = QString::number(generation);
        std::vector<TWebMenuItem> menu;
        for (int i = 0; i < 5; ++i)
            menu.push_back({i + 1, g, {}, {{10 + i, g, QStringLiteral("call X()"), {}}}});
        return menu;
    };
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            TZThread session(QStringLiteral("web"));
            while (!done) {
                const std::vector<TWebMenuItem> menu = source(session);
                // Each top item is compared with the first one and with its own sub-item, so both
                // a mixed top level and a mixed branch count as torn.
                for (const TWebMenuItem& top : menu)
                    if (top.caption != menu.front().caption || top.items.at(0).caption != top.caption)
                        ++torn;
                ++reads;
            }
        });
    for (int generation = 0; generation < 2000; ++generation)
        snapshot->Publish(menuOf(generation));
    // Publishing 2000 menus may be over before the readers have had a turn. The wait gives them
    // time for 100 reads, and the limit of a minute makes a stuck reader fail the test instead of
    // hanging it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reads < 100 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    // Has to come before the joins, because the readers loop until they see it. They also use the
    // locals of this test by reference, so they must have ended before it returns.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_GE(reads, 100) << "the readers did not read the menu 100 times within a minute";
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace zentra::test
