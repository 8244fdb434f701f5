/*
 * Exercises the main window piece by piece: counter captions, search boxes, playlist, tool buttons
 * and closing, and with it the queue that carries notices to the main thread. The MainFormTest
 * fixture creates the window through the registered service; its tests swap in lambdas that record
 * their arguments, call a handler or click a button, and compare the records. Posted pairs wait in
 * MainThreadPosts, part of the application's state, until the event loop or DeliverPosted hands
 * them to the receiver. Handlers and modes set through free functions outlive a test, so a test
 * that sets one also puts it back.
 */
#include "shell/main_form.h"

#include "shell/main_pagers.h"
#include "shell/nav_bar.h"

#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "tests/shell/ui_fixtures.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <thread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Holds one main window that is created but not shown, with a navigation bar of a single panel.
// Tests reach it through `form`, while `port` owns it.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fills in the CreateMainForm service that the next line calls, so the order matters.
        RegisterMainForm(appl);
        port = appl.Services.CreateMainForm(appl);
        // A view without ownership. It stays valid when a test moves `port` into appl.MainForm and
        // back, because the window itself does not move.
        form = dynamic_cast<TZMainForm*>(port.get());
        ASSERT_NE(form, nullptr);
        // A navigation bar with one empty panel to put nodes in.
        auto* menu = new TMainMenu(form);
        // Panels come from the top-level menu items; without this one there would be no active
        // tree for addNode to use.
        auto* top = new TMenuItem(form);
        top->SetCaption("My Workspace");
        menu->Items()->Add(top);
        form->SetMenu(menu);
        form->BuildNavBar();
        ASSERT_NE(form->NavBar->ActiveTree(), nullptr);
    }
    void TearDown() override { port.reset(); }

    // The main session context of an installed application "DEMO".
    TZServer* useServer()
    {
        TZServer* server = appl.AddServer(QStringLiteral("DEMO"));
        server->ServerContext = std::make_unique<TZThread>();
        server->ServerContext->Application = server;
        // A bare pointer into the context the server owns. Tests that call useServer set it back
        // to null before they end.
        appl.MainContext = server->ServerContext.get();
        return server;
    }

    // Adds a node at the root of the active tree. It is bound to no counter until a test stores it
    // in one of the form's node members.
    TTreeNode* addNode(const QString& name) { return form->NavBar->ActiveTree()->Items()->Add(nullptr, name); }

    // Declared before `port`: members are destroyed in reverse order, so the window never outlives
    // the application it was made for.
    TDAppl appl;
    std::unique_ptr<MainFormPort> port;
    TZMainForm* form = nullptr;
};

// Pointers to members let one loop cover the four counters: a row names the notice code, the node
// it rewrites and the count it shows. The counts are atomic because worker threads may set them.
struct CounterCase {
    int code;
    TTreeNode* TZMainForm::*node;
    std::atomic<int> TZMainForm::*counter;
    const char* english;
    const char* greek;
};

// For each counter and language a count of 3 gives "Activities (3)" in bold, while 0 and -2 both
// give the bare word in normal type, so a negative count is treated like zero.
TEST_F(MainFormTest, CounterCaptionsShowTheTranslatedWordAndTheCountInBold)
{
    const CounterCase cases[] = {
        {NoticeActivities, &TZMainForm::ActivitiesNode, &TZMainForm::ActivitiesCount, "Activities", "Ενέργειες"},
        {NoticeInfo, &TZMainForm::InfoNode, &TZMainForm::InfoCount, "Info", "Ενημερώσεις"},
        {NoticeSupport, &TZMainForm::SupportNode, &TZMainForm::SupportCount, "Support", "Υποστήριξη"},
        {NoticeWarnings, &TZMainForm::WarningsNode, &TZMainForm::WarningsCount, "Warnings", "Προειδοποιήσεις"},
    };
    QList<QStringList> rows;
    for (const CounterCase& c : cases)
        rows.append({c.english, c.english, QString::fromUtf8(c.greek)});
    for (const QString language : {"ENGLISH", "GREEK"}) {
        // Lives for one pass of the loop, so the table of one language is gone before the next is
        // set up.
        test::ScopedMessages messages(rows, language);
        for (const CounterCase& c : cases) {
            SCOPED_TRACE(c.english);
            const QString word = language == "ENGLISH" ? QString::fromLatin1(c.english) : QString::fromUtf8(c.greek);
            TTreeNode* node = addNode(QStringLiteral("node"));
            // The node starts with the text "node", so the expected caption can only come from the
            // message table and not from what the node said before.
            form->*c.node = node;
            (form->*c.counter) = 3;
            form->HandleUserMessage(c.code, 0);
            EXPECT_EQ(node->Text(), word + " (3)");
            EXPECT_TRUE(node->Bold());
            (form->*c.counter) = 0;
            form->HandleUserMessage(c.code, 0);
            EXPECT_EQ(node->Text(), word);
            EXPECT_FALSE(node->Bold());
            (form->*c.counter) = -2;
            form->HandleUserMessage(c.code, 0);
            EXPECT_EQ(node->Text(), word);
        }
    }
}

