/*
 * Checks how nested begins, commits and rollbacks of a session are reduced to one real
 * transaction. A level in the session counts open begins: only the outermost begin and the end
 * that brings the level back to 0 reach the connection, and the rest are counted and traced. A
 * recording connection stands in for the database, so the tests compare its calls, the level and
 * the trace lines. The last test runs two sessions on separate threads to show that inner calls
 * don't block.
 */
#include "storage/sql/sql_transactions.h"
#include "tests/storage/schema_fixture.h"

#include "platform/base/exception.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

using namespace zentra;

namespace {

// A connection that records what reaches the database.
class FakeConnection : public TTransactionConnection {
public:
    // What InTransaction reports. A test may set it directly to imitate a transaction begun
    // elsewhere.
    bool open = false;
    // While set, each call throws and is neither recorded nor allowed to change open.
    bool refuse = false;
    QStringList calls;

    bool InTransaction() const override { return open; }
    void BeginTrans() override
    {
        // Comes before the flag changes, so a refused begin leaves the connection without a
        // transaction.
        act("begin");
        open = true;
    }
    void CommitTrans() override
    {
        act("commit");
        open = false;
    }
    void RollbackTrans() override
    {
        act("rollback");
        open = false;
    }

private:
    void act(const QString& what)
    {
        if (refuse)
            throw Exception(what + " refused");
        calls.append(what);
    }
};

// One session with its connection, level and collected traces. The context is built from
// connection and level, so both must be declared before it. Its 7 is the thread number in the
// traces, and true turns tracing on. The trace function captures this, so a Session must not be
// copied or moved: the new object would write into the old one's traces.
struct Session {
    FakeConnection connection;
    qint32 level = 0;
    TTransSession context{connection, level, 7, true};
    QStringList traces;
    TransTrace trace = [this](const QString& line) { traces.append(line); };
};

}  // namespace

// The level goes 0, 1, 2, 1, 0. A begin traces the level before raising it and a commit after
// lowering it, so both inner calls show lev=1 and both outer ones lev=0.
TEST(SqlTransactions, OnlyTheOutermostCommitReachesTheDatabase)
{
    Session s;
    SessionBeginTrans(&s.context, s.trace);
    SessionBeginTrans(&s.context, s.trace);
    SessionCommitTrans(&s.context, s.trace);
    EXPECT_EQ(s.connection.calls, QStringList{"begin"});
    SessionCommitTrans(&s.context, s.trace);
    EXPECT_EQ(s.connection.calls, (QStringList{"begin", "commit"}));
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.traces, (QStringList{"BEGINTRANS thr=7 lev=0", "SKIPPED : NESTED BEGINTRANS thr=7 lev=1",
                                     "SKIPPED : NESTED COMMITTRANS thr=7 lev=1", "COMMITTRANS thr=7 lev=0"}));
}

TEST(SqlTransactions, InnerRollbackIsOnlyCounted)
{
    Session s;
    SessionBeginTrans(&s.context, s.trace);
    SessionBeginTrans(&s.context, s.trace);
    SessionRollbackTrans(&s.context, s.trace);
    SessionCommitTrans(&s.context, s.trace);
    // The inner rollback undoes nothing: the outer commit still goes through with all the work
    // done so far.
    EXPECT_EQ(s.connection.calls, (QStringList{"begin", "commit"}));
    EXPECT_EQ(s.traces[2], "SKIPPED : NESTED ROLLBACKTRANS thr=7 lev=1");

    // The level is 0 again, so this begin is an outermost one and its rollback reaches the
    // connection.
    SessionBeginTrans(&s.context, s.trace);
    SessionRollbackTrans(&s.context, s.trace);
    EXPECT_EQ(s.connection.calls.last(), "rollback");
    EXPECT_EQ(s.traces.last(), "ROLLBACKTRANS thr=7 lev=0");
}

TEST(SqlTransactions, ABeginOnABusyConnectionCountsAsNested)
{
    Session s;
    // The begin finds the connection busy and isn't sent, though the level is 0. It still raises
    // the level to 1, so the commit lowers it to 0 and is sent.
    s.connection.open = true;  // a transaction opened elsewhere
    SessionBeginTrans(&s.context, s.trace);
    SessionCommitTrans(&s.context, s.trace);  // ends that outer transaction
    EXPECT_EQ(s.connection.calls, QStringList{"commit"});
    EXPECT_EQ(s.traces.first(), "SKIPPED : NESTED BEGINTRANS thr=7 lev=0");
}

