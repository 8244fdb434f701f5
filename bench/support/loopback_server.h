/*
 * Builds both ends of a remote call inside one process and takes them down with the object. The
 * constructor sets up the hosted application and its agent first, then the session pool, then the
 * listener, and last the client, which needs the listener's port and token store. Requests go out
 * through `client`, while execute() works directly on the server's session and so bypasses the
 * network. The destructor stops the remote side before the pool that lends it contexts.
 */
#pragma once
// A server hosting "DEMO" on a SQLite file, its remote service on 127.0.0.1 with a set of
// services (the server agent's service families unless told), and a logged-in client
// session of the same application: what the benchmarks measure a client's requests
// through.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_ports.h"
#include "agents/server_commands.h"
#include "app/agent_services.h"
#include "application/appl.h"
#include "application/appl_commands.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "remote/appl_remote.h"
#include "script/engine.h"
#include "storage/query/zquery.h"

#include <QTemporaryDir>

#include <memory>

namespace zentra::bench {

struct LoopbackServer {
    // The services the server answers: added once it listens, removed before it stops.
    struct Services {
        void (*add)(TDAppl&);
        void (*remove)();
    };
    static constexpr Services kAgentServiceFamilies{RegisterAgentServiceFamilies, UnregisterAgentServiceFamilies};

    explicit LoopbackServer(Services services = kAgentServiceFamilies) : services(services)
    {
        // The ports keep a plain pointer to the `engine` member, which the destructor sets back to
        // null.
        appl.State<AgentPorts>().Engine = &engine;
        application = appl.AddServer(QStringLiteral("DEMO"));
        application->HostedHere = true;
        application->Local = true;
        application->DbConnection =
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("data.mdb"));
        application->ResourceFolder = dir.filePath(QStringLiteral("RESOURCES"));
        application->ServerContext = std::make_unique<TZThread>();
        application->ServerContext->Application = application;
        application->State<AgentDirectory>().ServerAgent =
            CreateAgent(*application, {TAgent::kKindServer, QStringLiteral("SERVER_AG"), QStringLiteral("1"), true});
        pool = std::make_unique<TSessionPool>(appl);
        server = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"));

        remote = std::make_unique<TApplRemote>(appl, ExecuteReceivedCommand, RemotePortsOf(appl));
        remote->ListenAddress = QStringLiteral("127.0.0.1");
        remote->FetchTimeoutSeconds = 120;
        // Both callbacks capture `this` and use `pool`, so the pool has to exist for as long as
        // `remote` can call them.
        remote->AcquireContext = [this](TZServer& app) {
            return pool->AcquireSessionContext(app.Name, QStringLiteral("exe"));
        };
        remote->ReleaseContext = [this](TZThread* context) { pool->ReleaseSessionContext(context); };
        remote->Install();
        // Port 0 asks the system for a free port, so the client further down takes its port from
        // the listening server, not from this setting.
        application->ServerPort = QStringLiteral("0");
        StartRemoteService(appl, *application->ServerContext);
        services.add(appl);

        // The client gets a separate application object with the same name, so its address and
        // port don't overwrite those of the hosted one.
        clientApplication = std::make_unique<TZServer>(QStringLiteral("DEMO"));
        clientApplication->ServerAddress = QStringLiteral("127.0.0.1");
        clientApplication->ServerPort = QString::number(remote->Host().Server().Port());
        client.Application = clientApplication.get();
        client.UserName = QStringLiteral("Maria");
        client.LoginName = QStringLiteral("maria");
        client.SessionKey = QStringLiteral("maria;127.0.0.1");
        client.SqlFlavour = QStringLiteral("MSACCESS");
        // The token is issued by this process's own store and handed straight over, so no login
        // request has to be made first.
        remote->SetClientToken(QStringLiteral("DEMO"),
                               remote->Tokens().Issue({QString(), QStringLiteral("DEMO"), QStringLiteral("Maria"),
                                                       QStringLiteral("maria"), false, false, QStringLiteral("1")}));
    }
    ~LoopbackServer()
    {
        // Order matters here: `remote` goes before the pool its callbacks use, and `server` is
        // given back while the pool still exists.
        services.remove();
        remote.reset();
        pool->ReleaseSessionContext(server);
        pool.reset();
        FreeAgent(application->State<AgentDirectory>().ServerAgent, false, nullptr);
        application->State<AgentDirectory>().ServerAgent = nullptr;
        appl.State<AgentPorts>().Engine = nullptr;
    }

    void execute(const QString& sql)
    {
        TZQuery query(server);
        query.SQL = QStringList{sql};
        query.Execute();
    }

    Services services;
    // Members are destroyed in reverse order, so the folder outlives the engine, the application
    // and the pool declared after it.
    QTemporaryDir dir;
    ScriptEngine engine;
    TDAppl appl;
    TZServer* application = nullptr;
    std::unique_ptr<TSessionPool> pool;
    // Borrowed from the pool, and returned to it in the destructor.
    TZThread* server = nullptr;
    std::unique_ptr<TApplRemote> remote;
    std::unique_ptr<TZServer> clientApplication;
    TZThread client;
};

}  // namespace zentra::bench