TEST_F(MainFormTest, CounterWithoutItsNodeOrAnUnknownCodeChangesNothing)
{
    TTreeNode* node = addNode(QStringLiteral("ACTIVITIES"));
    form->ActivitiesCount = 5;
    form->HandleUserMessage(NoticeActivities, 0);  // no node registered
    // The same untouched node now stands for Info, so an unknown code wrongly handled as Info
    // would show in its text.
    form->InfoNode = node;
    form->HandleUserMessage(199, 0);
    form->HandleUserMessage(205, 0);
    EXPECT_EQ(node->Text(), "ACTIVITIES");
    EXPECT_FALSE(node->Bold());
}

TEST_F(MainFormTest, NewItemsSoundOnlyWhenTheApplicationIsServedElsewhere)
{
    TZServer* server = useServer();
    int sounds = 0;
    form->PlayNewItemsSound = [&] { ++sounds; };
    // An application hosted by this process stays silent; the same notice makes one sound once it
    // is hosted elsewhere.
    server->HostedHere = true;
    form->HandleUserMessage(NoticeNewItems, 0);
    EXPECT_EQ(sounds, 0);
    server->HostedHere = false;
    form->HandleUserMessage(NoticeNewItems, 0);
    EXPECT_EQ(sounds, 1);
    appl.MainContext = nullptr;
}

// The worker only stores the count and posts the notice; the tree is changed later, when the main
// thread runs its events.
TEST_F(MainFormTest, PostFromAWorkerRefreshesTheCaptionOnTheMainThread)
{
    TTreeNode* node = addNode(QStringLiteral("Activities"));
    form->ActivitiesNode = node;
    std::thread worker([this] {
        form->ActivitiesCount = 3;
        PostToMainThread(NoticeActivities, 0);
    });
    worker.join();  // the worker has returned without waiting for the window
    // No events have run since the post, so the old text must still stand. A worker that touched
    // the tree itself would be caught here.
    EXPECT_EQ(node->Text(), "Activities");
    EXPECT_EQ(appl.State<MainThreadPosts>().PendingCount(), 1);
    QCoreApplication::processEvents();  // the event loop delivers
    EXPECT_EQ(appl.State<MainThreadPosts>().PendingCount(), 0);
    EXPECT_EQ(node->Text(), "Activities (3)");
    EXPECT_TRUE(node->Bold());
}

// The queue of a process context, as the program has one.
class PostingTest : public ::testing::Test {
protected:
    TDAppl appl;
    // PostToMainThread takes no application argument, yet the pairs it posts arrive in this queue.
    // The reference is bound after `appl` is constructed, which the order of the members ensures.
    MainThreadPosts& posts = appl.State<MainThreadPosts>();
};

TEST_F(PostingTest, PairsArriveInOrderOnTheMainThreadAndWaitForAReceiver)
{
    std::vector<std::pair<qintptr, qintptr>> received;
    const auto mainThread = std::this_thread::get_id();
    std::thread worker([] {
        // The second value is the negative of the first, so a pair that was swapped, mixed up or
        // delivered out of order would not match.
        for (int i = 0; i < 200; ++i)
            PostToMainThread(i, -i);
    });
    worker.join();
    // Without a receiver the call reports zero deliveries and leaves the 200 pairs in the queue
    // instead of dropping them.
    EXPECT_EQ(posts.DeliverPosted(), 0);  // no window yet: the pairs wait
    EXPECT_EQ(posts.PendingCount(), 200);
    bool onMain = true;
    posts.SetReceiver([&](qintptr w, qintptr l) {
        // Once false it stays false, so a single call on another thread is enough to fail the
        // check.
        onMain = onMain && std::this_thread::get_id() == mainThread;
        received.emplace_back(w, l);
    });
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(received[size_t(i)], std::make_pair(qintptr(i), qintptr(-i)));
    EXPECT_TRUE(onMain);
    // The lambda refers to locals of this test while the queue belongs to the fixture, so it is
    // taken out before they go.
    posts.SetReceiver(nullptr);
}

