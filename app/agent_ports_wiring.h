#pragma once
// What agents need of the application object (agents/agent_ports.h), filled on the process
// context when the agents' services are registered: the agents' script engine, whether the
// application is closing, and the message to the person at the screen.

namespace zentra {

class ScriptEngine;
class TDAppl;

void RegisterAgentPorts(TDAppl& appl, ScriptEngine& engine);
// Before the engine goes: agents no longer reach it.
void ForgetAgentEngine(TDAppl& appl);

}  // namespace zentra
