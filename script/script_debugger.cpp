#include "script/script_debugger.h"

namespace zentra {

namespace {
// The screen's thread has one; server threads never do.
thread_local ScriptDebugger* t_debugger = nullptr;
thread_local bool t_agentDebugRun = false;
}  // namespace

ScriptDebugger* ThreadDebugger()
{
    return t_debugger;
}

void SetThreadDebugger(ScriptDebugger* debugger)
{
    t_debugger = debugger;
}

bool AgentDebugRun()
{
    return t_agentDebugRun;
}

void SetAgentDebugRun(bool on)
{
    t_agentDebugRun = on;
}

}  // namespace zentra