TEST_F(PostingTest, AFailingReceiverIsReportedAndLaterPairsStillArrive)
{
    QList<TMessageRequest> boxes;
    ui::SetMessageHandler([&](const TMessageRequest& r) {
        boxes << r;
        return mrOk;
    });
    QList<qintptr> received;
    // Fails on the first pair only, to show that the exception neither escapes from DeliverPosted
    // nor stops the second pair.
    posts.SetReceiver([&](qintptr w, qintptr) {
        if (w == 1)
            throw Exception(QStringLiteral("caption failed"));
        received << w;
    });
    PostToMainThread(1, 0);
    PostToMainThread(2, 0);
    // Counts the pair whose receiver threw as delivered too: pair 1 ends in a message box, pair 2
    // in `received`.
    EXPECT_EQ(posts.DeliverPosted(), 2);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Caption, "PostToMainThreadperform error");
    EXPECT_EQ(boxes[0].Text, "caption failed");
    EXPECT_EQ(received, QList<qintptr>{2});
    ui::SetMessageHandler(nullptr);
    posts.SetReceiver(nullptr);
}

TEST_F(PostingTest, PostingAfterTheEndRaises)
{
    posts.Close();
    // Written as try and catch because the message is checked as well as the exception.
    try {
        PostToMainThread(200, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "PostMessage to main thread failed");
    }
    // Closing is not final: after Reopen posts are accepted again, but what was waiting when the
    // queue was closed does not come back.
    posts.Reopen();
    EXPECT_NO_THROW(PostToMainThread(200, 0));
    posts.Close();  // drops it
    posts.Reopen();
    EXPECT_EQ(posts.PendingCount(), 0);
}

// Closing runs the shutdown script, which throws here. The error is shown once and the window
// closes all the same, so a broken script cannot keep the program open.
TEST_F(MainFormTest, ShutdownFailureShowsErrorInTerminateAndTheWindowStillCloses)
{
    SetGuiMode(true);
    // The script is given a context by reference, so a main context has to exist before the window
    // is closed.
    useServer();
    QStringList scripts;
    appl.Services.RunScript = [&](const QString& command, TZThread&, TDForm* calling) {
        scripts << command;
        EXPECT_EQ(calling, nullptr);
        throw Exception(QStringLiteral("script failed"));
    };
    QStringList shown;
    ui::SetModalHandler([&](TCustomForm* box) {
        // Only the number of entries counts: one for each box shown.
        shown << box->FindComponent(u"lab")->Name();
        return mrCancel;
    });
    form->Show();
    port->Close();
    EXPECT_EQ(scripts, QStringList{"call ShutDown()"});
    EXPECT_EQ(shown.size(), 1);  // the ERROR_IN_TERMINATE box
    EXPECT_FALSE(form->Visible());
    ui::SetModalHandler(nullptr);
    appl.MainContext = nullptr;
    SetGuiMode(false);
}

TEST_F(MainFormTest, ScreenshotOfTheMainWindow)
{
    port->SetCaption(QStringLiteral("zentra - DEMO"));
    TTreeNode* node = addNode(QStringLiteral("Activities"));
    form->ActivitiesNode = node;
    form->ActivitiesCount = 3;
    form->HandleUserMessage(NoticeActivities, 0);
    EXPECT_EQ(port->MainPagerPageCount(), 0);
    const QImage image = form->RenderImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), form->Width());
    const QString path = QDir(test::outputFolder()).filePath(QStringLiteral("main_form.png"));
    EXPECT_TRUE(image.save(path));
    // Reads the picture back from disk, so a damaged or cut-off file fails even though save()
    // reported success.
    EXPECT_TRUE(QImage(path).size() == image.size());
}

