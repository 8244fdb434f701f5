#pragma once
// The script engine: the host it serves, the procedure cache, the tables of built-in
// commands and functions, and the entry points by which the rest of the system runs
// scripts. Shared state (the cache, the tables) is locked; the state of a run (call
// stack, current procedure, trace switch) belongs to the thread that runs it.

#include "script/builtin_signature.h"
#include "script/code_objects.h"
#include "script/host.h"
#include "script/lexer.h"
#include "script/lookup_tables.h"
#include "script/object_registry.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zentra {

class ScriptDebugger;
class TProcedure;
class ScriptValue;
struct ProcedureRun;

// Run state of the scripts on one thread.
struct ScriptRunState {
    static constexpr int kMaxCallDepth = 1000;
    std::vector<TProcedure*> CallStack;  // up to kMaxCallDepth + 1 entries
    int CallDepth = 0;
    TProcedure* CurrentProcedure = nullptr;
    bool ScriptRunning = false;
    TProcedure* SuspendedProcedure = nullptr;
    bool ScriptTrace = false;
    // The runs of this thread walk every line's tokens instead of running its instruction
    // (the reference the instructions are checked against).
    bool WalkOnly = false;
    // Set when the call stack overflowed (the application was asked to end) or the step
    // budget ran out: every run on this thread stops after its current statement.
    bool Terminated = false;
    // Statements left to run; negative means no limit (the fuzz target sets one).
    qint64 StepBudget = -1;
    // The time by which the runs of this thread must end (none while it is the clock's
    // epoch): past it every run stops as when the step budget is spent, and
    // DeadlinePassed tells the caller why (an agent's activation sets both).
    std::chrono::steady_clock::time_point Deadline{};
    bool DeadlinePassed = false;
    QString LastCommand;
    // The last failed statement of a run on this thread ("line N of NAME: message"), for
    // headless callers that report it.
    QString LastError;
    int ErrorCount = 0;
    // How often a compiled line of this thread's runs left a quick way for a slower one
    // that gives the same result (counted only there, so the quick ways pay nothing): a
    // text runs to the same counts every time, which is how the tests see the way taken.
    struct QuickWayCounts {
        qint64 wholeNumbers = 0;   // an assignment or a condition ran its plans' general way
        qint64 walked = 0;         // a line's instruction left the line to the walk as it ran
        qint64 wholeTurns = 0;     // a loop of whole-number lines turned at its "next" line by line
        qint64 argumentLists = 0;  // a call in an expression went by an argument list, not passed values
        qint64 passedValues = 0;   // a call that may pass its values as they are held could not
    } QuickWayExits;
    // The error state scripts set and read (raise_exception, SetErrorFlag, GetErrorMsg):
    // kept with the runs of this thread, so that sessions running at once on other
    // threads neither see nor overwrite it.
    int ErrorFlag = 0;
    int DebugOnErrorFlag = 0;
    QString ErrorText;
};
ScriptRunState& RunState();

// The procedure cache: compiled script files by name, for the life of the engine.
class TCode {
public:
    explicit TCode(ScriptEngine& engine);
    ~TCode();
    TProcedure* GetProcedure(const QString& name, bool reload, TZThread* session);
    // First cached procedure of that name (any letter case), or none.
    TProcedure* Find(const QString& name);
    // The frame of the cached procedure of that name (loaded when it is not cached yet)
    // for one call; none when there is no such procedure. Cached procedures are never run
    // in place, since sessions on many threads call them at once; instead each session
    // keeps a frame of its own, so that a procedure finds its variables as its last call
    // in that session left them.
    class KeptRun NewRun(const QString& name, TZThread* session);
    // Enters a procedure owned elsewhere (a nested procedure of a public library).
    void AddBorrowed(TProcedure* procedure);
    // Forgets a procedure that is being freed.
    void Remove(TProcedure* procedure);
    int Count();
    int Capacity();

private:
    friend class KeptRun;
    struct SessionFrame;
    // A session's frames; a run without a session keeps them per thread instead.
    struct FrameKey {
        const TZThread* session;
        std::thread::id thread;
        const TProcedure* library;  // the cached procedure, or the library of a nested one
        auto operator<=>(const FrameKey&) const = default;
    };
    void grow();
    KeptRun keptRun(TProcedure& cached, TZThread* session);
    void release(SessionFrame& frame);
    ScriptEngine& m_engine;
    std::recursive_mutex m_lock;
    std::vector<TProcedure*> m_items;
    int m_capacity = 100;
    std::vector<std::unique_ptr<TProcedure>> m_owned;
    std::map<FrameKey, std::unique_ptr<SessionFrame>> m_frames;
};

