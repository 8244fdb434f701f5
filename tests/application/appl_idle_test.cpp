// The idle handler's poll, Print Screen copy and pending message; the refresh of browse
// forms; the Word and Excel servers; the hand-over of the station.

#include "application/appl.h"
#include "application/appl_commands.h"
#include "application/appl_idle.h"
#include "core/config/parameters_row_source.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/peer.h"
#include "tests/application/hook_fixtures.h"
#include "tests/support/screen_input.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Wires up a client by hand: one server entry, its context, and that context as the main one. The
// agent request is replaced by a lambda that records what was asked and answers with reply, or
// throws when pollFails is set.
class IdleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        server = appl.AddServer("demo");
        server->ServerContext = std::make_unique<TZThread>();
        context = server->ServerContext.get();
        context->Application = server;
        context->LoginName = "maria";
        server->ServerAddress = "10.0.0.7";
        // Written with a backslash while the tests create and expect the folder with a slash, so
        // the program has to convert the path before it uses it.
        server->MyEditsFolder = dir.path() + "\\My Edits";
        appl.MainContext = context;
        appl.ClientRole = true;
        // The debug log has to be on, because a logged exception changes the last error text only
        // then, and several tests read that text.
        appl.DebugLog = 1;
        appl.SetTraceMemo([this](const QString& line) { traces << line; });
        appl.Services.SendAgentRequest = [this](TZThread&, const QString& agent, const QString& action,
                                                const QStringList& args, const QString& address) {
            // Recorded before the possible throw, so a failed poll counts as a request as well.
            // The order is agent, action, arguments joined by commas, address.
            requests << QStringList{agent, action, args.join(','), address};
            if (pollFails)
                throw Exception("server unreachable");
            return reply;
        };
    }
    // The command services are registered for this application object from outside it, so they are
    // withdrawn while the object still exists.
    void TearDown() override { ForgetApplCommandServices(appl); }

    TDAppl appl;
    QTemporaryDir dir;
    TZServer* server = nullptr;
    TZThread* context = nullptr;
    QList<QStringList> requests;
    QStringList traces;
    std::shared_ptr<TCommand> reply;
    bool pollFails = false;
};

// A window on the screen for the user's mouse and keys to reach the program by.
class ShownWindow {
public:
    ShownWindow()
    {
        // Interactive mode is switched on before the form is created and off only after it is
        // gone, so the form lives entirely within it.
        ui::SetInteractive(true);
        form = std::make_unique<test::HookForm>(nullptr);
        form->SetBounds(0, 0, 300, 200);
        form->Show();
    }
    ~ShownWindow()
    {
        form.reset();
        ui::SetInteractive(false);
    }
    QWidget* Widget() { return form->Peer() ? form->Peer()->Widget() : nullptr; }
    // The key going down or coming up in the window, as when it is held.
    void Key(Qt::Key key, bool down)
    {
        // The event goes to the native window, and the queue is emptied before returning, so the
        // key state has settled when the test calls the idle handler. Callers wrap this in
        // ASSERT_NO_FATAL_FAILURE because an assertion here ends only this method.
        QWindow* window = test::screen::nativeWindowOf(Widget());
        ASSERT_NE(window, nullptr);
        QTest::sendKeyEvent(down ? QTest::Press : QTest::Release, window, key, QString(), Qt::NoModifier);
        QCoreApplication::processEvents();
    }

private:
    std::unique_ptr<test::HookForm> form;
};

