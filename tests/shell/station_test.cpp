/*
 * Hands a user station over to other users and checks the session context, the window caption, the
 * messages and the docked pages. The fixture builds a real main window but replaces the
 * application's services with stubs that answer the user query and record each call.
 * ChangeTerminalUser reads the new user's name through that query, remembers the station's own
 * user in the context and, with the close flag "1", also closes the pages and opens the tasks. The
 * recorded begin and end events show whether the screen updates were balanced.
 */
#include "application/station.h"

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/menus.h"
#include "shell/main_form.h"
#include "shell/main_pagers.h"
#include "shell/nav_bar.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// The main window and a user table of three users behind the query service; what the
// hand-over shows, prepares and runs is recorded.
class StationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first, because the next line creates the window through the factory in the
        // application's services.
        RegisterMainForm(appl);
        appl.MainForm = appl.Services.CreateMainForm(appl);
        window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        // A fatal failure here or below keeps the test body from running, so the tests can use the
        // window and the tree without checking them again.
        ASSERT_NE(window, nullptr);
        // A navigation bar with one panel to put nodes in.
        auto* menu = new TMainMenu(window);
        auto* top = new TMenuItem(window);
        top->SetCaption("My Workspace");
        menu->Items()->Add(top);
        // The menu is set before the bar is built, because the bar gets its panels from the
        // top-level menu items. The single item gives the one panel.
        window->SetMenu(menu);
        window->BuildNavBar();
        ASSERT_NE(window->NavBar->ActiveTree(), nullptr);
        // The station starts as user 1, maria, of application DEMO. These values reappear as the
        // saved user and in the captions, as in "DEMO / maria (Home)".
        context.UserName = QStringLiteral("maria");
        context.UserKey = QStringLiteral("1");
        context.Application = appl.AddServer(QStringLiteral("DEMO"));

        // Answers exactly one statement, with a key made of digits and nothing before or after it.
        // Other statements, and keys not in the user table, give no rows. The text is recorded in
        // any case, so a test can see what was asked.
        appl.Services.SelectRows = [this](TZThread&, const QStringList& sql) {
            queries << sql.join(u' ');
            const QRegularExpression keyed(QStringLiteral("^SELECT UNAME FROM OV_USER WHERE \\(OV_USER=(\\d+)\\)$"));
            const auto match = keyed.match(sql.join(u' '));
            QList<ResultRow> rows;
            if (match.hasMatch() && users.contains(match.captured(1)))
                rows << ResultRow{{QStringLiteral("UNAME"), users.value(match.captured(1))}};
            return rows;
        };
        appl.Services.ShowUserMessage = [this](const QString& key, const QString& text) {
            messages << key + u'|' + text;
        };
        appl.Services.PrepareToolbars = [this](TDAppl&) { ++toolbarsPrepared; };
        appl.Services.ScreenUpdate = [this](TDAppl&, bool begin) {
            events << (begin ? QStringLiteral("begin") : QStringLiteral("end"));
        };
        appl.Services.RunMenuAction = [this](TDAppl&, const QString& action) { events << action; };
    }
    // Frees the window while the lists that the service stubs write to still exist. The
    // application object is declared first and so destroyed last, after those lists, which would
    // be too late for a stub called while the window closes.
    void TearDown() override { appl.MainForm.reset(); }

    // A form docked in `pager` as the docking of run-time forms does it.
    TRef<TComponent> dock(TPageControl* pager)
    {
        auto* form = new TForm(window);
        window->Pagers()->SetDockPager(pager);
        window->Pagers()->DockForm(form, nullptr);
        // The window owns the form. The returned reference turns false once the form is freed,
        // which lets a test check its end without touching a dead pointer.
        return TRef<TComponent>(form);
    }

    TDAppl appl;
    TZMainForm* window = nullptr;
    TZThread context;
    // The users the query stub can find, by key. Key 99 is missing on purpose for the failure
    // test.
    QHash<QString, QString> users{{"1", "maria"}, {"2", "nikos"}, {"3", "eleni"}};
    QStringList queries, messages, events;
    int toolbarsPrepared = 0;
};

