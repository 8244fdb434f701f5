#pragma once
// A server and a client of "DEMO" in one process. The server hosts the application on a
// real SQLite file, serves requests on 127.0.0.1 from pooled session contexts and runs
// the query services; the client is the same application seen from another computer:
// not hosted here, served at 127.0.0.1, logged in with a session token. The server's
// table ITEMS holds `rows` rows: ID n, CODE "C<nnn>", NAME "name n", PRICE n + 0.25,
// D 2026-01-01 + n days, DT the same day at 10:30 for odd n and at midnight for even n.

#include "agents_fixture.h"

#include "agents/server_commands.h"
#include "application/appl_commands.h"
#include "core/context/session_pool.h"
#include "remote/appl_remote.h"
#include "services/query_services.h"
#include "services/query_services_cursors.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/sql/db_connection.h"

#include <QDate>
#include <QTemporaryDir>

namespace zentra::test {

class QueryFixture : public AgentsFixture {
protected:
    void SetUp() override
    {
        AgentsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        appl->LocalIP = QStringLiteral("10.0.0.9");
        application->DbConnection =
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("data.mdb"));
        pool = std::make_unique<TSessionPool>(*appl);
        db = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"));
        ASSERT_TRUE(db && db->Connection);
        createItems();

        remote = std::make_unique<TApplRemote>(*appl, ExecuteReceivedCommand, RemotePortsOf(*appl));
        remote->ListenAddress = QStringLiteral("127.0.0.1");
        remote->FetchTimeoutSeconds = 30;
        remote->AcquireContext = [this](TZServer& app) {
            return pool->AcquireSessionContext(app.Name, QStringLiteral("exe"));
        };
        remote->ReleaseContext = [this](TZThread* context) { pool->ReleaseSessionContext(context); };
        configureRemote(*remote);
        remote->Install();
        application->ServerPort = QStringLiteral("0");
        StartRemoteService(*appl, context());
        const int port = remote->Host().Server().Port();
        ASSERT_GT(port, 0);
        cursors = std::make_shared<QueryCursors>(cursorLimits);
        RegisterQueryServices(&remote->Tokens(), cursors);
        // Every installed application reaches the server agent, as the program wires it: a
        // hosting instance's forced client mode as well as the client's.
        application->State<ServerAgentLink>().Send = SendToServerAgent;
        application->State<ServerAgentLink>().SendForBytes = SendToServerAgentForBytes;

        clientApplication = std::make_unique<TZServer>(QStringLiteral("DEMO"));
        clientApplication->ServerAddress = QStringLiteral("127.0.0.1");
        clientApplication->ServerPort = QString::number(port);
        clientApplication->State<ServerAgentLink>().Send = SendToServerAgent;
        clientApplication->State<ServerAgentLink>().SendForBytes = SendToServerAgentForBytes;
        client.Application = clientApplication.get();
        client.UserName = QStringLiteral("Maria");
        client.LoginName = QStringLiteral("maria");
        client.SessionKey = QStringLiteral("maria;10.0.0.9");
        client.SqlFlavour = QStringLiteral("MSACCESS");
        remote->SetClientToken(QStringLiteral("DEMO"),
                               remote->Tokens().Issue({QString(), QStringLiteral("DEMO"), QStringLiteral("Maria"),
                                                       QStringLiteral("maria"), false, false}));
    }

    void TearDown() override
    {
        UnregisterQueryServices();
        remote.reset();
        if (pool && db)
            pool->ReleaseSessionContext(db);
        pool.reset();
        AgentsFixture::TearDown();
    }

    // Before the server starts: how it listens and how the client calls it.
    virtual void configureRemote(TApplRemote&) {}

    // A statement on the server's own connection; raises when it fails.
    void serverExecute(const QString& sql, const QStringList& values = {})
    {
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.ParamValues = values;
        query.Execute();
    }

    // A client-mode query of the client's session with the given SQL, not yet opened.
    std::unique_ptr<TZQuery> clientQuery(const QStringList& sql)
    {
        auto query = std::make_unique<TZQuery>(&client);
        query->UseClientMode();
        query->SQL = sql;
        return query;
    }

    // Requests of an action the server agent has traced since the last call.
    int served(const QString& action)
    {
        std::lock_guard<std::mutex> guard(traceLock);
        const int count = int(traces.filter(QStringLiteral("event=") + action).size());
        traces.clear();
        return count;
    }

    // Every pooled context is back in the pool: nothing of a request outlives it.
    bool everyContextFree() const
    {
        for (int i = 0; i < pool->Count(); ++i)
            if (pool->At(i) != db && !pool->At(i)->Free)
                return false;
        return true;
    }

    static QString dayText(int n) { return QDate(2026, 1, 1).addDays(n).toString(QStringLiteral("dd/MM/yyyy")); }

    int rows = 250;
    // The bounds of the results the server keeps between the pages of a read, and the
    // results it keeps.
    QueryCursors::Limits cursorLimits;
    std::shared_ptr<QueryCursors> cursors;
    QTemporaryDir dir;
    std::unique_ptr<TSessionPool> pool;
    TZThread* db = nullptr;
    std::unique_ptr<TApplRemote> remote;
    std::unique_ptr<TZServer> clientApplication;
    TZThread client;

private:
    void createItems()
    {
        serverExecute(QStringLiteral("CREATE TABLE ITEMS (ID INTEGER, CODE TEXT(10), NAME TEXT(40), PRICE FLOAT, "
                                     "D DATETIME, DT DATETIME)"));
        SessionBeginTrans(db);
        for (int n = 1; n <= rows; ++n) {
            const QString day = QDate(2026, 1, 1).addDays(n).toString(QStringLiteral("MM/dd/yyyy"));
            serverExecute(QStringLiteral("INSERT INTO ITEMS (ID, CODE, NAME, PRICE, D, DT) VALUES (%1, 'C%2', "
                                         "'name %1', %1.25, #%3#, #%3 %4#)")
                              .arg(n)
                              .arg(n, 3, 10, QLatin1Char('0'))
                              .arg(day, n % 2 ? QStringLiteral("10:30:00") : QStringLiteral("00:00:00")));
        }
        SessionCommitTrans(db);
    }
};

}  // namespace zentra::test
