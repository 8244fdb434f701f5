// Menu text: the lines scripts and the menu designer write, read into a menu tree and
// written back.

#include "core/menus/menu_text.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

MenuTextResult parse(const QStringList& lines)
{
    return ParseMenuText(lines);
}

TEST(MenuText, ReadsItemsWithTheirAttributesAndSubMenus)
{
    // An attribute line belongs to the item read last; popup opens a sub-menu under that item, and
    // end closes it. The indented lines are read like the others, and a note is kept without its
    // slashes.
    const MenuTextResult r = parse({"Orders", "call OpenOrders()", "key Ctrl+S", "Reports", "popup", "   Monthly",
                                    "   call Monthly(\"x\")", "   //kept with the item", "end"});
    ASSERT_TRUE(r.Problem.isEmpty());
    // The counts are asserted, not just expected, because the lines after them index into the
    // lists.
    ASSERT_EQ(r.Items.size(), 2u);
    EXPECT_EQ(r.Items[0].Caption, "Orders");
    EXPECT_EQ(r.Items[0].Command, "call OpenOrders()");
    EXPECT_EQ(r.Items[0].ShortcutText, "Ctrl+S");
    EXPECT_EQ(r.Items[1].Caption, "Reports");
    ASSERT_EQ(r.Items[1].Children.size(), 1u);
    const MenuNode& monthly = r.Items[1].Children[0];
    EXPECT_EQ(monthly.Caption, "Monthly");
    EXPECT_EQ(monthly.Command, "call Monthly(\"x\")");
    EXPECT_EQ(monthly.Notes, QStringList{"kept with the item"});
}

// Each case: lines read after a first item "Item" at the top or inside a sub-menu of
// "Top", and what the first item then holds.
struct LineCase {
    const char* name;
    QStringList lines;
    bool inSubMenu;
    // item is level[0] and level is the list it stands in, so a check can also see whether a line
    // became a further item.
    std::function<void(const MenuNode& item, const std::vector<MenuNode>& level)> check;
};

TEST(MenuText, EachLineKindDoesWhatItsWordsSay)
{
    // Some cases traced: Monkeys holds the word key, so it becomes no item and the level stays at
    // one. The key text drops its leading blanks and then keeps 20 characters, the last being the
    // m of much. The bitmap text from character 8 on is two blanks and ORDERS.BMP, and the blanks
    // are dropped. "The end" closes the sub-menu under Top, so neither it nor After joins Item
    // there.
    const std::vector<LineCase> cases{
        {"visible False hides", {"visible False"}, false, [](auto& i, auto&) { EXPECT_FALSE(i.Visible); }},
        {"visible alone shows", {"visible"}, false, [](auto& i, auto&) { EXPECT_TRUE(i.Visible); }},
        {"visible True shows", {"visible True"}, false, [](auto& i, auto&) { EXPECT_TRUE(i.Visible); }},
        {"one character before visible", {"xvisible False"}, false, [](auto& i, auto&) { EXPECT_FALSE(i.Visible); }},
        {"visible further in is ignored", {"xxvisible False"}, false, [](auto& i, auto&) { EXPECT_TRUE(i.Visible); }},
        {"key cut to 20 characters",
         {"key    Ctrl+Shift+F12 and much more text"},
         false,
         [](auto& i, auto&) { EXPECT_EQ(i.ShortcutText, "Ctrl+Shift+F12 and m"); }},
        {"bitmap from the eighth character",
         {"bitmap   ORDERS.BMP"},
         false,
         [](auto& i, auto&) { EXPECT_EQ(i.Bitmap, "ORDERS.BMP"); }},
        {"a caption holding an attribute word is dropped",
         {"Monkeys"},
         false,
         [](auto&, auto& level) { EXPECT_EQ(level.size(), 1u); }},
        {"vbs, js and php lines are commands",
         {"js alert(1)"},
         false,
         [](auto& i, auto&) { EXPECT_EQ(i.Command, "js alert(1)"); }},
        {"end at the top level is a caption",
         {"end"},
         false,
         [](auto&, auto& level) {
             // ASSERT_EQ leaves only this lambda, which is enough to keep level[1] from being read
             // when there is no second item.
             ASSERT_EQ(level.size(), 2u);
             EXPECT_EQ(level[1].Caption, "end");
         }},
        {"toolbar ignored at the top level", {"toolbar"}, false, [](auto& i, auto&) { EXPECT_EQ(i.Toolbar, 0); }},
        {"toolbar marks a sub-item", {"toolbar"}, true, [](auto& i, auto&) { EXPECT_EQ(i.Toolbar, 1); }},
        {"a caption with \" end\" closes a sub-menu",
         {"The end", "After"},
         true,
         [](auto&, auto& level) { EXPECT_EQ(level.size(), 1u); }},
        {"leading tabs are no blanks", {"\tcall X()"}, false, [](auto& i, auto&) { EXPECT_TRUE(i.Command.isEmpty()); }},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        // No end is added after the case's lines; a sub-menu still open at the last line keeps its
        // items.
        if (c.inSubMenu)
            lines << "Top"
                  << "popup";
        lines << "Item" << c.lines;
        const MenuTextResult r = parse(lines);
        ASSERT_FALSE(r.Items.empty());
        const std::vector<MenuNode>& level = c.inSubMenu ? r.Items[0].Children : r.Items;
        ASSERT_FALSE(level.empty());
        c.check(level[0], level);
    }
}

