#pragma once
// Making agents and finding the one a command addresses: the three fixed
// agents of the application, the running agents, and a stored agent of OV_AGENT loaded on
// its first command.

#include "core/appl_services.h"

#include <QString>

#include <functional>
#include <memory>

namespace zentra {

class ScriptEngine;
class TAgent;
class TProcedure;
class TZServer;
class TZThread;

// The engine whose procedures hold the agents' variables; set once at start-up.
void SetAgentEngine(ScriptEngine* engine);
ScriptEngine* AgentEngine();

// A new agent of that kind, name and id, persistent or not. Raises without an engine.
TAgent* CreateAgent(TZServer& application, const AgentSpec& spec);
void FreeAgent(TAgent* agent, bool flush, TZThread* session);

// The OV_AGENT row (with BU_FLAG of its process) of a stored agent by its full name; none
// when there is none. Without a reader set here, the application object's SelectRows runs
// the query.
using AgentRowReader = std::function<std::optional<ResultRow>(TZThread& context, const QString& fullName)>;
void SetAgentRowReader(AgentRowReader reader);

// A running agent held for one request or activation: shared ownership, so that an agent
// another request unloads meanwhile lives until its last lease ends. The fixed agents'
// leases free nothing: they live as long as their application.
using AgentLease = std::shared_ptr<TAgent>;

// The agent a command addresses, leased: a fixed agent, a running one, or a stored agent of OV_AGENT
// loaded now (two requests loading the same agent at once end up with one); none when
// there is no such agent.
AgentLease LeaseAgent(const QString& name, const QString& id, TZThread& context);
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
// The session a script's agent command works on: the call's, else the agent's own, else
// the application object's main session (none without an application object).
TZThread* AgentCommandSession(TZThread* given, TAgent* agent);

}  // namespace zentra