TEST(SqlTransactions, RefusalsAndUnbalancedCalls)
{
    Session s;
    s.connection.refuse = true;
    EXPECT_THROW(SessionBeginTrans(&s.context, s.trace), Exception);
    // A refused begin isn't counted, so no commit is owed for it.
    EXPECT_EQ(s.level, 0);
    s.level = 1;
    EXPECT_THROW(SessionCommitTrans(&s.context, s.trace), Exception);
    // A refused commit is counted: the level is lowered although the transaction wasn't committed.
    EXPECT_EQ(s.level, 0);
    // Lines are traced only after the connection has accepted the call.
    EXPECT_TRUE(s.traces.isEmpty());

    s.connection.refuse = false;
    SessionCommitTrans(&s.context, s.trace);  // without a begin: only counted
    // The level isn't held at 0. It falls to -1, and the connection isn't called.
    EXPECT_EQ(s.level, -1);
    EXPECT_EQ(s.traces, QStringList{"SKIPPED : NESTED COMMITTRANS thr=7 lev=-1"});
    EXPECT_TRUE(s.connection.calls.isEmpty());
}

TEST(SqlTransactions, TracesOnlyWhenAskedExceptWithoutSession)
{
    Session s;
    s.context.traced = false;
    SessionBeginTrans(&s.context, s.trace);
    SessionCommitTrans(&s.context, s.trace);
    EXPECT_TRUE(s.traces.isEmpty());
    EXPECT_EQ(s.connection.calls, (QStringList{"begin", "commit"}));

    // Without a session there is no level or tracing flag to consult, so the error is reported in
    // any case, with thread 0 and an empty level. Nothing is thrown.
    SessionBeginTrans(nullptr, s.trace);
    SessionRollbackTrans(nullptr, s.trace);
    SessionCommitTrans(nullptr, s.trace);
    EXPECT_EQ(s.traces, (QStringList{"ERROR : THREAD NOT FOUND IN NESTED BEGINTRANS thr=0 lev=",
                                     "ERROR : THREAD NOT FOUND IN NESTED ROLLBACKTRANS thr=0 lev=",
                                     "ERROR : THREAD NOT FOUND IN NESTED COMMITTRANS thr=0 lev="}));
}

// Two sessions on one database: the outer begin of the second waits (as SQLite's does)
// while the first holds its transaction open. The first session's inner begin and its
// commits must still go through, or the two wait for each other.
TEST(SqlTransactions, AnInnerBeginDoesNotWaitForAnotherSessionsOuterBegin)
{
    // Guards the two flags below, which both threads read and write.
    std::mutex lock;
    std::condition_variable changed;
    bool firstOpen = false;
    bool secondWaiting = false;

    // Waits before its begin, as a database locked by another session would. Inner begins don't
    // reach the connection and so never wait here.
    class DatabaseLock : public FakeConnection {
    public:
        std::function<void()> waitForFree;
        void BeginTrans() override
        {
            waitForFree();
            FakeConnection::BeginTrans();
        }
    };
    Session first;
    Session second;
    DatabaseLock secondConnection;
    // Uses the second session's level but the waiting connection, so the connection inside second
    // stays idle.
    TTransSession secondContext{secondConnection, second.level, 8, false};
    secondConnection.waitForFree = [&] {
        std::unique_lock guard(lock);
        secondWaiting = true;
        changed.notify_all();
        // The wait gives up the lock, so the main thread can go on and change the flags. The time
        // limit keeps a failing test from hanging.
        changed.wait_for(guard, std::chrono::seconds(10), [&] { return !firstOpen; });
    };

    SessionBeginTrans(&first.context, first.trace);
    {
        // Set before the second thread starts, so its begin is sure to find the database taken.
        std::lock_guard guard(lock);
        firstOpen = true;
    }
    auto secondBegin = std::async(std::launch::async, [&] { SessionBeginTrans(&secondContext, second.trace); });
    {
        std::unique_lock guard(lock);
        // The inner work may start only when the other begin is already waiting; otherwise the two
        // might not overlap and the test would show nothing.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return secondWaiting; }));
    }

    auto innerWork = std::async(std::launch::async, [&] {
        SessionBeginTrans(&first.context, first.trace);
        SessionCommitTrans(&first.context, first.trace);
    });
    // A nested transaction that waited for the other session would never be ready.
    EXPECT_EQ(innerWork.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Passes on an exception thrown on the other thread, which would otherwise go unnoticed.
    innerWork.get();
    SessionCommitTrans(&first.context, first.trace);
    {
        // Changed under the lock and then announced, so the waiting begin can't miss it and sit
        // out its time limit.
        std::lock_guard guard(lock);
        firstOpen = false;
    }
    changed.notify_all();
    secondBegin.get();
    EXPECT_EQ(first.connection.calls, (QStringList{"begin", "commit"}));
    EXPECT_EQ(secondConnection.calls, QStringList{"begin"});
    // The second session's begin went through in the end and is still open.
    EXPECT_EQ(second.level, 1);
}
