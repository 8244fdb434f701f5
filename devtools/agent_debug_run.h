#pragma once
// An agent's code run under the debugger from its editor (Run in agent mode). The code
// as it stands in the editor is compiled for a copy of the agent, so that what the run
// writes stays out of the prototype the editor saves; its action code is then held in the
// debugger from its first line. Each activity section becomes a procedure of its own in
// the run: the activity calls of the action code (bpm_assign_job, bpm_event,
// bpm_service) run that procedure with the call's parameters instead of making a step,
// and the debugger shows it beside the action code. The run makes no step and ends no
// process. It starts from the action code's first line, or, when the developer ended the
// last such run with "Save and Close", from the line and with the variables it was left
// with (DebugRunStateFile in the resources' AGENTS folder, taken up by the run). One such
// run at a time; only where a debugger is attached to the screen.

#include <QStringList>

namespace zentra {

class ScriptEngine;
class TAgent;
class TZThread;

// The lines an activity section runs as: its block lines (before-assign, subactivity,
// validation) become comments and the instructions block, which is text for the user,
// empty lines; every other line stays where it was, so that the debugger's line numbers
// are the section's.
QStringList SectionRunLines(const QStringList& sectionLines);

// The run-state file "Save and Close" leaves for the agent's next debug run: named after
// the agent, apart from the states of its running instances.
QString DebugRunStateFile(const QString& agentName);

// Runs the code for a copy of the agent under the debugger; false (nothing run) while
// another agent's run is under way or no debugger is attached.
bool RunAgentUnderDebugger(ScriptEngine& engine, const TAgent& agent, const QString& code, TZThread* session);

}  // namespace zentra
