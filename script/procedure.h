#pragma once
// A script procedure: one frame of a run over a compiled OrvoScript text. The compiled
// text (ProcedureCode: lines, line types, header, flags) is immutable and shared; what a
// run changes (variables, if and for stacks, branches, block state, the block queries) is
// the frame's own. The creator of a procedure (a form, an agent, a tool) compiles it and
// runs it as often as it likes, keeping its variables between runs; a procedure of the
// cache is never run in place: each session runs a frame of its own (TProcedure::NewRun,
// kept by TCode::NewRun between the session's calls), so the sessions of a server can run
// one cached procedure on many threads at once and each finds its variables as it left them.

#include "script/lexer.h"
#include "script/procedure_code.h"
#include "script/procedure_frame.h"
#include "script/script_value.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace zentra {

class ScriptAgent;
struct ScriptRunState;
class ScriptQuery;
class ScriptEngine;

// The elements of a variable: their texts and, beside each, the number the text reads as
// when it is known (see ScriptValue: a plain whole number, or a decimal number with the
// separator of its text), so that a loop counter, an index or a running sum is not read
// from its text at every use, nor written out as a text at every change when no one reads
// the text. The texts can only be changed through set and append, which replace the kept
// number with the writer's, so a kept number always belongs to the text beside it; a text
// kept only as its number is written out the first time it is read.
//
// Numbers, their state and texts are kept in arrays of their own: a loop over numbers
// reads 12 bytes an element and touches no text.
class VarValues {
public:
    qsizetype size() const { return static_cast<qsizetype>(m_numbers.size()); }
    bool isEmpty() const { return m_numbers.empty(); }
    const QString& operator[](qsizetype i) const { return text(slot(i)); }
    const QString& at(qsizetype i) const { return text(slot(i)); }
    QString value(qsizetype i) const { return i >= 0 && i < size() ? text(slot(i)) : QString(); }
    QStringList texts() const;
    operator QStringList() const { return texts(); }

    void set(qsizetype i, QString text)
    {
        const std::size_t k = slot(i);
        m_texts[k] = std::move(text);
        m_numbers[k] = kUnknownNumber;
        m_states[k] = State{};
    }
    void set(qsizetype i, ScriptValue value)
    {
        const std::size_t k = slot(i);
        m_states[k] = State{value.decimalSeparator(), value.textPending()};
        m_numbers[k] = value.number();
        // A pending text keeps the old text's storage, to write the digits into (when no
        // one else holds it).
        if (!m_states[k].pending)
            m_texts[k] = value.takeText();
    }
    // The same as set(i, value) for a value set to this plain whole number.
    void setWholeNumber(qsizetype i, double number)
    {
        const std::size_t k = slot(i);
        m_states[k] = State{QChar(), true};
        m_numbers[k] = number;
    }
    // The number of an element whose text is not written yet, when it is a plain whole
    // number; else NaN.
    double pendingWholeNumber(qsizetype i) const
    {
        const std::size_t k = slot(i);
        return m_states[k].pending && m_states[k].separator.isNull() ? m_numbers[k] : kUnknownNumber;
    }
    // The same as set(i, text), doing nothing when the element holds this very text
    // already (the same data): a call's parameters take the same literals call after call.
    void setShared(qsizetype i, const QString& text)
    {
        const std::size_t k = slot(i);
        const QString& held = m_texts[k];
        if (!m_states[k].pending && m_states[k].separator.isNull() && held.size() == text.size()
            && held.isNull() == text.isNull() && (text.isEmpty() || held.constData() == text.constData()))
            return;
        set(i, text);
    }
    // The same for a text that is this plain whole number (PlainWholeNumber of it): its
    // readers take the number without reading the text.
    void setSharedWholeText(qsizetype i, const QString& text, double number)
    {
        setShared(i, text);
        m_numbers[slot(i)] = number;
    }
    void append(QString text)
    {
        m_texts.push_back(std::move(text));
        m_numbers.push_back(kUnknownNumber);
        m_states.push_back(State{});
    }
    // The element's number when its text is a plain whole number (found once and kept),
    // else NaN.
    double number(qsizetype i) const
    {
        const std::size_t k = slot(i);
        if (!m_states[k].separator.isNull())
            return kUnknownNumber;
        if (std::isnan(m_numbers[k]))
            m_numbers[k] = PlainWholeNumber(m_texts[k]);
        return m_numbers[k];
    }
    // The element as a value: its text with the number kept beside it, not written out
    // when it is pending.
    void get(qsizetype i, ScriptValue& value) const
    {
        const std::size_t k = slot(i);
        const State state = m_states[k];
        if (state.pending) {
            if (state.separator.isNull())
                value.setWholeNumber(m_numbers[k]);
            else
                value.setDecimalNumber(m_numbers[k], state.separator);
            return;
        }
        if (state.separator.isNull() && std::isnan(number(i))) {
            value.setText(m_texts[k]);
            return;
        }
        value = ScriptValue(m_texts[k], m_numbers[k], state.separator);
    }

private:
    struct State {
        QChar separator;       // not null: the number is a decimal number, its text written with this
        bool pending = false;  // text not written yet: it is the number's
    };
    std::size_t slot(qsizetype i) const { return static_cast<std::size_t>(i); }
    const QString& text(std::size_t k) const
    {
        State& state = m_states[k];
        if (state.pending) {
            if (state.separator.isNull())
                AssignWholeText(m_texts[k], static_cast<qint64>(m_numbers[k]));
            else
                m_texts[k] = DecimalText(m_numbers[k], state.separator);
            state.pending = false;
        }
        return m_texts[k];
    }
    // NaN where not known (a text that is no plain whole number is looked at again on
    // each read, which fails at its first character that is not a digit). Written from
    // const readers too: the texts they write out are the ones already held.
    mutable std::vector<double> m_numbers;
    mutable std::vector<State> m_states;
    mutable std::vector<QString> m_texts;
};

