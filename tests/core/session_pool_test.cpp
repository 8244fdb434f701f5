// Session contexts and their pool on a real SQLite database file: reuse order, remote
// applications, failed connects, release, many threads at once; and the small session
// services (named values, translations, application parameters).

#include "application/appl.h"
#include "core/config/parameters.h"
#include "core/config/parameters_row_source.h"
#include "core/config/translations.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zentra {
namespace {

// The same rows for every statement (the second statement of a load gets none).
class CannedRows : public RowSource {
public:
    CannedRows(QStringList names, QList<QStringList> rows) : m_names(std::move(names)), m_rows(std::move(rows)) {}
    void Run(const QStringList&, const std::function<void(const TextRow&)>& onRow) override
    {
        // Only the first run delivers rows, so one object serves one load.
        if (m_runs++ == 0)
            for (const QStringList& row : m_rows)
                onRow(TextRow(m_names, row));
    }

private:
    QStringList m_names;
    QList<QStringList> m_rows;
    int m_runs = 0;
};

// Sets up two applications, demo and far, with a pool on top. The main context of demo exists from
// the start but enters the pool only when a test passes it to AcquireSessionContext.
class SessionPoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        server = app.AddServer(QStringLiteral("demo"));
        server->Local = true;
        server->DbConnection =
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath("data.mdb");
        server->ServerContext = std::make_unique<TZThread>();
        server->ServerContext->Translations = std::make_shared<TUMessagesHolder>();
        remote = app.AddServer(QStringLiteral("far"));
        remote->Local = false;
        // The same database as demo, so a far session without a connection can only be due to
        // Local being false.
        remote->DbConnection = server->DbConnection;
        pool.SetEntryFailureHandler([this](const QString& key, const QString& text) { failures << key + u'|' + text; });
    }

    // Members are destroyed from the bottom up: the pool goes before app, which owns the main
    // context the pool may list, and the folder goes last, after the objects that use its database
    // files.
    QTemporaryDir dir;
    TDAppl app;
    TZServer* server = nullptr;
    TZServer* remote = nullptr;
    TSessionPool pool{app};
    QStringList failures;
};

TEST_F(SessionPoolTest, ReuseStartsOnceThePoolHoldsTwo)
{
    // Passing a context makes the pool take in that very object; without the third argument it
    // picks a free one or makes a new one.
    TZThread* main = pool.AcquireSessionContext("DEMO", "exe", server->ServerContext.get());
    ASSERT_EQ(main, server->ServerContext.get());
    // Nothing in the fixture sets a flavour, so the acquire has to fill it in.
    EXPECT_EQ(main->SqlFlavour, "MSACCESS");
    pool.ReleaseSessionContext(main);
    EXPECT_TRUE(main->Free);
    EXPECT_FALSE(main->Connection);

    // One free context in the pool: a new one is made all the same.
    TZThread* second = pool.AcquireSessionContext("demo", "web");
    EXPECT_NE(second, main);
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(second->CallerType, "web");
    EXPECT_TRUE(second->Connection && second->Connection->isConnected());
    // Sessions share the main context's translations holder instead of loading their own.
    EXPECT_EQ(second->Translations, server->ServerContext->Translations);

    // From now on the first free context in pool order is taken.
    TZThread* third = pool.AcquireSessionContext("demo", "exe");
    // The pool holds two now, main free and second in use, so main is handed out again and the
    // count stays at 2.
    EXPECT_EQ(third, main);
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(app.PoolCount.load(), 2);
}

TEST_F(SessionPoolTest, ReleasedContextIsSetUpFromScratch)
{
    // Fills the first entry and keeps it busy. The next context is then the second, and from two
    // on a released one is reused, which is why b can be expected to equal a.
    pool.AcquireSessionContext("demo", "exe", server->ServerContext.get());
    TZThread* a = pool.AcquireSessionContext("demo", "exe");
    SetThrVal(a, "x", "1");
    a->TransLevel = 3;
    pool.ReleaseSessionContext(a);
    // Named values are gone at the release already, before anyone takes the context again.
    EXPECT_FALSE(a->HasNamedValues());
    TZThread* b = pool.AcquireSessionContext("demo", "exe");
    ASSERT_EQ(b, a);
    EXPECT_EQ(b->TransLevel, 0);
    EXPECT_EQ(GetThrVal(b, "x"), "");
    EXPECT_FALSE(b->Free);

    TZThread stranger;
    pool.ReleaseSessionContext(&stranger);  // not pooled: nothing happens
    EXPECT_FALSE(stranger.Free);
}

