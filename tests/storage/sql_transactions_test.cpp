#include "storage/sql_transactions.h"
#include "tests/storage/schema_fixture.h"

#include "platform/base/exception.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace zentra;

namespace {

// A connection that records what reaches the database.
class FakeConnection : public TTransactionConnection {
public:
    bool open = false;
    bool refuse = false;
    QStringList calls;

    bool InTransaction() const override { return open; }
    void BeginTrans() override
    {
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

struct Session {
    FakeConnection connection;
    qint32 level = 0;
    TTransSession context{connection, level, 7, true};
    QStringList traces;
    TransTrace trace = [this](const QString& line) { traces.append(line); };
};

}  // namespace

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
    EXPECT_EQ(s.connection.calls, (QStringList{"begin", "commit"}));
    EXPECT_EQ(s.traces[2], "SKIPPED : NESTED ROLLBACKTRANS thr=7 lev=1");

    SessionBeginTrans(&s.context, s.trace);
    SessionRollbackTrans(&s.context, s.trace);
    EXPECT_EQ(s.connection.calls.last(), "rollback");
    EXPECT_EQ(s.traces.last(), "ROLLBACKTRANS thr=7 lev=0");
}

TEST(SqlTransactions, ABeginOnABusyConnectionCountsAsNested)
{
    Session s;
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
    EXPECT_EQ(s.level, 0);
    s.level = 1;
    EXPECT_THROW(SessionCommitTrans(&s.context, s.trace), Exception);
    EXPECT_EQ(s.level, 0);
    EXPECT_TRUE(s.traces.isEmpty());

    s.connection.refuse = false;
    SessionCommitTrans(&s.context, s.trace);  // without a begin: only counted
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

    SessionBeginTrans(nullptr, s.trace);
    SessionRollbackTrans(nullptr, s.trace);
    SessionCommitTrans(nullptr, s.trace);
    EXPECT_EQ(s.traces, (QStringList{"ERROR : THREAD NOT FOUND IN NESTED BEGINTRANS thr=0 lev=",
                                     "ERROR : THREAD NOT FOUND IN NESTED ROLLBACKTRANS thr=0 lev=",
                                     "ERROR : THREAD NOT FOUND IN NESTED COMMITTRANS thr=0 lev="}));
}
