#pragma once
// The script built-ins that open an agent's own window (the activity window in another view):
//
// - OpenAgentForm(): from a procedure that serves a step (a job line's script, a step's
//   service), the step's window in the view "UserView" with the page "Values"; elsewhere
//   nothing.
// - agent_code(full name, description, timer interval, first form, second form): the agent's
//   code, in the view "Create" for a name no agent has yet (the new agent gets the
//   description, forms and timer), else in the view "CreatorView" — an existing agent's
//   description and forms stay as they are.

namespace zentra {

class ScriptEngine;
struct WorkflowPorts;

void RegisterAgentWindowBuiltins(WorkflowPorts& ports, ScriptEngine& engine);

}  // namespace zentra
