// The run loop of a procedure and the statements of a compiled line.

#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "script/engine.h"
#include "script/expression_plan.h"
#include "script/format_bridge.h"
#include "script/host.h"
#include "script/native_stack.h"
#include "script/procedure.h"
#include "script/script_debugger.h"
#include "script/script_error.h"

#include <QDateTime>

#include <optional>

namespace zentra {

namespace {

const char* const kGreekDays[] = {"Κυριακή", "Δευτέρα", "Τρίτη", "Τετάρτη", "Πέμπτη", "Παρασκευή", "Σάββατο"};
const char* const kGreekMonths[] = {"Ιαν",  "Φεβ", "Μαρ", "Απρ", "Μαι", "Ιουν",
                                    "Ιουλ", "Αυγ", "Σεπ", "Οκτ", "Νοε", "Δεκ"};

// Leaves the run's call-stack entry on every way out of ExecLine.
struct RunGuard {
    ScriptRunState& rs;
    // A nested run (a form opened by a script runs its start) leaves the outer run going:
    // its form must still be released, not deleted, when it closes.
    bool outerRunning = false;
    bool pushed = false;
    ~RunGuard()
    {
        rs.ScriptRunning = outerRunning;
        rs.CurrentProcedure = nullptr;
        if (pushed) {
            // Each run pushed one entry and nested runs took theirs off again.
            Q_ASSERT(rs.CallStack.size() == static_cast<std::size_t>(rs.CallDepth));
            if (--rs.CallDepth == 0)
                rs.Terminated = false;
            if (rs.CallStack.size() > static_cast<std::size_t>(rs.CallDepth))
                rs.CallStack.resize(static_cast<std::size_t>(rs.CallDepth));
        }
    }
};

}  // namespace

QString GreekDayName(const QDate& d)
{
    return QString::fromUtf8(kGreekDays[d.dayOfWeek() % 7]);
}
QString GreekMonthName(const QDate& d)
{
    return QString::fromUtf8(kGreekMonths[d.month() - 1]);
}

void TProcedure::ResetRunStacks()
{
    m_frame.ForDepth = 0;
    m_frame.ForSkip = 0;
    m_frame.SplitSkip = 0;
    m_frame.IfDepth = 0;
    m_frame.InSqlBlock = m_frame.InPopupMenuBlock = m_frame.InMainMenuBlock = false;
}

void TProcedure::SetTimeVariables(int element, bool fired)
{
    const ScriptFormatSettings& fs = m_engine.format();
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const QString hourAhead = now.addSecs(3600).toString(QStringLiteral("hh"));
    const auto num = [](qint64 v) { return QString::number(v); };
    if (fired) {
        SetVar(QStringLiteral("fired_hour"), hourAhead, 1, element);
        SetVar(QStringLiteral("fired_week"), num(today.weekNumber()), 3, element);
        SetVar(QStringLiteral("fired_date"), num(static_cast<qint64>(daynum::fromDate(today))), 3, element);
        SetVar(QStringLiteral("fired_year"), num(today.year()), 3, element);
        SetVar(QStringLiteral("fired_month"), num(today.month()), 3, element);
        SetVar(QStringLiteral("fired_monthday"), num(today.day()), 3, element);
        SetVar(QStringLiteral("fired_yearday"), num(today.dayOfYear()), 3, element);
        SetVar(QStringLiteral("fired_weekday"), num(today.dayOfWeek()), 3, element);
        SetVar(QStringLiteral("fired_dayname"), GreekDayName(today), 1, element);
        SetVar(QStringLiteral("fired_monthname"), GreekMonthName(today), 1, element);
        return;
    }
    const double todayNum = daynum::fromDate(today);
    SetVar(QStringLiteral("_CurrentDate"), DateToStrApp(todayNum, fs), 9, 0);
    SetVar(QStringLiteral("_CurrentHour"), now.toString(QStringLiteral("HH:mm:ss")), 1, 0);
    SetVar(QStringLiteral("_TraversingHour"), hourAhead, 1, 0);
    SetVar(QStringLiteral("_TraversingWeek"), num(today.weekNumber()), 3, 0);
    SetVar(QStringLiteral("_CurrentDate_Num"), num(static_cast<qint64>(todayNum)), 3, 0);
    SetVar(QStringLiteral("_TraversingHour_Num"), FloatToStrApp(daynum::fromTime(now.time()), fs), 6, 0);
    SetVar(QStringLiteral("_CurrentYear_Num"), num(today.year()), 3, 0);
    SetVar(QStringLiteral("_CurrentMonth_Num"), num(today.month()), 3, 0);
    SetVar(QStringLiteral("_CurrentMonthDay_Num"), num(today.day()), 3, 0);
    SetVar(QStringLiteral("_CurrentYearDay_Num"), num(today.dayOfYear()), 3, 0);
    SetVar(QStringLiteral("_CurrentWeekDay_Num"), num(today.dayOfWeek()), 3, 0);
    SetVar(QStringLiteral("_DayName"), GreekDayName(today), 1, 0);
    SetVar(QStringLiteral("_MonthName"), GreekMonthName(today), 1, 0);
    SetVar(QStringLiteral("_Today"), DateToStrApp(todayNum, fs), 9, 0);
    SetVar(QStringLiteral("_Tomorow"), DateToStrApp(todayNum + 1, fs), 9, 0);
    SetVar(QStringLiteral("_DayAfterTomorow"), DateToStrApp(todayNum + 2, fs), 9, 0);
}

void TProcedure::PresetAgentVariables(TZThread* session)
{
    m_agent->SetVar(QStringLiteral("__action_code_terminated"), QStringLiteral("0"), 0);
    SetVar(QStringLiteral("_UserName"), m_engine.host().UserName(session), 1, 0);
    SetVar(QStringLiteral("_ComputerName"), m_engine.host().ComputerName(), 1, 0);
    SetVar(QStringLiteral("_Procedure"), QString::number(reinterpret_cast<quintptr>(this)), 3, 0);
    SetTimeVariables(0, false);
}

// How one run goes through its lines: fixed at its start, but for the debugger, which a
// failing statement may bring in.
struct TProcedure::LineRun {
    ScriptRunState& rs;
    TZThread* session;
    TComp* lex;  // the run's (KeptLexer)
    // The engine's debugger of this thread, and the one watching this run (it meets every
    // statement).
    ScriptDebugger* threadDebugger;
    ScriptDebugger* debugger;
    bool showCode;
    bool showErrors;
    // The plain instructions run by themselves (RunPlainLines); otherwise every line goes
    // through the loop of RunLines.
    bool compiled;
    bool hasDeadline;
};

namespace {

// A watched run of the procedure tells its debugger when it ends, whichever way.
struct DebuggedRunEnd {
    ScriptDebugger*& debugger;
    TProcedure& procedure;
    ~DebuggedRunEnd()
    {
        if (debugger)
            debugger->RunEnded(procedure);
    }
};

// One lexer serves every statement of a run (each statement sets its line anew); the
// procedure keeps it idle between runs (reset as it was put aside), and a nested run of
// the same frame makes its own.
struct KeptLexer {
    std::unique_ptr<TComp>& idle;
    std::unique_ptr<TComp> lexer;
    KeptLexer(std::unique_ptr<TComp>& kept, ScriptEngine& engine, const ScriptRunState& rs)
        : idle(kept), lexer(std::move(kept))
    {
        if (lexer)
            lexer->TakeUp(rs.ScriptTrace);
        else
            lexer = std::make_unique<TComp>(engine);
    }
    ~KeptLexer()
    {
        if (!idle) {
            lexer->Reset();
            idle = std::move(lexer);
        }
    }
    KeptLexer(const KeptLexer&) = delete;
    KeptLexer& operator=(const KeptLexer&) = delete;
};

}  // namespace

inline void TProcedure::EnsureRootBranch()
{
    // A procedure read back from a damaged or missing run-state file may lack its branch
    // table; the run needs at least the root.
    if (m_frame.Branches.empty())
        m_frame.Branches.emplace_back();
    if (m_frame.CurrentBranch < 0 || m_frame.CurrentBranch >= BranchCount())
        m_frame.CurrentBranch = 0;
}

inline void TProcedure::EnterCallLevel(ScriptRunState& rs)
{
    // A thread whose own stack runs out first (a small server thread, a sanitizer build)
    // stops the same way as at the script limit.
    const bool nativeStackLow = NativeStackLow();
    if (rs.CallDepth == ScriptRunState::kMaxCallDepth || (nativeStackLow && !rs.Terminated)) {
        m_engine.host().WriteTrace(QStringLiteral("OrvoScript stack overflow (over 1000)"));
        m_engine.host().RequestTerminate();
    }
    if (rs.CallDepth > ScriptRunState::kMaxCallDepth || nativeStackLow) {
        // The application was asked to end: the failing call is reported in its caller's
        // line, and no further statement runs on this thread until the outermost run ends.
        rs.Terminated = true;
        throw ERangeError();
    }
    rs.CallStack.push_back(this);
    ++rs.CallDepth;
    Q_ASSERT(rs.CallStack.size() == static_cast<std::size_t>(rs.CallDepth));
}

inline int TProcedure::FirstLineOfRun(ScriptRunState& rs)
{
    if (!m_frame.Resume) {
        ResetRunStacks();
        return 0;
    }
    m_frame.Resume = false;
    // The suspended procedure runs again.
    if (m_frame.Branches[0].State == 4)
        m_frame.Branches[0].State = 2;
    rs.SuspendedProcedure = nullptr;
    return m_frame.ActiveLine + 1;
}

inline bool TProcedure::LineLimitReached(ScriptRunState& rs)
{
    if (rs.StepBudget == 0) {
        rs.Terminated = true;
        return true;
    }
    if (rs.Deadline != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() > rs.Deadline) {
        rs.DeadlinePassed = true;
        rs.Terminated = true;
        return true;
    }
    if (rs.StepBudget > 0)
        --rs.StepBudget;
    return false;
}

inline bool TProcedure::RunLineStatement(LineRun& run, int line)
{
    m_frame.LineJumped = false;
    try {
        if (run.showCode)
            m_engine.host().WriteTrace(SourceLine(line));
        if (!m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)].Cancelled)
            ExecuteStatement(*run.lex, run.session, run.compiled);
    } catch (const std::exception& e) {
        return StatementFailed(run, e);
    }
    return true;
}

