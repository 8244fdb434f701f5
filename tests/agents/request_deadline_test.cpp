// A statement sent through the network that would run for ever: it is stopped at its
// deadline, or as soon as its sender hangs up, while other users' queries are answered
// meanwhile; the result of any statement is bounded in rows.

#include "query_fixture.h"

#include "comm/command_codec.h"
#include "comm/remote_client.h"
#include "comm/remote_service.h"
#include "platform/base/registry.h"
#include "platform/db/connection.h"
#include "remote/request_statement_bounds.h"
#include "tests/comm/loopback_peers.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace zentra::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString kEndless =
    QStringLiteral("WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT MAX(X) AS M FROM C");

class RequestDeadline : public QueryFixture {
protected:
    void configureRemote(TApplRemote&) override
    {
        application->RegistryKeyName = QStringLiteral("DEMO");
        writeSettings({QString::number(statementSeconds), "1000"});
    }
    void TearDown() override
    {
        writeSettings({});
        QueryFixture::TearDown();
    }

    void writeSettings(const QStringList& values)
    {
        RegistryKey key(appl->Registry, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
        key.WriteString(QStringLiteral("REMOTE_STATEMENT_SECONDS"), values.value(0));
        key.WriteString(QStringLiteral("REMOTE_RESULT_MAX_ROWS"), values.value(1));
        key.Close();
    }

    // Another user of another computer, with a session token of his own.
    QString otherUsersToken()
    {
        return remote->Tokens().Issue({QString(), QStringLiteral("DEMO"), QStringLiteral("Nikos"),
                                       QStringLiteral("nikos"), false, false, QStringLiteral("2")});
    }

    // The encoded "ExecuteQuery" of the first page of `sql`, as another instance sends it.
    static QByteArray executeQuery(const QString& sql)
    {
        TCommand command = NewCommand(0);
        for (const QString& text :
             {QStringLiteral("agent_execute"), QStringLiteral("SERVER_AG"), QString(), QStringLiteral("nikos;10.0.0.8"),
              QStringLiteral("ExecuteQuery"), QStringLiteral("nikos;10.0.0.8"), QStringLiteral("ExecuteQuery"),
              QStringLiteral("synch"), QStringLiteral("Nikos"), QStringLiteral("10.0.0.8"), QStringLiteral("1"), sql,
              QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("1")})
            AddCommandString(command, text);
        return EncodeCommand(kEncodingStandard1, QStringLiteral("DEMO"), command, 1, 0);
    }

    // The status of a reply ("ok", "error") and its reason.
    static QPair<QString, QString> statusOf(const QByteArray& reply)
    {
        TCommand decoded;
        int flag = 0, queue = 0;
        DecodeCommand(reply, decoded, flag, queue);
        return {GetCommandString(decoded, 2), GetCommandString(decoded, 3)};
    }

    TRemoteEndpoint endpoint() const
    {
        return TRemoteEndpoint(QStringLiteral("127.0.0.1"), remote->Host().Server().Port());
    }

    bool contextsFreeWithin(std::chrono::milliseconds wait)
    {
        for (const Clock::time_point until = Clock::now() + wait; Clock::now() < until;) {
            if (everyContextFree())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return everyContextFree();
    }

    // The time a statement of a request may run.
    int statementSeconds = 2;
};

// Deadlines long enough that a loaded machine answers the other user, or notices the
// hang-up, well within them: what is shown is which comes first, not how fast.
class RequestDeadlineOfSeconds : public RequestDeadline {
protected:
    RequestDeadlineOfSeconds() { statementSeconds = 8; }
};
class RequestDeadlineOfAMinute : public RequestDeadline {
protected:
    RequestDeadlineOfAMinute() { statementSeconds = 60; }
};

TEST_F(RequestDeadlineOfSeconds, AnEndlessQueryStopsAtItsDeadlineWhileAnotherUsersQueryIsAnswered)
{
    std::atomic<bool> endlessAnswered{false};
    QPair<QString, QString> endless;
    Clock::duration endlessTook{};
    std::thread attacker([&] {
        TROClient caller(QStringLiteral("nikos"));
        const Clock::time_point started = Clock::now();
        endless = statusOf(caller.Call(endpoint(), executeQuery(kEndless), true, 30, otherUsersToken()));
        endlessTook = Clock::now() - started;
        endlessAnswered = true;
    });
    std::this_thread::sleep_for(300ms);  // the endless statement runs
    const auto query = clientQuery({QStringLiteral("SELECT COUNT(*) AS N FROM ITEMS")});
    query->Activate(true);
    EXPECT_FALSE(endlessAnswered.load()) << "answered while the endless statement still ran";
    ASSERT_TRUE(query->IsOpen()) << query->LastError.toStdString();
    EXPECT_EQ(query->Field(0).asInteger(), rows);
    attacker.join();
    EXPECT_EQ(endless.first, "error");
    EXPECT_TRUE(endless.second.contains("time limit")) << endless.second.toStdString();
    EXPECT_GE(endlessTook, 7s) << "stopped by its deadline, not before";
    EXPECT_LT(endlessTook, 25s);
    EXPECT_TRUE(contextsFreeWithin(10s));
}

TEST_F(RequestDeadlineOfAMinute, AnEndlessQueryStopsWhenItsSenderHangsUp)
{
    const QByteArray body = executeQuery(kEndless);
    const QString token = otherUsersToken();
    const QByteArray request = "POST /BIN HTTP/1.1\r\nHost: x\r\nX-Zentra-Session: " + token.toLatin1()
                               + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    served(QStringLiteral("ExecuteQuery"));
    rawExchange(endpoint().port, request, true);
    // The statement begins (its request is traced as it is taken up)...
    const auto begun = [&] {
        std::lock_guard<std::mutex> guard(traceLock);
        return !traces.filter(QStringLiteral("event=ExecuteQuery")).isEmpty();
    };
    for (const Clock::time_point until = Clock::now() + 30s; !begun() && Clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(served(QStringLiteral("ExecuteQuery")), 1) << "the statement was run";
    // ...and well before its minute is up it is stopped and its session free.
    EXPECT_TRUE(contextsFreeWithin(30s));
    // The session's connection serves the next request as before: his own, the one whose
    // statement was stopped, and another user's.
    TROClient caller(QStringLiteral("nikos"));
    const QPair<QString, QString> next =
        statusOf(caller.Call(endpoint(), executeQuery(QStringLiteral("SELECT ID FROM ITEMS")), true, 30, token));
    EXPECT_EQ(next.first, "ok") << next.second.toStdString();
    const auto query = clientQuery({QStringLiteral("SELECT COUNT(*) AS N FROM ITEMS")});
    query->Activate(true);
    ASSERT_TRUE(query->IsOpen()) << query->LastError.toStdString();
    EXPECT_EQ(query->Field(0).asInteger(), rows);
}

// A request's bounds hold on the session's connection while it is served and only then:
// afterwards the connection has its own bounds back, runs again after a hang-up stopped it,
// and a hang-up of the finished call reaches it no more.
TEST_F(RequestDeadline, ARequestsScopeLeavesTheConnectionAsItFoundIt)
{
    zentra::db::Connection& connection = *db->Connection;
    // Longer than a millisecond on any machine, and finite.
    const QString counting = QStringLiteral(
        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 300000) SELECT MAX(X) AS M FROM C");
    const auto opens = [this](const QString& sql) {
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.Activate(true);
        return query.IsOpen() ? QString() : query.LastError;
    };
    connection.setStatementBounds({0, 300, 0});
    const auto watch = std::make_shared<TCallWatch>();
    {
        RequestStatementBounds request(*db, {1, 10, 0}, watch);
        EXPECT_EQ(connection.statementBounds().timeLimitMs, 1);
        EXPECT_EQ(connection.statementBounds().maxRows, 10);
        EXPECT_TRUE(opens(counting).contains("time limit"));
        EXPECT_TRUE(opens(QStringLiteral("SELECT ID FROM ITEMS")).contains("more than 10 rows"));
        watch->Abandon();
        EXPECT_FALSE(opens(QStringLiteral("SELECT ID FROM ITEMS WHERE ID = 1")).isEmpty()) << "stopped";
    }
    EXPECT_EQ(connection.statementBounds().timeLimitMs, 0);
    EXPECT_EQ(connection.statementBounds().maxRows, 300);
    EXPECT_EQ(opens(counting), QString());
    EXPECT_EQ(opens(QStringLiteral("SELECT ID FROM ITEMS")), QString());
    // A call abandoned after its request ended stops nothing.
    const auto late = std::make_shared<TCallWatch>();
    {
        RequestStatementBounds request(*db, {0, 0, 0}, late);
    }
    late->Abandon();
    EXPECT_EQ(opens(QStringLiteral("SELECT ID FROM ITEMS WHERE ID = 1")), QString());
    connection.setStatementBounds({});
}

TEST_F(RequestDeadline, AResultBeyondItsRowLimitIsRefused)
{
    TROClient caller(QStringLiteral("nikos"));
    const QString token = otherUsersToken();
    const auto ask = [&](const QString& sql) {
        return statusOf(caller.Call(endpoint(), executeQuery(sql), true, 30, token));
    };
    EXPECT_EQ(ask(QStringLiteral("SELECT ID FROM ITEMS")).first, "ok");
    const QPair<QString, QString> refused =
        ask(QStringLiteral("SELECT A.ID, B.ID AS ID2 FROM ITEMS AS A, ITEMS AS B WHERE B.ID <= 5"));
    EXPECT_EQ(refused.first, "error");
    EXPECT_TRUE(refused.second.contains("more than 1000 rows")) << refused.second.toStdString();
}

}  // namespace
}  // namespace zentra::test
