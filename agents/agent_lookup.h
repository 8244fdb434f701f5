#pragma once
// Making agents and finding the one a command addresses: the three fixed
// agents of the application, the running agents, and a stored agent of OV_AGENT loaded on
// its first command.

#include "agents/agent_spec.h"
#include "core/result_row.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace zentra {

class ScriptEngine;
class TAgent;
class TProcedure;
class TZServer;
class TZThread;

// The agents of one installed application, kept on it (`application.State<AgentDirectory>()`):
// the three fixed agents made at the session's start and the running agents, in the order
// they were added. The fixed agents are set and cleared only by the start and end of the
// main session; the running list only under RunningAgentsLock().
struct AgentDirectory {
    TAgent* ServerAgent = nullptr;
    TAgent* TerminalAgent = nullptr;
    TAgent* SchedulerAgent = nullptr;
    QList<TAgent*> RunningAgents;
};

// Requests on several threads find, load and unload running agents: every application's
// list is read and changed only under this lock (the two functions below take it).
std::mutex& RunningAgentsLock();
void AddRunningAgent(TAgent* agent, TZThread& context);
// Removes the agent when it is in the list; the agent is not freed.
void RemoveRunningAgent(TAgent* agent, TZThread& context);

// Makes the fixed agent of the kind `AgentSpec` names (2 server, 1 terminal, 5 scheduler) for the
// application, unless it has one already.
void StartFixedAgent(TZServer& application, const AgentSpec& spec);
// The session's end: the running agents are freed with their changed variables written,
// then the terminal, scheduler and server agents without; the directory is left empty. A
// failure to free one is logged and the next is still freed.
void FreeApplicationAgents(TZServer& application, const std::function<void(TAgent*, bool flush)>& free);

// The engine whose procedures hold the agents' variables (AgentPorts::Engine of the process
// context); none before the program body set it, or without a context.
ScriptEngine* AgentEngine();

// A new agent of that kind, name and id, persistent or not. Raises without an engine.
TAgent* CreateAgent(TZServer& application, const AgentSpec& spec);
void FreeAgent(TAgent* agent, bool flush, TZThread* session);

// The OV_AGENT row (with BU_FLAG of its process) of a stored agent by its full name; none
// when there is none.
using AgentRowReader = std::function<std::optional<ResultRow>(TZThread& context, const QString& fullName)>;
// Where an installed application's stored agents are read (`application.State<StoredAgentRows>()`):
// without a reader the query runs on the asking session; a test puts its rows here.
struct StoredAgentRows {
    AgentRowReader Read;
};

// A running agent held for one request or activation: shared ownership, so that an agent
// another request unloads meanwhile lives until its last lease ends. The fixed agents'
// leases free nothing: they live as long as their application.
using AgentLease = std::shared_ptr<TAgent>;

// The agent a command addresses, leased: a fixed agent, a running one, or a stored agent of OV_AGENT
// loaded now (two requests loading the same agent at once end up with one); none when
// there is no such agent.
AgentLease LeaseAgent(const QString& name, const QString& id, TZThread& context);
// The running agent of that name and id, leased; none when none runs (a stored agent is
// not loaded for it).
AgentLease LeaseRunningAgent(const TZServer& application, const QString& name, const QString& id);
// The fixed or running agent at that address, leased; none when the session's application
// knows no agent there (an address is never taken on trust).
AgentLease LeaseKnownAgent(const TZThread& session, quintptr address);
// Takes a running instance out of the list: the next lookup loads it afresh, and the
// object is freed when its last lease ends. Fixed agents and prototypes stay.
void UnloadAgent(const AgentLease& agent, TZThread& context);
// SERVER_AG, TERMINAL_AG or OV_SCHEDULER of that application.
bool IsFixedAgent(const TZServer& application, const TAgent* agent);

// The agent a script runs for: the nearest procedure up the calling chain bound to one;
// none outside agents.
TAgent* CallingAgent(const TProcedure* procedure);

}  // namespace zentra