bool TProcedure::StatementFailed(LineRun& run, const std::exception& e)
{
    noteLineFailure(e, run.showErrors);
    if (run.debugger || (run.threadDebugger && run.rs.DebugOnErrorFlag != 0)) [[unlikely]] {
        // Held on the failing line; from then on the debugger watches the run.
        if (!run.threadDebugger->StatementFailed(*this, run.session, ExceptionMessage(e)))
            return false;
        run.debugger = run.threadDebugger;
    }
    return true;
}

inline bool TProcedure::RunStopsAfterStatement(ScriptRunState& rs)
{
    const TBranch& cur = m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)];
    if (cur.State == 4 || cur.State == 5 || cur.Cancelled) {
        if (SwitchBranches())
            return true;
    }
    if (m_frame.Resume) {
        rs.SuspendedProcedure = this;
        return true;
    }
    if (m_frame.CurrentBranch == 0 && m_frame.Branches[0].Cancelled) {
        m_frame.ActiveLine = static_cast<qint32>(LineCount());
        return true;
    }
    return false;
}

void TProcedure::RunLines(LineRun& run, int line)
{
    ScriptRunState& rs = run.rs;
    for (;;) {
        // A run the debugger took over on a failing statement meets it at every line.
        if (run.compiled && !run.debugger && line >= 0 && line < LineCount()
            && m_code->Instructions[static_cast<std::size_t>(line)].plain)
            line = RunPlainLines(*run.lex, line, rs, run.hasDeadline, run.showErrors, &run);
        if (line < 0 || line >= LineCount() || rs.Terminated)
            return;
        SetActiveLine(line);
        if (run.debugger) [[unlikely]] {
            if (!run.debugger->BeforeStatement(*this, run.session))
                return;
            line = m_frame.ActiveLine;
            if (line < 0 || line >= LineCount() || rs.Terminated)
                return;
        }
        const qint32 l0 = m_frame.ActiveLine;
        const qint32 b0 = m_frame.CurrentBranch;
        if (LineLimitReached(rs) || !RunLineStatement(run, line) || RunStopsAfterStatement(rs))
            return;
        line = (m_frame.ActiveLine == l0 && m_frame.CurrentBranch == b0 && !m_frame.LineJumped) ? line + 1
                                                                                                : m_frame.ActiveLine;
        if (line >= LineCount())
            return;
        line = AfterBlockEnds(line);
    }
}

