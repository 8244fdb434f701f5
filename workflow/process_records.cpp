/*
 * Carries three changes to process records from client to server: a new process comment, the first
 * view of a step and the withdrawal of a step. The Send and Notify functions read keys from an
 * agent or their arguments and post an action to the server agent; the handlers listed in
 * kProcessRecordActions receive it, establish who is asking, check that user's rights and write in
 * a transaction. Rights rest on two questions, who owns the process and who is assigned to the
 * step, and the assignee test is also offered to other code through IsStepAssignee and
 * HasStepInProcess.
 */
#include "workflow/process_records.h"

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/workflow_sql.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "workflow/agent_calls.h"
#include "workflow/workflow_ports.h"

namespace zentra {

namespace {

const QString kServerAgent = QStringLiteral("SERVER_AG");

// Tells only whether a key was given at all: "abc" passes here and is turned down later by
// requestKey.
bool isKey(const QString& text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed != u"0";
}

// A key from a request as the number SQL gets; anything else is refused, never read as 0.
QString requestKey(const QString& text, const char* what)
{
    // Yields the plain decimal form, so " 017 " becomes "17" and can be compared as text with a
    // stored key. "0", "-3" and "12x" raise.
    bool ok = false;
    const qlonglong key = text.trimmed().toLongLong(&ok);
    if (!ok || key <= 0)
        throw Exception(QStringLiteral("\"%1\" is not a %2").arg(text, QString::fromLatin1(what)));
    return QString::number(key);
}

// Whom a request runs for: its session's user, or for the hosting instance's own calls
// the user its session was opened for.
struct Requester {
    QString user;
    bool administrator = false;
};

Requester requesterOf(const TActionCall& call)
{
    // User names that clients add to the parameters are not consulted; the handlers judge rights
    // by this result alone.
    if (call.identity)
        return {call.identity->userName, call.identity->isAdmin};
    TZThread& session = ActionSession(call);
    return {session.UserName, session.State<UserRights>().Administrator};
}

bool sameUser(const QString& a, const QString& b)
{
    // Two empty names do not count as the same user. Otherwise a process without an owner would
    // belong to a requester without a name.
    return !a.trimmed().isEmpty() && a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool ownsProcess(TZThread& session, const QString& process, const Requester& requester)
{
    return sameUser(
        QueryValue(&session, QStringLiteral("SELECT USER_OWNER FROM OV_PROCESS WHERE (OV_PROCESS = :P)"), {process}),
        requester.user);
}

bool isAssignee(TZThread& session, const QString& step, const Requester& requester)
{
    return IsStepAssignee(session, step, requester.user);
}

}  // namespace

// Decides in two stages: a user named on the step settles the matter alone, and only a step
// without one is open to the holders of its position. With UNAME empty and RNAME "Buyer", each
// user linked to that position qualifies; once UNAME is filled, only that user does.
bool IsStepAssignee(TZThread& session, const QString& step, const QString& user)
{
    const QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT UNAME, RNAME FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
    if (rows.isEmpty())
        return false;
    // A step taken by one holder of its position is no longer the others'.
    const QString holder = rows.first().value(QStringLiteral("UNAME")).trimmed();
    if (!holder.isEmpty())
        return sameUser(holder, user);
    const QString position = rows.first().value(QStringLiteral("RNAME")).trimmed();
    if (position.isEmpty())
        return false;
    // Follows position to OV_ORGAN to user, matching the position by its POS_D text, which is what
    // the step stores in RNAME.
    return QueryValue(&session,
                      QStringLiteral("SELECT COUNT(*) FROM (OV_POS INNER JOIN OV_ORGAN ON OV_POS.OV_POS = "
                                     "OV_ORGAN.OV_POS) INNER JOIN OV_USER ON OV_ORGAN.KUSER = OV_USER.OV_USER "
                                     "WHERE (OV_POS.POS_D = :R) AND (OV_USER.UNAME = :U)"),
                      {position, user})
               .toInt()
           > 0;
}

bool HasStepInProcess(TZThread& session, const QString& process, const QString& user)
{
    // A malformed key answers false here, unlike in requestKey, so callers can use this as a plain
    // test without handling an exception.
    bool ok = false;
    const qlonglong key = process.trimmed().toLongLong(&ok);
    if (!ok || key <= 0)
        return false;
    // Asks per step and stops at the first hit, so a user without a step costs at least one query
    // for every step of the process.
    for (const ServiceRow& row : QueryRows(
             &session, QStringLiteral("SELECT OV_STEP FROM OV_STEP WHERE (OV_PROCESS = :P)"), {QString::number(key)}))
        if (IsStepAssignee(session, row.value(QStringLiteral("OV_STEP")), user))
            return true;
    return false;
}

namespace {

// The process agent, when it runs here, learns the comment at once; one not running
// reads it from the rows when it next wakes.
void tellRunningAgent(TZThread& session, const QString& process, const QString& comment)
{
    const QList<ServiceRow> rows = QueryRows(
        &session, QStringLiteral("SELECT AGENT_NAME, AGENT_ID FROM OV_PROCESS WHERE (OV_PROCESS = :P)"), {process});
    if (rows.isEmpty() || !session.Application)
        return;
    const QString name = rows.first().value(QStringLiteral("AGENT_NAME")).trimmed();
    const QString id = rows.first().value(QStringLiteral("AGENT_ID")).trimmed();
    bool running = false;
    {
        // The lock covers only the walk through the list and is released before LeaseAgent is
        // called. The agent may stop in between, which is why the lease itself is tested again
        // below.
        std::lock_guard<std::mutex> guard(RunningAgentsLock());
        for (const TAgent* agent : session.Application->State<AgentDirectory>().RunningAgents)
            running = running || (agent->Name.compare(name, Qt::CaseInsensitive) == 0 && agent->Id == id);
    }
    if (!running)
        return;
    if (const AgentLease agent = LeaseAgent(name, id, session)) {
        agent->SetVar(QStringLiteral("__comment"), 0, &session, comment);
        agent->SetVar(QStringLiteral("__step_comment"), 0, &session, comment);
    }
}

CommandReply ServerClientChangesProcessComments(TActionCall& call)
{
    // A missing key or "0" is an ordinary case and ends without an error, as in
    // SendProcessComment; any other text that is no positive number raises.
    if (!isKey(call.parameters[0]) || !isKey(call.parameters[1]))
        return nullptr;
    TZThread& session = ActionSession(call);
    const QString step = requestKey(call.parameters[0], "step key");
    const QString process = requestKey(call.parameters[1], "process key");
    const QString comment = call.parameters[2];
    const Requester requester = requesterOf(call);
    // The step named must be of that process, or a user's own step would open any process.
    const bool stepOfProcess =
        QueryValue(&session, QStringLiteral("SELECT OV_PROCESS FROM OV_STEP WHERE (OV_STEP = :S)"), {step}).trimmed()
        == process;
    // Administrators and the owner pass whatever step they name; an assignee passes only through a
    // step of this very process. If step 5 belongs to process 9 but the request names process 12,
    // being assigned to step 5 does not help.
    if (!requester.administrator && !ownsProcess(session, process, requester)
        && !(stepOfProcess && isAssignee(session, step, requester)))
        throw Exception(QStringLiteral("%1 may not change the comment of process %2").arg(requester.user, process));
    TSessionTransaction transaction(&session);
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_PROCESS SET COMM = :C WHERE (OV_PROCESS = :P)"),
                     {comment, process});
    // The comment is copied to every step of the process, not just the one named in the request,
    // which serves only for the rights check.
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_STEP SET COMM = :C WHERE (OV_PROCESS = :P)"),
                     {comment, process});
    transaction.Commit();
    // Comes after the commit, so a running agent is not given a comment that was then rolled back.
    tellRunningAgent(session, process, comment);
    return nullptr;
}

CommandReply ServerUserViewedActivity(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString step = requestKey(call.parameters[0], "step key");
    const Requester requester = requesterOf(call);
    // Only the assignee's own view counts: it takes the step out of the unread counters.
    // Anyone else's look stamps nothing and bothers nobody with a message.
    if (!isAssignee(session, step, requester)) {
        LogTrace(QStringLiteral("user_viewed_activity: the step %1 is not assigned to %2").arg(step, requester.user));
        return nullptr;
    }
    TSessionTransaction transaction(&session);
    // Prepared in advance but written only if the query below still finds the step without a view
    // date; otherwise the transaction commits without a change.
    RowWrite row;
    row.Literal(QStringLiteral("FIRST_VIEWED_AT_DATE"), DateLiteral(session, WorkflowToday()))
        .Literal(QStringLiteral("FIRST_VIEWED_AT_TIME"), TimeLiteral(session, WorkflowTimeOfDay()));
    // The first view stays the first: a second client's late stamp does not move it.
    const QList<ServiceRow> unviewed = QueryRows(
        &session, QStringLiteral("SELECT OV_STEP FROM OV_STEP WHERE (OV_STEP = :S) AND (FIRST_VIEWED_AT_DATE IS NULL)"),
        {step});
    if (!unviewed.isEmpty())
        row.Update(session, QStringLiteral("OV_STEP"), QStringLiteral("OV_STEP"), step);
    transaction.Commit();
    return nullptr;
}

CommandReply ServerDeleteStep(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString mode = call.parameters[0].trimmed();
    const Requester requester = requesterOf(call);
    TSessionTransaction transaction(&session);
    // Mode "1" withdraws nothing and needs no step key: it skips to the refresh of the requester's
    // jobs. Every other mode, an empty one included, withdraws the step first.
    if (mode != u"1") {
        const QString step = requestKey(call.parameters[1], "step key");
        const QList<ServiceRow> found =
            QueryRows(&session, QStringLiteral("SELECT OV_PROCESS FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
        if (found.isEmpty())
            throw Exception(QStringLiteral("There is no step %1").arg(step));
        // A step of no process (one planned on its own) has no owner but the administrators.
        const QString process = found.front().value(QStringLiteral("OV_PROCESS")).trimmed();
        if (!requester.administrator && (process.isEmpty() || !ownsProcess(session, process, requester)))
            throw Exception(
                QStringLiteral("Only the owner of the process or an administrator may withdraw step %1").arg(step));
        // Withdrawn, never deleted: the history keeps the step.
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_STEP SET DELETED_FLAG = '1' WHERE (OV_STEP = :S)"),
                         {step});
    }
    // Stands after the update and before the commit, so the refresh works on the step's new state,
    // and an error in it takes the withdrawal back too.
    RefreshUserJobs(session, requester.user);
    transaction.Commit();
    return nullptr;
}

// The action names are repeated as text in the Send and Notify functions below; a name changed on
// one side only would no longer reach its handler.
const ServerAgentHandlerRow kProcessRecordActions[] = {
    {"client_changes_process_comments", ServerClientChangesProcessComments},
    {"user_viewed_activity", ServerUserViewedActivity},
    {"delete_step", ServerDeleteStep},
};

QString agentValue(ScriptAgent& agent, const QString& name, int element)
{
    QString value;
    agent.GetVar(name, value, element);
    return value;
}

void sendToServer(const QString& action, const QStringList& parameters, TZThread& session)
{
    // The reply is the dispatcher's "ok"; a refusal has been shown to the user by then.
    SendAgentMessage(kServerAgent, action, parameters, QString(), session.SessionKey, true, false, session);
}

}  // namespace

void SendProcessComment(ScriptAgent& agent, const QString& comment, TZThread& session)
{
    // Element 0 holds the keys of the activity itself. Without both of them there is no process to
    // comment on and no message goes out.
    const QString step = agentValue(agent, QStringLiteral("OV_STEP"), 0);
    const QString process = agentValue(agent, QStringLiteral("OV_PROCESS"), 0);
    if (!isKey(step) || !isKey(process))
        return;
    sendToServer(QStringLiteral("client_changes_process_comments"), {step, process, comment}, session);
}

// Reports a step as viewed at most once per element for as long as the agent keeps its values,
// because the date variable it checks is also the one it fills.
void NotifyActivityViewed(ScriptAgent& agent, int element, TZThread& session)
{
    const QString step = agentValue(agent, QStringLiteral("OV_STEP"), element);
    if (!isKey(step) || !agentValue(agent, QStringLiteral("FIRST_VIEWED_AT_DATE"), element).isEmpty())
        return;
    // Any non-empty text would do, as only emptiness is tested above; the real date is stamped by
    // the server. Setting it before the message goes out stops a repeated call from sending a
    // second one.
    agent.SetVar(QStringLiteral("FIRST_VIEWED_AT_DATE"), QStringLiteral("something"), element);
    sendToServer(QStringLiteral("user_viewed_activity"), {step, session.UserName}, session);
    // The stamp takes the step out of the counters of the main window.
    if (auto* ports = ProcessPort<WorkflowPorts>(); ports && ports->CheckForUnreadItems)
        ports->CheckForUnreadItems(session);
}

void SendDeleteStep(const QString& mode, const QString& step, TZThread& session)
{
    // Takes the second part of the session key, so "a;b;c" gives "b". ServerDeleteStep itself
    // reads only the mode and the step.
    const QString host = session.SessionKey.section(u';', 1, 1);
    sendToServer(QStringLiteral("delete_step"), {mode, step, session.UserName, host}, session);
}

void RegisterProcessRecordActions()
{
    // Uses the same table as the unregistering function, so a handler added to the table is
    // covered by both.
    RegisterServerAgentHandlers(kProcessRecordActions);
}

void UnregisterProcessRecordActions()
{
    UnregisterServerAgentHandlers(kProcessRecordActions);
}

}  // namespace zentra
