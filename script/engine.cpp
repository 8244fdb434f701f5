/*
 * Runs script text by reading calls from a lexer and sending each name to an object member, a
 * registered built-in or a script procedure, tried in that order, with library routines as the
 * last resort. A call that reaches a cached procedure executes on a frame lent to it for its
 * session, so variables last between calls without being shared across sessions. Results travel
 * back through references the caller passes in. One recursive lock guards the cache, while the
 * error count, last command and suspended procedure belong to the running thread.
 */
#include "script/engine.h"

#include "script/lib_routines.h"
#include "script/procedure.h"
#include "script/property_bridge.h"
#include "script/script_debugger.h"
#include "script/script_error.h"

#include <utility>

namespace zentra {

// The state is built on a thread's first call and destroyed when that thread ends, so a reference
// obtained here must not be kept by anything that outlives the thread.
ScriptRunState& RunState()
{
    thread_local ScriptRunState state;
    return state;
}

// ---- Procedure cache ----

TCode::TCode(ScriptEngine& engine) : m_engine(engine) {}

// The owned list is moved to a local before it is emptied, so a procedure that calls Remove while
// it is being freed finds the name list and the frames already cleared.
TCode::~TCode()
{
    m_frames.clear();
    // Borrowed entries belong to libraries that may be among the owned procedures.
    m_items.clear();
    auto owned = std::move(m_owned);
    owned.clear();
}

// The capacity is a reported number and reserves no memory. It is raised before an entry is
// pushed: with 99 entries and a capacity of 100, 99 + 1 reaches the limit and the new capacity is
// 119.
void TCode::grow()
{
    if (static_cast<int>(m_items.size()) + 1 >= m_capacity)
        m_capacity = static_cast<int>(m_items.size()) + 20;
}

TProcedure* TCode::Find(const QString& name)
{
    // GetProcedure and NewRun call this while their thread already holds the lock, so the mutex
    // has to be recursive; a plain one would deadlock.
    std::lock_guard lock(m_lock);
    for (TProcedure* p : m_items)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

// The file is read before the cache is consulted, so a name whose file comes back empty yields
// null even when Find still knows it. Without reload, a cached procedure is returned as it stands
// and the lines just read are dropped.
TProcedure* TCode::GetProcedure(const QString& name, bool reload, TZThread* session)
{
    if (!m_engine.host().HasSchema(session))
        return nullptr;
    const QStringList lines = m_engine.host().LoadScriptFile(name, session);
    if (lines.isEmpty())
        return nullptr;
    std::lock_guard lock(m_lock);
    if (TProcedure* p = Find(name)) {
        if (reload) {
            p->SetSource(lines);
            p->Compile(session);
        }
        return p;
    }
    grow();
    // The procedure is entered in both lists before it is compiled, so a lookup of its name from
    // within Compile finds it instead of loading it again.
    auto p = std::make_unique<TProcedure>(m_engine);
    p->SetSource(lines);
    p->SetName(name);
    TProcedure* raw = p.get();
    m_owned.push_back(std::move(p));
    m_items.push_back(raw);
    raw->Compile(session);
    return raw;
}

struct TCode::SessionFrame {
    ProcedureRun run;
    bool busy = false;
};

// Another thread may load the same name between the two locked parts. GetProcedure looks again
// under the lock before adding, so both threads get the same cached procedure.
KeptRun TCode::NewRun(const QString& name, TZThread* session)
{
    {
        std::lock_guard lock(m_lock);
        if (TProcedure* p = Find(name))
            return keptRun(*p, session);
    }
    // Loaded outside the lock (the host reads a file); copied under it, so that a reload
    // on another thread never meets the copy halfway. Cached procedures live as long as
    // the cache.
    TProcedure* p = GetProcedure(name, false, session);
    if (!p)
        return {};
    std::lock_guard lock(m_lock);
    return keptRun(*p, session);
}

// The caller must hold m_lock, as NewRun does on both of its paths: this reads and changes
// m_frames and the busy marks.
KeptRun TCode::keptRun(TProcedure& cached, TZThread* session)
{
    // A nested procedure's frame is one of its library's frame: the library's variables
    // and siblings are kept with it.
    const TProcedure& library = cached.owner() ? *cached.owner() : cached;
    // Matches by position: the library's third nested procedure corresponds to the third in the
    // frame. A frame with fewer nested procedures gives null instead of reading past its end.
    const auto entryOf = [&](TProcedure& root) -> TProcedure* {
        if (&cached == &library)
            return &root;
        for (std::size_t i = 0; i < library.subProcedures().size() && i < root.subProcedures().size(); ++i)
            if (library.subProcedures()[i].get() == &cached)
                return root.subProcedures()[i].get();
        return nullptr;
    };
    // With a session the thread part stays the default id, so the session finds the same frame on
    // whichever thread it runs. Without one, the thread's own id keeps threads apart.
    const FrameKey key{session, session ? std::thread::id() : std::this_thread::get_id(), &library};
    std::unique_ptr<SessionFrame>& slot = m_frames[key];
    // A recompiled procedure starts afresh: the old variables belong to the old code.
    const bool current = slot && &slot->run.root->code() == &library.code();
    KeptRun lent;
    lent.m_code = this;
    if (slot && slot->busy) {
        // The kept frame is running further up this session's calls (a procedure that
        // calls itself), or on the code before a recompilation: this call runs on a
        // frame of its own, from the kept variables when they fit its code.
        ProcedureRun own = current ? slot->run.entry->NewRun() : cached.NewRun();
        // m_kept stays null on this path, so the destructor gives nothing back and the frame is
        // simply freed with the KeptRun.
        lent.m_own = std::move(own.root);
        lent.m_entry = own.entry;
        return lent;
    }
    // The busy case has returned by now, so replacing the slot cannot free a frame that is still
    // running.
    if (!current) {
        slot = std::make_unique<SessionFrame>();
        slot->run = cached.NewRun();
    }
    // One slot serves all nested procedures of a library, so the entry is found anew for each
    // call; the stored one may be the sibling called last.
    slot->run.entry = entryOf(*slot->run.root);
    if (!slot->run.entry) {
        slot.reset();
        return {};
    }
    slot->busy = true;
    lent.m_kept = slot.get();
    lent.m_entry = slot->run.entry;
    return lent;
}

// The destructor of KeptRun calls this without the lock, and keptRun and Remove test busy under
// it.
void TCode::release(SessionFrame& frame)
{
    std::lock_guard lock(m_lock);
    frame.busy = false;
}

// The source is left with null pointers, so only the new object gives the frame back. A second
// release could clear busy while a later call is using the frame.
KeptRun::KeptRun(KeptRun&& other) noexcept
    : m_code(std::exchange(other.m_code, nullptr)), m_kept(std::exchange(other.m_kept, nullptr)),
      m_own(std::move(other.m_own)), m_entry(std::exchange(other.m_entry, nullptr))
{}

KeptRun::~KeptRun()
{
    if (m_kept)
        m_code->release(*m_kept);
}

// The cache keeps a bare pointer and does not free it, so the owner must call Remove before the
// procedure goes. A name already present is not checked for: Find goes on returning the earlier
// entry.
void TCode::AddBorrowed(TProcedure* procedure)
{
    std::lock_guard lock(m_lock);
    grow();
    m_items.push_back(procedure);
}

// Takes the procedure out of name lookup but leaves m_owned alone, so one the cache owns stays
// allocated until the cache is destroyed.
void TCode::Remove(TProcedure* procedure)
{
    std::lock_guard lock(m_lock);
    std::erase(m_items, procedure);
    // The sessions' frames of its library go with it (one still running goes when its
    // library's code is next found changed).
    const TProcedure* library = procedure->owner() ? procedure->owner() : procedure;
    std::erase_if(m_frames,
                  [library](const auto& entry) { return entry.first.library == library && !entry.second->busy; });
}

int TCode::Count()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_items.size());
}