// An acquire starts a session and a release ends it: the application's hooks run for
// every pooled session, the end's while the session still has its connection.
TEST_F(SessionPoolTest, AcquireAndReleaseRunTheApplicationsSessionHooks)
{
    QStringList heard;
    server->Slots().AddHook(SessionEvent::Start,
                            [&](TZThread& session) { heard << QStringLiteral("start %1").arg(session.CallerType); });
    // Looks at the connection, so the test fails if a release takes the connection away before it
    // runs the end hooks.
    server->Slots().AddHook(SessionEvent::End, [&](TZThread& session) {
        heard << QStringLiteral("end connected=%1").arg(session.Connection && session.Connection->isConnected());
    });
    pool.AcquireSessionContext("demo", "exe", server->ServerContext.get());
    TZThread* web = pool.AcquireSessionContext("demo", "web");
    pool.ReleaseSessionContext(web);
    TZThread stranger;
    pool.ReleaseSessionContext(&stranger);  // not pooled: no session of the pool ends
    // The main session is still held, so there is one end for two starts.
    EXPECT_EQ(heard, (QStringList{"start exe", "start web", "end connected=1"}));
}

TEST_F(SessionPoolTest, AReleasedContextKeepsItsCleanConnectionForTheSameDatabase)
{
    pool.AcquireSessionContext("demo", "exe", server->ServerContext.get());
    TZThread* a = pool.AcquireSessionContext("demo", "exe");
    // The object's address is remembered to tell a kept connection from one newly opened on the
    // same file.
    db::Connection* first = a->Connection.get();
    pool.ReleaseSessionContext(a);
    EXPECT_FALSE(a->Connection) << "a free context has no connection in use";
    ASSERT_EQ(pool.AcquireSessionContext("demo", "exe"), a);
    EXPECT_EQ(a->Connection.get(), first);
    EXPECT_TRUE(a->Connection->isConnected());
    EXPECT_EQ(a->SqlFlavour, "MSACCESS");

    // Left in a transaction: closed, its changes rolled back, and the next one is new.
    a->Connection->execute("CREATE TABLE T (X INTEGER)");
    a->Connection->beginTrans();
    a->Connection->execute("INSERT INTO T (X) VALUES (1)");
    pool.ReleaseSessionContext(a);
    EXPECT_FALSE(pool.KeepsConnectionOf(a));
    ASSERT_EQ(pool.AcquireSessionContext("demo", "exe"), a);
    EXPECT_FALSE(a->Connection->inTransaction());
    // Zero rows deleted shows two things at once: T exists, and the inserted row was rolled back.
    EXPECT_EQ(a->Connection->execute("DELETE FROM T"), 0);

    // A temp table left behind would shadow the table of that name for the next user.
    pool.ReleaseSessionContext(a);
    ASSERT_EQ(pool.AcquireSessionContext("demo", "exe"), a);
    // SQLite looks for an unqualified T among the temp tables first, and a temp table lasts as
    // long as its connection, so closing the connection removes it.
    a->Connection->execute("CREATE TEMP TABLE T (Y INTEGER)");
    pool.ReleaseSessionContext(a);
    EXPECT_FALSE(pool.KeepsConnectionOf(a));
    ASSERT_EQ(pool.AcquireSessionContext("demo", "exe"), a);
    // Column X exists only in the database's own table, so this statement would fail on the temp
    // one, which has just Y.
    EXPECT_EQ(a->Connection->execute("INSERT INTO T (X) VALUES (2)"), 1) << "the table of the database again";

    // Another database: opened anew.
    pool.ReleaseSessionContext(a);
    // Makes sure that there is a kept connection to turn down; otherwise a newly opened one would
    // prove nothing.
    ASSERT_TRUE(pool.KeepsConnectionOf(a));
    server->DbConnection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath("other.mdb");
    ASSERT_EQ(pool.AcquireSessionContext("demo", "exe"), a);
    EXPECT_EQ(a->Connection->connectionString(), server->DbConnection);
    EXPECT_FALSE(pool.KeepsConnectionOf(a));
}

TEST_F(SessionPoolTest, UnknownRemoteAndUnreachableApplications)
{
    // An unknown name gives null and leaves no entry behind in the pool.
    EXPECT_EQ(pool.AcquireSessionContext("nobody", "exe"), nullptr);
    EXPECT_EQ(pool.Count(), 0);

    TZThread* far = pool.AcquireSessionContext("far", "exe");
    ASSERT_TRUE(far);
    EXPECT_FALSE(far->Connection);
    pool.ReleaseSessionContext(far);
    EXPECT_TRUE(far->Free);

    // SQLite can create a missing file but not the folders above it, so this connect fails.
    server->DbConnection =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath("no/such/dir/x.mdb");
    // A failed connect still gives a context, with a closed connection in it. A caller therefore
    // has to check isConnected and not only for null.
    TZThread* broken = pool.AcquireSessionContext("demo", "exe");
    ASSERT_TRUE(broken);
    ASSERT_TRUE(broken->Connection);
    EXPECT_FALSE(broken->Connection->isConnected());
    // One report in total: the unknown and the remote application above did not reach the failure
    // handler.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("ERROR_IN_ENTERING_APPLICATION|"));
}

