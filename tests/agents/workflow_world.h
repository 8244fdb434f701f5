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
#include "agents/agent_services.h"
#include "agents/agent_status_rows.h"
#include "agents/service_queries.h"
#include "agents/workflow_commands.h"
#include "comm/command.h"
#include "core/appl.h"
#include "core/session_pool.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "script/engine.h"
#include "storage/zquery.h"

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

// The tables the workflow writes, in the Access flavour the database layer translates.
inline const char* const kWorkflowTables[] = {
    "CREATE TABLE OV_USER (OV_USER COUNTER PRIMARY KEY, UNAME TEXT(40), NUNAME TEXT(40), HOST TEXT(40))",
    "CREATE TABLE OV_AGENT (OV_AGENT COUNTER PRIMARY KEY, AGENTNAME TEXT(60), FULLNAME TEXT(60), AG_NAME TEXT(40), "
    "AG_ID TEXT(20), AGENTHOST TEXT(40), AGENTTYPE TEXT(20), PLANNER TEXT(1), STARTED TEXT(1))",
    "CREATE TABLE OV_STATUS (ID COUNTER PRIMARY KEY, ANAME TEXT(100), AVO TEXT(255), VVAL MEMO)",
    "CREATE TABLE OV_PROCESS (OV_PROCESS COUNTER PRIMARY KEY, USER_OWNER TEXT(40), OV_AGENT INTEGER, ROLE_OWNER "
    "TEXT(40), FINISHED INTEGER, EST_TIME DOUBLE, COMM TEXT(80), AGENT_NAME TEXT(40), AGENT_ID TEXT(20), "
    "STARTED_AT_DATE DATETIME, STARTED_AT_TIME DATETIME, FINISHED_AT_DATE DATETIME, FINISHED_AT_TIME DATETIME, "
    "FINAL_TIME DOUBLE, EXPRET_ACTV_FLAG TEXT(1), PARENT_AGENT_NAME TEXT(40), PARENT_AGENT_ID TEXT(20), "
    "PARENT_PROCESS INTEGER, PCODE TEXT(250), PLEVEL INTEGER, CHILD_COUNT INTEGER, OV_STEP_PARENT INTEGER, "
    "OV_BUSINESS INTEGER, BU_FLAG TEXT(1))",
    "CREATE TABLE OV_STEP (OV_STEP COUNTER PRIMARY KEY, OV_PROCESS INTEGER, OV_ACTIVITY INTEGER, STEP_DESCR TEXT(100), "
    "STEP_CODE TEXT(30), UNAME TEXT(40), RNAME TEXT(40), SPLIT_ID TEXT(10), STEP_ID INTEGER, ASSIGNED_AT_DATE "
    "DATETIME, ASSIGNED_AT_TIME DATETIME, TOSTART_AT_DATE DATETIME, TOSTART_AT_TIME DATETIME, FINISHED_AT_DATE "
    "DATETIME, FINISHED_AT_TIME DATETIME, TO_FINISH_AT_DATE DATETIME, FINISHED INTEGER, BRANCH_ID INTEGER, COMM "
    "TEXT(80), ACTIVITY TEXT(60), TIMELIMIT DOUBLE, WARNINGS DOUBLE, STEP_MODE INTEGER, PRIORITY INTEGER, PARAMS "
    "MEMO, S1 INTEGER, S2 INTEGER, OV_RESOURCE_GROUP INTEGER, OV_BUSINESS INTEGER, OV_GOOD INTEGER, OV_CONTACT "
    "INTEGER, ISTEP TEXT(1), EVENT_FLAG TEXT(1), OV_STEP_PARENT INTEGER, CLD_TOT INTEGER, CLD_FIN INTEGER, "
    "MONIT_FLAG TEXT(1), STAYING TEXT(1), PDAY INTEGER, FTIME DOUBLE, APPEND_FLAG TEXT(1), CANCELED INTEGER, "
    "QUANT0 DOUBLE, OV_PROJECT INTEGER, SCODE TEXT(250), SLEVEL INTEGER, CHILD_COUNT INTEGER)",
    "CREATE TABLE OV_DATAUPDATE_LOG (OV_DATAUPDATE_LOG COUNTER PRIMARY KEY, REC_ID INTEGER, REC_NAME TEXT(30), UTIME "
    "DATETIME, UDATE DATETIME, DURATION_MIN DOUBLE, OV_PROCESS TEXT(20), UMODE TEXT(20), OV_USER INTEGER, HOST "
    "TEXT(60))",
    "CREATE TABLE OV_JOB (OV_JOB COUNTER PRIMARY KEY, OV_STEP INTEGER, REC_NAME TEXT(30), REC_ID INTEGER, NEWFLAG "
    "TEXT(1))",
    "CREATE TABLE OV_STEP_INFO (OV_STEP_INFO COUNTER PRIMARY KEY, OV_STEP INTEGER, INFOTYPE TEXT(40), TNAME TEXT(40), "
    "RID TEXT(40), SINFO MEMO)",
    "CREATE TABLE OV_FOLLOWUP (OV_FOLLOWUP COUNTER PRIMARY KEY, ANAME TEXT(40), ADESCR TEXT(40), JLIMIT DOUBLE)",
    "CREATE TABLE OV_FOLLOWUP_JOB (OV_FOLLOWUP_JOB COUNTER PRIMARY KEY, OV_FOLLOWUP INTEGER, JNAME TEXT(60), JLIMIT "
    "DOUBLE)",
    "CREATE TABLE OV_POS (OV_POS COUNTER PRIMARY KEY, POS_D TEXT(40))",
    "CREATE TABLE OV_ACTIVITY (OV_ACTIVITY COUNTER PRIMARY KEY, ATITLE TEXT(60), APROC TEXT(40), AUX_POS INTEGER)",
    "CREATE TABLE OV_STEP_SCHED (OV_STEP_SCHED COUNTER PRIMARY KEY, UNAME TEXT(40), RDATE1 DATETIME, RTIME1 DATETIME, "
    "RDATE2 DATETIME, RTIME2 DATETIME, RTIME DOUBLE, QUANT1 DOUBLE, FINISHED INTEGER, MONIT_FLAG TEXT(1), OV_STEP "
    "INTEGER, STAT TEXT(20))",
    "CREATE TABLE OV_PROCESS_INFO (OV_PROCESS_INFO COUNTER PRIMARY KEY, OV_PROCESS INTEGER, INFOTYPE TEXT(40), TNAME "
    "TEXT(40), RID TEXT(40), PINFO MEMO)",
    "CREATE TABLE OV_PROC_CLIST (OV_PROC_CLIST COUNTER PRIMARY KEY, AGNAME TEXT(40), AGID TEXT(20), PRNAME TEXT(60), "
    "DESCR TEXT(80), DATE1 DATETIME)",
    "CREATE TABLE OV_PROC_CLIST_LST (OV_PROC_CLIST_LST COUNTER PRIMARY KEY, OV_PROC_CLIST INTEGER, DESCR TEXT(80), "
    "CWEIGHT DOUBLE, DATE2 DATETIME, CHEKED TEXT(1), RDATE2 DATETIME)",
    "CREATE TABLE OV_STEP_CONN (OV_STEP_CONN COUNTER PRIMARY KEY, OV_STEP1 INTEGER, OV_STEP2 INTEGER, CONN_TYPE "
    "TEXT(20))",
    "CREATE TABLE ORDERS (ORDERS COUNTER PRIMARY KEY, ORDER_NO TEXT(20))",
};

