#pragma once
// The action tables of the agent executors: every action of the server agent with its
// lock, its handler's name, what it is given and whether its reply goes back; the
// actions of the terminal agent and of user-defined agents. Names are compared exactly.
// Handlers are registered by action name (agent_execute.h) by the layer that builds
// them; the table itself never changes.

#include <QString>

#include <vector>

namespace zentra {

enum class ActionAnswer {
    Reply,  // the handler's reply goes back to the sender
    None,   // the executor answers nothing; the receiver answers "ok"
};

// Who may run an action received from another instance. Actions that change users,
// agents or the schema are for administrators; a password change is for the user
// himself or an administrator (its handler knows whose password it is and checks).
// An action that uses an agent is for its owner, a holder of its position or an
// administrator (agent_rights.h): the executor checks the agent an action of a
// user-defined agent is sent to, a server-agent handler the agent its parameters name.
enum class ActionRights {
    AnyUser,
    Administrator,
    OwnUserOrAdministrator,
    AgentUserOrAdministrator,
};

struct ActionSpec {
    QString action;
    int lock = 0;  // 1 to 200; 0: none
    QString handler;
    ActionAnswer answer = ActionAnswer::None;
    ActionRights rights = ActionRights::AnyUser;
    // Error texts: label + the exception's message.
    QString popupLabel;
    QString traceLabel;
    bool popupOnError = true;
    // The layer that will serve the action while no handler is registered for it: the
    // executor's "error" answer traces its name.
    QString layer;
};

// Locks of the executors themselves.
inline constexpr int kUpdateInfoLock = 90;
inline constexpr int kTerminalAgentLock = 91;
inline constexpr int kSchedulerAgentLock = 92;
inline constexpr int kAssistantLock = 93;
inline constexpr int kNseLock = 15;
inline const QString kNsePrefix = QStringLiteral("NSE_");

const std::vector<ActionSpec>& ServerAgentActions();
const std::vector<ActionSpec>& TerminalAgentActions();
const std::vector<ActionSpec>& AssistantActions();

// The row of an action, or none.
const ActionSpec* FindServerAgentAction(const QString& action);
const ActionSpec* FindTerminalAgentAction(const QString& action);
const ActionSpec* FindAssistantAction(const QString& action);

}  // namespace zentra
