#pragma once
// One hosting instance of "DEMO" as far as agents need it, over a folder that outlives
// it: the application object, pooled sessions on a SQLite file with the process tables,
// the three fixed agents, the agents' script engine with the workflow commands, and the
// variables of persistent agents in OV_STATUS. Freeing a world and making another over
// the same folder is a restart of the hosting process: only the database and the
// run-state files under RESOURCES/AGENTS are left.

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/agent_ports.h"
#include "agents/agent_status_rows.h"
#include "app/agent_services.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "workflow/workflow_commands.h"
#include "workflow/workflow_tables.h"

#include <QDir>
#include <QStringList>

#include <memory>
#include <mutex>
#include <ostream>

QT_BEGIN_NAMESPACE
// Texts as gtest shows them in a failure.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zentra::test {

class WorkflowScriptHost : public ScriptHost {
public:
    QString folder;
    QString ResourcesFolder(TZThread*) const override { return folder; }
    void WriteTrace(const QString& line) override
    {
        std::lock_guard<std::mutex> guard(lock);
        traces << line;
    }
    QString traceText()
    {
        std::lock_guard<std::mutex> guard(lock);
        return traces.join(u'\n');
    }
    std::mutex lock;
    QStringList traces;
};

class WorkflowWorld {
public:
    // `folder` holds the database and RESOURCES; `create` lays out both.
    WorkflowWorld(const QString& folder, bool create)
    {
        host.folder = QDir(folder).filePath(QStringLiteral("RESOURCES"));
        appl = std::make_unique<TDAppl>();
        RegisterWorkflowCommands(engine);
        appl->State<AgentPorts>().Engine = &engine;
        application = appl->AddServer(QStringLiteral("DEMO"));
        // How the application object finds a stored agent's row, on the session asking.
        application->State<StoredAgentRows>().Read = [](TZThread& context,
                                                        const QString& fullName) -> std::optional<ResultRow> {
            const QList<ServiceRow> found =
                QueryRows(&context, QStringLiteral("SELECT * FROM OV_AGENT WHERE (AGENTNAME = :N)"), {fullName});
            if (found.isEmpty())
                return std::nullopt;
            ResultRow row;
            for (auto it = found.first().cbegin(); it != found.first().cend(); ++it)
                row.insert(it.key(), it.value());
            return row;
        };
        application->State<zentra::AgentStatusRows>().Store = std::make_shared<TZQueryAgentStatusStore>();
        application->HostedHere = true;
        application->Local = true;
        application->ResourceFolder = host.folder;
        application->DbConnection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                                    + QDir(folder).filePath(QStringLiteral("DEMO.sqlite"));
        application->ServerContext = std::make_unique<TZThread>();
        application->ServerContext->Application = application;
        pool = std::make_unique<TSessionPool>(*appl);
        session = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"));
        session->UserName = QStringLiteral("admin");
        session->SessionKey = QStringLiteral("admin;127.0.0.1");
        application->State<AgentDirectory>().ServerAgent = CreateAgent(*application, {2, "SERVER_AG", "1", true});
        application->State<AgentDirectory>().TerminalAgent =
            CreateAgent(*application, {1, "TERMINAL_AG", "admin", false});
        application->State<AgentDirectory>().SchedulerAgent = CreateAgent(*application, {5, "OV_SCHEDULER", "", false});
        RegisterAgentServiceFamilies(*appl);
        if (create) {
            QDir(host.folder).mkpath(QStringLiteral("AGENTS"));
            for (const WorkflowTable& table : WorkflowTables()) {
                execute(QString::fromLatin1(table.definition));
                if (table.index)
                    execute(QString::fromLatin1(table.index));
            }
            execute("CREATE TABLE ORDERS (ORDERS COUNTER PRIMARY KEY, ORDER_NO TEXT(20))");
            execute("INSERT INTO OV_USER (UNAME, NUNAME) VALUES ('admin', 'admin')");
            execute("INSERT INTO OV_USER (UNAME, NUNAME) VALUES ('maria', 'maria')");
        }
    }

    ~WorkflowWorld()
    {
        UnregisterAgentServiceFamilies();
        for (TAgent* agent : application->State<AgentDirectory>().RunningAgents)
            FreeAgent(agent, false, nullptr);
        application->State<AgentDirectory>().RunningAgents.clear();
        for (TAgent** agent :
             {&application->State<AgentDirectory>().ServerAgent, &application->State<AgentDirectory>().TerminalAgent,
              &application->State<AgentDirectory>().SchedulerAgent}) {
            FreeAgent(*agent, false, nullptr);
            *agent = nullptr;
        }
        pool->ReleaseSessionContext(session);
        pool.reset();
    }

    WorkflowWorld(const WorkflowWorld&) = delete;
    WorkflowWorld& operator=(const WorkflowWorld&) = delete;

    void execute(const QString& sql, const QStringList& values = {}) { ExecuteStatement(session, sql, values); }
    QString value(const QString& sql, const QStringList& values = {}) { return QueryValue(session, sql, values); }
    QList<ServiceRow> rows(const QString& sql, const QStringList& values = {})
    {
        return QueryRows(session, sql, values);
    }

    // The world's database as a higher layer's table set-up reads and changes it (SQLite's
    // catalogue and column lists), for laying out that layer's tables here.
    WorkflowTableTarget tableTarget()
    {
        return {[this] {
                    QStringList names;
                    for (const auto& row : rows("SELECT name FROM sqlite_master WHERE type = 'table'"))
                        names << row.value("NAME");
                    return names;
                },
                [this](const QString& table) {
                    QStringList names;
                    for (const auto& row : rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
                        names << row.value("NAME");
                    return names;
                },
                [this](const QString& statement) { execute(statement); }};
    }

    // A prototype agent with its code, stored as the designer stores it.
    void definePrototype(const QString& name, const QString& code)
    {
        execute(
            "INSERT INTO OV_AGENT (AGENTNAME, FULLNAME, AG_NAME, AG_ID, AGENTTYPE, PLANNER) VALUES (:A, :A2, :N, '', "
            "'Assistant', '0')",
            {name, name, name});
        agent(name).SetVar(QStringLiteral("__code"), 0, session, code);
    }

    TAgent& agent(const QString& fullName)
    {
        const qsizetype dot = fullName.indexOf(u'.');
        // The world runs on one thread: nothing unloads the agent behind the caller's back.
        TAgent* found =
            LeaseAgent(dot < 0 ? fullName : fullName.left(dot), dot < 0 ? QString() : fullName.mid(dot + 1), *session)
                .get();
        if (!found)
            throw Exception(QStringLiteral("no agent ") + fullName);
        return *found;
    }

    // An action as a client's request would bring it: the server agent's, or one of a
    // user-defined agent's.
    QStringList serverAction(const QString& action, const QStringList& parameters)
    {
        return texts(AgentExecute(*application->State<AgentDirectory>().ServerAgent, session->SessionKey, action,
                                  parameters, nullptr, session));
    }
    QStringList agentAction(const QString& fullName, const QString& action, const QStringList& parameters)
    {
        return texts(AgentExecute(agent(fullName), session->SessionKey, action, parameters, nullptr, session));
    }

    // The texts of a reply after its message number.
    static QStringList texts(const CommandReply& reply) { return AgentReplyTexts(reply); }

    WorkflowScriptHost host;
    ScriptEngine engine{&host};
    std::unique_ptr<TDAppl> appl;
    TZServer* application = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* session = nullptr;
};

}  // namespace zentra::test
