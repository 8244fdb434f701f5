#pragma once
// The debugger's hook in the run loop. The thread whose runs a developer may step has a
// debugger (SetThreadDebugger); a run asks it once, at its start, whether that run can
// stop at all, and only then before each of its statements. Without a debugger, or for a
// run it does not watch, a statement costs one test of a pointer kept in a register, and
// the run keeps its compiled fast path.
//
// Stepping is the run loop's own: the debugger holds the run before a statement while the
// developer looks, and lets it run that one statement (or on, or stops it), so a stepped
// run does exactly what an unstepped one does.

#include <QString>

namespace zentra {

class TProcedure;
class TZThread;

class ScriptDebugger {
public:
    virtual ~ScriptDebugger() = default;
    // Whether the run of this procedure that starts now may stop (it has stop lines, or a
    // step into it is pending).
    virtual bool Watches(const TProcedure& procedure) = 0;
    // Before the statement of the procedure's active line: holds the run there as long as
    // the developer wants; the run then goes on at the procedure's active line (which the
    // developer may have moved). False ends the run.
    virtual bool BeforeStatement(TProcedure& procedure, TZThread* session) = 0;
    // A watched run of the procedure ended, whichever way.
    virtual void RunEnded(TProcedure& procedure) = 0;
    // The statement of the procedure's active line failed: in a watched run, and in any
    // run of the thread while its scripts asked to stop on errors (SetDebugOnErrorFlag).
    // The debugger may hold the run on the failing line; false ends the run. A run held
    // here is watched from then on.
    virtual bool StatementFailed(TProcedure& procedure, TZThread* session, const QString& message)
    {
        (void)procedure;
        (void)session;
        (void)message;
        return true;
    }
};

// The debugger of the calling thread's runs; none by default.
ScriptDebugger* ThreadDebugger();
void SetThreadDebugger(ScriptDebugger* debugger);

// An agent's code is being run under the debugger on the calling thread: its activity
// calls run the agent's own section procedures instead of making steps, its branches run
// in text order, and its run state keeps the agent's name. One such run at a time.
bool AgentDebugRun();
void SetAgentDebugRun(bool on);

}  // namespace zentra