TEST_F(MainFormTest, LayoutAndHintsOfTheButtons)
{
    EXPECT_EQ(form->Toolbar->Height(), 41);
    EXPECT_EQ(form->NavBar->Width(), 225);
    EXPECT_EQ(form->Pager->TabHeight(), 30);
    EXPECT_FALSE(form->RightPager->Visible());
    EXPECT_EQ(form->RightPager->Width(), 0);
    // The hidden right pager has one page from the start, with no form in it. Code that goes
    // through its pages must expect FormOf to return null.
    ASSERT_EQ(form->RightPager->PageCount(), 1);
    EXPECT_EQ(TZPagers::FormOf(form->RightPager->Pages(0)), nullptr);
    EXPECT_EQ(form->edit_doc_search->Hint(), "Search for a Document!");
    // The table has a row for "Close All Forms" but none for "Refresh All", so after Show the
    // first hint is Greek and the second stays as its own key.
    test::ScopedMessages messages({{"Close All Forms", "Close all", "Κλείσιμο όλων"}}, "GREEK");
    form->Show();
    EXPECT_EQ(form->CloseAllBtn->Hint(), QString::fromUtf8("Κλείσιμο όλων"));
    EXPECT_EQ(form->RefreshAllBtn->Hint(), "Refresh All");
    EXPECT_TRUE(form->CloseAllBtn->ShowHint());
}

// A leading = is dropped and leaves one % on each side, a * becomes %, and plain text gets %% on
// each side. An empty box gives '%%', which matches any text. The quote in O'Neil is doubled, so
// it does not end the SQL literal early.
TEST(MainFormSearchTest, DocumentSearchConditions)
{
    const std::pair<QString, QString> cases[] = {
        {"=ABC", "FVALUE LIKE '%ABC%'"},  {"AB*C", "FVALUE LIKE '%AB%C%'"}, {"A%C", "FVALUE LIKE '%A%C%'"},
        {"ABC", "FVALUE LIKE '%%ABC%%'"}, {"", "FVALUE LIKE '%%'"},         {"O'Neil", "FVALUE LIKE '%%O''Neil%%'"},
    };
    for (const auto& [box, condition] : cases)
        EXPECT_EQ(TZMainForm::DocumentSearchCondition(box), condition) << box.toStdString();
}

TEST_F(MainFormTest, SearchBoxesOpenTheirFormWhenNeededAndFilterIt)
{
    TZServer* server = useServer();
    TDForm* const opened = reinterpret_cast<TDForm*>(0x1000);  // never dereferenced
    QStringList open, scripts, filters;
    // Looks in `open`, which the RunScript lambda fills, so a form counts as open as soon as its
    // script has run.
    appl.Services.FindFormByResName = [&](const QString& name) { return open.contains(name) ? opened : nullptr; };
    appl.Services.RunScript = [&](const QString& command, TZThread&, TDForm*) {
        scripts << command;
        // Takes the form name out of the command: the fourth piece between double quotes is
        // "OV_SEARCHDOC_B.FM;EMP=1", and cutting at the semicolon leaves OV_SEARCHDOC_B.FM.
        open << command.section('"', 3, 3).section(';', 0, 0);
    };
    form->BrowseFilter = [&](TDForm* target, const QString& condition, int mode) {
        // The first arg call fills %1 and %2 together, the second fills the lowest marker left.
        // The search texts used here must not begin with a digit, or a % before it in the
        // condition would be taken for a marker.
        filters << QStringLiteral("%1|%2|%3").arg(target == opened ? "form" : "top", condition).arg(mode);
    };

    form->edit_doc_search->SetText("ABC");
    // The handler takes the key by reference and sets it to zero, so it has to be assigned again
    // for the next call.
    quint16 key = 'C';
    form->edit_doc_searchKeyUp(key);  // not Enter: swallowed, nothing searched
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(filters.isEmpty());
    key = 13;
    form->edit_doc_searchKeyUp(key);
    form->btn_doc_searchClick();  // the form is open now: not opened again
    // One script for two searches: the second finds the form already open and only filters it.
    EXPECT_EQ(scripts, QStringList{R"(call OpenFormTop("ptBrowse","OV_SEARCHDOC_B.FM;EMP=1","QRY.DATA"))"});
    EXPECT_EQ(filters, QStringList({"form|FVALUE LIKE '%%ABC%%'|6", "form|FVALUE LIKE '%%ABC%%'|6"}));

    scripts.clear();
    filters.clear();
    form->edit_business_searchKeyUp();  // empty box: nothing
    form->edit_business_search->SetText("Alpha");
    form->edit_business_searchKeyUp();
    // The server's project decides which column is searched: TITLE before, e_COUPLE.PERIGR now.
    // The form is already open, so no second script is run.
    server->ServerProjectName = "VOVIREV";
    form->edit_business_searchKeyUp();
    EXPECT_EQ(scripts, QStringList{R"(call OpenFormTop("ptBrowse","OV_BUSINESS_SEARCH.FM;EMP=1","QRY.DATA"))"});
    EXPECT_EQ(filters, QStringList({"form|TITLE LIKE '%Alpha%'|6", "form|e_COUPLE.PERIGR LIKE '%Alpha%'|6"}));

    filters.clear();
    form->edit_goods_search->SetText("Nut");
    form->edit_goods_searchKeyPress();
    EXPECT_TRUE(open.contains("OV_GOODS_SEARCH.FM"));
    // Here the filter goes to a target other than the form that was found, which the lambda
    // records as "top".
    EXPECT_EQ(filters, QStringList{"top|TITLE LIKE '%Nut%'|6"});
    appl.MainContext = nullptr;
}