void TProcedure::ExecLine(TZThread* session)
{
    ScriptRunState& rs = RunState();
    m_session = session;
    if (m_agent)
        PresetAgentVariables(session);
    EnsureRootBranch();
    RunGuard guard{rs, rs.ScriptRunning};
    rs.ScriptRunning = true;
    rs.CurrentProcedure = this;
    EnterCallLevel(rs);
    guard.pushed = true;
    const int first = FirstLineOfRun(rs);
    const bool showCode = m_engine.host().ShowCodeHistory();
    const bool showErrors = m_engine.host().ShowErrorHistory();
    // A run the debugger may stop in goes statement by statement through the loop of
    // RunLines; so does one that is to stop on a failing statement, where the failure is
    // seen.
    ScriptDebugger* const threadDebugger = m_engine.debugger();
    ScriptDebugger* const debugger = threadDebugger && threadDebugger->Watches(*this) ? threadDebugger : nullptr;
    const bool compiled = !rs.WalkOnly && !showCode && !debugger && !(threadDebugger && rs.DebugOnErrorFlag != 0);
    LineRun run{rs,
                session,
                nullptr,
                threadDebugger,
                debugger,
                showCode,
                showErrors,
                compiled,
                rs.Deadline != std::chrono::steady_clock::time_point{}};
    DebuggedRunEnd debuggedRunEnd{run.debugger, *this};
    KeptLexer kept(m_idleLexer, m_engine, rs);
    run.lex = kept.lexer.get();
    SyncCells();
    RunLines(run, first);
}

void TProcedure::ExecCalledLines(TComp& lexer, TZThread* session)
{
    ScriptRunState& rs = RunState();
    m_session = session;
    // The plain lines read no tokens and run no code: the caller's lexer serves them when
    // it is this engine's and the run is one ExecLine would run compiled from its first
    // line, with nothing to show or watch. A debugger attached but not watching this code
    // (no breakpoint in it, not stepping) leaves it so, as it leaves ExecLine's run.
    ScriptDebugger* const threadDebugger = m_engine.debugger();
    if (m_agent || m_frame.Resume || rs.WalkOnly || &lexer.engine() != &m_engine || lexer.Tracing()
        || (threadDebugger && (rs.DebugOnErrorFlag != 0 || threadDebugger->Watches(*this)))
        || m_engine.host().ShowCodeHistory() || LineCount() == 0 || !m_code->Instructions.front().plain) {
        ExecLine(session);
        return;
    }
    EnsureRootBranch();
    // Inside the caller's run, below the call limit, the plain lines run no code that
    // looks at the thread's call stack (no built-in, no call, no debugger): the callee's
    // entry is pushed only when its run goes on past them. The run's end leaves the
    // thread's run state as a pushed entry's would (no procedure current).
    const bool light =
        rs.ScriptRunning && rs.CallDepth > 0 && rs.CallDepth < ScriptRunState::kMaxCallDepth && !NativeStackLow();
    std::optional<RunGuard> guard;
    struct LightEnd {
        ScriptRunState& rs;
        bool on;
        ~LightEnd()
        {
            if (on)
                rs.CurrentProcedure = nullptr;
        }
    } lightEnd{rs, light};
    rs.CurrentProcedure = this;
    if (!light) {
        guard.emplace(rs, rs.ScriptRunning);
        rs.ScriptRunning = true;
        EnterCallLevel(rs);
        guard->pushed = true;
    }
    ResetRunStacks();
    const bool showErrors = m_engine.host().ShowErrorHistory();
    const bool hasDeadline = rs.Deadline != std::chrono::steady_clock::time_point{};
    // The header line runs nothing: only a step budget or a deadline, which count it,
    // see it run.
    int line = !hasDeadline && rs.StepBudget < 0 && m_code->Instructions.front().op == Op::Header ? 1 : 0;
    {
        // The caller's statement goes on with its lexer as it left it.
        struct Restore {
            TComp& lex;
            TProcedure* owner;
            TZThread* session;
            ControlRef control;
            ~Restore()
            {
                lex.owner = owner;
                lex.session = session;
                lex.control = control;
            }
        } restore{lexer, lexer.owner, lexer.session, lexer.control};
        line = RunPlainLines(lexer, line, rs, hasDeadline, showErrors, nullptr);
    }
    if (line < 0 || line >= LineCount() || rs.Terminated)
        return;
    if (!guard) {
        lightEnd.on = false;
        guard.emplace(rs, rs.ScriptRunning);
        rs.CurrentProcedure = this;
        EnterCallLevel(rs);
        guard->pushed = true;
    }
    // The rest as ExecLine runs it, on this frame's lexer.
    LineRun run{rs, session, nullptr, threadDebugger, nullptr, false, showErrors, true, hasDeadline};
    KeptLexer kept(m_idleLexer, m_engine, rs);
    run.lex = kept.lexer.get();
    SyncCells();
    RunLines(run, line);
}

int TProcedure::AfterBlockEnds(int line)
{
    // An entered block whose false target is the next line ends there: the run goes on at
    // the block's end instead.
    const int depth = m_frame.IfDepth;
    for (int i = 0; i < depth && i < m_frame.IfDepth; ++i) {
        if (m_frame.IfFromLines[static_cast<std::size_t>(i)] == line) {
            line = m_frame.IfToLines[static_cast<std::size_t>(i)];
            --m_frame.IfDepth;
        }
    }
    return line;
}