int TCode::Capacity()
{
    std::lock_guard lock(m_lock);
    return m_capacity;
}

// ---- Engine ----

ScriptEngine::ScriptEngine(ScriptHost* host)
    : m_host(host ? host : &m_defaultHost), m_code(*this),
      m_properties(std::make_unique<PropertyBridge>(*this, m_objects)), m_bridge(m_properties.get())
{
    m_codeObjects = std::make_unique<CodeObjects>(*this);
    m_functions.add(QStringLiteral("LLookUp"), [](FunctionCall& c) {
        c.result =
            c.engine.tables().Lookup(c.args.at(0), c.args.at(1), c.args.at(2), c.args.at(3), c.args.at(4), c.session);
    });
    m_commands.add(QStringLiteral("LLoad"), [](CommandCall& c) { c.engine.tables().Load(c.args.at(0), c.session); });
    m_commands.add(QStringLiteral("LUnLoad"), [](CommandCall& c) { c.engine.tables().Remove(c.args.at(0)); });
    m_functions.add(QStringLiteral("CreateObject"), [](FunctionCall& c) {
        c.result = c.engine.objects().CreateScriptObject(c.args.at(0), c.args.texts(1, 7));
    });
    // The order matters, since add replaces an existing entry by default: a family registered
    // later overrides a handler that an earlier call entered under the same name.
    RegisterCommandNames(*this);
    RegisterScriptCommands(*this);
    RegisterFunctionNames(*this);
    RegisterTextFunctions(*this);
    RegisterNumberFunctions(*this);
    RegisterDateFunctions(*this);
    RegisterCodeObjectBuiltins(*this);
    RegisterEngineLibRoutines(*this);
}