// One script variable: a named list of text elements with one type code.
struct TVar {
    QString Name;
    VarValues Values;
    QStringList Statuses;
    std::uint8_t TypeCode = 0;
    QString ClassName;
    bool Bound = false;
    bool IsMember = false;
    qint32 Rank = 0;
    std::array<qint32, 10> Dims{};
};

class TProcedure;
struct CompilerBlocks;

// One argument of a call read from a literal or a stored variable for the callee's
// parameter, as a call's argument list would pass it: a text, a text that is this plain
// whole number, or a plain whole number (its text, the one way it is written, written
// when someone reads it). The text is a literal's (kept by its code) or a copy the caller
// keeps until the parameters are written.
struct PassedValue {
    enum Kind : std::uint8_t { Text, WholeText, WholeNumber };
    Kind kind;
    double number;
    const QString* text;
};

// What a read of a run-state file found: no file, a whole state (restored), or a file
// that is damaged or of another version (nothing restored, the reason logged).
enum class RunStateLoad { Missing, Loaded, Refused };

// A frame ready to run: the procedure to run and, for a nested procedure of a library, the
// frame of its library (whose variables it may share and whose siblings it calls).
struct ProcedureRun {
    std::unique_ptr<TProcedure> root;
    TProcedure* entry = nullptr;
    explicit operator bool() const { return entry != nullptr; }
};

class TProcedure {
public:
    explicit TProcedure(ScriptEngine& engine);
    ~TProcedure();
    TProcedure(const TProcedure&) = delete;
    TProcedure& operator=(const TProcedure&) = delete;

    ScriptEngine& engine() const { return m_engine; }
    // The compiled text this frame runs.
    const ProcedureCode& code() const { return *m_code; }