// A frame of a cached procedure lent to one call: the session's kept frame, given back
// when the call ends, or, while that one is running (a procedure that calls itself), a
// frame of its own that starts from the kept one's variables and is dropped after.
class KeptRun {
public:
    KeptRun() = default;
    KeptRun(KeptRun&& other) noexcept;
    KeptRun& operator=(KeptRun&&) = delete;
    ~KeptRun();
    TProcedure* entry() const { return m_entry; }
    explicit operator bool() const { return m_entry != nullptr; }

private:
    friend class TCode;
    TCode* m_code = nullptr;
    TCode::SessionFrame* m_kept = nullptr;
    std::unique_ptr<TProcedure> m_own;  // the root of a frame of its own
    TProcedure* m_entry = nullptr;
};

// One call of a built-in command.
struct CommandCall {
    ScriptEngine& engine;
    const Arguments& args;
    int count;
    TComp& lexer;
    TProcedure* procedure;  // the calling procedure; none for a command text
    ControlRef form;        // the form of the call
    ControlRef windowForm;
    TZThread* session;
    int waitFlag;           // the kind of the line: kCallLine, kCallWaitLine or kCallNoWaitLine
    QStringView name = {};  // the command as the script called it, for error texts
};
// The three call statements; only the workflow commands tell them apart.
inline constexpr int kCallLine = 0;
inline constexpr int kCallWaitLine = 1;
inline constexpr int kCallNoWaitLine = 2;
using CommandHandler = std::function<void(CommandCall&)>;

// One call of a built-in function.
struct FunctionCall {
    ScriptEngine& engine;
    const Arguments& args;
    int count;
    TComp& lexer;
    TProcedure* procedure;
    TZThread* session;
    ControlRef control;
    QString& result;
    int& typeCode;
    QStringView name = {};  // the function as the script called it, for error texts
    // Where the caller keeps a number beside its text (a call inside an expression);
    // none where only the text is taken.
    ScriptValue* keptResult = nullptr;
    // A handler's result as the number value, whose text is FloatToStr's with fs (the
    // settings of what the number comes from): a caller that keeps numbers takes it
    // without the text being written and read back; any other gets the text.
    void setNumberResult(double value, const FormatSettings& fs);
    bool numberGiven = false;
};
using FunctionHandler = std::function<void(FunctionCall&)>;

