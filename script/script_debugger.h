#pragma once
// The debugger's hook in the run loop. A thread whose runs a developer may step sets
// ScriptRunState::Debugger; the run loop asks it once, at the start of a run, whether that
// run can stop at all, and only then before each statement. Without a debugger, or for a
// run it does not watch, a statement costs one test of a pointer kept in a register.

namespace zentra {

class TProcedure;
class TZThread;

class ScriptDebugger {
public:
    virtual ~ScriptDebugger() = default;
    // Whether the run of this procedure that starts now may stop (it has stop lines, or a
    // step into it is pending). A run not watched keeps its compiled fast path.
    virtual bool Watches(const TProcedure& procedure) = 0;
    // Before the statement of the procedure's active line: stops there when the line asks
    // for it, and returns when the developer lets the run go on, which then continues at
    // the procedure's active line; false when the run is over (stepped past its end, no
    // branch can go on, or the developer ended it).
    virtual bool BeforeStatement(TProcedure& procedure, TZThread* session) = 0;
};

}  // namespace zentra