    // ---- Compilation and running ----
    void Compile(TZThread* session);
    void ExecLine(TZThread* session);
    // Runs as ExecLine does, for a call made from a statement that lexer is running: the
    // plain lines the run starts with run on that lexer (they read no tokens and leave it
    // as it was) without the set-up of the general loop, which the rest of the run, if
    // any, goes through on the frame's own lexer. A run ExecLine would not run that way
    // (a debugger or a trace on the thread, an agent's, a resumed one) is ExecLine's.
    void ExecCalledLines(TComp& lexer, TZThread* session);
    void ExecuteStatement(TZThread* session);
    void SetActiveLine(qint32 n) { m_frame.ActiveLine = n; }
    void StopProcedure() { m_frame.ActiveLine = 1000000; }
    int IndexOfSubProcedure(const QString& name) const;
    // Gives the procedure source lines (the creator's step before Compile).
    void SetSource(const QStringList& lines);
    // A new frame over the same code, with copies of this procedure's variables and branch
    // table: the run of a cached procedure. A nested procedure comes with a frame of its
    // library. The caller keeps this procedure from changing while it is copied.
    ProcedureRun NewRun() const;

    // ---- Variables ----
    // The procedure has an owner whose variables it uses (a nested procedure of a
    // library without "locals").
    bool SharedScope() const { return m_owner && !m_owner->code().LocalScope; }
    TVar* FindVar(const QString& name);
    // The variable of this scope (the owner's when shared), made empty when missing.
    TVar& FindOrAddVar(const QString& name);
    TVar* FindVarDeep(const QString& name);
    bool GetVar(const QString& name, QString& value, int& typeCode, int element);
    bool GetVarEx(const QString& name, QString& value, int& typeCode, int element, QString& status);
    void SetVar(const QString& name, const QString& value, int typeCode, int element);
    void SetVarEx(const QString& name, const QString& value, int typeCode, int element, const QString& status);
    bool GetVarByIndex(int index, QString& value, int& typeCode, int element);
    bool GetVarExByIndex(int index, QString& value, int element, QString& status);
    void SetVarByIndex(int index, QString value, int typeCode, int element);
    // The same, keeping the number the value carries beside its text.
    void SetVarByIndex(int index, ScriptValue value, int typeCode, int element);
    // The variable when its element is a stored value that GetVarByIndex would give as it
    // is (no object member): the evaluator reads text and type from it without copies.
    const TVar* StoredElementVar(int index, int element);
    // The variable when SetVarByIndex would do no more than store the element (with its
    // type code) and GetVarByIndex than read it: no variable store, no object member.
    TVar* StoredVarForWrite(int index, int element);
    void SetVarExByIndex(int index, const QString& value, int typeCode, int element, const QString& status);
    // The variable at index of this frame's scope when reading and writing it only read
    // and store its elements (no object member, no variable store): StoredElementVar and
    // StoredVarForWrite without their tests, found once per frame and kept (see m_cells).
    // Valid while no code that may clear the scope's variables ran since SyncCells.
    TVar* PlainCell(qint32 index)
    {
        if (static_cast<std::size_t>(index) < m_cells.size())
            if (TVar* cell = m_cells[static_cast<std::size_t>(index)])
                return cell;
        return findPlainCell(index);
    }
    // Forgets the kept cells when the scope's variables were cleared since they were found.
    void SyncCells()
    {
        const quint64 generation = cellScope().m_varsGeneration;
        if (generation != m_cellsGeneration) {
            m_cells.clear();
            m_cellsGeneration = generation;
        }
    }
    int DeclareVar(const QString& name, int typeCode, const std::vector<qint32>& dims = {});
    void SetArrayDims(const QString& name, const std::vector<qint32>& sizes);
    void SetArrayElement(const QString& name, const std::array<qint32, 10>& indexes, const QString& value);
    QString GetArrayElement(const QString& name, const std::array<qint32, 10>& indexes);
    void SetVarClass(const QString& name, const QString& className);
    void GetVarClass(const QString& name, QString& className);
    QString GetMemberValue(const QString& member, const Arguments& args);
    void SetMemberValue(const QString& member, const QString& value, const Arguments& args);
    void SetParams(int n, const Arguments& args);
    // Runs this procedure for a call of it: the parameters take the arguments and, for a
    // function, its "result" is read into result (with the number it is known to read
    // as). False, result untouched, for a procedure that is no function. With the caller's
    // lexer (in the middle of the caller's statement), the lines ExecLine would run back
    // to back as plain instructions run on it (see ExecCalledLines).
    bool RunForCall(int argCount, const Arguments& args, TZThread* session, ScriptValue& result,
                    TComp* callerLexer = nullptr);
    // The same for a call whose arguments were read straight from their operands (see
    // PassedValue), without an argument list: for a frame whose parameters are stored
    // elements (CanTakePassedValues), at most kMaxPassedValues of them.
    static constexpr int kMaxPassedValues = 8;
    bool CanTakePassedValues() { return plainWriteScope() != nullptr; }
    bool RunForPassedCall(int argCount, const PassedValue* values, TComp& callerLexer, ScriptValue& result);
    void AssignVars(TProcedure& other);
    void CopyVarValues(TProcedure& other, int targetIndex, int sourceIndex);
    void CopyVarToAgent(const QString& name, TZThread* session);
    void ClearVars()
    {
        m_vars.clear();
        m_varByName.clear();
        ++m_varsGeneration;
    }
    int VarCount() const { return static_cast<int>(m_vars.size()); }