TEST_F(SessionPoolTest, ManyThreadsShareThePool)
{
    pool.AcquireSessionContext("demo", "exe", server->ServerContext.get());
    std::atomic<int> broken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                // Makes 6 * 15 = 90 leases in all. Each ends with its round of the loop, on the
                // continue path too.
                TSessionLease lease(pool, "demo", "web");
                if (!lease || lease->Free || !lease->Connection || !lease->Connection->isConnected()) {
                    ++broken;
                    continue;
                }
                // If two threads held the same context, one could overwrite the other's number,
                // and the comparison below would notice.
                SetThrVal(lease.get(), "who", QString::number(t));
                lease->Connection->execute("SELECT 1");
                if (GetThrVal(lease.get(), "who") != QString::number(t))
                    ++broken;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(broken.load(), 0);
    // The held main session plus at most six leases at one time make 7; more would mean that free
    // contexts were passed over.
    EXPECT_LE(pool.Count(), 7);
    // Starts at 1 because entry 0 is the main session, which is still in use.
    for (int i = 1; i < pool.Count(); ++i)
        EXPECT_TRUE(pool.At(i)->Free);
    EXPECT_FALSE(pool.At(0)->Free);
}

TEST_F(SessionPoolTest, LeaseGivesTheContextBackOnAnError)
{
    pool.AcquireSessionContext("demo", "exe", server->ServerContext.get());
    // Declared outside the try block: the lease is gone after the throw, but the context stays in
    // the pool and can still be looked at.
    TZThread* leased = nullptr;
    try {
        TSessionLease lease(pool, "demo", "web");
        leased = lease.get();
        throw std::runtime_error("request failed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(leased);
    EXPECT_TRUE(leased->Free);
    EXPECT_FALSE(leased->Connection);
    TSessionLease none(pool, "nobody", "web");
    EXPECT_FALSE(none);
}

TEST(SessionServices, NamedValues)
{
    TZThread context;
    EXPECT_EQ(GetThrVal(&context, "a"), "");
    // Stored out of alphabetical order and later asked for as "C": neither the order of storing
    // nor the letter case matters.
    SetThrVal(&context, "b", "2");
    SetThrVal(&context, "a", "1");
    SetThrVal(&context, "c", "3");
    EXPECT_EQ((QStringList{GetThrVal(&context, "a"), GetThrVal(&context, "b"), GetThrVal(&context, "C")}),
              (QStringList{"1", "2", "3"}));
    SetThrVal(&context, "A", "later");
    EXPECT_EQ(GetThrVal(&context, "a"), "later");
}

TEST(SessionServices, TranslateText)
{
    QTemporaryDir dir;
    TZThread context;
    // Without a translations holder the key itself is the answer.
    EXPECT_EQ(TranslateText(&context, "DLG_YES"), "DLG_YES");
    context.Translations = std::make_shared<TUMessagesHolder>();
    // MSG1 is the key and GREEK picks MSG3, so DLG_YES gives the Greek word and not "Yes" from
    // MSG2.
    CannedRows rows(
        {"OV_UMESSAGE", "MNUMBER", "MSG1", "MSG2", "MSG3", "OV_LANGUAGE"},
        {{"1", "10", "DLG_YES", "Yes", "Ναι", "HELLENIC"}, {"2", "11", "", "empty key", "κενό", "HELLENIC"}});
    ASSERT_EQ(context.Translations->Reload(rows, "GREEK", dir.path()), "");
    EXPECT_EQ(TranslateText(&context, "DLG_YES"), QString::fromUtf8("Ναι"));
    // The row with the empty key must not answer here: empty text stays empty.
    EXPECT_EQ(TranslateText(&context, ""), "");
    EXPECT_EQ(TranslateText(&context, "DLG_NO"), "DLG_NO");
}

TEST(SessionServices, ApplicationParameters)
{
    TZServer application("DEMO");
    EXPECT_EQ(GetAppParam(&application, "OV_X"), "");
    EXPECT_EQ(GetAppParamInt(&application, "OV_UI_GRID_ROW_HEIGHT"), 28);
    // A filled PVAL2 wins over PVAL, so OV_X gives "b". The caption height has an empty PVAL2 and
    // falls back to 35.
    CannedRows rows(
        {"PCODE", "PVAL", "PVAL2"},
        {{"OV_X", "a", "b"}, {"OV_UI_GRID_ROW_HEIGHT", "0", ""}, {"OV_UI_GRID_ROW_CAPTION_HEIGHT", "35", ""}});
    ASSERT_EQ(application.Parameters.Reload(rows, "user"), "");
    EXPECT_EQ(GetAppParam(&application, "OV_X"), "b");
    // A stored 0 does not count as a row height, so the default of 28 from before the load still
    // holds.
    EXPECT_EQ(GetAppParamInt(&application, "OV_UI_GRID_ROW_HEIGHT"), 28);
    EXPECT_EQ(GetAppParamInt(&application, "OV_UI_GRID_ROW_CAPTION_HEIGHT"), 35);
    EXPECT_EQ(GetAppParamInt(&application, "OV_OTHER"), 0);
}

}  // namespace
}  // namespace zentra