ScriptEngine::~ScriptEngine()
{
    // A debugger left attached may outlive the engine: it no longer names it.
    if (ScriptDebugger* attached = m_debugger.load())
        DetachDebugger(*attached);
    // Nodes leave the registry before it goes.
    m_codeObjects.reset();
}

void ScriptEngine::Trace(const QString& line)
{
    if (RunState().ScriptTrace)
        m_host->WriteTrace(line);
}

void ScriptEngine::NoteLineError(TProcedure& procedure, const QString& message)
{
    ScriptRunState& rs = RunState();
    ++rs.ErrorCount;
    rs.LastError = QStringLiteral("line %1 of %2: %3")
                       .arg((procedure.owner() ? procedure.code().HeaderLine : 0) + procedure.activeLine() + 1)
                       .arg(procedure.name(), message);
}

// Tokens other than a call are skipped until the end of the text. The lexer gets no owner, so the
// calls run without a calling procedure. Only the first 2000 characters are executed, though
// LastCommand keeps the whole text.
void ScriptEngine::RunCommandText(const QString& text, ControlRef component, TZThread* session)
{
    if (text.isEmpty())
        return;
    TComp lex(*this);
    lex.session = session;
    lex.control = component;
    RunState().LastCommand = text;
    lex.SetText(text.left(2000));
    do {
        lex.GetToken();
        if (lex.tokenCode == tkCall)
            ExecuteCall(lex, component, component, 0, session);
    } while (lex.tokenCode != tkEnd);
}

// In source mode "Total" comes back unchanged with typeCode untouched, while "=2+3" is evaluated.
// In compiled mode the text is a token line, and one that does not open with the equals token
// gives the fixed error text.
void ScriptEngine::EvaluateExpression(TProcedure* owner, const QString& text, bool compiledMode, QString& result,
                                      TZThread* session, ControlRef control, int& typeCode)
{
    if (!compiledMode && !text.startsWith(u'=')) {
        result = text;
        return;
    }
    TComp lex(*this);
    lex.owner = owner;
    lex.session = session;
    lex.control = control;
    if (compiledMode)
        lex.SetTokenLineText(text);
    else
        lex.SetText(text);
    lex.GetToken();
    if (lex.tokenCode == tkEq)
        lex.EvaluateText(result, typeCode);
    else
        result = QStringLiteral("<Σφάλμα>");
}

