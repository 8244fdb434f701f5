#include "agents/agent_execute.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/agent_rights.h"
#include "application/appl.h"
#include "comm/command.h"
#include "comm/remote_service.h"
#include "core/upgrade_running.h"
#include "core/zserver.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"

#include <QHash>

#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

namespace {

struct HandlerTables {
    std::mutex lock;
    QHash<QString, std::shared_ptr<const ActionHandler>> server, terminal, assistant;
    std::shared_ptr<const ActionHandler> scheduler;
};

HandlerTables& handlers()
{
    static HandlerTables tables;
    return tables;
}

void put(QHash<QString, std::shared_ptr<const ActionHandler>>& table, const QString& action, ActionHandler handler)
{
    std::lock_guard<std::mutex> guard(handlers().lock);
    if (handler)
        table.insert(action, std::make_shared<const ActionHandler>(std::move(handler)));
    else
        table.remove(action);
}

std::shared_ptr<const ActionHandler> get(const QHash<QString, std::shared_ptr<const ActionHandler>>& table,
                                         const QString& action)
{
    std::lock_guard<std::mutex> guard(handlers().lock);
    return table.value(action);
}

std::shared_ptr<const ActionHandler> schedulerRun()
{
    std::lock_guard<std::mutex> guard(handlers().lock);
    return handlers().scheduler;
}

// Answers "error"; the trace names the layer that will serve the action, when it is known.
CommandReply noHandler(const QString& agent, const QString& action, const QString& layer = QString())
{
    const QString reason = QStringLiteral("No handler serves the action \"%1\" of %2").arg(action, agent);
    LogTrace(QStringLiteral("ERROR : ") + reason
             + (layer.isEmpty() ? QString() : QStringLiteral(" until %1 exists").arg(layer)));
    return ActionErrorReply(reason);
}

// Runs a handler under the lock of its row; a failure is reported as the row says and
// answered "error".
CommandReply runHandler(TActionCall& call, const ActionHandler& handler)
{
    const ActionSpec* spec = call.spec;
    try {
        CommandReply reply;
        RunUnderActionLock(&call.agent, spec, [&] { reply = handler(call); });
        if (spec && spec->answer == ActionAnswer::None)
            return nullptr;
        return reply;
    } catch (const std::exception& e) {
        const QString message = ExceptionMessage(e);
        if (spec) {
            if (spec->popupOnError)
                SendPopupMessage(call.caller, spec->popupLabel + message, call.session);
            LogTrace(spec->traceLabel + message);
        }
        LogError(e);
        return ActionErrorReply(message);
    }
}

CommandReply executeServerAgent(TAgent& agent, TActionCall& call)
{
    if (call.action != u"get_client_messages")
        LogTrace(QStringLiteral("caller=") + call.caller + QStringLiteral(" event=") + call.action);
    if (call.action.startsWith(kNsePrefix)) {
        std::lock_guard<std::recursive_mutex> guard(agent.Lock(kNseLock));
        return nullptr;
    }
    const ActionSpec* spec = FindServerAgentAction(call.action);
    if (!spec) {
        const QString reason = QStringLiteral("Unknown action \"%1\"").arg(call.action);
        LogTrace(QStringLiteral("ERROR : ") + reason);
        return ActionErrorReply(reason);
    }
    call.spec = spec;
    if (spec->rights == ActionRights::Administrator && call.identity && !call.identity->isAdmin) {
        LogTrace(QStringLiteral("ERROR : ") + call.action + QStringLiteral(" refused to ") + call.identity->userName);
        return ActionErrorReply(QStringLiteral("The action \"%1\" needs administrator rights").arg(call.action));
    }
    const auto handler = get(handlers().server, call.action);
    if (!handler)
        return noHandler(agent.Name, call.action, spec->layer);
    return runHandler(call, *handler);
}

CommandReply executeTerminalAgent(TAgent& agent, TActionCall& call)
{
    const ActionSpec* spec = FindTerminalAgentAction(call.action);
    if (!spec)
        return noHandler(agent.Name, call.action);
    if (spec->handler.isEmpty())  // accepted and ignored
        return nullptr;
    call.spec = spec;
    const auto handler = get(handlers().terminal, call.action);
    if (!handler)
        return noHandler(agent.Name, call.action, spec->layer);
    const CommandReply reply = runHandler(call, *handler);
    return reply;  // none on success: the terminal agent answers nothing
}

CommandReply executeAssistant(TAgent& agent, TActionCall& call)
{
    const ActionSpec* spec = FindAssistantAction(call.action);
    if (!spec)
        return noHandler(agent.Name, call.action);
    call.spec = spec;
    if (spec->rights == ActionRights::AgentUserOrAdministrator)
        if (const QString refusal = AgentUseRefusal(call.identity, agent, call.session, call.action);
            !refusal.isEmpty())
            return ActionErrorReply(refusal);
    const auto handler = get(handlers().assistant, call.action);
    if (!handler)
        return noHandler(agent.Name, call.action, spec->layer);
    return runHandler(call, *handler);
}

}  // namespace

