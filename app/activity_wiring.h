#pragma once
// The activity window in the running program: its script built-ins on the agents' engine,
// over the form runtime whose forms a job opens (the server's actions of the window are a
// service family of agent_services), reaching the main window through the workflow's ports
// (app/workflow_ports_wiring.h).

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TDAppl;

void RegisterActivityWiring(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms);

}  // namespace zentra