class WorkflowWorld {
public:
    // `folder` holds the database and RESOURCES; `create` lays out both.
    WorkflowWorld(const QString& folder, bool create)
    {
        host.folder = QDir(folder).filePath(QStringLiteral("RESOURCES"));
        appl = std::make_unique<TDAppl>();
        RegisterWorkflowCommands(engine);
        SetAgentEngine(&engine);
        SetAgentStatusStore(std::make_shared<TZQueryAgentStatusStore>());
        // How the application object finds a stored agent's row, on the session asking.
        SetAgentRowReader([](TZThread& context, const QString& fullName) -> std::optional<ResultRow> {
            const QList<ServiceRow> found =
                QueryRows(&context, QStringLiteral("SELECT * FROM OV_AGENT WHERE (AGENTNAME = :N)"), {fullName});
            if (found.isEmpty())
                return std::nullopt;
            ResultRow row;
            for (auto it = found.first().cbegin(); it != found.first().cend(); ++it)
                row.insert(it.key(), it.value());
            return row;
        });
        application = appl->AddServer(QStringLiteral("DEMO"));
        application->HostedHere = true;
        application->Local = true;
        application->ResourceFolder = host.folder;
        application->DbConnection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                                    + QDir(folder).filePath(QStringLiteral("DEMO.sqlite"));
        application->MainContext = std::make_unique<TZThread>();
        application->MainContext->Application = application;
        pool = std::make_unique<TSessionPool>(*appl);
        session = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"));
        session->UserName = QStringLiteral("admin");
        session->SessionKey = QStringLiteral("admin;127.0.0.1");
        application->ServerAgent = CreateAgent(*application, {2, "SERVER_AG", "1", true});
        application->TerminalAgent = CreateAgent(*application, {1, "TERMINAL_AG", "admin", false});
        application->SchedulerAgent = CreateAgent(*application, {5, "OV_SCHEDULER", "", false});
        RegisterAgentServiceFamilies(*appl);
        if (create) {
            QDir(host.folder).mkpath(QStringLiteral("AGENTS"));
            for (const char* sql : kWorkflowTables)
                execute(QString::fromLatin1(sql));
            execute("INSERT INTO OV_USER (UNAME, NUNAME) VALUES ('admin', 'admin')");
            execute("INSERT INTO OV_USER (UNAME, NUNAME) VALUES ('maria', 'maria')");
        }
    }

