/*
 * Gives scripts two commands that open the activity window. Both are bound to the workflow ports
 * at registration and take session, engine and arguments from the call. Each builds or loads a
 * TAgent and hands its ownership to OpenActivityWindow; without a session they do nothing.
 */
#include "workflow/activity/agent_window_builtins.h"

#include "agents/agent.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"
#include "workflow/activity/activity_agent.h"
#include "workflow/activity/activity_window.h"

namespace zentra {

namespace {

// The step a procedure (or the library frame it belongs to) runs for; none outside a step.
ScriptAgent* stepAgentOf(TProcedure* procedure)
{
    // Walks from the procedure up through its owners; the nearest one with a step agent wins, and
    // a null procedure ends the loop at once.
    for (; procedure; procedure = procedure->owner())
        if (ScriptAgent* agent = procedure->stepAgent())
            return agent;
    return nullptr;
}

void openAgentForm(WorkflowPorts& ports, CommandCall& call)
{
    ScriptAgent* step = stepAgentOf(call.procedure);
    if (!step || !call.session)
        return;
    QString key;
    // A blank or "0" key means there is no stored step to open, so the command ends without a
    // message.
    if (!step->GetVar(QStringLiteral("OV_STEP"), key, 0) || key.trimmed().isEmpty() || key.trimmed() == u"0")
        return;
    std::unique_ptr<TAgent> agent = LoadActivityAgent(key.trimmed(), QString(), *call.session);
    if (!agent) {
        LogTrace(QStringLiteral("OpenAgentForm: there is no step %1").arg(key));
        return;
    }
    OpenActivityWindow(ports, *call.session, std::move(agent), QStringLiteral("UserView"), {QStringLiteral("Values")});
}

void openAgentCode(WorkflowPorts& ports, CommandCall& call)
{
    if (!call.session)
        return;
    const QString fullName = call.args.at(0).trimmed();
    auto agent = std::make_unique<TAgent>(call.engine);
    agent->SetVar(QStringLiteral("FullName"), 0, nullptr, fullName);
    // Without a match, value(0) yields an empty row and so an empty key, which leads to the
    // "Create" branch.
    const QString existing =
        ClientRows(*call.session, QStringLiteral("SELECT OV_AGENT FROM OV_AGENT WHERE (FULLNAME = :N)"), {fullName})
            .value(0)
            .value("OV_AGENT")
            .trimmed();
    if (!existing.isEmpty() && existing != u"0") {
        OpenActivityWindow(ports, *call.session, std::move(agent), QStringLiteral("CreatorView"),
                           {QStringLiteral("Code")});
        return;
    }
    agent->SetVar(QStringLiteral("AgentDescr"), 0, nullptr, call.args.at(1));
    agent->SetVar(QStringLiteral("__timer_interval"), 0, nullptr, call.args.at(2));
    agent->SetVar(QStringLiteral("PR_FNAME"), 0, nullptr, call.args.at(3));
    agent->SetVar(QStringLiteral("PR_TNAME"), 0, nullptr, call.args.at(4));
    OpenActivityWindow(ports, *call.session, std::move(agent), QStringLiteral("Create"), {QStringLiteral("Code")});
}

}  // namespace

void RegisterAgentWindowBuiltins(WorkflowPorts& ports, ScriptEngine& engine)
{
    auto& commands = engine.commands();
    // The handlers hold ports by reference, so it has to live as long as the engine can run these
    // commands.
    commands.add(QStringLiteral("OpenAgentForm"), [&ports](CommandCall& call) { openAgentForm(ports, call); });
    commands.add(QStringLiteral("agent_code"), [&ports](CommandCall& call) { openAgentCode(ports, call); });
}

}  // namespace zentra
