#pragma once
// The script debugger of the developer's screen. Attached to the thread of the screen, it
// holds a run before a "debug" line, a breakpoint line ("_break_"), the header of a
// procedure marked "debug_proc"/"debug_fun", and the first line of a procedure stepped
// into; the procedure's source then shows in a code window in debug mode, modal, with the
// active line at the caret, and the developer decides:
// - F8 ("Next (F8)"): the run loop runs that one statement (and the hand-over between
//   parallel branches) and is held again before the next; past the end the window closes;
// - F7: the same, and a procedure the statement calls is held at its first line in a
//   window of its own;
// - F4: the window closes and the run goes on to its end or to the next stop;
// - "Get Value!" evaluates the expression in the running procedure, "Set Value!" assigns
//   the value to it there, "Set Line" and "Up" move the next line; clicking a word shows
//   its value;
// - "Save and Close", Esc or closing the window end the run: the procedure goes no
//   further, and the engine and the session are as after any run that ended.
// A statement that fails while stepping shows its message under the fields and the
// stepping goes on; while a script has asked to stop on errors (SetDebugOnErrorFlag), a
// failing statement of any run holds it on that line with its variables.
// An agent run under the debugger (agent_debug_run.h) is held from its first line; an
// activity section it reaches shows in the window's right-hand editor and is stepped
// there, and past the section's end the action code is stepped again. F4 does nothing
// in such a run, nor "Save and Close" inside a section.
// Only a session with the developer or administrator right is ever held.

#include "script/script_debugger.h"

#include <functional>
#include <memory>
#include <vector>

namespace zentra {

class CodeWindow;
class ScriptEngine;
class UserInteraction;

class DeveloperDebugger : public ScriptDebugger {
public:
    // Messages go to `user`, or to the person at the screen when none is given.
    explicit DeveloperDebugger(ScriptEngine& engine, UserInteraction* user = nullptr);
    ~DeveloperDebugger() override;

    // Attaches the debugger to the engine's runs on the calling thread, and takes it off
    // again.
    void Install();
    void Uninstall();

    bool Watches(const TProcedure& procedure) override;
    bool BeforeStatement(TProcedure& procedure, TZThread* session) override;
    void RunEnded(TProcedure& procedure) override;
    bool StatementFailed(TProcedure& procedure, TZThread* session, const QString& message) override;

    // Who may be held: by default a session with the developer or administrator right.
    std::function<bool(TZThread* session)> mayDebug;
    // Called each time a window waits for the developer (tests act from here).
    std::function<void(CodeWindow& window)> onWaiting;
    // The windows open now.
    int depth() const { return static_cast<int>(m_held.size()); }

private:
    struct Held;
    // An agent's run under the debugger: every statement of its procedures is held.
    bool agentRun(const TProcedure& procedure) const;
    bool stopsAt(const TProcedure& procedure, int line) const;
    Held& open(TProcedure& procedure, TZThread* session);
    // The run held last in that window (a section's, over its agent's).
    Held* current(const CodeWindow* window) const;
    bool hold(Held& held, TProcedure& procedure);
    UserInteraction& user() const;
    void close(TProcedure& procedure);

    ScriptEngine& m_engine;
    UserInteraction* m_user;
    bool m_stepInto = false;
    std::vector<std::unique_ptr<Held>> m_held;  // innermost last
};

}  // namespace zentra
