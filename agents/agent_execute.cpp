#include "agents/agent_execute.h"

#include "agents/acting_user.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/agent_ports.h"
#include "agents/agent_rights.h"
#include "comm/command.h"
#include "comm/remote_service.h"
#include "comm/request_refusal_log.h"
#include "core/context/process_context.h"
#include "core/context/upgrade_running.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <map>

#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

namespace {

constexpr qsizetype kShownHostLength = 255;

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

// A line about a request: a request from another computer that is refused, or that has no
// session yet, writes under the shared limit of such lines; the rest write as they come.
void traceAbout(const TActionCall& call, const QString& line, bool refused)
{
    if (!call.peerAddress.isEmpty() && (refused || !call.identity))
        LimitedRequestTrace(line);
    else
        LogTrace(line);
}

// Who a line shows as the caller. The login of a request from another computer is its
// session's; without a session (a login) the caller is only what the sender wrote, so the
// line names where it came from instead. The host part is the sender's word: cut short.
QString shownCaller(const TActionCall& call)
{
    if (!call.peerAddress.isEmpty() && !call.identity)
        return QStringLiteral("(not logged in, from %1)").arg(call.peerAddress);
    return ShownRequestText(call.caller, 120);
}

// Whether a failed request from another computer still pops up at its sender: a few a
// minute for each user, so that one who repeats a refused request fills neither his
// screen's queue nor the log with the pop-ups' own lines, and never silences another's.
bool popupAdmitted(const TActionCall& call)
{
    static std::mutex lock;
    static std::map<QString, std::unique_ptr<TLogLineLimit>> perUser;
    const QString user = call.identity ? call.identity->userName.toCaseFolded() : call.peerAddress;
    std::lock_guard<std::mutex> guard(lock);
    if (perUser.size() > 4096)  // users of a day at most; strangers have no session
        perUser.clear();
    std::unique_ptr<TLogLineLimit>& limit = perUser[user];
    if (!limit)
        limit = std::make_unique<TLogLineLimit>();
    return limit->Admit(QString()).has_value();
}

// Answers "error"; the trace names the layer that will serve the action, when it is known.
CommandReply noHandler(const TActionCall& call, const QString& agent, const QString& layer = QString())
{
    const QString reason =
        QStringLiteral("No handler serves the action \"%1\" of %2").arg(ShownRequestText(call.action), agent);
    traceAbout(call,
               QStringLiteral("ERROR : ") + reason
                   + (layer.isEmpty() ? QString() : QStringLiteral(" until %1 exists").arg(layer)),
               true);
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
        // A request from another computer that fails pops up, writes its line and its
        // exception under the shared limit: a sender repeating a refused request fills
        // neither the log nor his screen's queue (his reply says "error" and why).
        const QString line = (spec ? spec->traceLabel : QStringLiteral(" ERROR ")) + message;
        if (!call.peerAddress.isEmpty()) {
            if (spec && spec->popupOnError && popupAdmitted(call))
                SendPopupMessage(call.caller, spec->popupLabel + message, call.session);
            if (const std::optional<QString> admitted = RequestRefusalLines().Admit(ShownRequestText(line, 300))) {
                LogTrace(*admitted);
                LogError(e);
            }
            return ActionErrorReply(message);
        }
        if (spec && spec->popupOnError)
            SendPopupMessage(call.caller, spec->popupLabel + message, call.session);
        if (spec)
            LogTrace(line);
        LogError(e);
        return ActionErrorReply(message);
    }
}

CommandReply executeServerAgent(TAgent& agent, TActionCall& call)
{
    if (call.action != u"get_client_messages")
        traceAbout(call,
                   QStringLiteral("caller=") + shownCaller(call) + QStringLiteral(" event=")
                       + ShownRequestText(call.action),
                   false);
    if (call.action.startsWith(kNsePrefix)) {
        std::lock_guard<std::recursive_mutex> guard(agent.Lock(kNseLock));
        return nullptr;
    }
    const ActionSpec* spec = FindServerAgentAction(call.action);
    if (!spec) {
        const QString reason = QStringLiteral("Unknown action \"%1\"").arg(ShownRequestText(call.action));
        traceAbout(call, QStringLiteral("ERROR : ") + reason, true);
        return ActionErrorReply(reason);
    }
    call.spec = spec;
    if (const QString refusal = ActionRefusal(agent, call.action, call.identity); !refusal.isEmpty()) {
        traceAbout(call,
                   QStringLiteral("ERROR : ") + call.action + QStringLiteral(" refused to ") + call.identity->userName,
                   true);
        return ActionErrorReply(refusal);
    }
    const auto handler = get(handlers().server, call.action);
    if (!handler)
        return noHandler(call, agent.Name, spec->layer);
    return runHandler(call, *handler);
}