    // ---- The frame: what a run changes (private, see ProcedureFrame) ----
    const ProcedureFrame& frame() const { return m_frame; }
    qint32 activeLine() const { return m_frame.ActiveLine; }
    qint32 currentBranch() const { return m_frame.CurrentBranch; }
    const std::vector<TBranch>& branches() const { return m_frame.Branches; }
    // The next run goes on after the active line instead of starting at the top.
    void ResumeAt(qint32 line)
    {
        SetActiveLine(line);
        m_frame.Resume = true;
    }
    // The branch that runs now waits for an event: the run saves its state and ends.
    void WaitInCurrentBranch();
    // The run starts over with its root branch alone (made by the next run).
    void ClearBranches();
    // The branch is ended without running on; its next line is its join (or the end).
    void CancelBranch(int index);
    // The branch becomes the current one with its saved stacks and line, as when its
    // event arrives.
    void RestoreBranch(int index);
    // Calls of this frame that pass variables by reference: the caller's variables and,
    // beside each, the callee's parameter, read back when the call returns.
    void SetCallReferences(const std::vector<qint32>& callerVars, const std::vector<qint32>& calleeVars)
    {
        Q_ASSERT(callerVars.size() == calleeVars.size());
        m_frame.RefCount = static_cast<qint32>(callerVars.size());
        // A call in a loop records the pairs of the last one again: they are kept as they are.
        if (!sameReferences(m_frame.RefCallerVars, callerVars) || !sameReferences(m_frame.RefCalleeVars, calleeVars))
            [[unlikely]] {
            m_frame.RefCallerVars.assign(callerVars.begin(), callerVars.end());
            m_frame.RefCalleeVars.assign(calleeVars.begin(), calleeVars.end());
        }
    }
    // The lists stay for the next call to compare with; without a count they mean nothing.
    void ClearCallReferences() { m_frame.RefCount = 0; }