TEST_F(MainFormTest, CloseAllFormsFreesEveryPageInsideOneScreenUpdate)
{
    QStringList events;
    // Replaces the bracket that RegisterMainForm installed in SetUp, so the calls are recorded and
    // the window's redraw lock is left alone.
    appl.Services.ScreenUpdate = [&](TDAppl&, bool begin) { events << (begin ? "begin" : "end"); };
    appl.MainForm = std::move(port);  // CloseAllPages works on the application's window
    for (int i = 0; i < 3; ++i) {
        auto* page = new TTabSheet(form);
        page->SetPageControl(form->Pager);
    }
    form->CloseAllBtn->Click();
    EXPECT_EQ(form->MainPagerPageCount(), 0);
    // Only the first and last events are checked, so further begin and end pairs in between are
    // allowed.
    EXPECT_EQ(events.first(), "begin");
    EXPECT_EQ(events.last(), "end");
    EXPECT_TRUE(form->Pager->Visible());
    // Hands the window back, so that TearDown destroys it as in the other tests.
    port = std::move(appl.MainForm);
}

TEST_F(MainFormTest, APlaylistOfThreeDocumentsPlaysThreeFilesThenEmptiesItself)
{
    TZServer* server = useServer();
    server->MyEditsFolder = test::outputFolder() + "\\My Edits";
    QStringList queries, fetched, played;
    appl.Services.SelectRows = [&](TZThread&, const QStringList& sql) {
        queries << sql.join(' ');
        // Cuts the document number out of the query: "(OV_DOC=12)" gives "12)" after the equals
        // sign and "12" before the bracket, so the answer is demo12.krec.
        const QString key = sql.join(' ').section('=', 1).section(')', 0, 0);
        return QList<ResultRow>{{{"FILE_NAME", "demo" + key + ".krec"}}};
    };
    form->FetchDocumentFile = [&](const QString& name, const QString& folder) {
        EXPECT_EQ(folder, server->MyEditsFolder);
        fetched << name;
    };
    // Keeps the file name without its folder, so the list can be compared directly with `fetched`.
    form->PlayMacroFile = [&](const QString& path) { played << QFileInfo(path).fileName(); };
    // The recording built-in fills the list and plays the first document itself.
    form->Playlist = QStringList{"11", "12", "13"};
    form->PlaylistCount = 3;
    form->PlaylistIndex = 0;
    // Index 0 is the document already played. The first finish moves on to 12, the second to 13,
    // and the third finds nothing left and clears the list, the count and the index.
    for (int i = 0; i < 3; ++i)
        form->MacroRecorder1PlaybackFinished();
    EXPECT_EQ(queries, QStringList({"SELECT FILE_NAME FROM OV_DOC WHERE (OV_DOC=12)",
                                    "SELECT FILE_NAME FROM OV_DOC WHERE (OV_DOC=13)"}));
    EXPECT_EQ(fetched, QStringList({"demo12.krec", "demo13.krec"}));
    EXPECT_EQ(played, fetched);
    EXPECT_TRUE(form->Playlist.isEmpty());
    EXPECT_EQ(form->PlaylistCount, 0);
    EXPECT_EQ(form->PlaylistIndex, 0);
    appl.MainContext = nullptr;
}

TEST_F(MainFormTest, RefreshAllFetchesTheFolderOfTheApplicationsServer)
{
    TZServer* server = useServer();
    server->ServerAddress = "10.0.0.5";
    QStringList folders;
    appl.Services.RefreshResourceFolder = [&](TZThread& context, const QString& folder) {
        // The main session context itself must be passed, so its address is compared.
        EXPECT_EQ(&context, appl.MainContext);
        folders << folder;
    };
    form->RefreshAllBtn->Click();
    EXPECT_EQ(folders, QStringList{"10.0.0.5"});
    appl.MainContext = nullptr;
}

