/*
 * Copies an agent prototype into a numbered instance and records the process it runs. AgentCreate
 * is the whole path: inside one transaction it makes the instance, then its process row, then the
 * start variables that say who activated it. The process step opens no transaction of its own, so
 * its rows stand or fall with the caller's. The live object is outside the transaction, which is
 * why a failure has to undo the rows and the object separately.
 */
#include "workflow/agent_instances.h"

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_rights.h"
#include "agents/workflow_sql.h"
#include "comm/command_reply.h"
#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "script/procedure.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"

namespace zentra {

namespace {

constexpr int kInstanceNumberingLock = 96;

// Zero-padded to ten digits so that codes sort as text in the order of their numbers: 42 gives
// "0000000042". The "ORDER BY PCODE DESC" queries below depend on that. Ten is a minimum width, so
// a longer number is not cut.
QString levelCode(qint64 number)
{
    return QStringLiteral("%1").arg(number, 10, 10, QChar(u'0'));
}

// One past the highest code of a level; "0000000001" for the first.
QString nextLevel(const QString& highestCode)
{
    if (highestCode.trimmed().isEmpty())
        return levelCode(1);
    // Only the last level counts: "0000000003-0000000012" gives 12, and so "0000000013".
    return levelCode(WholeNumberOf(highestCode.right(10)) + 1);
}

// Both blank text and "0" stand for "no key".
bool emptyKey(const QString& key)
{
    return key.trimmed().isEmpty() || key.trimmed() == u"0";
}

}  // namespace

QString AgentNamePart(const QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? text : text.left(dot);
}

// Splits at the first dot only, so "A.1.2" gives "1.2". Text without a dot has no id and gives an
// empty string.
QString AgentIdPart(const QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? QString() : text.mid(dot + 1, 1000);
}

QString BpmCreateProcess(TZThread& session, const ProcessRequest& request)
{
    // The lease may be empty. The process row is written all the same, but without an estimate and
    // without variables set on an agent.
    const AgentLease agent = LeaseAgent(request.agentName, request.agentId, session);
    const QString parent =
        emptyKey(request.parentProcess) ? QString() : QString::number(WholeNumberOf(request.parentProcess));
    const QString agentKey =
        request.agentId.isEmpty()
            ? QueryValue(&session, QStringLiteral("SELECT OV_AGENT FROM OV_AGENT WHERE (AG_NAME = :N)"),
                         {request.agentName})
            : QueryValue(&session,
                         QStringLiteral("SELECT OV_AGENT FROM OV_AGENT WHERE (AG_NAME = :N) AND (AG_ID = :I)"),
                         {request.agentName, request.agentId});

    // These defaults describe a top-level process: level 0 and no agent inherited from a parent.
    QString pcode;
    qint64 plevel = 0;
    qint64 parentChildren = 0;
    QString inheritedAgentName, inheritedAgentId;
    if (parent.isEmpty()) {
        pcode = nextLevel(QueryValue(
            &session, QStringLiteral("SELECT TOP 1 PCODE FROM OV_PROCESS WHERE (PLEVEL = 0) ORDER BY PCODE DESC")));
    } else {
        const QList<ServiceRow> rows =
            QueryRows(&session,
                      QStringLiteral(
                          "SELECT TOP 1 PLEVEL, PCODE, CHILD_COUNT, PARENT_AGENT_ID, PARENT_AGENT_NAME FROM OV_PROCESS "
                          "WHERE (OV_PROCESS = :P)"),
                      {parent});
        // Raised before the first write, so an unknown parent leaves no trace.
        if (rows.isEmpty())
            throw Exception(QStringLiteral("There is no process %1").arg(parent));
        const ServiceRow& p = rows.first();
        // The number comes from the highest child code that exists, not from CHILD_COUNT, so a
        // removed child cannot make the next code collide with a remaining one.
        const QString sibling = QueryValue(
            &session,
            QStringLiteral("SELECT TOP 1 PCODE FROM OV_PROCESS WHERE (PARENT_PROCESS = :P) ORDER BY PCODE DESC"),
            {parent});
        // A parent "0000000003" whose highest child ends in 2 gives "0000000003-0000000003", one
        // level below the parent. A first child ends in "0000000001".
        pcode = p.value("PCODE") + u'-' + nextLevel(sibling);
        plevel = WholeNumberOf(p.value("PLEVEL")) + 1;
        parentChildren = WholeNumberOf(p.value("CHILD_COUNT"));
        inheritedAgentId = p.value("PARENT_AGENT_ID");
        inheritedAgentName = p.value("PARENT_AGENT_NAME");
    }
    double estimate = 0;
    if (agent)
        estimate = NumberOf(QueryValue(&session, QStringLiteral("SELECT JLIMIT FROM OV_FOLLOWUP WHERE (ANAME = :N)"),
                                       {request.agentName}));
    // An expert process ignores the requested id and takes one past the highest AGENT_ID among
    // this agent's processes: after 7 comes 8. The agent row and the lease above were still found
    // with the requested id.
    QString id = request.agentId;
    if (request.expert)
        id = QString::number(
            WholeNumberOf(QueryValue(&session,
                                     QStringLiteral("SELECT MAX(AGENT_ID) FROM OV_PROCESS WHERE (AGENT_NAME = :N)"),
                                     {request.agentName}))
            + 1);
    // The parent agent is chosen in this order: the one the request names, the one recorded on the
    // parent process, the agent itself. A top-level process of CLERK.12 thus records CLERK.12, and
    // processes started below it without a named parent agent inherit CLERK.12 at every depth. The
    // id alone decides; the name follows it.
    QString rootName = request.agentName, rootId = id;
    if (!request.parentAgentId.isEmpty()) {
        rootName = request.parentAgentName;
        rootId = request.parentAgentId;
    } else if (!parent.isEmpty() && !inheritedAgentId.isEmpty()) {
        rootName = inheritedAgentName;
        rootId = inheritedAgentId;
    }
    // One clock reading serves both rows, so the process's start time and its log time agree.
    const double now = WorkflowNowNumber();
    RowWrite row;
    row.Set(QStringLiteral("USER_OWNER"), request.owner)
        .Set(QStringLiteral("OV_AGENT"), agentKey)
        .Set(QStringLiteral("ROLE_OWNER"), QString())
        .Set(QStringLiteral("FINISHED"), QStringLiteral("0"))
        .Set(QStringLiteral("EST_TIME"), NumberText(estimate))
        .Set(QStringLiteral("COMM"), QString())
        .Set(QStringLiteral("AGENT_NAME"), request.agentName)
        .Set(QStringLiteral("AGENT_ID"), id)
        .Literal(QStringLiteral("STARTED_AT_DATE"), DateLiteral(session, WorkflowToday()))
        .Literal(QStringLiteral("STARTED_AT_TIME"), TimeLiteral(session, now - WorkflowToday()))
        .Set(QStringLiteral("EXPRET_ACTV_FLAG"), request.expert ? QStringLiteral("1") : QStringLiteral("0"))
        .Set(QStringLiteral("PARENT_AGENT_NAME"), rootName)
        .Set(QStringLiteral("PARENT_AGENT_ID"), rootId)
        .Set(QStringLiteral("PARENT_PROCESS"), parent)
        .Set(QStringLiteral("PCODE"), pcode)
        .Set(QStringLiteral("PLEVEL"), QString::number(plevel))
        .Set(QStringLiteral("CHILD_COUNT"), QStringLiteral("0"))
        .Set(QStringLiteral("OV_STEP_PARENT"), request.stepParent);
    row.Insert(session, QStringLiteral("OV_PROCESS"));
    // Must be read before the log row is inserted, since that insert would become the last one.
    const QString key = LastInsertedKey(&session);
    if (agent) {
        agent->SetVar(QStringLiteral("__parent_agent_id"), 0, &session, rootId);
        agent->SetVar(QStringLiteral("__ov_process"), 0, &session, key);
    }
    if (!parent.isEmpty())
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_PROCESS SET CHILD_COUNT = :C WHERE (OV_PROCESS = :P)"),
                         {QString::number(parentChildren + 1), parent});
    // An owner unknown to OV_USER leaves the log's user empty; the process is still recorded.
    const QString userKey =
        QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :U)"), {request.owner});
    RowWrite log;
    log.Set(QStringLiteral("REC_ID"), key)
        .Set(QStringLiteral("REC_NAME"), QStringLiteral("OV_PROCESS"))
        .Literal(QStringLiteral("UTIME"), TimeLiteral(session, now - WorkflowToday()))
        .Literal(QStringLiteral("UDATE"), DateLiteral(session, WorkflowToday()))
        .Set(QStringLiteral("OV_PROCESS"), key)
        .Set(QStringLiteral("UMODE"), QStringLiteral("start process"))
        .Set(QStringLiteral("OV_USER"), userKey);
    log.Insert(session, QStringLiteral("OV_DATAUPDATE_LOG"));
    return key;
}