    // ---- What the procedure is wired to ----
    const QString& name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    // The lines the last Compile could not read, each "Line n: message" (n from 1): the
    // run skips them, the developers' tools show them.
    const QStringList& CompileErrors() const { return m_compileErrors; }
    // The library frame this nested procedure belongs to (set when the library is
    // compiled or copied for a run); none for a procedure of its own.
    TProcedure* owner() const { return m_owner; }
    // The control whose event code this is: the built-ins a form's events call act on it.
    ControlRef control() const { return m_control; }
    void SetControl(ControlRef control) { m_control = control; }
    // The agent whose procedure this is (its run state and variables), and the agent a
    // workflow step runs for.
    ScriptAgent* agent() const { return m_agent; }
    void SetAgent(ScriptAgent* agent) { m_agent = agent; }
    ScriptAgent* stepAgent() const { return m_stepAgent; }
    void SetStepAgent(ScriptAgent* agent) { m_stepAgent = agent; }
    // An agent's variable store: its variables are marked as stored and never read
    // through the plain paths. Once a store, always one.
    bool isVarStore() const { return m_isVarStore; }
    void MakeVarStore() { m_isVarStore = true; }
    // The variables of this frame in the order they were made. Only this frame grows
    // (addVar, which keeps the name index) or empties (ClearVars) the list.
    const std::vector<std::unique_ptr<TVar>>& vars() const { return m_vars; }
    // The block queries this procedure made last (the current block's and the last unnamed
    // one's). Shared with the host: dropping them lets the host free what only they kept.
    ScriptQuery* query() const { return m_query.get(); }
    ScriptQuery* defaultQuery() const { return m_defaultQuery.get(); }
    // What the built-ins of a run opened (tables, queries, lists by handle) is kept by the
    // run's outermost procedure and let go with it: a script that does not free what it
    // opened does not make the process grow.
    void KeepRunObject(std::shared_ptr<void> object) { m_runObjects.push_back(std::move(object)); }
    // Where "write" puts its text: the page an HTML template builds and the memo beside it.
    QStringList* outputList() const { return m_outputList; }
    QStringList* outputMemo() const { return m_outputMemo; }
    void SetOutput(QStringList* list, QStringList* memo)
    {
        m_outputList = list;
        m_outputMemo = memo;
    }
    // The nested procedures of a library (frames of their own over their own code) and
    // their names, in the order of the text. SubCount() of them are read to their "end";
    // a library being compiled may hold one more, the procedure being read.
    int SubCount() const { return m_subCount; }
    const std::vector<std::unique_ptr<TProcedure>>& subProcedures() const { return m_subProcedures; }
    const std::vector<QString>& subNames() const { return m_subNames; }
    // Adds a nested procedure of that name compiled from its own lines (line 0 is its
    // first line), as if the library had declared it: the debugger's run of an agent gives
    // each activity section one. It shares this procedure's agent and output.
    TProcedure& AddNestedProcedure(const QString& name, const QStringList& lines, TZThread* session);
    // "locals": nested procedures keep variables of their own instead of sharing these.
    void SetLocalScope(bool local);
    // The session of the run in progress (for the saves the run loop makes); an agent's
    // store is given the session its sections compile in.
    TZThread* session() const { return m_session; }
    void SetSession(TZThread* session) { m_session = session; }
    int BranchCount() const { return static_cast<int>(m_frame.Branches.size()); }
    int BreakCount() const { return static_cast<int>(code().BreakLines.size()); }

