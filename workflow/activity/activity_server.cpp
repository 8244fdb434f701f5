/*
 * Answers two server requests: giving a step to another user, and changing one variable in the
 * saved run state of a sleeping agent. Both read their arguments from parameter 3 on, check the
 * state of things and the caller's rights before writing, and reply "ok" or the reason for a
 * refusal as text. A number that cannot be read raises instead. One table ties request names to
 * handlers and serves both registration and its removal.
 */
#include "workflow/activity/activity_server.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/agent_rights.h"
#include "comm/command.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "remote/request_identity.h"
#include "script/procedure.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "workflow/agent_calls.h"

#include <algorithm>
#include <mutex>

namespace zentra {

namespace {

// Refusals and successes share one layout: "return_info", the caller, then the text, so only the
// text tells them apart.
CommandReply answer(const TActionCall& call, const QString& text)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("return_info"));
    AddCommandString(*reply, call.caller);
    AddCommandString(*reply, text);
    return reply;
}

// Returns the number in plain form, " 007 " as "7", so that later SQL values and messages carry a
// uniform key. `what` completes the message of the exception.
QString wholeNumber(const QString& text, const QString& what)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not %2").arg(text, what));
    return QString::number(value);
}

// An empty first name matches nobody; otherwise a step without a holder would match a session
// without a user name.
bool sameUser(const QString& a, const QString& b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

CommandReply ServerReassignStep(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString step = wholeNumber(call.parameters[3], QStringLiteral("a step"));
    const QString user = call.parameters[4].trimmed();
    // The inner join brings the process's owner along for the rights check. A step whose process
    // row does not exist gives no row and is answered as an unknown activity.
    const ServiceRow row =
        QueryRows(&session,
                  QStringLiteral("SELECT OV_STEP.UNAME, OV_STEP.FINISHED, OV_PROCESS.USER_OWNER FROM "
                                 "OV_STEP INNER JOIN OV_PROCESS ON OV_STEP.OV_PROCESS = "
                                 "OV_PROCESS.OV_PROCESS WHERE (OV_STEP.OV_STEP = :S)"),
                  {step})
            .value(0);
    if (row.isEmpty())
        return answer(call, QStringLiteral("There is no activity %1").arg(step));
    if (row.value("FINISHED").trimmed() == u"1")
        return answer(call, QStringLiteral("The activity is finished already"));
    if (const TSessionIdentity* who = call.identity; who && !who->isAdmin
                                                     && !sameUser(row.value("UNAME").trimmed(), who->userName)
                                                     && !sameUser(row.value("USER_OWNER").trimmed(), who->userName))
        return answer(call, QStringLiteral("Only the holder of the activity, the owner of its process or an "
                                           "administrator may reassign it"));
    // The name is read back from OV_USER, and it is this stored spelling that goes into the step,
    // not the one the caller sent.
    const QString known = QueryValue(&session, QStringLiteral("SELECT UNAME FROM OV_USER WHERE (UNAME = :U)"), {user});
    if (user.isEmpty() || known.isEmpty())
        return answer(call, QStringLiteral("There is no user \"%1\"").arg(user));
    {
        TSessionTransaction transaction(&session);
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_STEP SET UNAME = :U WHERE (OV_STEP = :S)"), {known, step});
        transaction.Commit();
    }
    // Comes after the commit, so that the refresh can find the new holder in the step.
    RefreshUserJobs(session, known, {}, {}, {}, step);
    return answer(call, QStringLiteral("ok"));
}

CommandReply ServerStoreRunStateVar(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString fullName = call.parameters[3].trimmed();
    const QString name = call.parameters[4].trimmed();
    const int element = wholeNumber(call.parameters[5], QStringLiteral("an element")).toInt();
    if (name.isEmpty() || element < 0)
        return answer(call, QStringLiteral("No variable to store"));
    // The lease is held until the method ends, since `state` works with the bare agent pointer
    // further down. An agent without an id is no running instance and is refused.
    const AgentLease agent = LeaseAgent(GetAgentNamePart(fullName), GetAgentIdPart(fullName), session);
    if (!agent || agent->Id.isEmpty())
        return answer(call, QStringLiteral("There is no running agent %1").arg(fullName));
    if (const TSessionIdentity* who = call.identity; who && !who->isAdmin && !who->isDeveloper) {
        const QString owner = QueryValue(
            &session, QStringLiteral("SELECT USER_OWNER FROM OV_PROCESS WHERE (AGENT_NAME = :N) AND (AGENT_ID = :I)"),
            {agent->Name, agent->Id});
        if (!sameUser(owner.trimmed(), who->userName))
            return answer(call,
                          QStringLiteral("Only developers, administrators and the owner of the process may change "
                                         "its agent"));
    }
    // The activation lock: the state is read and written whole between activations.
    std::lock_guard<std::recursive_mutex> guard(agent->Lock(TAgent::kActivationLock));
    // Tested under the lock, so that no other thread can start an activation between the test and
    // the save. The mutex is recursive and would let in a thread that is itself inside an
    // activation; this test turns it away.
    if (agent->Activation)
        return answer(call, QStringLiteral("The agent is running; try again when it sleeps"));
    bool number = false;
    // The variable names the step to come, and the saved state is that of the step before it: for
    // agent "Inv" with id 7 and the value 4, the file is "Inv.7.3.pr". An agent with no number
    // here, or one below 1, has no state to change.
    const qlonglong next = agent->GetVar(QStringLiteral("__ov_curr_step"), 0).trimmed().toLongLong(&number);
    if (!number || next < 1)
        return answer(call, QStringLiteral("The agent %1 sleeps in no run state").arg(fullName));
    const QString file = QStringLiteral("%1.%2.%3.pr").arg(agent->Name, agent->Id).arg(next - 1);
    TProcedure state(*AgentEngine());
    state.SetAgent(agent.get());
    if (state.LoadRunState(-1, file, &session) != RunStateLoad::Loaded)
        return answer(call, QStringLiteral("The run state %1 cannot be read").arg(file));
    // A save writes the running frame back into its branch first: the frame takes the
    // branch's own state, so every branch is written as it was read.
    if (state.BranchCount() > 0)
        state.RestoreBranch(std::clamp(state.currentBranch(), 0, state.BranchCount() - 1));
    int typeCode = 0;
    QString old;
    // Read for the type code, which is handed on to SetVar so that the new value is stored under
    // the type the variable had; the old value itself is not used.
    state.GetVar(name, old, typeCode, element);
    state.SetVar(name, call.parameters[6], typeCode, element);
    // Written under the name it was loaded from, so the changed state takes the place of the one
    // read.
    state.SaveRunState(true, file, &session);
    LogTrace(QStringLiteral("%1 changed %2[%3] of the run state %4").arg(call.caller, name).arg(element).arg(file));
    return answer(call, QStringLiteral("ok"));
}

namespace {

const ServerAgentHandlerRow kActivityActions[] = {
    {"reassign_step", ServerReassignStep},
    {"store_run_state_var", ServerStoreRunStateVar},
};

}  // namespace

void RegisterActivityServer()
{
    RegisterServerAgentHandlers(kActivityActions);
}

void UnregisterActivityServer()
{
    // Uses the same table as the registration, so a handler added there is also removed here.
    UnregisterServerAgentHandlers(kActivityActions);
}

}  // namespace zentra