// A client polls for what the server parked for its user, also the one that hosts the
// application (its user is a participant like any other); a program without a user at the
// screen does not.
TEST_F(IdleTest, EveryClientPollsAndOnlyAfterFiveIdleSeconds)
{
    struct Case {
        bool client;
        bool hostedHere;
        int idleSeconds;
        bool polls;
    };
    // The limit is inclusive: 5 seconds poll and 4 do not. The last two rows show that without the
    // client role even 60 seconds bring no poll, wherever the application is hosted.
    const Case cases[] = {{true, false, 5, true}, {true, false, 4, false},   {true, true, 60, true},
                          {true, true, 4, false}, {false, false, 60, false}, {false, true, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.client << c.hostedHere << c.idleSeconds);
        requests.clear();
        appl.ClientRole = c.client;
        server->HostedHere = c.hostedHere;
        ApplicationIdleAfter(appl, c.idleSeconds);
        EXPECT_EQ(requests.size(), c.polls ? 1 : 0);
    }
    // The last case sends nothing and the list was cleared before it, so value(0) below is the
    // request of the next call.
    ASSERT_EQ(requests.size(), 0);
    appl.ClientRole = true;
    server->HostedHere = false;
    ApplicationIdleAfter(appl, 5);
    // The argument is the context's LoginName and the address is the server's ServerAddress, both
    // from SetUp.
    EXPECT_EQ(requests.value(0), (QStringList{"SERVER_AG", "get_client_messages", "maria", "10.0.0.7"}));
}

TEST_F(IdleTest, APointerJustMovedMeansTheUserIsNotIdle)
{
    // Two different targets guarantee at least one real movement, even if the pointer already
    // rested on the first. ApplicationIdle is used here because it is given no number of seconds
    // and must find out itself how long the user has been idle.
    ShownWindow window;
    ASSERT_NO_FATAL_FAILURE(test::screen::MoveTo(window.Widget(), QPoint(40, 30)));
    ASSERT_NO_FATAL_FAILURE(test::screen::MoveTo(window.Widget(), QPoint(60, 50)));
    ApplicationIdle(appl);
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(IdleTest, TheReplyRunsAsAReceivedCommandAndAFailedPollIsLoggedAndRepeated)
{
    int executed = 0;
    // A received command must run without a reply being wanted and in the main context. Returning
    // null is enough, as nobody waits for an answer.
    RegisterApplCommandServices(appl, {[&](TCommand&, bool replyWanted, TZThread& ctx) -> CommandReply {
                                           EXPECT_FALSE(replyWanted);
                                           EXPECT_EQ(&ctx, context);
                                           ++executed;
                                           return nullptr;
                                       },
                                       {}});
    // The command is opaque here; a stand-in address is never read.
    static char stand_in;
    // The deleter does nothing because the address belongs to a static variable and must not be
    // freed.
    reply = std::shared_ptr<TCommand>(reinterpret_cast<TCommand*>(&stand_in), [](TCommand*) {});
    ApplicationIdleAfter(appl, 10);
    EXPECT_EQ(executed, 1);

    // reply stays set while the poll fails, so the count shows that the failed poll ran nothing
    // and the next one worked: executed is 1 before, 1 after the failure and 2 at the end.
    pollFails = true;
    EXPECT_NO_THROW(ApplicationIdleAfter(appl, 10));
    EXPECT_EQ(appl.LastErrorText(), "server unreachable");
    pollFails = false;
    ApplicationIdleAfter(appl, 10);
    EXPECT_EQ(executed, 2);
}

TEST_F(IdleTest, ThePendingDemoMessageIsShownOnceAndThePlaybackResumes)
{
    int resumed = 0;
    appl.Services.ResumeDemoPlayback = [&] { ++resumed; };
    // Zero idle seconds keep the server poll out of this test. With no message pending, playback
    // must not resume.
    ApplicationIdleAfter(appl, 0);
    EXPECT_EQ(resumed, 0);
    appl.SetPendingUserMessage("Step 3: fill in the order");
    ApplicationIdleAfter(appl, 0);
    // The second call finds the message already taken, so resumed stays at 1.
    ApplicationIdleAfter(appl, 0);
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(appl.TakePendingUserMessage().isEmpty());
}

// Feeds a single parameter into the real parameter loading. Queries other than the parameter query
// get no rows.
class ParameterRows : public RowSource {
public:
    explicit ParameterRows(QString value) : m_value(std::move(value)) {}
    void Run(const QStringList& sql, const std::function<void(const TextRow&)>& onRow) override
    {
        if (sql == TZParameters::ParameterQueryLines())
            onRow(TextRow({"PCODE", "PVAL", "PVAL2"}, {"OV_SAVEPRINTSCREENTOFILE", m_value, ""}));
    }

private:
    QString m_value;
};

TEST_F(IdleTest, PrintScreenSavesOneNumberedPictureOnlyWhenTheParameterSaysSo)
{
    QDir().mkpath(dir.path() + "/My Edits");
    // Number 1 is taken on disk, so the next picture has to be Screenshot2.jpg.
    QFile taken(dir.path() + "/My Edits/Screenshot1.jpg");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    QStringList saved;
    appl.Services.SaveScreenshotJpeg = [&](const QString& path) { saved << path; };
    // Reloads the server's parameters in place, so the value can change in the middle of the test
    // while the window stays open.
    auto setParameter = [&](const QString& value) {
        ParameterRows rows(value);
        server->Parameters.Reload(rows, "maria");
    };
    ShownWindow window;

    setParameter("FALSE");
    ASSERT_NO_FATAL_FAILURE(window.Key(Qt::Key_Print, true));
    ApplicationIdleAfter(appl, 0);
    EXPECT_TRUE(saved.isEmpty());
    // Released before the parameter turns to TRUE; otherwise the next step would not test a key
    // that is up.
    ASSERT_NO_FATAL_FAILURE(window.Key(Qt::Key_Print, false));

    setParameter("TRUE");
    ApplicationIdleAfter(appl, 0);
    EXPECT_TRUE(saved.isEmpty());  // the key is not down
    ASSERT_NO_FATAL_FAILURE(window.Key(Qt::Key_Print, true));
    ApplicationIdleAfter(appl, 0);
    ApplicationIdleAfter(appl, 0);  // still held: no second picture
    // Over the whole press there are three idle calls, two with the key down and one after its
    // release, and together they may save only one picture.
    ASSERT_NO_FATAL_FAILURE(window.Key(Qt::Key_Print, false));
    ApplicationIdleAfter(appl, 0);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].endsWith("/My Edits/Screenshot2.jpg")) << saved[0].toStdString();
}