int TProcedure::RunPlainLines(TComp& lex, int line, ScriptRunState& rs, bool hasDeadline, bool showErrors, LineRun* run)
{
    // A plain instruction runs no code of its own: it neither compiles (the code and its
    // instructions stay), nor changes the branch, the run's end or the variables' scope,
    // so between two of them only the line, the budget and the block ends are looked at.
    // Anything else, and a line a limit stops, is left to the general loop.
    const auto ordinary = [&] {
        return !m_frame.InSqlBlock && !m_frame.InPopupMenuBlock && !m_frame.InMainMenuBlock && m_frame.SplitSkip == 0
               && !lex.Tracing() && !m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)].Cancelled;
    };
    if (!ordinary())
        return line;
    const ProcedureCode& code = *m_code;
    const int count = LineCount();
    lex.owner = this;
    lex.session = m_session;
    lex.control = m_control;
    SyncCells();
    // A line whose instruction calls (a function in an assignment, a condition or a loop's
    // bound, a call statement) runs here too, as the general loop runs it, when the loop's
    // run is given: a run the debugger does not watch (it is compiled), whose failing
    // statements reach the debugger as the general loop's do (StatementFailed).
    // Nothing a plain line runs skips lines but a loop not entered (ForSkip).
    while (line >= 0 && line < count && m_frame.ForSkip == 0) {
        const Instruction& ins = code.Instructions[static_cast<std::size_t>(line)];
        if (rs.StepBudget == 0 || rs.Terminated)
            return line;
        if (!ins.plain && (!ins.calls || ins.op == Op::Walk))
            return line;
        if (hasDeadline && std::chrono::steady_clock::now() > rs.Deadline)
            return line;
        if (!ins.plain) {
            if (!run)
                return line;
            // What the general loop does for the line (RunLines), the budget counted first.
            if (rs.StepBudget > 0)
                --rs.StepBudget;
            m_frame.ActiveLine = line;
            m_frame.LineJumped = false;
            const qint32 branch = m_frame.CurrentBranch;
            try {
                // ExecuteStatement's compiled way, whose tests the loop made already; the
                // walk when the instruction leaves the line to it.
                lex.owner = this;
                lex.session = m_session;
                lex.control = m_control;
                if (!RunInstruction(lex))
                    ExecuteStatement(lex, m_session, false);
            } catch (const std::exception& e) {
                if (!StatementFailed(*run, e))
                    return LineCount();  // the debugger ended the run
            }
            if (RunStopsAfterStatement(rs))
                return LineCount();
            line = (m_frame.ActiveLine == line && m_frame.CurrentBranch == branch && !m_frame.LineJumped)
                       ? line + 1
                       : m_frame.ActiveLine;
            if (line >= LineCount())
                return line;
            line = AfterBlockEnds(line);
            // The call may have replaced this code, cleared the variables or entered what
            // the general loop takes care of (a debugger now watching the run among them).
            if (m_code.get() != &code || rs.Terminated || !ordinary() || run->debugger)
                return line;
            SyncCells();
            continue;
        }
        m_frame.ActiveLine = line;
        m_frame.LineJumped = false;
        try {
            // The two lines a loop runs most go their own ways without the general dispatch.
            if (ins.op == Op::Next) {
                if (ins.target < 0 || hasDeadline || rs.StepBudget >= 0)
                    ExecNext();
                else if (!RunWholeTurns(lex, ins, line)) {
                    ++rs.QuickWayExits.wholeTurns;
                    ExecNext();
                }
            } else if (ins.op == Op::Assign ? !AssignWholeOrPlanned(lex, ins) : !RunInstruction(ins, lex, &code)) {
                return line;  // given up before anything changed: the walk runs it
            }
        } catch (const std::exception& e) {
            // A call line before may have asked the debugger to stop on errors.
            if (!run)
                noteLineFailure(e, showErrors);
            else if (!StatementFailed(*run, e))
                return LineCount();
        }
        if (rs.StepBudget > 0)
            --rs.StepBudget;
        line = (m_frame.ActiveLine == line && !m_frame.LineJumped) ? line + 1 : m_frame.ActiveLine;
        if (line >= count)
            return line;
        if (m_frame.IfDepth > 0)
            line = AfterBlockEnds(line);
        if (run && run->debugger) [[unlikely]]
            return line;
    }
    return line;
}

bool TProcedure::RunWholeTurns(TComp& lex, const Instruction& next, int line)
{
    // What ExecNext and the body's lines do turn after turn, for a loop whose body is
    // whole-number assignments alone: none runs code, throws, changes the loops or blocks
    // or moves the line, so only the counter and the assignments are left to do. The
    // first thing that is not a whole number stops the turns where the general way takes
    // over: the counter's step (at this "next", nothing changed) or a line of the body
    // (made the line to go on with). Runs without a step budget or a deadline only.
    if (m_frame.ForSkip > 0 || m_frame.ForDepth <= 0)
        return false;
    const auto d = static_cast<std::size_t>(m_frame.ForDepth - 1);
    const int forLine = next.target;
    if (m_frame.ForLines[d] != forLine || (m_frame.IfDepth > 0 && BlockJumpsWithin(forLine + 1, line)))
        return false;
    TVar* counter = PlainCell(m_frame.ForVars[d]);
    if (!counter || counter->Values.isEmpty())
        return false;
    const double step = m_frame.ForSteps[d];
    const double end = m_frame.ForEnds[d];
    const Instruction* body = &m_code->Instructions[static_cast<std::size_t>(forLine) + 1];
    const int bodyLines = line - forLine - 1;
    // Each turn starts as the "next" line runs: the line is active and the body done.
    for (;;) {
        const double current = counter->Values.number(0);
        if (std::isnan(current))
            return false;
        const double following = current + step;
        if (!(step > 0 ? following <= end : following >= end)) {
            --m_frame.ForDepth;
            return true;
        }
        const double whole = KnownWholeNumber(following);
        if (std::isnan(whole))
            return false;
        counter->Values.setWholeNumber(0, whole);
        counter->TypeCode = 6;
        for (int k = 0; k < bodyLines; ++k) {
            if (!AssignWholeNumber(lex, body[k])) {
                m_frame.ActiveLine = forLine + 1 + k;
                m_frame.LineJumped = true;
                return true;
            }
        }
    }
}