TEST_F(StationTest, HandedOverTwiceAndBackKeepsTheStationsOwnUser)
{
    // The name comes from the query, not from the caller, who passes the key, the text shown in
    // brackets and the close flag. The first hand-over saves maria with key 1.
    ChangeTerminalUser(appl, context, "2", "Sales", "0");
    EXPECT_EQ(context.UserName, "nikos");
    EXPECT_EQ(context.UserKey, "2");
    EXPECT_EQ(context.SavedUserName, "maria");
    EXPECT_EQ(context.SavedUserKey, "1");
    EXPECT_EQ(window->Caption(), "DEMO / nikos (Sales)");

    ChangeTerminalUser(appl, context, "3", "Sales", "0");
    EXPECT_EQ(context.UserName, "eleni");
    EXPECT_EQ(context.SavedUserName, "maria");  // not the user who held it in between
    EXPECT_EQ(context.SavedUserKey, "1");

    ChangeTerminalUser(appl, context, "1", "Home", "0");
    EXPECT_EQ(context.UserName, "maria");
    EXPECT_EQ(context.UserKey, "1");
    // Going back to the saved key clears the saved user, so the next hand-over would save afresh.
    // The message changes with it, from "is now for" to "returned to".
    EXPECT_TRUE(context.SavedUserName.isEmpty());
    EXPECT_TRUE(context.SavedUserKey.isEmpty());
    EXPECT_EQ(window->Caption(), "DEMO / maria (Home)");

    EXPECT_EQ(messages, QStringList({"A_USERS_MESSAGE|User Station is now for User : nikos",
                                     "A_USERS_MESSAGE|User Station is now for User : eleni",
                                     "A_USERS_MESSAGE|User Station returned to User : maria"}));
    EXPECT_EQ(toolbarsPrepared, 3);
    EXPECT_FALSE(events.contains("OV_MN_MYSEC_TASKS"));  // no pages were to be closed
    EXPECT_EQ(events.count("begin"), events.count("end"));
}

TEST_F(StationTest, AKeyThatNamesNoUserChangesNothing)
{
    for (const char* key : {"abc", "1) OR (1=1", "", "99"}) {
        // The first three keys fail before any query is made. The key 99 is well formed and fails
        // because the query returns no row. In all four cases the exception comes before the
        // context is touched.
        EXPECT_THROW(ChangeTerminalUser(appl, context, key, "Sales", "1"), Exception) << key;
        EXPECT_EQ(context.UserName, "maria") << key;
        EXPECT_EQ(context.UserKey, "1") << key;
        EXPECT_TRUE(context.SavedUserName.isEmpty()) << key;
    }
    // Only the numeric key reached the database, and as a number.
    EXPECT_EQ(queries, QStringList{"SELECT UNAME FROM OV_USER WHERE (OV_USER=99)"});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(toolbarsPrepared, 0);
}

TEST_F(StationTest, ClosingPagesFreesTheDockedFormsAndOpensTheTasks)
{
    const TRef<TComponent> first = dock(window->Pager);
    const TRef<TComponent> second = dock(window->Pager);
    const TRef<TComponent> side = dock(window->RightPager);
    ASSERT_EQ(window->Pager->PageCount(), 2);
    // Taken before the call, to compare with NavTree afterwards. The root gets a child and is
    // expanded so that the collapse can be seen.
    TTreeView* tree = window->NavBar->ActiveTree();
    TTreeNode* root = tree->Items()->Add(nullptr, "Sales");
    tree->Items()->AddChild(root, "Orders");
    root->Expand(true);
    // Replaces the recording stub with one that also notes the page counts at the moment the
    // action runs. Counting after the call could not show that the pages were closed before the
    // tasks opened.
    appl.Services.RunMenuAction = [this](TDAppl&, const QString& action) {
        events << QStringLiteral("main=%1 right=%2 menu=%3")
                      .arg(window->Pager->PageCount())
                      .arg(window->RightPager->PageCount())
                      .arg(action);
    };

    ChangeTerminalUser(appl, context, "2", "Sales", "1");
    QCoreApplication::processEvents();  // the released side form goes

    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(side);
    // The right pager keeps its one page for the next side form.
    EXPECT_EQ(window->RightPager->PageCount(), 1);
    EXPECT_TRUE(window->NavBar->Collapsed());
    EXPECT_EQ(window->NavTree, tree);
    EXPECT_FALSE(root->Expanded());
    // The tasks open once the pages are gone, and every screen-update bracket opened on
    // the way was closed.
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last(), "main=0 right=1 menu=OV_MN_MYSEC_TASKS");
    EXPECT_EQ(events.count("begin"), events.count("end"));
    // Equal counts alone would also hold if no bracket had been opened at all.
    EXPECT_GE(events.count("begin"), 1);
}

TEST_F(StationTest, WithoutTheServiceTheWindowsRedrawLockEndsBalanced)
{
    // Without this service the main window's own redraw lock is used. Its count has to be back at
    // zero, or the window would stay frozen after the pages are closed.
    appl.Services.ScreenUpdate = nullptr;
    dock(window->Pager);
    ChangeTerminalUser(appl, context, "2", "Sales", "1");
    EXPECT_EQ(window->Pager->PageCount(), 0);
    EXPECT_TRUE(window->NavBar->Collapsed());
    EXPECT_EQ(window->Pagers()->RedrawLockCount(), 0);
}

TEST_F(StationTest, PagesStayWithoutTheCloseFlag)
{
    const TRef<TComponent> page = dock(window->Pager);
    ChangeTerminalUser(appl, context, "2", "Sales", "0");
    EXPECT_EQ(window->Pager->PageCount(), 1);
    EXPECT_TRUE(page);
    // The form is still docked and alive, and the tasks are not opened, since that belongs to
    // closing the pages.
    EXPECT_EQ(events.count("begin"), events.count("end"));
    EXPECT_FALSE(events.contains("OV_MN_MYSEC_TASKS"));
}

}  // namespace
}  // namespace zentra