class RefreshTest : public IdleTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, as it creates the server and the main context this
        // test class builds on.
        IdleTest::SetUp();
        form = std::make_unique<test::HookForm>(nullptr);
        appl.Services.BrowseFilter = [this](TDForm*, const QString&, int mode) {
            // The mode is noted before the possible throw, so a failing filter is still counted.
            modes << mode;
            if (filterFails)
                throw Exception("query failed");
        };
    }
    std::unique_ptr<test::HookForm> form;
    QList<int> modes;
    bool filterFails = false;
};

TEST_F(RefreshTest, BrowseFormsAndFormsWithAListAreFilteredAgain)
{
    struct Case {
        int mode;
        bool hasList;
        bool refreshed;
    };
    // Either condition is enough: browse mode without a list and another mode with a list are both
    // refreshed, while mode 1 without a list is left alone.
    for (const Case& c : {Case{hook_mode::Browse, false, true}, Case{1, false, false}, Case{1, true, true}}) {
        modes.clear();
        form->mode = c.mode;
        form->hasList = c.hasList;
        Refresh(appl, form.get());
        EXPECT_EQ(modes.size(), c.refreshed ? 1 : 0) << c.mode << c.hasList;
        // The default 4 lets the case without a refresh pass; where a filter ran, its mode must
        // really be 4.
        EXPECT_EQ(modes.value(0, 4), 4);
    }
}

TEST_F(RefreshTest, ATimerRefreshesTheFormItsTagHoldsAndNothingOnceTheFormIsGone)
{
    form->mode = hook_mode::Browse;
    form->Show();
    TComponent timer(nullptr);
    // The tag carries the form's address as a plain number, so nothing updates it when the form is
    // deleted.
    timer.SetTag(qint64(reinterpret_cast<quintptr>(form.get())));
    Refresh(appl, &timer);
    EXPECT_EQ(modes, QList<int>{4});
    // From here the tag holds the address of a deleted form. Refresh has to find out that the form
    // no longer exists before touching it; the unchanged list shows that no filter was called.
    form.reset();
    Refresh(appl, &timer);
    EXPECT_EQ(modes, QList<int>{4});
    Refresh(appl, nullptr);
}