// Names compared without regard to case (no allocation per lookup); the first
// registration of a name wins unless it is replaced explicitly (a family that lands
// later replaces its placeholders). Every change moves the table's version on, so that
// a call that found its handler once can keep it until the table changes.
struct CaseInsensitiveHash {
    std::size_t operator()(const QString& s) const noexcept
    {
        std::size_t h = 1469598103934665603ull;
        for (QChar c : s)
            h = (h ^ c.toCaseFolded().unicode()) * 1099511628211ull;
        return h;
    }
};
struct CaseInsensitiveEqual {
    bool operator()(const QString& a, const QString& b) const noexcept
    {
        return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

template <typename Handler>
class BuiltinTable {
public:
    // A built-in with its signature (builtin_signature.h).
    void add(const QString& name, Signature signature, Handler handler, bool replace = true)
    {
        store(name, std::optional<Signature>(std::move(signature)), std::move(handler), replace);
    }
    void add(const QString& name, Handler handler, bool replace = true)
    {
        store(name, std::nullopt, std::move(handler), replace);
    }
    // Moves on with every change; a handler found while it read v is current while it
    // still reads v.
    std::uint64_t version() const noexcept { return m_version.load(std::memory_order_acquire); }
    std::shared_ptr<Handler> find(const QString& name) const
    {
        std::shared_lock lock(m_lock);
        const auto it = m_map.find(name);
        return it == m_map.end() ? nullptr : it->second;
    }
    bool contains(const QString& name) const { return find(name) != nullptr; }
    // The signature the built-in was registered with; none for one registered without.
    std::optional<Signature> signature(const QString& name) const
    {
        std::shared_lock lock(m_lock);
        const auto it = m_signatures.find(name);
        return it == m_signatures.end() ? std::nullopt : std::optional<Signature>(it->second);
    }
    int size() const
    {
        std::shared_lock lock(m_lock);
        return static_cast<int>(m_map.size());
    }

private:
    void store(const QString& name, std::optional<Signature> signature, Handler handler, bool replace)
    {
        std::unique_lock lock(m_lock);
        auto it = m_map.find(name);
        if (it != m_map.end() && !replace)
            return;
        if (it != m_map.end())
            it->second = std::make_shared<Handler>(std::move(handler));
        else
            m_map.emplace(name, std::make_shared<Handler>(std::move(handler)));
        // A handler replaced without a signature takes nothing of its predecessor's.
        if (signature)
            m_signatures.insert_or_assign(name, std::move(*signature));
        else
            m_signatures.erase(name);
        m_version.fetch_add(1, std::memory_order_release);
    }

    mutable std::shared_mutex m_lock;
    std::unordered_map<QString, std::shared_ptr<Handler>, CaseInsensitiveHash, CaseInsensitiveEqual> m_map;
    std::unordered_map<QString, Signature, CaseInsensitiveHash, CaseInsensitiveEqual> m_signatures;
    std::atomic<std::uint64_t> m_version{0};
};

// Reads and writes members of live objects by name (the property bridge); installed by
// the object-access layer. Without one, member access yields nothing.
class MemberBridge {
public:
    virtual ~MemberBridge() = default;
    // object is the handle text of an object variable, or "_app" for the application.
    virtual QString GetMember(const QString& object, const QString& path, const Arguments& args) = 0;
    virtual void SetMember(const QString& object, const QString& path, const QString& value, const Arguments& args) = 0;
};

class ScriptEngine {
public:
    // The engine uses the host for the application's services; a default host stands in
    // when none is given. The host must outlive the engine.
    explicit ScriptEngine(ScriptHost* host = nullptr);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    ScriptHost& host() const { return *m_host; }
    const FormatSettings& format() const { return m_host->Format(); }
    TCode& code() { return m_code; }
    BuiltinTable<CommandHandler>& commands() { return m_commands; }
    BuiltinTable<FunctionHandler>& functions() { return m_functions; }
    // The library routines user-procedure calls fall back to when no script procedure of
    // the name exists ("GetNextMasked", "CheckAFM", ...); the built-in library registers
    // those that reach data.
    BuiltinTable<FunctionHandler>& libRoutines() { return m_libRoutines; }
    // Objects that scripts can name by handle, and the property bridge over them (the
    // default member bridge).
    ObjectRegistry& objects() { return m_objects; }
    // The code-object trees scripts build.
    CodeObjects& codeObjects() { return *m_codeObjects; }
    // The cache of lookup tables.
    TTbls& tables() { return m_tables; }
    class PropertyBridge& properties() { return *m_properties; }
    void setMemberBridge(MemberBridge* bridge) { m_bridge = bridge; }
    MemberBridge* memberBridge() const { return m_bridge; }

    // A line of the trace, written only while the script trace is on.
    void Trace(const QString& line);

    // ---- Entry points ----
    void RunCommandText(const QString& text, ControlRef component, TZThread* session);
    // Value of an expression text: source mode "=expr" (other texts are returned as they
    // are), or a token line that begins with "=". The owner's variables are what
    // identifiers name (none: no variables); report pages and cells evaluate through the
    // report layer, which sets up its own context.
    void EvaluateExpression(TProcedure* owner, const QString& text, bool compiledMode, QString& result,
                            TZThread* session, ControlRef control, int& typeCode);
    void ExecuteCall(TComp& lexer, ControlRef component, ControlRef control, int waitFlag, TZThread* session);
    void CallBuiltinFunction(TComp& lexer, const QString& name, int& typeCode, QString& result);
    void CallUserProcedure(const QString& name, int argCount, const Arguments& args, int functionFlag, TComp& lexer,
                           ControlRef form, TZThread* session, QString& result);
    // Whether a call of this name falls back to a library routine (names compare exactly).
    static bool IsLibRoutine(const QString& name);
    void CallLibRoutine(const QString& name, int argCount, const Arguments& args, QString& result, TZThread* session,
                        ControlRef form, TComp& lexer, int functionFlag);
    TProcedure* FindFormProcedure(const QString& name);

    // A statement failed: remembered in the run state of the thread.
    void NoteLineError(TProcedure& procedure, const QString& message);

    // ---- The debugger (script_debugger.cpp) ----
    // Attaches the debugger to this engine's runs on the calling thread (the screen's):
    // runs on other threads never meet it. One at a time: it replaces the last.
    void AttachDebugger(ScriptDebugger& debugger);
    // Takes it off, when it is the one attached.
    void DetachDebugger(ScriptDebugger& debugger);
    // The debugger of the calling thread's runs; none on any other thread.
    ScriptDebugger* debugger() const;
    // An agent's code is being run under the debugger on the calling thread, or the
    // application debugs an agent (ScriptHost::AgentDebugging).
    bool AgentDebugging() const;

private:
    void RegisterCoreBuiltins();

    ScriptHost m_defaultHost;
    ScriptHost* m_host;
    TCode m_code;
    BuiltinTable<CommandHandler> m_commands;
    BuiltinTable<FunctionHandler> m_functions;
    BuiltinTable<FunctionHandler> m_libRoutines;
    ObjectRegistry m_objects;
    TTbls m_tables{*this};
    std::unique_ptr<CodeObjects> m_codeObjects;
    std::unique_ptr<class PropertyBridge> m_properties;
    MemberBridge* m_bridge = nullptr;
    std::atomic<ScriptDebugger*> m_debugger{nullptr};
    std::atomic<std::thread::id> m_debuggerThread{};
};

// Registration of the built-in families (each in its own file).
void RegisterCommandNames(ScriptEngine& engine);
void RegisterScriptCommands(ScriptEngine& engine);
void RegisterFunctionNames(ScriptEngine& engine);
void RegisterTextFunctions(ScriptEngine& engine);
void RegisterNumberFunctions(ScriptEngine& engine);
void RegisterDateFunctions(ScriptEngine& engine);
void RegisterCodeObjectBuiltins(ScriptEngine& engine);

}  // namespace zentra