void TProcedure::ExecuteStatement(TZThread* session)
{
    TComp lex(m_engine);
    ExecuteStatement(lex, session, !RunState().WalkOnly);
}

namespace {

// A condition is false only as the text "0"; a whole number not written out yet is that
// text exactly when it is zero.
bool ConditionHolds(const ScriptValue& cond)
{
    if (cond.textPending() && cond.decimalSeparator().isNull())
        return cond.number() != 0;
    return cond.text() != u"0";
}

// A bound of a "for": the number StrToFloatApp reads from its text, without the text
// when the value knows it.
double LoopBound(const ScriptValue& value, const ScriptFormatSettings& fs)
{
    return value.readsAs(fs) ? value.number() : StrToFloatApp(value.text(), 0, fs);
}

}  // namespace

std::pair<int, int> TProcedure::BlockTargets(bool when) const
{
    const ProcedureCode& c = code();
    const Instruction& ins = c.Instructions[static_cast<std::size_t>(m_frame.ActiveLine)];
    if (ins.matched)
        return {ins.target, ins.end};
    const int target = when ? c.FindWhenTarget(m_frame.ActiveLine + 1) : c.FindIfTarget(m_frame.ActiveLine + 1);
    if (target < 0)
        return {-1, -1};
    const int end = when ? c.FindEndWhen(target) : c.FindEndIf(target);
    return {target, end >= 0 ? end : target};
}

void TProcedure::EnterBlock(int target, int end)
{
    Q_ASSERT(m_frame.IfDepth >= 0 && m_frame.IfFromLines.size() >= static_cast<std::size_t>(m_frame.IfDepth));
    m_frame.IfFromLines.resize(static_cast<std::size_t>(m_frame.IfDepth) + 1);
    m_frame.IfToLines.resize(static_cast<std::size_t>(m_frame.IfDepth) + 1);
    m_frame.IfFromLines[static_cast<std::size_t>(m_frame.IfDepth)] = target;
    m_frame.IfToLines[static_cast<std::size_t>(m_frame.IfDepth)] = end;
    ++m_frame.IfDepth;
}

void TProcedure::SkipBlock(int target)
{
    // Without a target (a one-line if outside any block) the run goes on with the next line.
    if (target >= 0)
        m_frame.ActiveLine = target;
    else
        m_frame.ActiveLine =
            m_frame.ActiveLine + 1 < LineCount() ? m_frame.ActiveLine + 1 : static_cast<qint32>(LineCount());
}

bool TProcedure::RunInstruction(TComp& lex)
{
    const ProcedureCode* before = m_code.get();
    const Instruction& ins = before->Instructions[static_cast<std::size_t>(m_frame.ActiveLine)];
    // An instruction that gives up as it runs leaves its line to the walk.
    const auto leftToWalk = [&ins] {
        if (ins.op != Op::Walk)
            ++RunState().QuickWayExits.walked;
        return false;
    };
    // Anything out of the ordinary (a block being collected, skipped lines, a trace) is
    // the walk's; so is an instruction whose expression gives up, before anything changed.
    if (m_frame.InSqlBlock || m_frame.InPopupMenuBlock || m_frame.InMainMenuBlock || m_frame.SplitSkip > 0
        || m_frame.ForSkip > 0 || lex.Tracing())
        return leftToWalk();
    // An instruction that calls runs code that may compile this procedure again: the code
    // it belongs to (with the line's tokens and plans) is held until the statement ends.
    // Sealed code never changes, so the instruction is read in place.
    if (!ins.calls)
        return RunInstruction(ins, lex, before) || leftToWalk();
    struct Hold {
        TProcedure& p;
        explicit Hold(TProcedure& procedure) : p(procedure) { ++p.m_codeHolds; }
        ~Hold()
        {
            if (--p.m_codeHolds == 0)
                p.m_retiredCode.clear();
        }
    } hold{*this};
    return RunInstruction(ins, lex, before) || leftToWalk();
}

bool TProcedure::RunInstruction(const Instruction& ins, TComp& lex, const ProcedureCode* before)
{
    switch (ins.op) {
    case Op::Walk: return false;
    case Op::Nop:
    case Op::Header: return true;
    case Op::End: m_frame.ActiveLine = static_cast<qint32>(LineCount()); return true;
    case Op::Next: ExecNext(); return true;
    case Op::Call: lex.RunCallStatement(*ins.value, m_control, ins.callKind); return true;
    case Op::Assign:
        if (!ins.wholeCalling.empty())
            return AssignCalling(lex, ins);
        return AssignWholeOrPlanned(lex, ins);
    case Op::If:
    case Op::When: {
        const bool when = ins.op == Op::When;
        ScriptValue cond;
        int exprType = 0;
        // The walk counts a "when" before its condition runs.
        m_frame.WhenCount += when;
        double number = 0;
        const bool whole = lex.WholeNumberOf(*ins.value, ins.wholeValue, number, exprType);
        if (!whole && !ins.wholeValue.empty())
            ++RunState().QuickWayExits.wholeNumbers;
        if (!whole && !lex.EvaluatePlanned(*ins.value, cond, exprType)) {
            m_frame.WhenCount -= when;
            return false;
        }
        const auto [target, end] = m_code.get() == before ? std::pair{ins.target, ins.end} : BlockTargets(when);
        if (whole ? number != 0 : ConditionHolds(cond)) {
            if (target >= 0)
                EnterBlock(target, end);
            if (when)
                SetTimeVariables(m_frame.WhenCount, true);
        } else {
            SkipBlock(target);
        }
        return true;
    }
    case Op::For: {
        const ScriptFormatSettings& fs = m_engine.format();
        ScriptValue start, limit, step;
        int exprType = 0;
        if (!lex.EvaluatePlanned(*ins.value, start, exprType) || !lex.EvaluatePlanned(*ins.index, limit, exprType)
            || (ins.step && !lex.EvaluatePlanned(*ins.step, step, exprType)))
            return false;
        const auto d = static_cast<std::size_t>(m_frame.ForDepth);
        m_frame.ForVars.resize(d + 1);
        m_frame.ForStarts.resize(d + 1);
        m_frame.ForEnds.resize(d + 1);
        m_frame.ForSteps.resize(d + 1);
        m_frame.ForLines.resize(d + 1);
        m_frame.ForVars[d] = ins.var;
        m_frame.ForStarts[d] = LoopBound(start, fs);
        m_frame.ForEnds[d] = LoopBound(limit, fs);
        m_frame.ForSteps[d] = ins.step ? LoopBound(step, fs) : 1.0;
        m_frame.ForLines[d] = m_frame.ActiveLine;
        const bool entered = m_frame.ForSteps[d] > 0 ? m_frame.ForStarts[d] <= m_frame.ForEnds[d]
                                                     : m_frame.ForStarts[d] >= m_frame.ForEnds[d];
        if (entered) {
            SetVarByIndex(ins.var, FloatToStrApp(m_frame.ForStarts[d], fs), 6, 0);
            ++m_frame.ForDepth;
        } else if (ins.target >= 0 && ins.target < LineCount() && m_code.get() == before
                   && !BlockJumpsWithin(m_frame.ActiveLine + 1, ins.target - 1)) {
            // The body and its "next" would be skipped line by line, doing nothing (a loop
            // at the end of the text ends the run on its "next", as skipping does).
            m_frame.ActiveLine = ins.target;
            m_frame.LineJumped = true;
        } else {
            ++m_frame.ForSkip;
        }
        return true;
    }
    }
    return false;
}

