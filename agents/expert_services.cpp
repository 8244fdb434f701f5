/*
 * Answers four actions of the server agent: three wake another agent by name and one reads a
 * variable of an agent. The waking ones share one path: find the agent with an empty id, build the
 * parameter list, and run "agent_rerun" on it with the original caller. The handlers reach the
 * server agent through one table, which registering and unregistering both use.
 */
#include "agents/expert_services.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/appl_commands.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"

namespace zentra {

namespace {

// Wakes the named agent (empty id) with the parameters; none when there is no agent.
CommandReply wake(TActionCall& call, const QString& name, const QStringList& parameters, TAgent** found = nullptr)
{
    TZThread& session = ActionSession(call);
    // No transaction around the wake-up: the activation is one of its own, and inside
    // another its rollback would be skipped and its half-done rows committed with the outer.
    TAgent* agent = FindAgent(name, QString(), session);
    // Set before the null test, so the caller's pointer is null when no agent was found.
    if (found)
        *found = agent;
    if (!agent)
        return nullptr;
    // A missing process is only traced; the agent is woken all the same.
    const QString process = agent->GetVar(QStringLiteral("__ov_process"), 0).trimmed();
    if (process.isEmpty() || process == u"0")
        LogTrace(QStringLiteral("%1: the process of %2 is made by the workflow, which is not available yet")
                     .arg(call.action, name));
    return AgentExecute(*agent, call.caller, QStringLiteral("agent_rerun"), parameters, nullptr, &session);
}

// Gives eleven entries whatever the request held: "expertcall" and ten values from index `first`
// on. value() returns an empty text past the end, so a short list is filled up.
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
    // Set before the wake, so that the run finds its parent step in the session.
    SetThrVal(call.session, QStringLiteral("__parent_step"), call.parameters[4]);
    // The step takes index 4, so the values start at 5 and run to 14; ExecuteExpert_Ov has no step
    // and uses 4 to 13.
    return wake(call, call.parameters[3], expertCall(call.parameters, 5));
}

CommandReply ExecuteExpert_Ov(TActionCall& call)
{
    TAgent* expert = nullptr;
    // The reply is dropped: this action returns none, and only the agent found is needed below.
    wake(call, call.parameters[3], expertCall(call.parameters, 4), &expert);
    const TZServer* application = call.session->Application;
    // The application keeps pointers to these three agents, so they must not be freed after a run.
    const bool fixed = application
                       && (expert == application->ServerAgent || expert == application->TerminalAgent
                           || expert == application->SchedulerAgent);
    if (expert && !fixed) {
        // The next request loads the expert again, with what this run stored.
        expert->FlushChangedVars(call.session);
        // The order matters: changed variables are stored while the agent still exists, and it
        // leaves the running list before it is freed, so that no lookup there meets a dead
        // pointer.
        RemoveRunningAgent(expert, *call.session);
        FreeAgent(expert, false, call.session);
    }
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
    // Without this test, text such as "x" would read as element 0 and return a wrong value.
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not an element").arg(call.parameters[5]));
    const QString fullName = call.parameters[3];
    // "Sales.7" looks for name "Sales" with id "7"; without a dot the id is empty.
    TAgent* agent = FindAgent(GetAgentNamePart(fullName), GetAgentIdPart(fullName), session);
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("return_info"));
    AddCommandString(*reply, call.caller);
    // An agent that is not found answers with an empty text, just as an empty variable does.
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
