#include "script/script_debugger.h"

namespace zentra {

namespace {
// The screen's thread has one; server threads never do.
thread_local ScriptDebugger* t_debugger = nullptr;
}  // namespace

ScriptDebugger* ThreadDebugger()
{
    return t_debugger;
}

void SetThreadDebugger(ScriptDebugger* debugger)
{
    t_debugger = debugger;
}

}  // namespace zentra
