#pragma once
// The debugger's hook in the run loop. An engine whose runs a developer may step has a
// debugger attached on the thread of the screen (ScriptEngine::AttachDebugger); a run on
// that thread asks it once, at its start, whether that run can stop at all, and only then
// before each of its statements. Runs on other threads never meet it. Without a debugger, or for a
// run it does not watch, a statement costs one test of a pointer kept in a register, and
// the run keeps its compiled fast path.
//
// Stepping is the run loop's own: the debugger holds the run before a statement while the
// developer looks, and lets it run that one statement (or on, or stops it), so a stepped
// run does exactly what an unstepped one does.

#include <QString>

namespace zentra {

class ScriptEngine;
class TProcedure;
class TZThread;

class ScriptDebugger {
public:
    ScriptDebugger() = default;
    ScriptDebugger(const ScriptDebugger&) = delete;
    ScriptDebugger& operator=(const ScriptDebugger&) = delete;
    // Takes it off the engine it is attached to.
    virtual ~ScriptDebugger();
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

    // The engine whose runs it is attached to; none once taken off, or once that engine
    // is gone (a debugger may outlive the engine it was attached to).
    ScriptEngine* attachedEngine() const { return m_engine; }

    // An agent's code is being run under this debugger: its activity calls run the
    // agent's own section procedures instead of making steps, its branches run in text
    // order, and its run state keeps the agent's name (ScriptEngine::AgentDebugging).
    // One such run at a time.
    bool runsAgent() const { return m_runsAgent; }
    void setRunsAgent(bool on) { m_runsAgent = on; }

private:
    friend class ScriptEngine;
    ScriptEngine* m_engine = nullptr;
    bool m_runsAgent = false;
};

}  // namespace zentra