QString AuthenticatedCaller(const QString& claimed)
{
    const TSessionIdentity* identity = CurrentRequestIdentity();
    if (!identity)
        return claimed;
    const qsizetype semicolon = claimed.indexOf(u';');
    return identity->loginName + (semicolon < 0 ? QString() : claimed.mid(semicolon));
}

void RegisterServerAgentHandler(const QString& action, ActionHandler handler)
{
    if (!FindServerAgentAction(action))
        throw Exception(QStringLiteral("The server agent has no action \"%1\"").arg(action));
    put(handlers().server, action, std::move(handler));
}

void RegisterServerAgentHandlers(std::span<const ServerAgentHandlerRow> rows)
{
    for (const ServerAgentHandlerRow& row : rows)
        RegisterServerAgentHandler(QString::fromLatin1(row.action), row.handler);
}

void UnregisterServerAgentHandlers(std::span<const ServerAgentHandlerRow> rows)
{
    for (const ServerAgentHandlerRow& row : rows)
        RegisterServerAgentHandler(QString::fromLatin1(row.action), {});
}

void RunUnderActionLock(TAgent* agent, const ActionSpec* spec, const std::function<void()>& work)
{
    if (!agent || !spec || spec->lock <= 0) {
        work();
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(agent->Lock(spec->lock));
    work();
}

TZThread& ActionSession(const TActionCall& call)
{
    if (!call.session)
        throw Exception(QStringLiteral("The action \"%1\" needs a session").arg(call.action));
    return *call.session;
}

void RegisterTerminalAgentHandler(const QString& action, ActionHandler handler)
{
    if (!FindTerminalAgentAction(action))
        throw Exception(QStringLiteral("The terminal agent has no action \"%1\"").arg(action));
    put(handlers().terminal, action, std::move(handler));
}

void RegisterAssistantHandler(const QString& action, ActionHandler handler)
{
    if (!FindAssistantAction(action))
        throw Exception(QStringLiteral("User-defined agents have no action \"%1\"").arg(action));
    put(handlers().assistant, action, std::move(handler));
}

void RegisterSchedulerRun(ActionHandler handler)
{
    std::lock_guard<std::mutex> guard(handlers().lock);
    handlers().scheduler = handler ? std::make_shared<const ActionHandler>(std::move(handler)) : nullptr;
}

bool HasServerAgentHandler(const QString& action)
{
    return get(handlers().server, action) != nullptr;
}

void SchedulerTimerTick(TDAppl& appl, const std::function<TZThread*(TZServer&)>& acquire,
                        const std::function<void(TZThread*)>& release)
{
    if (appl.Terminated() || appl.Maintenance.load() || UpgradeRunning())
        return;
    const std::shared_ptr<const ActionHandler> run = schedulerRun();
    if (!run)
        return;
    for (int i = 0; i < appl.ServerCount(); ++i) {
        TZServer& application = *appl.Server(i);
        if (!application.State<AgentDirectory>().SchedulerAgent)
            continue;
        const bool pooled = application.HostedHere && acquire;
        TZThread* context = pooled ? acquire(application) : application.MainContext.get();
        if (!context)
            continue;
        QStringList parameters;
        for (int p = 0; p < kActionParameterCount; ++p)
            parameters.append(QString());
        TActionCall call{*application.State<AgentDirectory>().SchedulerAgent,
                         QString(),
                         QString(),
                         parameters,
                         nullptr,
                         context,
                         nullptr,
                         nullptr};
        try {
            // The lock an action sent to the scheduler agent holds: the two never overlap.
            std::lock_guard<std::recursive_mutex> guard(
                application.State<AgentDirectory>().SchedulerAgent->Lock(kSchedulerAgentLock));
            (*run)(call);
        } catch (...) {
            if (pooled && release)
                release(context);
            throw;
        }
        if (pooled && release)
            release(context);
    }
}

CommandReply ActionErrorReply(const QString& reason)
{
    return std::make_shared<TCommand>(NewErrorReply(reason));
}

CommandReply AgentExecute(TAgent& agent, const QString& caller, const QString& action, QStringList parameters,
                          TCommand* received, TZThread* session)
{
    while (parameters.size() < kActionParameterCount)
        parameters.append(QString());
    QString effective = action;
    if (effective == u"ServerAction" && parameters[1] == u"UserLoggedIn")
        effective = QStringLiteral("UserLoggedIn");
    const TSessionIdentity* identity = CurrentRequestIdentity();
    const QString who = AuthenticatedCaller(caller);
    TActionCall call{agent, who, effective, parameters, received, session, identity, nullptr, CurrentRequestPeer()};

    if (effective == u"update_info") {
        if (const QString refusal = UpdateInfoRefusal(agent, session); !refusal.isEmpty()) {
            LogTrace(QStringLiteral(" ERROR UpdateInfo of %1 refused to %2: %3").arg(agent.FullName(), who, refusal));
            return ActionErrorReply(refusal);
        }
        try {
            std::lock_guard<std::recursive_mutex> guard(agent.Lock(kUpdateInfoLock));
            if (!received)
                throw Exception(QStringLiteral("update_info without its command"));
            return agent.UpdateInfo(who, *received, session);
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral(" ERROR UpdateInfo ") + ExceptionMessage(e));
            LogError(e);
            return nullptr;
        }
    }
    if (agent.Name == u"TERMINAL_AG") {
        std::lock_guard<std::recursive_mutex> guard(agent.Lock(kTerminalAgentLock));
        return executeTerminalAgent(agent, call);
    }
    if (agent.Name == u"SERVER_AG")
        return executeServerAgent(agent, call);
    if (agent.Name == u"OV_SCHEDULER") {
        const std::shared_ptr<const ActionHandler> run = schedulerRun();
        if (!run)
            return noHandler(agent.Name, effective, QStringLiteral("the scheduler and planner agents"));
        // The run wakes every planner and event step of the application: from another
        // computer that is an administrator's to ask for, and it keeps his request's rights.
        if (identity && !identity->isAdmin) {
            LogTrace(QStringLiteral("ERROR : the scheduler run refused to ") + identity->userName);
            return ActionErrorReply(QStringLiteral("The scheduler run needs administrator rights"));
        }
        std::lock_guard<std::recursive_mutex> guard(agent.Lock(kSchedulerAgentLock));
        std::optional<RequestRunRights> rights;
        if (session)
            rights.emplace(*session);
        try {
            (*run)(call);
            return nullptr;
        } catch (const std::exception& e) {
            const QString text = QStringLiteral(" ERROR ServerRunScheduler ") + ExceptionMessage(e);
            SendPopupMessage(who, text, session);
            LogTrace(text);
            LogError(e);
            return ActionErrorReply(ExceptionMessage(e));
        }
    }
    std::lock_guard<std::recursive_mutex> guard(agent.Lock(kAssistantLock));
    return executeAssistant(agent, call);
}

}  // namespace zentra