// Uses a shown window and a mouse click on the tab's cross, so the path from the widget to the
// freed form is covered, not just the method that closes a page.
TEST(MainFormWindowTest, ClosingATabThroughTheShownWindowFreesThePageAndItsForm)
{
    ui::SetInteractive(true);
    {
        TDAppl appl;
        TZMainForm window(appl);
        window.Show();
        auto* form = new TForm(nullptr);
        form->SetCaption("Customers");
        // Turns false when the form is freed; the bare `form` pointer must not be used after that.
        TRef<TForm> alive(form);
        window.Pagers()->SetDockPager(window.Pager);
        window.Pagers()->DockForm(form, [&window, form](TObject*) { window.Pagers()->TabbedFormShow(form); });
        form->Show();
        QCoreApplication::processEvents();
        ASSERT_NE(window.Pager->Peer(), nullptr);
        QWidget* tabs = window.Pager->Peer()->Widget();
        // The rectangle of the cross on page 0, in the pager's own coordinates; the click lands
        // four pixels inside its top left corner.
        const TRect cross = window.Pager->CloseButtonRect(0);
        ASSERT_NO_FATAL_FAILURE(test::screen::Click(tabs, QPoint(cross.Left + 4, cross.Top + 4)));
        // Freeing is put off until the click has been handled, so the page and the form are only
        // gone after this call.
        ui::ProcessReleases();
        EXPECT_EQ(window.Pager->PageCount(), 0);
        EXPECT_FALSE(alive);
        // Closing the tab must give back each redraw lock it took, or the count would stay above
        // zero.
        EXPECT_EQ(window.Pagers()->RedrawLockCount(), 0);
    }
    ui::SetInteractive(false);
}

TEST_F(MainFormTest, TheScreenUpdateBracketNestsOnTheWindowsRedrawLock)
{
    // The service works on the application's main form, so the window has to be there and not in
    // `port`.
    appl.MainForm = std::move(port);
    appl.Services.ScreenUpdate(appl, true);
    appl.Services.ScreenUpdate(appl, true);
    // Each begin adds one lock, so two begins need two ends before the window is free to redraw.
    EXPECT_EQ(form->Pagers()->RedrawLockCount(), 2);
    appl.Services.ScreenUpdate(appl, false);
    appl.Services.ScreenUpdate(appl, false);
    EXPECT_EQ(form->Pagers()->RedrawLockCount(), 0);
    // Leaves appl.MainForm empty, which is the state the last call needs.
    port = std::move(appl.MainForm);
    appl.Services.ScreenUpdate(appl, true);  // no window: nothing
}

// Closing the main window asks the tool windows beside the forms too (a code editor with
// changes, say): one that is kept open keeps the main window and the program; once it
// lets its changes go, the main window closes with it.
TEST(MainFormWindowTest, ClosingTheMainWindowAsksTheToolWindowsFirst)
{
    // A window that asks on closing, as the code editor does, answered "keep" first.
    struct AskingWindow : QWidget {
        // Counts the close requests: 1 after the first attempt and 2 after the second show that
        // the tool window is asked once each time.
        int questions = 0;
        bool keep = true;
        // A top-level window without a parent, so Qt does not close it along with the main window.
        AskingWindow() : QWidget(nullptr, Qt::Window) {}
        void closeEvent(QCloseEvent* event) override
        {
            ++questions;
            if (keep)
                event->ignore();
            else
                event->accept();
        }
    };
    ui::SetInteractive(true);
    {
        TDAppl appl;
        TZMainForm window(appl);
        window.Show();
        AskingWindow tool;
        tool.show();
        QCoreApplication::processEvents();
        // The form's widget may sit inside another one, so window() is used to get the top-level
        // widget that a user would close.
        QWidget* main = window.Peer()->Widget()->window();

        main->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(tool.questions, 1);
        EXPECT_TRUE(tool.isVisible());
        EXPECT_TRUE(main->isVisible()) << "the main window closed though a tool window was kept";

        // The refused attempt must leave the main window able to close later, so the same widget
        // is closed again.
        tool.keep = false;
        main->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(tool.questions, 2);
        EXPECT_FALSE(tool.isVisible());
        EXPECT_FALSE(main->isVisible());
    }
    ui::SetInteractive(false);
}

}  // namespace
}  // namespace zentra
