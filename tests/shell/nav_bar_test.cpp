// The navigation bar built from the main menu: panels, nodes, the named nodes the window
// remembers, clicks that run the node's command, collapsing.

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/menus.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "shell/nav_bar.h"
#include "tests/shell/ui_fixtures.h"
#include "tests/support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Fills a main menu by hand, has the window build its navigation bar from it, and checks the
// panels, the nodes and what mouse presses on them do. The application is not started: SetUp links
// one server and its context to a bare TDAppl and replaces two services, so that scripts are
// collected in `scripts` and screen updates are counted in `depth`. Items are added first and
// BuildNavBar is called after them; a later change to the menu is checked only after another
// build. Presses are given as coordinates, worked out from the bar's or the tree's own geometry.
class NavBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = appl.AddServer(QStringLiteral("DEMO"));
        // The server owns the context, and the context points back to its server. MainContext is
        // only a plain pointer to it.
        server->ServerContext = std::make_unique<TZThread>();
        server->ServerContext->Application = server;
        appl.MainContext = server->ServerContext.get();
        appl.Services.RunScript = [this](const QString& command, TZThread& context, TDForm*) {
            // Checked for each script run, so a command started in another context fails the test
            // that clicked.
            EXPECT_EQ(&context, appl.MainContext);
            scripts << command;
        };
        // Goes up on begin and down on end, so 0 after an action means the updates were balanced.
        appl.Services.ScreenUpdate = [this](TDAppl&, bool begin) { depth += begin ? 1 : -1; };
        window = std::make_unique<TZMainForm>(appl);
        menu = new TMainMenu(window.get());
        window->SetMenu(menu);
    }
    // The pointer is cleared before the members are destroyed, so nothing torn down later finds a
    // context that is already gone.
    void TearDown() override { appl.MainContext = nullptr; }

    // Returns the new item so that calls can be nested: add(add(menu->Items(), "Views"),
    // "Catalogs") makes a top item with one child.
    TMenuItem* add(TMenuItem* parent, const QString& caption, const QString& command = {}, const QString& name = {})
    {
        auto* item = new TCommandMenuItem(window.get());
        if (!name.isEmpty())
            item->SetName(name);
        item->SetCaption(caption);
        item->Command = command;
        item->OnClick = CommandItemClick(appl);
        parent->Add(item);
        return item;
    }

    // Presses on the node's row and releases: the tree's click.
    void clickAt(TTreeView* tree, int x, int y)
    {
        tree->MouseDown(mbLeft, 0, x, y);
        tree->MouseUp(mbLeft, 0, x, y);
        tree->Click();
    }
    // The middle of the node's row, counted over the visible nodes only. With an item height of 20
    // the second visible node gives 2 + 20 + 10 = 32. The node must be visible: one that is not
    // found counts as the row after the last.
    int rowY(TTreeView* tree, TTreeNode* node)
    {
        const auto nodes = tree->VisibleNodes();
        const auto at = std::find(nodes.begin(), nodes.end(), node) - nodes.begin();
        return 2 + int(at) * tree->ItemHeight() + tree->ItemHeight() / 2;
    }

    // Declared before `window`, so it is destroyed after the window that was built on it.
    TDAppl appl;
    TZServer* server = nullptr;
    std::unique_ptr<TZMainForm> window;
    TMainMenu* menu = nullptr;
    QStringList scripts;
    int depth = 0;
};

TEST_F(NavBarTest, OnePanelPerTopItemAndANodePerSubItem)
{
    TMenuItem* workspace = add(menu->Items(), "My Workspace");
    TMenuItem* tasks = add(workspace, "Activities", "", "ACTIVITIES");
    add(tasks, "Open", "call OpenFormTop(\"ptBrowse\",\"TASKS.FM\")");
    add(workspace, "-");
    add(workspace, "");  // no caption: left out
    add(workspace, "Infos", "", "INFOS");
    add(workspace, "Warnings", "", "WARNS");
    add(workspace, "Support", "", "SUPPORT");
    // A separator at the top level gets no panel, so three top items make two panels.
    add(menu->Items(), "-");
    TMenuItem* views = add(menu->Items(), "Views");
    add(views, "Catalogs", "", "CATALOGS");

    window->BuildNavBar();
    TZNavBar* bar = window->NavBar;
    ASSERT_EQ(bar->PanelCount(), 2);
    EXPECT_EQ(bar->Panels(0)->Caption(), "My Workspace");
    EXPECT_EQ(bar->Panels(1)->Caption(), "Views");
    EXPECT_EQ(bar->ActivePanel(), bar->Panels(0));
    TTreeView* tree = bar->ActiveTree();
    EXPECT_EQ(tree->Name(), "__NAVBAR");
    EXPECT_EQ(tree->Align(), alClient);
    // Six children were added; the separator and the one without a caption get no node.
    ASSERT_EQ(tree->Items()->RootCount(), 4);
    TTreeNode* activities = tree->Items()->Root(0);
    EXPECT_EQ(activities->Text(), "Activities");
    EXPECT_EQ(TZNavBar::ItemOf(activities), tasks);
    ASSERT_EQ(activities->Count(), 1);
    EXPECT_FALSE(activities->Expanded());
    EXPECT_EQ(activities->ImageIndex(), 10);  // the default image

    // The window remembers the named nodes and items for its counters and tool bars.
    EXPECT_EQ(window->ActivitiesNode, activities);
    EXPECT_EQ(window->InfoNode, tree->Items()->Root(1));
    EXPECT_EQ(window->WarningsNode, tree->Items()->Root(2));
    EXPECT_EQ(window->SupportNode, tree->Items()->Root(3));
    EXPECT_EQ(window->ActivitiesItem.get(), tasks);
    EXPECT_EQ(window->CatalogsItem.get(), views->Items(0));

    // Built again: the old panels go, the new ones are made.
    views->SetCaption("");
    window->ActivitiesCount = 4;
    window->BuildNavBar();
    ASSERT_EQ(bar->PanelCount(), 1);
    EXPECT_EQ(window->CatalogsItem.get(), nullptr);
    EXPECT_EQ(window->ActivitiesNode->Text(), "Activities (4)");
    EXPECT_TRUE(window->ActivitiesNode->Bold());
}

