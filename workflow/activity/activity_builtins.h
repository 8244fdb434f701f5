#pragma once
// The script built-ins that reach the activity window, registered on the agents' engine
// by the program's start-up:
//
// - OpenBPMStep(step, mode, kind): the step's activity window in the view "UserView"
//   with its guide (the metric steps "_METRIC_VAL" and "_METRIC_VAL_SET" open their value
//   and target forms instead); the mode "history" only for administrators and developers.
// - agent_view(full name): a running agent for its owner or developer: its variables,
//   run states, database trail and values.
// - ShowAgentCode(guide handle, kind, job): the stored code of the guide's agent.
// - FormForward, ShowActivityHelp and CollapseRightPage, which the lower layers register,
//   learn the activity window: a form opened from an activity forwards that activity, the
//   help without an activity is the open activity's, and the right-hand page of
//   activities narrows.
//
// The activity window reaches the main window through `ports`, kept by reference.

namespace zentra {

class FormRuntime;
class ScriptEngine;
struct WorkflowPorts;

void RegisterActivityBuiltins(WorkflowPorts& ports, ScriptEngine& engine, FormRuntime& forms);

}  // namespace zentra