bool TProcedure::AssignWholeNumber(TComp& lex, const Instruction& ins)
{
    // Reads only numbers already held, so it gives up before anything changed; the
    // element's text is written from the number when someone reads it.
    int element = 0;
    int exprType = 0;
    if (ins.index) {
        double at = 0;
        if (!lex.WholeNumberOf(*ins.index, ins.wholeIndex, at, exprType) || at < 0 || at > INT_MAX)
            return false;
        element = static_cast<int>(at);
    }
    double number = 0;
    if (!lex.WholeNumberOf(*ins.value, ins.wholeValue, number, exprType))
        return false;
    TVar* target = PlainCell(ins.var);
    if (!target || element >= target->Values.size())
        return false;
    target->Values.setWholeNumber(element, number);
    target->TypeCode = static_cast<std::uint8_t>(TComp::TypeCodeOfExprType(exprType));
    return true;
}

bool TProcedure::AssignWholeOrPlanned(TComp& lex, const Instruction& ins)
{
    if (AssignWholeNumber(lex, ins))
        return true;
    ++RunState().QuickWayExits.wholeNumbers;
    return AssignPlanned(lex, ins);
}

bool TProcedure::AssignCalling(TComp& lex, const Instruction& ins)
{
    // The element and the operands before the call as AssignWholeNumber reads them (the
    // general way when one is no whole number, nothing changed yet); the value then as
    // AssignPlanned stores it.
    int element = 0;
    if (ins.index) {
        double at = 0;
        int indexType = 0;
        if (!lex.WholeNumberOf(*ins.index, ins.wholeIndex, at, indexType) || at < 0 || at > INT_MAX) {
            ++RunState().QuickWayExits.wholeNumbers;
            return AssignPlanned(lex, ins);
        }
        element = static_cast<int>(at);
    }
    ScriptValue value;
    int exprType = 0;
    switch (lex.RunWholeCalling(*ins.value, ins.wholeCalling, value, exprType)) {
    case TComp::WholeCalling::Skipped: ++RunState().QuickWayExits.wholeNumbers; return AssignPlanned(lex, ins);
    case TComp::WholeCalling::Failed: return false;
    case TComp::WholeCalling::Done: break;
    }
    StoreAssigned(ins, element, std::move(value), exprType);
    return true;
}

bool TProcedure::AssignPlanned(TComp& lex, const Instruction& ins)
{
    int element = 0;
    if (ins.index) {
        ScriptValue index{QStringLiteral("1")};
        int exprType = 0;
        if (!lex.EvaluatePlanned(*ins.index, index, exprType))
            return false;
        if (!index.knowsNumber() || index.number() < 0 || index.number() > INT_MAX)
            return false;
        element = static_cast<int>(index.number());
    }
    ScriptValue value;
    int exprType = 0;
    if (!lex.EvaluatePlanned(*ins.value, value, exprType))
        return false;
    StoreAssigned(ins, element, std::move(value), exprType);
    return true;
}

void TProcedure::StoreAssigned(const Instruction& ins, int element, ScriptValue value, int exprType)
{
    const int typeCode = TComp::TypeCodeOfExprType(exprType);
    // A stored element takes the value as SetVarByIndex would store it, without its way
    // through the scopes.
    if (TVar* target = StoredVarForWrite(ins.var, element)) {
        target->Values.set(element, std::move(value));
        target->TypeCode = static_cast<std::uint8_t>(typeCode);
        return;
    }
    SetVarByIndex(ins.var, std::move(value), typeCode, element);
}

bool TProcedure::BlockJumpsWithin(int first, int last) const
{
    for (int i = 0; i < m_frame.IfDepth; ++i) {
        const qint32 from = m_frame.IfFromLines[static_cast<std::size_t>(i)];
        if (from >= first && from <= last)
            return true;
    }
    return false;
}