AgentLease CreateInstance(TAgent& prototype, TZThread& session)
{
    // Held until the function returns, so it covers the numbering, the new row and the copying of
    // the variables.
    std::lock_guard<std::recursive_mutex> numbering(prototype.Lock(kInstanceNumberingLock));
    // The highest key is taken over the whole table, not just this prototype's rows: if any agent
    // holds 41, the new id is 42.
    const QString id = QString::number(
        WholeNumberOf(QueryValue(&session, QStringLiteral("SELECT MAX(OV_AGENT) AS OV_AGENT FROM OV_AGENT"))) + 1);
    if (!session.Application || !session.Application->State<AgentDirectory>().ServerAgent)
        throw Exception(
            QStringLiteral("The application has no server agent to register %1.%2").arg(prototype.Name, id));
    const QString computer = StationIP();
    {
        // The instance's row is the server's bookkeeping, whoever asked for the instance.
        const ServerOwnCall own;
        // Passing the session puts the new row in the caller's transaction, so AgentCreate's
        // rollback removes it too.
        const CommandReply created =
            AgentExecute(*session.Application->State<AgentDirectory>().ServerAgent, session.SessionKey,
                         QStringLiteral("create_agent"),
                         {prototype.Name, id, computer, QString(), QStringLiteral("TERMINAL_AG.admin"),
                          prototype.GetTypeName(), QString(), QStringLiteral("0")},
                         nullptr, &session);
        // The reply is not examined; a row that was not made shows as an empty lease just below.
        Q_UNUSED(created);
    }
    AgentLease instance = LeaseAgent(prototype.Name, id, session);
    if (!instance)
        throw Exception(QStringLiteral("The instance %1.%2 could not be made").arg(prototype.Name, id));
    const TAgent::VarSnapshot vars = prototype.SnapshotVars();
    // Variables are arrays, so each element is copied under its own index.
    for (const TAgent::VarSnapshot::Var& var : vars.vars)
        for (int e = 0; e < var.values.size(); ++e)
            instance->SetVar(var.name, e, &session, var.values[e]);
    // Comes after the copy, so the prototype's values do not overwrite what is loaded here.
    instance->LoadStatusVars(&session);
    return instance;
}