void ScriptEngine::ExecuteCall(TComp& lexer, ControlRef component, ControlRef control, int waitFlag, TZThread* session)
{
    // The two forms differ only when control is null: form then prefers the component, while
    // windowForm goes straight to the host's current form.
    ControlRef form = control ? control : (component ? component : m_host->CurrentForm());
    ControlRef windowForm = control ? control : m_host->CurrentForm();
    lexer.GetToken();
    const QString name = lexer.tokenText();
    Arguments args;
    const ControlRef savedControl = lexer.control;
    // The arguments are read against the call's control, and the lexer's own is put back because
    // the caller goes on using the same lexer.
    lexer.control = control;
    const int count = lexer.ReadArguments(args, true, true);
    lexer.control = savedControl;
    TProcedure* procedure = lexer.owner;

    // A dotted name is a member access made for its effect: the value is dropped, and the name is
    // not looked up among commands or procedures.
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        const QString prefix = name.left(dot);
        if (prefix.compare(QLatin1String("_app"), Qt::CaseInsensitive) == 0 && m_bridge)
            m_bridge->GetMember(QStringLiteral("_app"), name, args);
        if (procedure) {
            QString className;
            procedure->GetVarClass(prefix, className);
            if (!className.isEmpty())
                procedure->GetMemberValue(name, args);
        }
        return;
    }
    // The shared pointer keeps the handler alive through the call even if another registration
    // replaces it meanwhile. A command found here hides a script procedure of the same name.
    if (auto handler = m_commands.find(name)) {
        CommandCall call{*this, args, count, lexer, procedure, form, windowForm, session, waitFlag, name};
        (*handler)(call);
        return;
    }
    QString dropped;
    CallUserProcedure(name, count, args, 0, lexer, control, session, dropped);
}

// When the caller keeps numbers, result is left unwritten and numberGiven tells it to take the
// value from keptResult.
void FunctionCall::setNumberResult(double value, const FormatSettings& fs)
{
    if (keptResult) {
        keptResult->setNumber(value, fs);
        numberGiven = true;
        return;
    }
    result = FloatToStrApp(value, fs);
}

void ScriptEngine::CallBuiltinFunction(TComp& lexer, const QString& name, int& typeCode, QString& result)
{
    result.clear();
    Arguments args;
    const int count = lexer.ReadArguments(args, true, true);
    // Preset for handlers that leave the type alone, such as DayOfWeekStr; the others overwrite
    // it.
    typeCode = 1;
    TProcedure* procedure = lexer.owner;
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        const QString prefix = name.left(dot);
        if (procedure) {
            QString className;
            procedure->GetVarClass(prefix, className);
            if (!className.isEmpty()) {
                result = procedure->GetMemberValue(name, args);
                return;
            }
        }
        if (prefix == u"_app") {
            if (m_bridge)
                result = m_bridge->GetMember(QStringLiteral("_app"), name, args);
            return;
        }
        // A few built-ins carry a dotted name ("thr.GetMessage"); a member of anything
        // else reads empty.
        if (!m_functions.find(name))
            return;
    }
    if (auto handler = m_functions.find(name)) {
        FunctionCall call{*this, args, count, lexer, procedure, lexer.session, lexer.control, result, typeCode, name};
        (*handler)(call);
        return;
    }
    CallUserProcedure(name, count, args, 1, lexer, lexer.control, lexer.session, result);
}