void TProcedure::ExecuteStatement(TComp& lex, TZThread* session, bool compiled)
{
    lex.owner = this;
    lex.session = session;
    lex.control = m_control;
    if (compiled) {
        // The line before may have run code that cleared the variables.
        SyncCells();
        if (RunInstruction(lex))
            return;
    }
    if (!m_code->LineFaults.isEmpty())
        if (const auto fault = m_code->LineFaults.constFind(m_frame.ActiveLine); fault != m_code->LineFaults.cend())
            throw EScriptError(*fault);
    lex.SetTokens(DecodedLine(m_frame.ActiveLine));
    lex.GetToken();
    for (;;) {
        bool lineDone = false;
        const std::uint8_t code = lex.tokenCode;
        if (code == tkEndSql) {
            m_frame.InSqlBlock = false;
            if (m_query)
                m_query->EndUpdate();
            return;
        }
        if (m_frame.InSqlBlock) {
            if (!lex.tokenText().isEmpty() && m_query)
                m_query->AddLine(lex.tokenText());
            return;
        }
        if (code == tkEndPopupMenu) {
            m_frame.InPopupMenuBlock = false;
            // Without a control the block is only read past.
            if (m_control)
                m_engine.host().BuildMenuBlock(false, m_frame.MenuBlockName, m_control, m_frame.PopupLines);
            m_frame.PopupLines.clear();
            return;
        }
        if (m_frame.InPopupMenuBlock) {
            if (!lex.tokenText().isEmpty())
                m_frame.PopupLines.append(lex.tokenText());
            return;
        }
        if (code == tkEndMainMenu) {
            m_frame.InMainMenuBlock = false;
            if (ControlRef form = m_engine.host().CurrentForm())
                m_engine.host().BuildMenuBlock(true, m_frame.MenuBlockName, form, m_frame.MainMenuLines);
            m_frame.MainMenuLines.clear();
            return;
        }
        if (m_frame.InMainMenuBlock) {
            if (!lex.tokenText().isEmpty())
                m_frame.MainMenuLines.append(lex.tokenText());
            return;
        }
        // The compiler left a comment block's lines empty; its end line has nothing to run.
        if (code == tkRBrace)
            return;
        if (m_frame.ForSkip > 0 && code != tkFor && code != tkNext)
            return;
        if (m_frame.SplitSkip > 0 && code != tkSplitFor && code != tkNextBranch)
            return;
        switch (code) {
        case tkIdent: ExecAssignment(lex, session); break;
        case tkCall: m_engine.ExecuteCall(lex, nullptr, m_control, kCallLine, session); break;
        case tkCallNoWait: m_engine.ExecuteCall(lex, nullptr, m_control, kCallNoWaitLine, session); break;
        case tkCallWait: m_engine.ExecuteCall(lex, nullptr, m_control, kCallWaitLine, session); break;
        case tkProc: ExecProcHeader(lex); break;
        case tkFun: ExecProcHeader(lex); break;
        case tkEndProc:
        case tkReturn: m_frame.ActiveLine = static_cast<qint32>(LineCount()); break;
        case tkIf:
        case tkElseIf: lineDone = ExecIf(lex); break;
        case tkFor: ExecFor(lex); break;
        case tkNext: ExecNext(); break;
        case tkStartSql: ExecStartSql(lex, session); break;
        case tkCancel:
            SetVar(QStringLiteral("_CANCEL"), QStringLiteral("1"), 0, 0);
            m_frame.ActiveLine = static_cast<qint32>(LineCount());
            break;
        case tkStartPopupMenu: StartPopupMenu(lex); break;
        case tkStartMainMenu: StartMainMenu(lex); break;
        case tkSplitInBranch: StartBranches(); break;
        case tkAndBranch:
        case tkJoinBranches: EndBranch(); break;
        case tkEndAction:
            if (m_agent) {
                m_agent->SuccessfullEnd();
                m_agent->SetVar(QStringLiteral("__action_code_terminated"), QStringLiteral("1"), 0);
            }
            break;
        case tkWhen: lineDone = ExecWhen(lex); break;
        case tkSplitFor: ExecSplitFor(lex); break;
        case tkNextBranch: ExecNextBranch(); break;
        case tkStartTrace: RunState().ScriptTrace = true; break;
        case tkEndTrace: RunState().ScriptTrace = false; break;
        default: break;
        }
        if (lineDone || lex.tokenCode == tkEnd)
            return;
        lex.GetToken();
        if (lex.tokenCode == tkEnd)
            return;
    }
}

void TProcedure::ExecAssignment(TComp& lex, TZThread* session)
{
    Q_UNUSED(session);
    const qint32 index = lex.varIndex;
    lex.GetToken();
    int element = 0;
    if (lex.tokenCode == tkLBracket) {
        lex.GetToken();
        ScriptValue value{QStringLiteral("1")};
        int exprType = 0;
        lex.Level2Value(value, exprType);
        // A known number and plain digits are taken directly; anything else as before
        // (blanks, a plus sign).
        qint64 e = 0;
        bool ok = value.knowsNumber();
        if (ok)
            e = static_cast<qint64>(value.number());
        else
            ok = ReadPlainWhole(value.text(), e);
        if (!ok)
            e = value.text().trimmed().toLongLong(&ok);
        if (!ok) {
            m_engine.host().ShowUserMessage(
                QStringLiteral("Syntax error : line %1 %2").arg(m_frame.ActiveLine).arg(SourceLine(m_frame.ActiveLine)),
                QString());
            element = 1;
        } else {
            if (e < INT_MIN || e > INT_MAX)
                throw ERangeError();
            element = static_cast<int>(e);
        }
        if (lex.tokenCode != tkRBracket)
            return;
        lex.GetToken();
    }
    if (lex.tokenCode == tkEq) {
        ScriptValue value;
        int typeCode = 1;
        lex.EvaluateValue(value, typeCode);
        lex.ClearRest();
        SetVarByIndex(index, std::move(value), typeCode, element);
    } else {
        m_engine.host().WriteTrace(SourceLine(m_frame.ActiveLine) + QString::number(m_frame.ActiveLine));
    }
}

bool TProcedure::ExecIf(TComp& lex)
{
    if (RunState().ScriptTrace)
        m_engine.host().WriteTrace(QStringLiteral("trace: ExecIf enter < %1 >").arg(SourceLine(m_frame.ActiveLine)));
    lex.GetToken();
    QString cond;
    int exprType = 0;
    lex.Condition(tkThen, cond, exprType);
    if (lex.tokenCode != tkThen) {
        m_engine.host().WriteTrace(QStringLiteral("OrvoScript: <then> expected, <%1> at line %2")
                                       .arg(SourceLine(m_frame.ActiveLine))
                                       .arg(m_frame.ActiveLine));
        return false;
    }
    const auto [target, end] = BlockTargets(false);
    if (cond != u"0") {
        if (target >= 0)
            EnterBlock(target, end);
        return false;
    }
    // The rest of the line is skipped.
    SkipBlock(target);
    return true;
}