    // ---- Branches (run time) ----
    void StartBranches();
    void EndBranch();
    void ExecSplitFor(TComp& lexer);
    void ExecNextBranch();
    void SaveBranchState();
    // After a statement: hands over to another branch when the current one waits;
    // returns true when the run must end (the run state was saved).
    bool SwitchBranches();
    // The run-state file of an agent's procedure: written when no branch can go on, read
    // back by the agent layer on the branch whose event arrived. Nothing for procedures
    // without an agent.
    void SaveRunState(bool keepStep, const QString& fileName, TZThread* session = nullptr);
    RunStateLoad LoadRunState(int branchIndex, const QString& fileName, TZThread* session = nullptr);
    QString RunStatePath(const QString& fileName, bool loading, bool keepStep, TZThread* session) const;
    // The decoded compiled line; none for a line without tokens.
    std::shared_ptr<const TokenLine> DecodedLine(int index) const { return m_code->Decoded(index); }

private:
    void noteLineFailure(const std::exception& e, bool trace);
    friend class LineCompiler;
    friend class RunStateReader;
    // The code being compiled (of this procedure or of a nested one), written only by
    // Compile and sealed when it ends.
    ProcedureCode& building();
    void publishBuilt();
    // Replaces the code with a sealed copy of the current one holding these lines.
    void setLines(QStringList lines, QStringList sourceLines, std::vector<TLineType> types);
    void CompileLine(TZThread* session, CompilerBlocks& blocks);
    void ResetRunStacks();
    // The steps of a run (ExecLine), in the order it takes them.
    struct LineRun;
    void EnsureRootBranch();
    // Enters the run on the thread's call stack; throws when the stack is full.
    void EnterCallLevel(ScriptRunState& rs);
    // Where a run begins: after the line it was suspended on, or at the first line.
    int FirstLineOfRun(ScriptRunState& rs);
    // Runs the lines from line on, until the run ends or leaves them.
    void RunLines(LineRun& run, int line);
    // The step budget or the deadline ends the run before the line (else the line counts).
    bool LineLimitReached(ScriptRunState& rs);
    // Runs the line's statement; false when the debugger ended the run on its failure.
    bool RunLineStatement(LineRun& run, int line);
    // The statement of the active line failed: noted, and met by the debugger when it
    // watches the run or the run's scripts asked to stop on errors. False when the
    // debugger ended the run.
    bool StatementFailed(LineRun& run, const std::exception& e);
    // The statement ended the run for now: its branch gave way, or it suspended or
    // cancelled the run.
    bool RunStopsAfterStatement(ScriptRunState& rs);
    // Runs the statement of ActiveLine: its instruction when compiled, else (and for the
    // lines the instructions leave to it) the walk of its tokens.
    void ExecuteStatement(TComp& lexer, TZThread* session, bool compiled);
    // False, nothing changed, when the line is the walk's.
    bool RunInstruction(TComp& lexer);
    // Runs the instruction of ActiveLine, read from the code before (the code the
    // procedure had before any call the instruction makes).
    bool RunInstruction(const Instruction& instruction, TComp& lexer, const ProcedureCode* before);
    // Runs the plain instructions from line on; the line to go on with (not run yet).
    // With the general loop's run (one the debugger does not watch), the lines whose
    // instructions call run here too, and failing statements go where that loop's go.
    int RunPlainLines(TComp& lexer, int line, ScriptRunState& rs, bool hasDeadline, bool showErrors, LineRun* run);
    // The "next" at line, whose instruction names its "for" (Instruction::target): the
    // loop's turns run here while the counter and the body's lines are whole numbers.
    // False, nothing changed, when ExecNext is to run the line; true when the loop ended
    // (the run goes on after line) or a body line is to run the general way (ActiveLine).
    bool RunWholeTurns(TComp& lexer, const Instruction& next, int line);
    // The line the run goes on with at line, past the ends of the blocks it enters there.
    int AfterBlockEnds(int line);
    // An Assign whose index and value are plain whole numbers held by stored elements (or
    // literals), into a stored element: the number is set without any text. False,
    // nothing changed, otherwise.
    bool AssignWholeNumber(TComp& lexer, const Instruction& instruction);
    // AssignWholeNumber, else (counted) AssignPlanned.
    bool AssignWholeOrPlanned(TComp& lexer, const Instruction& instruction);
    // An Assign whose value is whole numbers around one call (Instruction::wholeCalling).
    // False, as AssignPlanned, when the call gave up as its plan would.
    bool AssignCalling(TComp& lexer, const Instruction& instruction);
    // An Assign through its plans, the general way. False, nothing changed, when a plan
    // gives up.
    bool AssignPlanned(TComp& lexer, const Instruction& instruction);
    // Stores an assigned value of its expression type into the element of the target.
    void StoreAssigned(const Instruction& instruction, int element, ScriptValue value, int exprType);
    // The false target and block end of the "if", "elseif" or "when" of ActiveLine.
    std::pair<int, int> BlockTargets(bool when) const;
    void EnterBlock(int target, int end);
    void SkipBlock(int target);
    // Some entered block ends on a line of [first, last] (a jump over them would miss it).
    bool BlockJumpsWithin(int first, int last) const;
    void ExecAssignment(TComp& lexer, TZThread* session);
    bool ExecIf(TComp& lexer);
    bool ExecWhen(TComp& lexer);
    void ExecFor(TComp& lexer);
    void ExecNext();
    void ExecStartSql(TComp& lexer, TZThread* session);
    void StartPopupMenu(TComp& lexer);
    void StartMainMenu(TComp& lexer);
    void ExecProcHeader(TComp& lexer);
    void PresetAgentVariables(TZThread* session);
    void SetTimeVariables(int element, bool fired);
    QString SourceLine(int index) const;
    // Stores a compiled line into the code being built (a nested procedure's when target is
    // one); its index there, -1 when it went nowhere.
    int StoreLine(TProcedure* target, const QString& compiled, const TokenLine& tokens, TLineType type);
    // A frame of this procedure alone over the same code (no nested procedures).
    std::unique_ptr<TProcedure> copyFrame() const;
    int LineCount() const { return static_cast<int>(m_code->Lines.size()); }