// Looks for the name among the caller's sibling procedures, then the form's procedures, then the
// cache, and last the library routines. The first match ends the search, so a nested procedure
// hides a cached one of the same name.
void ScriptEngine::CallUserProcedure(const QString& name, int argCount, const Arguments& args, int functionFlag,
                                     TComp& lexer, ControlRef form, TZThread* session, QString& result)
{
    TProcedure* caller = lexer.owner;
    TProcedure* refSource = caller && caller->frame().RefCount > 0 ? caller : nullptr;
    auto run = [&](TProcedure& callee) {
        ScriptValue value;
        if (callee.RunForCall(argCount, args, session, value, &lexer))
            result = value.takeText();
    };
    if (caller && caller->owner()) {
        const int i = caller->owner()->IndexOfSubProcedure(name);
        if (i >= 0) {
            run(*caller->owner()->subProcedures()[static_cast<std::size_t>(i)]);
            return;
        }
    }
    if (form && m_host->IsGuiMode()) {
        // The host's current form changes here whether or not the name is then found on that form,
        // and it is not set back afterwards.
        m_host->SetCurrentForm(form);
        if (TProcedure* library = m_host->FormProcedures(form)) {
            const int i = library->IndexOfSubProcedure(name);
            if (i >= 0) {
                run(*library->subProcedures()[static_cast<std::size_t>(i)]);
                return;
            }
        }
    }
    // A cached procedure is shared by every session: the call runs the session's frame.
    const KeptRun frame = m_code.NewRun(name, session);
    // The frame stays lent until this function returns, so the result and the reference variables
    // are read before another call can take it.
    if (TProcedure* callee = frame.entry()) {
        // The pairs are read before the run: the callee's own calls reset the caller's
        // record only when the callee is the caller itself.
        const std::vector<qint32> callerVars = refSource ? refSource->frame().RefCallerVars : std::vector<qint32>{};
        const std::vector<qint32> calleeVars = refSource ? refSource->frame().RefCalleeVars : std::vector<qint32>{};
        callee->SetParams(argCount, args);
        // Done after SetParams so that the caller's variables overwrite the plain argument values.
        // With callerVars {4} and calleeVars {0}, the callee's variable 0 takes the caller's 4
        // now, and the copy after the run goes the other way.
        for (std::size_t i = 0; i < callerVars.size(); ++i)
            callee->CopyVarValues(*refSource, calleeVars[i], callerVars[i]);
        {
            // A frame that stops to be resumed ends with the call: nothing can resume it.
            struct Forget {
                TProcedure* frame;
                ~Forget()
                {
                    // The comparison leaves a different suspended procedure in place. Being in a
                    // destructor, it also runs when ExecLine throws.
                    if (RunState().SuspendedProcedure == frame)
                        RunState().SuspendedProcedure = nullptr;
                }
            } forget{callee};
            callee->ExecLine(session);
        }
        // A function leaves its value in its variable named "result". For a plain procedure the
        // caller's result text stays as it was.
        if (callee->code().IsFunction) {
            int tc = 0;
            QString value;
            callee->GetVar(QStringLiteral("result"), value, tc, 0);
            result = std::move(value);
        }
        for (std::size_t i = 0; i < callerVars.size(); ++i)
            refSource->CopyVarValues(*callee, callerVars[i], calleeVars[i]);
        return;
    }
    CallLibRoutine(name, argCount, args, result, session, form, lexer, functionFlag);
}

// Searches from the current form outward through its parents, so the nearest form that has the
// name wins. The pointer returned still belongs to that form's library.
TProcedure* ScriptEngine::FindFormProcedure(const QString& name)
{
    for (ControlRef form = m_host->CurrentForm(); form; form = m_host->ParentForm(form)) {
        if (TProcedure* library = m_host->FormProcedures(form)) {
            const int i = library->IndexOfSubProcedure(name);
            if (i >= 0)
                return library->subProcedures()[static_cast<std::size_t>(i)].get();
        }
        // A host that names a form as its own parent would otherwise keep this loop going forever.
        if (form == m_host->ParentForm(form))
            break;
    }
    return nullptr;
}

}  // namespace zentra
