#include "services/expert_services.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/agent_rights.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "workflow/agent_instances.h"

namespace zentra {

namespace {

// An expert or planner runs inside a process of its own: the first wake-up without one makes
// it (the server's own bookkeeping, whoever woke the agent), under the agent's wake-up lock,
// so requests waking it at once make one process, not one each. The key of the process made
// now; empty when the agent had one or none could be made.
QString giveProcess(TAgent& agent, const QString& name, TZThread& session)
{
    std::lock_guard<std::recursive_mutex> guard(agent.Lock(9));
    const QString process = agent.GetVar(QStringLiteral("__ov_process"), 0).trimmed();
    if (!process.isEmpty() && process != u"0")
        return {};
    try {
        const ServerOwnCall own;
        TSessionTransaction transaction(&session);
        ProcessRequest request;
        request.agentName = name;
        const QString made = BpmCreateProcess(session, request);
        transaction.Commit();
        return made;
    } catch (const std::exception& e) {
        // Rolled back; the run still answers its caller, its steps then in no process.
        LogNotice(QStringLiteral("The process of %1 could not be made: %2").arg(name, ExceptionMessage(e)));
    }
    return {};
}

// A wake-up whose activation failed and was undone leaves nothing of itself, the process
// made for it included.
void dropProcess(TAgent& agent, const QString& process, TZThread& session)
{
    try {
        const ServerOwnCall own;
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_DATAUPDATE_LOG WHERE (OV_PROCESS = :P)"), {process});
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_PROCESS WHERE (OV_PROCESS = :P)"), {process});
        agent.SetVar(QStringLiteral("__ov_process"), 0, &session, QString());
    } catch (const std::exception& e) {
        LogNotice(QStringLiteral("The process %1 of a failed run could not be removed: %2")
                      .arg(process, ExceptionMessage(e)));
    }
}

QString failureOf(TAgent& agent)
{
    return agent.GetVar(QStringLiteral("__failed"), 0) + u'\n' + agent.GetVar(QStringLiteral("__failed_reason"), 0);
}

// Wakes the named agent (empty id) with the parameters, when the request's user may use
// it; none when there is no agent. The agent stays leased to this request throughout.
CommandReply wake(TActionCall& call, const QString& name, const QStringList& parameters, AgentLease* woken = nullptr)
{
    TZThread& session = ActionSession(call);
    // No transaction around the wake-up: the activation is one of its own, and inside
    // another its rollback would be skipped and its half-done rows committed with the outer.
    const AgentLease agent = LeaseAgent(name, QString(), session);
    if (!agent)
        return nullptr;
    if (const QString refusal = AgentUseRefusal(call.identity, *agent, &session, call.action); !refusal.isEmpty())
        throw Exception(refusal);
    if (woken)
        *woken = agent;
    const QString made = giveProcess(*agent, name, session);
    const QString failedBefore = failureOf(*agent);
    CommandReply reply;
    try {
        reply = AgentExecute(*agent, call.caller, QStringLiteral("agent_rerun"), parameters, nullptr, &session);
    } catch (...) {
        if (!made.isEmpty())
            dropProcess(*agent, made, session);
        throw;
    }
    if (!made.isEmpty() && agent->GetVar(QStringLiteral("__failed"), 0) == u"1" && failureOf(*agent) != failedBefore)
        dropProcess(*agent, made, session);
    return reply;
}

QStringList expertCall(const QStringList& parameters, int first)
{
    QStringList values{QStringLiteral("expertcall")};
    for (int i = 0; i < 10; ++i)
        values << parameters.value(first + i);
    return values;
}

}  // namespace

CommandReply AskExpert_Ov(TActionCall& call)
{
    SetThrVal(call.session, QStringLiteral("__parent_step"), call.parameters[4]);
    return wake(call, call.parameters[3], expertCall(call.parameters, 5));
}

CommandReply ExecuteExpert_Ov(TActionCall& call)
{
    AgentLease expert;
    wake(call, call.parameters[3], expertCall(call.parameters, 4), &expert);
    // The expert is a prototype the other requests share: its changes are written, and it
    // stays loaded for them.
    if (expert)
        expert->FlushChangedVars(call.session);
    return nullptr;
}

CommandReply RunScheduler_Ov(TActionCall& call)
{
    return wake(call, call.parameters[3], {QStringLiteral("timerwakeup")});
}

CommandReply GetAgentVar(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    bool ok = false;
    const int element = call.parameters[5].trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not an element").arg(call.parameters[5]));
    const QString fullName = call.parameters[3];
    const AgentLease agent = LeaseAgent(GetAgentNamePart(fullName), GetAgentIdPart(fullName), session);
    if (agent)
        if (const QString refusal = AgentUseRefusal(call.identity, *agent, &session, call.action); !refusal.isEmpty())
            throw Exception(refusal);
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("return_info"));
    AddCommandString(*reply, call.caller);
    AddCommandString(*reply, agent ? agent->GetVar(call.parameters[4], element) : QString());
    return reply;
}

const ServerAgentHandlerRow kExpertActions[] = {
    {"AskExpert", AskExpert_Ov},
    {"ExecuteExpert", ExecuteExpert_Ov},
    {"RunScheduler", RunScheduler_Ov},
    {"GetAgentVar", GetAgentVar},
};

void RegisterExpertServices()
{
    RegisterServerAgentHandlers(kExpertActions);
}

void UnregisterExpertServices()
{
    UnregisterServerAgentHandlers(kExpertActions);
}

}  // namespace zentra