QString AgentCreate(TZThread& session, const InstanceRequest& request)
{
    // Clearing the creator also clears the parent agent in the process request, so the process
    // falls back on its parent process's agent or on the instance itself.
    const bool noCreator = request.mode == u"__no_def_child";
    const QString creatorName = noCreator ? QString() : request.creatorName;
    const QString creatorId = noCreator ? QString() : request.creatorId;
    // Both held while the instance is filled in: a request may unload the new instance
    // as soon as the list shows it.
    AgentLease instance;
    // Declared after the lease, so it is destroyed first and the instance is still held when the
    // transaction ends.
    TSessionTransaction transaction(&session);
    try {
        // The empty id selects the prototype rather than one of its instances.
        const AgentLease prototype = LeaseAgent(request.prototype, QString(), session);
        if (!prototype)
            throw Exception(QStringLiteral("There is no agent prototype %1").arg(request.prototype));
        instance = CreateInstance(*prototype, session);
        ProcessRequest process;
        process.agentName = instance->Name;
        process.agentId = instance->Id;
        process.owner = request.activationUser;
        process.parentAgentName = creatorName;
        process.parentAgentId = creatorId;
        process.parentProcess = request.parentProcess;
        process.stepParent = request.stepParent;
        BpmCreateProcess(session, process);
        instance->SetVar(QStringLiteral("__activation_user"), 0, &session, request.activationUser);
        instance->SetVar(QStringLiteral("__caller_name"), 0, &session, creatorName);
        instance->SetVar(QStringLiteral("__caller_id"), 0, &session, creatorId);
        // Without a creator this is just ".", which AgentNamePart and AgentIdPart split into two
        // empty parts.
        instance->SetVar(QStringLiteral("__activation_agent"), 0, &session, creatorName + u'.' + creatorId);
        instance->SetVar(QStringLiteral("__ov_curr_step"), 0, &session, QStringLiteral("1"));
        transaction.Commit();
    } catch (...) {
        transaction.Rollback();
        // The instance's rows are gone with the transaction: so must be its live object,
        // once nothing holds it.
        UnloadAgent(instance, session);
        throw;
    }
    return instance->FullName();
}

}  // namespace zentra
