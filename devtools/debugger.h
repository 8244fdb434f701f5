#pragma once
// The script debugger of the developer's screen. Installed on the thread of the screen
// (ScriptRunState::Debugger), it stops a run before a "debug" line, a breakpoint line
// ("_break_"), the header of a procedure marked "debug_proc"/"debug_fun", and the first
// line of a procedure stepped into; it then shows the procedure's source in a code window
// in debug mode, modal, and the developer steps it there:
// - F8 ("Next (F8)") runs the statement of the active line as the run loop would, with
//   the hand-over between parallel branches; past the end the window closes and the run
//   is over;
// - F7 does the same, and a procedure the statement calls stops at its first line in a
//   window of its own;
// - F4 closes the window and lets the run go on to its end or to the next stop;
// - "Get Value!" evaluates the expression in the running procedure, "Set Value!" assigns
//   the value to it there, "Set Line" and "Up" move the next line; clicking a word shows
//   its value;
// - "Save and Close", Esc or closing the window end the run: the procedure goes no
//   further, and the engine and the session are as after any run that ended.
// Only a session with the developer or administrator right is ever stopped.

#include "script/script_debugger.h"

#include <functional>

namespace zentra {

class CodeWindow;
class ScriptEngine;
class UserInteraction;

class DeveloperDebugger : public ScriptDebugger {
public:
    DeveloperDebugger(ScriptEngine& engine, UserInteraction& user);
    ~DeveloperDebugger() override;

    // Attaches the debugger to the runs of the calling thread, and takes it off again.
    void Install();
    void Uninstall();

    bool Watches(const TProcedure& procedure) override;
    bool BeforeStatement(TProcedure& procedure, TZThread* session) override;

    // Who may be stopped: by default a session with the developer or administrator right.
    std::function<bool(TZThread* session)> mayDebug;
    // Called with each window the debugger shows, once it is up (tests drive it from here).
    std::function<void(CodeWindow& window)> onWindowShown;
    // The windows open now, innermost last.
    int depth() const { return m_depth; }

private:
    bool stopsAt(const TProcedure& procedure, int line) const;
    bool debugIn(TProcedure& procedure, TZThread* session);

    ScriptEngine& m_engine;
    UserInteraction& m_user;
    bool m_stepInto = false;
    int m_depth = 0;
    bool m_installed = false;
};

}  // namespace zentra