TEST_F(NavBarTest, AClickOnANodeRunsItsItemsCommandAndOnlyThere)
{
    TMenuItem* workspace = add(menu->Items(), "My Workspace");
    add(workspace, "Tasks", "call OpenMyTasks()");
    add(workspace, "Nothing to run");
    window->BuildNavBar();
    TTreeView* tree = window->NavBar->ActiveTree();
    // A fixed size, so that the press at 250 falls inside the tree but below its two rows.
    tree->SetBounds(0, 0, 200, 300);
    TTreeNode* tasks = tree->Items()->Root(0);

    clickAt(tree, 30, rowY(tree, tasks));
    EXPECT_EQ(scripts, QStringList{"call OpenMyTasks()"});
    clickAt(tree, 30, rowY(tree, tree->Items()->Root(1)));  // no command: nothing
    clickAt(tree, 30, 250);                                 // below the last node
    EXPECT_EQ(scripts.size(), 1);
    // A menu item freed while its node stays runs nothing.
    delete TZNavBar::ItemOf(tasks);
    EXPECT_EQ(TZNavBar::ItemOf(tasks), nullptr);
    clickAt(tree, 30, rowY(tree, tasks));
    EXPECT_EQ(scripts.size(), 1);
}

TEST_F(NavBarTest, CollapseButtonNarrowsTheBarInsideOneScreenUpdate)
{
    add(add(menu->Items(), "My Workspace"), "Tasks");
    window->BuildNavBar();
    TZNavBar* bar = window->NavBar;
    EXPECT_EQ(bar->Width(), TZNavBar::ExpandedWidth);
    const TRect button = bar->CollapseButtonRect();
    // The button is 16 pixels wide and ends 4 short of the right edge, so it moves with the bar's
    // width.
    EXPECT_EQ(button, Rect(bar->Width() - 20, 0, bar->Width() - 4, TZNavBar::CaptionHeight));

    bar->MouseDown(mbLeft, 0, button.Left + 2, 5);
    EXPECT_TRUE(bar->Collapsed());
    EXPECT_EQ(bar->Width(), TZNavBar::CollapsedWidth);
    EXPECT_FALSE(bar->Panels(0)->Visible());
    EXPECT_EQ(depth, 0);  // opened by the press, closed by the collapse change

    // The rectangle is asked for again, because the button has moved now that the bar is narrow.
    bar->MouseDown(mbLeft, 0, bar->CollapseButtonRect().Left + 2, 5);
    EXPECT_FALSE(bar->Collapsed());
    EXPECT_EQ(bar->Width(), TZNavBar::ExpandedWidth);
    EXPECT_TRUE(bar->Panels(0)->Visible());
    bar->MouseDown(mbLeft, 0, 10, 5);  // elsewhere in the caption row
    EXPECT_FALSE(bar->Collapsed());
    EXPECT_EQ(depth, 0);
}

// The collapsed bar is 30 pixels wide: its caption runs down the bar, whole, instead
// of being cut to the few letters that fit across.
TEST_F(NavBarTest, CollapsedCaptionRunsDownTheBar)
{
    add(add(menu->Items(), "My Workspace"), "Tasks");
    window->BuildNavBar();
    TZNavBar* bar = window->NavBar;
    bar->CollapsedCaption = "Collapsed";
    // High enough for the whole word to run down the bar.
    bar->SetHeight(400);
    bar->SetCollapsed(true);
    const QImage shot = bar->RenderImage();
    ASSERT_EQ(shot.width(), TZNavBar::CollapsedWidth);
    EXPECT_TRUE(shot.save(test::outputFolder() + "/nav_bar_collapsed.png"));
    // Rows below the caption row with dark ink: the word's length, not one line's height.
    int first = -1, last = -1;
    // Finds the first and last row with a dark pixel. The caption row is skipped so that what is
    // drawn there does not count, and one dark pixel settles a row.
    for (int y = TZNavBar::CaptionHeight; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    ASSERT_GE(first, 0) << "no caption drawn";
    EXPECT_GT(last - first, 40) << "the caption is not drawn down the bar";
    // Ink in the very last row would mean that the word runs into the bottom edge.
    EXPECT_LT(last, shot.height() - 1);
}

TEST_F(NavBarTest, PanelButtonsAtTheBottomSwitchThePanel)
{
    add(add(menu->Items(), "My Workspace"), "Tasks");
    add(add(menu->Items(), "Views"), "Catalogs");
    window->BuildNavBar();
    TZNavBar* bar = window->NavBar;
    // Makes sure that a press near the bottom is well away from the caption row at the top.
    ASSERT_GT(bar->Height(), 100);
    // Half a button's height above the bottom edge is the middle of the lowest button, which
    // belongs to the last panel.
    bar->MouseDown(mbLeft, 0, 20, bar->Height() - TZNavBar::ButtonHeight / 2);
    EXPECT_EQ(bar->ActivePanel(), bar->Panels(1));
    EXPECT_TRUE(bar->Panels(1)->Visible());
    EXPECT_FALSE(bar->Panels(0)->Visible());
    EXPECT_EQ(bar->ActiveTree()->Items()->Root(0)->Text(), "Catalogs");
}

}  // namespace
}  // namespace zentra