    // The few pairs of a call compared in a row (no library call for a list of one or two).
    static bool sameReferences(const std::vector<qint32>& a, const std::vector<qint32>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    // The variables of this frame by name, ignoring case (see m_varByName).
    int ownVarIndex(const QString& name) const;
    TVar& addVar(std::unique_ptr<TVar> var);
    // The variables every call writes and reads by name (the parameters, "_CANCEL",
    // "result"), found once per frame: the index of each in the frame that holds it, or
    // -1 while not known. Checked against the name at each use.
    enum CallSlot { kResultSlot = 21, kCancelSlot = 22, kCallSlots = 23 };
    std::array<qint32, kCallSlots> m_callSlots = filledCallSlots();
    static std::array<qint32, kCallSlots> filledCallSlots()
    {
        std::array<qint32, kCallSlots> filled{};
        filled.fill(-1);
        return filled;
    }
    // The frame a write by name from this frame stores into when the write does no more
    // than store (no variable store on the way); none otherwise.
    TProcedure* plainWriteScope();
    // The index in scope of the variable of that name, kept in the slot; -1 when there is
    // none.
    int slotVarIndex(TProcedure& scope, int slot, const QString& name);
    // The variables of the call slots once found, so that a call in a loop writes its
    // parameters without looking at their names: good for one scope while its variables
    // are not cleared (its generation) and this frame's code is the same (replaceCode
    // forgets them). A variable's address stays while the scope grows.
    struct CallCells {
        const TProcedure* scope = nullptr;
        quint64 generation = 0;
        std::array<TVar*, kCallSlots> vars{};
    };
    CallCells m_paramCells, m_resultCell;
    // Forgets the cells when they were found for another scope or before its variables
    // were cleared.
    static void syncCallCells(CallCells& cells, const TProcedure& scope)
    {
        if (cells.scope != &scope || cells.generation != scope.m_varsGeneration) [[unlikely]] {
            cells = {};
            cells.scope = &scope;
            cells.generation = scope.m_varsGeneration;
        }
    }
    // The variable of the slot in scope through synced cells, found (and added when add is
    // set) the first time; null when there is none.
    TVar* callCell(CallCells& cells, TProcedure& scope, int slot, const QString& name, bool add)
    {
        if (TVar* cell = cells.vars[static_cast<std::size_t>(slot)]) [[likely]]
            return cell;
        return findCallCell(cells, scope, slot, name, add);
    }
    TVar* findCallCell(CallCells& cells, TProcedure& scope, int slot, const QString& name, bool add);
    // Writes the procedure's name (emptied), the parameters 1 .. places (pass(v, i) sets
    // the first element of parameter i's variable v) and, with writeCancel, "_CANCEL"
    // through the call cells.
    template <typename Pass>
    void writeParams(TProcedure& scope, int places, bool writeCancel, Pass pass);
    // Runs the frame whose parameters were set and reads its result (RunForCall's rest).
    bool runCalled(TZThread* session, ScriptValue& result, TComp* callerLexer);

    ScriptEngine& m_engine;
    ProcedureFrame m_frame;
    QString m_name;
    QStringList m_compileErrors;
    TProcedure* m_owner = nullptr;
    ControlRef m_control = nullptr;
    ScriptAgent* m_agent = nullptr;
    ScriptAgent* m_stepAgent = nullptr;
    bool m_isVarStore = false;
    TZThread* m_session = nullptr;
    // Grown only through addVar (which keeps the name index) and emptied by ClearVars.
    std::vector<std::unique_ptr<TVar>> m_vars;
    std::shared_ptr<ScriptQuery> m_query;
    std::shared_ptr<ScriptQuery> m_defaultQuery;
    std::vector<std::shared_ptr<void>> m_runObjects;
    QStringList* m_outputList = nullptr;
    QStringList* m_outputMemo = nullptr;
    // Compiling a library: the nested procedure whose lines are being read (-1: none).
    qint32 m_subIndex = -1;
    std::vector<QString> m_subNames;
    std::vector<std::unique_ptr<TProcedure>> m_subProcedures;
    // Nested procedures whose "end" line was read.
    qint32 m_subCount = 0;
    // The frame whose variables this one reads and writes (its owner's when shared).
    TProcedure& cellScope() { return SharedScope() ? *m_owner : *this; }
    TVar* findPlainCell(qint32 index);
    // Direct pointers to the variables of this frame's scope by index, so that a loop's
    // plans reach a variable's elements without searching the scope at every use; null
    // where not looked at yet or not plain. Each variable is an allocation of its own,
    // so the pointers stay good while the scope grows (a longer table is found as it is
    // used); only ClearVars destroys variables, and it moves the scope's generation on,
    // which SyncCells compares before the kept pointers are used again.
    std::vector<TVar*> m_cells;
    quint64 m_cellsGeneration = 0;
    quint64 m_varsGeneration = 0;
    // The first variable of each case-folded name, kept once a frame holds many: a text
    // with thousands of names would otherwise compile and run in time quadratic in their
    // number. Small frames search their few names in a row. Copied with the variables
    // (shared until changed).
    static constexpr std::size_t kVarIndexFrom = 32;
    QHash<QString, qint32> m_varByName;
    std::shared_ptr<const ProcedureCode> m_code;
    // Instructions that call run now (a call may compile this procedure again), and the
    // code replaced while they ran: an instruction's plans and tokens belong to its code,
    // which stays until the outermost of them ends. A frame runs on one thread at a time,
    // so a count serves where holding a reference would cost two atomic steps a line.
    qint32 m_codeHolds = 0;
    std::vector<std::shared_ptr<const ProcedureCode>> m_retiredCode;
    void replaceCode(std::shared_ptr<const ProcedureCode> code);
    std::shared_ptr<ProcedureCode> m_build;
    // A nested procedure of a public library, entered into the cache (never a run's frame).
    bool m_inCache = false;
    // The lexer of this frame's last run, taken by the next one (a function called in a
    // loop does not build one, with its argument lists, at every call). A run that finds
    // none, as a recursive run of the same frame does, builds its own.
    std::unique_ptr<TComp> m_idleLexer;
};

// Inline: the loops of a script read and write their variables through these at every line.
inline const TVar* TProcedure::StoredElementVar(int index, int element)
{
    if (SharedScope())
        return m_owner->StoredElementVar(index, element);
    if (index < 0 || index >= VarCount() || element < 0)
        return nullptr;
    const TVar& v = *m_vars[static_cast<std::size_t>(index)];
    // Members are read through the member bridge (GetVarByIndex).
    if (v.IsMember || element >= v.Values.size())
        return nullptr;
    return &v;
}

inline TVar* TProcedure::StoredVarForWrite(int index, int element)
{
    // The same tests, in the same order, as SetVarByIndex.
    if (m_isVarStore)
        return nullptr;
    if (SharedScope())
        return m_owner->StoredVarForWrite(index, element);
    if (index < 0 || index >= VarCount() || element < 0)
        return nullptr;
    TVar& v = *m_vars[static_cast<std::size_t>(index)];
    if (v.IsMember || element >= v.Values.size())
        return nullptr;
    return &v;
}

}  // namespace zentra