    ~WorkflowWorld()
    {
        UnregisterAgentServiceFamilies();
        for (TAgent* agent : application->RunningAgents)
            FreeAgent(agent, false, nullptr);
        application->RunningAgents.clear();
        for (TAgent** agent : {&application->ServerAgent, &application->TerminalAgent, &application->SchedulerAgent}) {
            FreeAgent(*agent, false, nullptr);
            *agent = nullptr;
        }
        pool->ReleaseSessionContext(session);
        pool.reset();
        SetAgentStatusStore(nullptr);
        SetAgentRowReader(nullptr);
        SetAgentEngine(nullptr);
    }

    WorkflowWorld(const WorkflowWorld&) = delete;
    WorkflowWorld& operator=(const WorkflowWorld&) = delete;

    void execute(const QString& sql, const QStringList& values = {}) { ExecuteStatement(session, sql, values); }
    QString value(const QString& sql, const QStringList& values = {}) { return QueryValue(session, sql, values); }
    QList<ServiceRow> rows(const QString& sql, const QStringList& values = {})
    {
        return QueryRows(session, sql, values);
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
        TAgent* found =
            FindAgent(dot < 0 ? fullName : fullName.left(dot), dot < 0 ? QString() : fullName.mid(dot + 1), *session);
        if (!found)
            throw Exception(QStringLiteral("no agent ") + fullName);
        return *found;
    }

    // An action as a client's request would bring it: the server agent's, or one of a
    // user-defined agent's.
    QStringList serverAction(const QString& action, const QStringList& parameters)
    {
        return texts(
            AgentExecute(*application->ServerAgent, session->SessionKey, action, parameters, nullptr, session));
    }
    QStringList agentAction(const QString& fullName, const QString& action, const QStringList& parameters)
    {
        return texts(AgentExecute(agent(fullName), session->SessionKey, action, parameters, nullptr, session));
    }

    // The texts of a reply after its message number.
    static QStringList texts(const CommandReply& reply)
    {
        QStringList list;
        if (!reply)
            return list;
        for (int i = 2; i <= reply->count; ++i)
            list << GetCommandString(*reply, i);
        return list;
    }

    WorkflowScriptHost host;
    ScriptEngine engine{&host};
    std::unique_ptr<TDAppl> appl;
    TZServer* application = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* session = nullptr;
};

}  // namespace zentra::test
