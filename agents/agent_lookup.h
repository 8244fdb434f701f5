#pragma once
// Making agents and finding the one a command addresses (TDAppl.FindAgent): the three fixed
// agents of the application, the running agents, and a stored agent of OV_AGENT loaded on
// its first command.

#include "core/appl_services.h"

#include <QString>

#include <functional>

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

// TDAppl.FindAgent.
TAgent* FindAgent(const QString& name, const QString& id, TZThread& context);

// The agent a script runs for: the nearest procedure up the calling chain bound to one;
// none outside agents.
TAgent* CallingAgent(const TProcedure* procedure);
// The session a script's agent command works on: the call's, else the agent's own, else
// the application object's main session (none without an application object).
TZThread* AgentCommandSession(TZThread* given, TAgent* agent);

}  // namespace zentra