TEST(MenuText, NestedAndUnclosedSubMenusKeepWhatWasRead)
{
    // The single end closes the inner sub-menu under B, so D becomes B's sibling under A; the
    // sub-menus of A and D are still open when the lines run out.
    const MenuTextResult r = parse({"A", "popup", "B", "popup", "C", "end", "D", "popup", "E"});
    ASSERT_TRUE(r.Problem.isEmpty());
    ASSERT_EQ(r.Items.size(), 1u);
    const MenuNode& a = r.Items[0];
    ASSERT_EQ(a.Children.size(), 2u);
    EXPECT_EQ(a.Children[0].Caption, "B");
    ASSERT_EQ(a.Children[0].Children.size(), 1u);
    EXPECT_EQ(a.Children[0].Children[0].Caption, "C");
    EXPECT_EQ(a.Children[1].Caption, "D");
    ASSERT_EQ(a.Children[1].Children.size(), 1u);
    EXPECT_EQ(a.Children[1].Children[0].Caption, "E");
}

TEST(MenuText, AnEleventhNoteStopsTheReadingAndKeepsTheItemsBefore)
{
    QStringList lines{"First", "Noted"};
    // Ten notes, 0 to 9, are kept; note 10 is the eleventh and ends the reading, so Never does not
    // become a third item.
    for (int i = 0; i < 11; ++i)
        lines << QStringLiteral("//note %1").arg(i);
    lines << "Never";
    const MenuTextResult r = parse(lines);
    EXPECT_FALSE(r.Problem.isEmpty());
    ASSERT_EQ(r.Items.size(), 2u);
    EXPECT_EQ(r.Items[1].Notes.size(), 10);
}

TEST(MenuText, HostileNestingStopsWithAProblemInsteadOfExhaustingTheStack)
{
    QStringList lines{"Top"};
    // Each pair of lines opens a sub-menu and puts one item into it, which the next popup opens in
    // turn, so 100000 pairs ask for as many levels.
    for (int i = 0; i < 100000; ++i)
        lines << "popup" << QStringLiteral("Level %1").arg(i);
    const MenuTextResult r = parse(lines);
    EXPECT_FALSE(r.Problem.isEmpty());
    EXPECT_EQ(r.Items.size(), 1u);
}

// Sub-menus nest 64 levels deep at most: 64 are read to the deepest item, a 65th stops the
// reading with the problem named and keeps what came before.
TEST(MenuText, SixtyFourLevelsAreReadAndASixtyFifthIsRefused)
{
    for (const int levels : {64, 65}) {
        SCOPED_TRACE(levels);
        QStringList lines{"Top"};
        for (int i = 1; i <= levels; ++i)
            lines << "popup" << QStringLiteral("L%1").arg(i);
        const MenuTextResult r = parse(lines);
        ASSERT_EQ(r.Items.size(), 1u);
        if (levels > 64) {
            EXPECT_EQ(r.Problem.toStdString(), "menu text nested deeper than 64 levels");
            continue;
        }
        EXPECT_TRUE(r.Problem.isEmpty()) << r.Problem.toStdString();
        const MenuNode* deepest = &r.Items[0];
        // Top is depth 0 and each step down to a first child adds one, so L64 is found at depth
        // 64.
        int depth = 0;
        while (!deepest->Children.empty()) {
            deepest = &deepest->Children[0];
            ++depth;
        }
        EXPECT_EQ(depth, 64);
        EXPECT_EQ(deepest->Caption, "L64");
    }
}

TEST(MenuText, WrittenTextReadsBackAsTheSameMenu)
{
    MenuTree menu;
    menu.Toolbar = 1;
    MenuNode orders{.Caption = "Orders", .Command = "call Orders()", .ShortcutText = "Ctrl+O"};
    orders.Visible = false;
    orders.Notes = {"first", "second"};
    // The toolbar mark is set on a sub-item because at the top level the word is ignored and would
    // not read back.
    MenuNode monthly{.Caption = "Monthly", .Command = "call Monthly()", .Bitmap = "M.BMP", .Toolbar = 1};
    monthly.Children.push_back(MenuNode{.Caption = "Detail", .Command = "call Detail()"});
    // push_back copies, so monthly must have its own child before it is added here.
    orders.Children.push_back(monthly);
    menu.Items.push_back(orders);
    menu.Items.push_back(MenuNode{.Caption = "-"});

    const QStringList text = WriteMenuText(menu);
    EXPECT_EQ(text.first(), "toolbar");
    EXPECT_TRUE(text.contains("          Detail")) << text.join('\n').toStdString();
    const MenuTextResult back = ParseMenuText(text);
    ASSERT_TRUE(back.Problem.isEmpty());
    // Only the items are compared; the menu's own Toolbar is checked through the first line of the
    // text above.
    EXPECT_EQ(back.Items, menu.Items);
}

}  // namespace
}  // namespace zentra