bool TProcedure::ExecWhen(TComp& lex)
{
    ++m_frame.WhenCount;
    lex.GetToken();
    QString cond;
    int exprType = 0;
    lex.Condition(tkDo, cond, exprType);
    if (lex.tokenCode != tkDo) {
        m_engine.host().WriteTrace(SourceLine(m_frame.ActiveLine) + QString::number(m_frame.ActiveLine));
        return false;
    }
    const auto [target, end] = BlockTargets(true);
    if (cond != u"0") {
        if (target >= 0)
            EnterBlock(target, end);
        SetTimeVariables(m_frame.WhenCount, true);
        return false;
    }
    SkipBlock(target);
    return true;
}

void TProcedure::ExecFor(TComp& lex)
{
    if (m_frame.ForSkip > 0) {
        ++m_frame.ForSkip;
        return;
    }
    const ScriptFormatSettings& fs = m_engine.format();
    const auto d = static_cast<std::size_t>(m_frame.ForDepth);
    m_frame.ForVars.resize(d + 1);
    m_frame.ForStarts.resize(d + 1);
    m_frame.ForEnds.resize(d + 1);
    m_frame.ForSteps.resize(d + 1);
    m_frame.ForLines.resize(d + 1);
    lex.GetToken();
    m_frame.ForVars[d] = lex.varIndex;
    lex.GetToken();  // "="
    lex.GetToken();
    QString v;
    int t = 0;
    lex.Level2(v, t);
    m_frame.ForStarts[d] = StrToFloatApp(v, 0, fs);
    if (lex.tokenCode == tkTo)
        lex.GetToken();
    v.clear();
    lex.Level2(v, t);
    m_frame.ForEnds[d] = StrToFloatApp(v, 0, fs);
    m_frame.ForSteps[d] = 1.0;
    if (lex.tokenCode == tkStep) {
        lex.GetToken();
        v.clear();
        lex.Level2(v, t);
        m_frame.ForSteps[d] = StrToFloatApp(v, 0, fs);
    }
    m_frame.ForLines[d] = m_frame.ActiveLine;
    const bool entered = m_frame.ForSteps[d] > 0 ? m_frame.ForStarts[d] <= m_frame.ForEnds[d]
                                                 : m_frame.ForStarts[d] >= m_frame.ForEnds[d];
    if (entered) {
        SetVarByIndex(m_frame.ForVars[d], FloatToStrApp(m_frame.ForStarts[d], fs), 6, 0);
        ++m_frame.ForDepth;
    } else {
        ++m_frame.ForSkip;
    }
}

void TProcedure::ExecNext()
{
    if (m_frame.ForSkip > 0) {
        --m_frame.ForSkip;
        return;
    }
    if (m_frame.ForDepth <= 0)
        return;
    Q_ASSERT(m_frame.ForVars.size() >= static_cast<std::size_t>(m_frame.ForDepth)
             && m_frame.ForLines.size() >= m_frame.ForVars.size());
    const auto d = static_cast<std::size_t>(m_frame.ForDepth - 1);
    // A counter that holds a plain whole number is read and written without the format
    // settings (its digits are the same whatever they are).
    TVar* counter = PlainCell(m_frame.ForVars[d]);
    if (counter && counter->Values.isEmpty())
        counter = nullptr;
    double current = counter ? counter->Values.number(0) : kUnknownNumber;
    if (std::isnan(current)) {
        QString v;
        int tc = 0;
        if (counter)
            v = counter->Values[0];
        else
            GetVarByIndex(m_frame.ForVars[d], v, tc, 0);
        current = StrToFloatApp(v, 0, m_engine.format());
    }
    const double next = current + m_frame.ForSteps[d];
    const bool inRange = m_frame.ForSteps[d] > 0 ? next <= m_frame.ForEnds[d] : next >= m_frame.ForEnds[d];
    if (inRange) {
        if (counter) {
            const double whole = KnownWholeNumber(next);
            if (std::isnan(whole))
                counter->Values.set(0, FloatToStrApp(next, m_engine.format()));
            else
                counter->Values.setWholeNumber(0, whole);
            counter->TypeCode = 6;
        } else {
            SetVarByIndex(m_frame.ForVars[d], FloatToStrApp(next, m_engine.format()), 6, 0);
        }
        m_frame.ActiveLine = m_frame.ForLines[d] + 1;
        m_frame.LineJumped = true;
    } else {
        --m_frame.ForDepth;
    }
}

void TProcedure::ExecStartSql(TComp& lex, TZThread* session)
{
    lex.GetToken();
    if (lex.tokenCode != tkString)
        return;
    const QString name = lex.tokenText();
    m_frame.InSqlBlock = true;
    lex.GetToken();  // the kind word
    m_query = m_engine.host().CreateQuery(name, m_engine.host().CurrentForm(), session);
    if (m_query) {
        m_query->BeginUpdate();
        if (name == u"*")
            m_defaultQuery = m_query;
    }
}

void TProcedure::StartPopupMenu(TComp& lex)
{
    lex.GetToken();
    if (lex.tokenCode != tkString)
        return;
    // The host builds the menu at the block's end line.
    m_frame.InPopupMenuBlock = true;
    m_frame.MenuBlockName = lex.tokenText();
    m_frame.PopupLines.clear();
}

void TProcedure::StartMainMenu(TComp& lex)
{
    lex.GetToken();
    if (lex.tokenCode != tkString)
        return;
    m_frame.InMainMenuBlock = true;
    m_frame.MenuBlockName = lex.tokenText();
    m_frame.MainMenuLines.clear();
}

void TProcedure::ExecProcHeader(TComp& lex)
{
    // The parameters already hold their values (SetParams): the list is only read past.
    lex.SkipArguments();
}

// A statement that failed: traced when the settings ask for errors, always noted for the
// run (the line goes on with the next).
void TProcedure::noteLineFailure(const std::exception& e, bool trace)
{
    if (trace)
        m_engine.host().WriteTrace(QStringLiteral("ExecLine : %1 in line %2 of %3 %4")
                                       .arg(ExceptionMessage(e))
                                       .arg(m_frame.ActiveLine)
                                       .arg(m_name, SourceLine(m_frame.ActiveLine)));
    m_engine.NoteLineError(*this, ExceptionMessage(e));
}

}  // namespace zentra