CommandReply executeTerminalAgent(TAgent& agent, TActionCall& call)
{
    // The terminal agent shows its server's messages on this computer's screen: they come
    // from the server's queue for its user, never from a request of another computer,
    // whoever sent it (a pop-up without a sender, a form or a chat opened on the host's
    // desktop, a lost lock that never was).
    if (!call.peerAddress.isEmpty()) {
        traceAbout(call,
                   QStringLiteral("ERROR : the terminal agent's \"%1\" refused to %2")
                       .arg(ShownRequestText(call.action, 60), shownCaller(call)),
                   true);
        return ActionErrorReply(QStringLiteral("The terminal agent takes messages from its own server only"));
    }
    // Windows are made and laid out on the GUI thread alone: a message that reaches the
    // terminal agent on another thread (a job of the host's own) is shown from there.
    if (QCoreApplication* gui = QCoreApplication::instance(); gui && QThread::currentThread() != gui->thread()) {
        TZServer* application = call.session ? call.session->Application : nullptr;
        QMetaObject::invokeMethod(
            gui,
            [application, caller = call.caller, action = call.action, parameters = call.parameters] {
                TAgent* terminal = application ? application->State<AgentDirectory>().TerminalAgent : nullptr;
                if (terminal)
                    AgentExecute(*terminal, caller, action, parameters, nullptr, application->ServerContext.get());
            },
            Qt::QueuedConnection);
        return nullptr;
    }
    const ActionSpec* spec = FindTerminalAgentAction(call.action);
    if (!spec)
        return noHandler(call, agent.Name);
    if (spec->handler.isEmpty())  // accepted and ignored
        return nullptr;
    call.spec = spec;
    const auto handler = get(handlers().terminal, call.action);
    if (!handler)
        return noHandler(call, agent.Name, spec->layer);
    const CommandReply reply = runHandler(call, *handler);
    return reply;  // none on success: the terminal agent answers nothing
}

CommandReply executeAssistant(TAgent& agent, TActionCall& call)
{
    const ActionSpec* spec = FindAssistantAction(call.action);
    if (!spec)
        return noHandler(call, agent.Name);
    call.spec = spec;
    if (spec->rights == ActionRights::AgentUserOrAdministrator)
        if (const QString refusal = AgentUseRefusal(call.identity, agent, call.session, call.action);
            !refusal.isEmpty())
            return ActionErrorReply(refusal);
    const auto handler = get(handlers().assistant, call.action);
    if (!handler)
        return noHandler(call, agent.Name, spec->layer);
    return runHandler(call, *handler);
}

}  // namespace

QString AuthenticatedCaller(const QString& claimed)
{
    const TSessionIdentity* identity = CurrentRequestIdentity();
    if (!identity)
        return claimed;
    // The host part is the sender's word, used to reach his screen: an address or a name,
    // never more than a line's worth.
    const qsizetype semicolon = claimed.indexOf(u';');
    return identity->loginName + (semicolon < 0 ? QString() : claimed.mid(semicolon, 1 + kShownHostLength));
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

bool HasTerminalAgentHandler(const QString& action)
{
    return get(handlers().terminal, action) != nullptr;
}

bool HasAssistantHandler(const QString& action)
{
    return get(handlers().assistant, action) != nullptr;
}

void SchedulerTimerTick(ProcessContext& process, const std::function<TZThread*(TZServer&)>& acquire,
                        const std::function<void(TZThread*)>& release)
{
    const AgentPorts* ports = process.Find<AgentPorts>();
    if ((ports && ports->Terminated && ports->Terminated()) || process.Maintenance.load() || UpgradeRunning())
        return;
    const std::shared_ptr<const ActionHandler> run = schedulerRun();
    if (!run)
        return;
    for (int i = 0; i < process.ServerCount(); ++i) {
        TZServer& application = *process.Server(i);
        if (!application.State<AgentDirectory>().SchedulerAgent)
            continue;
        const bool pooled = application.HostedHere && acquire;
        TZThread* context = pooled ? acquire(application) : application.ServerContext.get();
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
            traceAbout(call,
                       QStringLiteral(" ERROR UpdateInfo of %1 refused to %2: %3")
                           .arg(agent.FullName(), shownCaller(call), refusal),
                       true);
            return ActionErrorReply(refusal);
        }
        try {
            // An activation that is undone puts back every variable it found, and one
            // running now would drop this update from the agent while its rows keep it: a
            // replaced code would then be read back as the old one. The update waits for it.
            std::lock_guard<std::recursive_mutex> activation(agent.Lock(TAgent::kActivationLock));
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
            return noHandler(call, agent.Name, QStringLiteral("the scheduler and planner agents"));
        // The run wakes every planner and event step of the application: from another
        // computer that is an administrator's to ask for, and it keeps his request's rights.
        if (const QString refusal = ActionRefusal(agent, effective, identity); !refusal.isEmpty()) {
            traceAbout(call, QStringLiteral("ERROR : the scheduler run refused to ") + identity->userName, true);
            return ActionErrorReply(refusal);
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
