#pragma once
// TAgent.Execute and its executors: the server agent's table of actions (each under its
// own lock, so one action never overlaps itself while different actions run side by
// side), the terminal agent's, the scheduler agent's single run and the user-defined
// agents' table. Handlers are registered by action name by the layers that build them.
// An action that no handler serves, and a handler that fails, answer "error" with the
// reason: a sender is never told "ok" for work that was not done.

#include "agents/action_table.h"
#include "comm/command.h"
#include "comm/command_reply.h"
#include "remote/request_identity.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

namespace zentra {

class TAgent;
class TCommand;
class ProcessContext;
class TZServer;
class TZThread;

// The caller identity an action runs for: for a request from another instance the login
// is the token's, the host part the one the command gives; otherwise the command's own.
QString AuthenticatedCaller(const QString& claimed);

struct TActionCall {
    TAgent& agent;
    // The caller identity "login;host". For a request from another instance its login is
    // the token's, whatever the command says; handlers take the user from `identity`.
    QString caller;
    QString action;
    QStringList& parameters;  // always kActionParameterCount texts
    TCommand* received;       // the command that carried the action; none in process
    TZThread* session;
    const TSessionIdentity* identity;  // none for the hosting instance's own calls
    const ActionSpec* spec;            // the action's row; none for the scheduler run
    // The network address of a request that arrived through the remote service; empty
    // for the hosting instance's own calls, which alone may log in without a password.
    QString peerAddress = {};
};

// Returns the reply, or none. May raise.
using ActionHandler = std::function<CommandReply(TActionCall& call)>;

// Registers the handler of an action of the server agent's table ("ServerRunScheduler"
// for the scheduler agent's run, which serves every action sent to it), of the terminal
// agent's or of user-defined agents'. Raises for a name the table does not hold.
// Registering again replaces; an empty handler unregisters.
void RegisterServerAgentHandler(const QString& action, ActionHandler handler);
// A family of server-agent actions: one table registers its handlers and takes them away.
struct ServerAgentHandlerRow {
    const char* action;
    CommandReply (*handler)(TActionCall& call);
};
void RegisterServerAgentHandlers(std::span<const ServerAgentHandlerRow> rows);
void UnregisterServerAgentHandlers(std::span<const ServerAgentHandlerRow> rows);
// Runs `work` as the executor runs an action of that row: holding the agent's lock of the
// row, so that the action never overlaps itself; without an agent, a row or a lock in it,
// `work` runs as it comes.
void RunUnderActionLock(TAgent* agent, const ActionSpec* spec, const std::function<void()>& work);
// The session an action runs in; raises, naming the action, when it has none.
TZThread& ActionSession(const TActionCall& call);
void RegisterTerminalAgentHandler(const QString& action, ActionHandler handler);
void RegisterAssistantHandler(const QString& action, ActionHandler handler);
void RegisterSchedulerRun(ActionHandler handler);
bool HasServerAgentHandler(const QString& action);
bool HasTerminalAgentHandler(const QString& action);
bool HasAssistantHandler(const QString& action);

// TAgent.Execute: `parameters` is padded to kActionParameterCount texts.
CommandReply AgentExecute(TAgent& agent, const QString& caller, const QString& action, QStringList parameters,
                          TCommand* received, TZThread* session);

// SchedulerTimerTick: unless the application object is closing (AgentPorts::Terminated), the
// process is in maintenance or upgrading, the scheduler run for every installed application
// of the process in order, on a pooled session context (`acquire`, given back by `release`
// even when the run fails) where the application is hosted here, else on its main session
// context. A failing run ends the tick. Each run
// holds the scheduler agent's lock, so an action sent to that agent waits for it.
void SchedulerTimerTick(ProcessContext& process, const std::function<TZThread*(TZServer&)>& acquire,
                        const std::function<void(TZThread*)>& release);

// The "error" reply: parameter 2 "error", 3 the reason.
CommandReply ActionErrorReply(const QString& reason);

}  // namespace zentra