TEST_F(RefreshTest, AFailingFilterIsLogged)
{
    form->mode = hook_mode::Browse;
    // Browse mode makes sure the filter is reached, so the exception comes from inside the refresh
    // and must end in the log, not at the caller.
    filterFails = true;
    EXPECT_NO_THROW(Refresh(appl, form.get()));
    EXPECT_EQ(appl.LastErrorText(), "query failed");
}

TEST_F(IdleTest, SupportUserHandsTheStationOverAndBack)
{
    QStringList sql, messages;
    // Plays the user table in both directions, from name to key and from key to name. The name
    // matches only with its quote doubled, so an unescaped statement finds no row.
    appl.Services.SelectRows = [&](TZThread&, const QStringList& lines) {
        sql << lines;
        ResultRow row;
        if (lines.join(' ').contains("WHERE (UNAME='O''Brien')"))
            row.insert("OV_USER", "42");
        else if (lines.join(' ').contains("WHERE (OV_USER=42)"))
            row.insert("UNAME", "O'Brien");
        return row.isEmpty() ? QList<ResultRow>{} : QList<ResultRow>{row};
    };
    appl.Services.ShowUserMessage = [&](const QString& key, const QString& text) { messages << key + ":" + text; };
    context->UserName = "maria";
    context->UserKey = "7";

    // The first call saves the present name and takes over the name and key of the other user.
    SupportUser(appl, "O'Brien");
    EXPECT_EQ(sql.value(0), "SELECT OV_USER FROM OV_USER WHERE (UNAME='O''Brien')");
    EXPECT_EQ(context->UserName, "O'Brien");
    EXPECT_EQ(context->UserKey, "42");
    EXPECT_EQ(context->SavedUserName, "maria");

    // The same call again, now with a saved user in the context, goes back instead: name and key
    // are restored and the saved name is emptied.
    SupportUser(appl, "O'Brien");
    EXPECT_EQ(context->UserName, "maria");
    EXPECT_EQ(context->UserKey, "7");
    EXPECT_TRUE(context->SavedUserName.isEmpty());
    // Index 1 is the second message; one was already shown for the hand-over.
    EXPECT_EQ(messages.value(1), "A_USERS_MESSAGE:User Station returned to User : maria");

    // A name no user has changes nothing.
    EXPECT_THROW(SupportUser(appl, "nobody"), Exception);
    // The lookup gave no row, and the exception must come before the context is changed.
    EXPECT_EQ(context->UserName, "maria");
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

TEST(FByTableName, TheNewestFormOnTheTableWins)
{
    // Stand-in addresses for the run-time forms; never dereferenced.
    static char first, second, other;
    auto make = [](const QString& source, char* tag) {
        // Created under Application(), because FByTableName is given only a name and has to find
        // the forms by itself. The unique_ptr deletes a form earlier when the test needs it gone.
        auto* form = new test::HookForm(Application());
        form->source = source;
        form->runForm = reinterpret_cast<TDForm*>(tag);
        return std::unique_ptr<test::HookForm>(form);
    };
    auto a = make("ORDERS", &first);
    auto b = make("ORDERS", &second);
    auto c = make("CUSTOMERS", &other);
    // This form has an empty table name, yet the lookup of an empty name below must still give
    // null and not this form.
    auto noGroup = make("", &other);
    EXPECT_EQ(FByTableName("ORDERS"), reinterpret_cast<TDForm*>(&second));
    EXPECT_EQ(FByTableName("CUSTOMERS"), reinterpret_cast<TDForm*>(&other));
    // The comparison is case sensitive.
    EXPECT_EQ(FByTableName("orders"), nullptr);
    EXPECT_EQ(FByTableName(""), nullptr);
    // With the newer form deleted, the older one on the same table becomes the answer.
    b.reset();
    EXPECT_EQ(FByTableName("ORDERS"), reinterpret_cast<TDForm*>(&first));
}

}  // namespace
}  // namespace zentra
