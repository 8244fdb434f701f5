#pragma once
// The OrvoScript lexer TComp and the expression evaluator that works on its token stream.
// A TComp reads either plain script text (command texts, "=expr" texts, source lines being
// compiled) or a compiled token line. Token lines are kept decoded (a vector of tokens);
// their text form, each field followed by the byte 0x01, is what procedures store.

#include "script/instructions.h"
#include "script/tokens.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zentra {

class TProcedure;
class ScriptEngine;
class TZThread;  // session context of the data layer; passed through, never used here

// An object the script runs on behalf of (a form or control); opaque to the engine.
using ControlRef = void*;

inline constexpr QChar kFieldSep = QChar(1);

struct ExprPlan;
struct ExprPlanNode;
struct TokenLine;
struct CallSite;
struct CallTarget;

// Where a token keeps the plan of the expression that starts at it (see expression_plan.h);
// the plan knows the end of the token range it was read from. Lines are shared by every
// run of a procedure, on any thread: the plan is published once, whole, and a copy of the
// token does not take it.
struct TokenPlanRef {
    std::atomic<const ExprPlan*> plan{nullptr};
    TokenPlanRef() = default;
    TokenPlanRef(const TokenPlanRef&) {}
    TokenPlanRef& operator=(const TokenPlanRef&)
    {
        plan.store(nullptr, std::memory_order_relaxed);
        return *this;
    }
};

struct Token {
    std::uint8_t code = tkEnd;
    qint32 varIndex = 0;
    QString text;
    // An identifier whose name can only name a variable (no member, field reference,
    // named constant or event-time name): the evaluator reads it straight by its index.
    // Set when a line is decoded or stored; false only costs the general path.
    bool plainName = false;
    mutable TokenPlanRef plan{};
};

struct ScriptValue;

// The compiled expressions of one token line (see expression_plan.h), by the token range
// each was read from, built on first use. Runs on several threads may ask at once: the
// cache is locked, and a plan once made is never replaced or moved. A copy of a line
// starts without them.
class ExprPlanCache {
public:
    ExprPlanCache();
    ~ExprPlanCache();
    ExprPlanCache(const ExprPlanCache&) : ExprPlanCache() {}
    ExprPlanCache& operator=(const ExprPlanCache&);
    // Moved with the line's tokens, whose plan references stay good (only while the line
    // is still being made, before any run shares it).
    ExprPlanCache(ExprPlanCache&&) noexcept;
    ExprPlanCache& operator=(ExprPlanCache&&) noexcept;
    // The plan of the range [start, end) of the line, built when there is none yet; with
    // callStatement, the plan of the call statement whose name starts the range.
    const ExprPlan& findOrAdd(const TokenLine& line, std::size_t start, std::size_t end, bool callStatement = false);

private:
    static std::uint64_t key(std::size_t start, std::size_t end, bool callStatement)
    {
        return (static_cast<std::uint64_t>(callStatement) << 63) | (static_cast<std::uint64_t>(start) << 32)
               | static_cast<std::uint32_t>(end);
    }
    std::mutex m_lock;
    std::unordered_map<std::uint64_t, std::unique_ptr<ExprPlan>> m_plans;
};

// A decoded token line. Its plans are added, under the cache's lock, when the code is
// sealed (the instructions' own) or the first time each expression runs.
struct TokenLine : std::vector<Token> {
    using std::vector<Token>::vector;
    mutable ExprPlanCache plans;
};

// Whether an identifier of this name can only name a variable (see Token::plainName).
bool IsPlainVariableName(const QString& name);
// Sets plainName on the identifiers of a line.
void MarkPlainNames(TokenLine& tokens);
// Where the condition of an if, elseif or when that starts at `from` ends: at the first
// `keyword` ("then" or "do") outside brackets, or, with brackets left open, at its first
// `keyword`; `end` when the line has none before it.
std::size_t ConditionEnd(const TokenLine& line, std::size_t from, std::size_t end, std::uint8_t keyword);

// Appends a token's record in the token-line text form.
void AppendTokenRecord(QString& out, const Token& token);
QString EncodeTokenLine(const TokenLine& tokens);
// Reads a token-line text. A record whose code is not a number, or a text without any
// field separator (a line left as source by a compile error), ends the tokens.
TokenLine DecodeTokenLine(const QString& line);

// The argument texts of one call. Slots the call did not fill read as the empty text.
// A list used for call after call keeps its texts beyond its count: a loop that passes the
// same texts again (a handle, a literal) does not let them go and take them back.
// A plain whole number may be passed as its number: its text is written the first time
// someone reads it, and a parameter can take the number without it.
class Arguments {
public:
    static constexpr int kMaxArguments = 1001;
    const QString& at(int i) const;
    // Grows up to kMaxArguments (beyond is a range fault); a new slot is empty.
    QString& operator[](int i);
    // The same for a caller that sets the slot whole: a new slot may still hold the text
    // of an earlier list, which the caller keeps only when it is the one it would set.
    QString& reuse(int i);
    // Sets the slot (as reuse does) to a plain whole number, its text not written yet.
    void setWholeNumber(int i, double number);
    // Sets the slot (as reuse does) to a text that is the plain whole number given (a
    // literal's, a variable's): a parameter takes the number without reading the text.
    void setWholeText(int i, const QString& text, double number)
    {
        Slot& s = slot(i);
        if (s.text.constData() != text.constData() || s.text.size() != text.size())
            s.text = text;
        s.number = number;
        s.pending = false;
        s.whole = true;
    }
    // The number of a slot set by setWholeNumber whose text no one has asked for yet.
    bool pendingWholeNumber(int i, double& number) const
    {
        if (i < 0 || i >= m_count)
            return false;
        const Slot& slot = m_values[static_cast<std::size_t>(i)];
        number = slot.number;
        return slot.pending;
    }
    // The plain whole number a slot set by setWholeNumber or setWholeText holds (its text
    // written or not); false for any other slot.
    bool wholeNumber(int i, double& number, bool& pending) const
    {
        if (i < 0 || i >= m_count)
            return false;
        const Slot& slot = m_values[static_cast<std::size_t>(i)];
        number = slot.number;
        pending = slot.pending;
        return slot.whole;
    }
    int count() const { return m_count; }
    void clear() { m_count = 0; }
    // The arguments 0 .. n-1 joined without separator.
    QString joined(int n) const;
    // The texts of arguments first .. first + n - 1, an empty text for each one not passed.
    QStringList texts(int first, int n) const;

private:
    struct Slot {
        QString text;
        double number = 0;
        bool pending = false;  // the text is number's, not written yet
        bool whole = false;    // number is the plain whole number the text is (or will be)
    };
    Slot& slot(int i)
    {
        // The slots a loop's calls fill again are there already.
        if (static_cast<std::size_t>(i) < m_values.size()) {
            m_count = std::max(m_count, i + 1);
            return m_values[static_cast<std::size_t>(i)];
        }
        return growSlot(i);
    }
    Slot& growSlot(int i);
    static const QString& text(const Slot& slot);
    // The first m_count are the arguments; texts are written from const readers too.
    mutable std::vector<Slot> m_values;
    int m_count = 0;
};

class TComp {
public:
    explicit TComp(ScriptEngine& engine);
    TComp(const TComp&) = delete;
    TComp& operator=(const TComp&) = delete;

    // Text mode over a copy of the text.
    void SetText(const QString& text);
    // Token mode over tokens [from, to) of a decoded line (the line is kept alive).
    void SetTokens(std::shared_ptr<const TokenLine> line, std::size_t from = 0,
                   std::size_t to = static_cast<std::size_t>(-1));
    void SetTokenLineText(const QString& line);
    // Back to the state of a new lexer on this thread, keeping only the argument lists it
    // allocated: a frame keeps its lexer between runs, and a kept lexer holds nothing of
    // the run before (no line, no text, no current token).
    void Reset();
    // A lexer reset when it was put aside, taken up again by a run on the thread whose
    // trace switch this is: all Reset would still change.
    void TakeUp(const bool& traceSwitch) { m_traceFlag = &traceSwitch; }

    bool textMode() const { return m_mode == 1; }
    bool Tracing() const { return tracing(); }
    // Text mode: whether the text read so far stopped before its author's end, as the
    // language reads it: a string literal ran to the end of the text without its closing
    // quote, or a character no token starts with ended the text early.
    bool TextCutShort() const { return m_cutShort; }
    void GetToken();
    void UngetToken();
    // Empties what is left to read (the rest of the line is consumed).
    void ClearRest();
    // The current token as a record (identifier with its index, literal with its text).
    Token currentToken() const { return Token{tokenCode, varIndex, *m_textRef}; }
    void setCurrentToken(const Token& t);
    // A cheap copy of the current token (in token mode its text stays in the line).
    struct SavedToken {
        std::uint8_t code = tkEnd;
        qint32 varIndex = 0;
        const QString* ref = nullptr;
        QString own;
    };
    SavedToken saveToken() const;
    void restoreToken(const SavedToken& t);

    static bool IsDelimiter(QChar c);
    static bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
    static bool IsDigit(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; }
    static bool IsLetter(QChar c);

    std::uint8_t tokenCode = tkEnd;
    qint32 varIndex = 0;
    const QString& tokenText() const { return *m_textRef; }

    // Whose variables identifiers name: a procedure, or none.
    TProcedure* owner = nullptr;
    TZThread* session = nullptr;
    ControlRef control = nullptr;
    ScriptEngine& engine() const { return m_engine; }

    // ---- Expression evaluator ----
    // Reads the first token and evaluates one expression; the token after it is put back.
    // typeCode is left as the caller set it when there is no expression at all.
    void EvaluateText(QString& result, int& typeCode);
    // The same, giving the value with the number it is known to read as.
    void EvaluateValue(ScriptValue& result, int& typeCode);
    // Grammar levels; entered with the first token of the operand current, left with the
    // token after it current.
    void Level2(QString& result, int& exprType);
    void Level2Value(ScriptValue& result, int& exprType);
    // Level2 for the condition of an "if", "elseif" or "when" line, entered on its first
    // token: the condition ends before the line's first keyword (tkThen, tkDo) outside
    // parentheses, so the argument list of a call in it ends there too and the keyword is
    // current afterwards. A line without the keyword reads as Level2 does.
    void Condition(std::uint8_t keyword, QString& result, int& exprType);
    // The plan of the expression that starts at token start of a line (to its end).
    static const ExprPlan& PlanOf(const TokenLine& line, std::size_t start);
    // Runs such a plan without reading the line's tokens: for a plan that walks nothing
    // (ExprPlan::walks false). Returns false, having changed nothing outside value, when
    // a variable is not a plain stored element (an object member runs code of its own):
    // the expression is then for the general way. A plan with calls has run code of its
    // own already by then: it reads such a variable as the general way does and always
    // runs to its end (its caller keeps the line alive).
    bool EvaluatePlanned(const ExprPlan& plan, ScriptValue& value, int& exprType);
    // The short way of EvaluatePlanned for the common arithmetic of loops: when every
    // operand is a literal or a stored element holding a plain whole number, and every
    // operator gives one, the number (and expression type) the plan gives, read from the
    // numbers alone. False, with nothing changed, for anything else (a text, a decimal
    // number, a call, an element not stored yet): the caller then takes the general way.
    // The same, by the plan's whole code when it has one (made from the plan).
    bool WholeNumberOf(const ExprPlan& plan, const WholeCode& code, double& number, int& exprType)
    {
        return code.empty() ? WholeNumberOf(plan, number, exprType) : RunWholeCode(code, number, exprType);
    }
    bool RunWholeCode(const WholeCode& code, double& number, int& exprType);
    // Runs a whole code around one call (WholeCallingCode of the plan): the operands
    // before the call as RunWholeCode reads them, Skipped with nothing changed when one is
    // no whole number; then the call as the plan runs it, and the operators after it as
    // the plan applies them to its result (on numbers alone while all is whole). Failed
    // when the call's node gave up as the plan would (EvaluatePlanned's false).
    enum class WholeCalling : std::uint8_t { Skipped, Failed, Done };
    WholeCalling RunWholeCalling(const ExprPlan& plan, const WholeCode& code, ScriptValue& value, int& exprType);
    bool WholeNumberOf(const ExprPlan& plan, double& number, int& exprType);
    // Runs the plan of a call statement (a Call instruction) as ScriptEngine::ExecuteCall runs
    // the statement, for a procedure whose control is control.
    void RunCallStatement(const ExprPlan& plan, ControlRef control, int waitFlag);
    void Level3(QString& result, int& exprType);
    void Level4(QString& result, int& exprType);
    void Level5(QString& result, int& exprType);
    void Level6(QString& result, int& exprType);
    void Primitive(QString& result, const QString& index, int& exprType);
    void Arith(std::uint8_t op, QString& left, int& exprType, QString& right);
    bool TryFunctionCall(QString& result, int& typeCode);
    void ResolveIdentifier(QString& value, const QString& index, int& typeCode, const QString& name);
    // Collects (and with evaluate, evaluates) the argument list that follows; returns the
    // number of arguments (at least 1).
    int ReadArguments(Arguments& args, bool evaluate, bool recordReferences);
    // Reads past an argument list as ReadArguments does without evaluating, keeping
    // nothing (a procedure header met while running); the same range fault for more
    // than Arguments::kMaxArguments arguments.
    void SkipArguments();

    // Type code of a value → expression type (1 number, 2 text, 3 date) and back.
    static int ExprTypeOfTypeCode(int typeCode)
    {
        if (typeCode == 1 || typeCode == 16)
            return 2;
        if (typeCode == 9 || typeCode == 11)
            return 3;
        return 1;
    }
    static int TypeCodeOfExprType(int exprType)
    {
        if (exprType == 2)
            return 1;
        if (exprType == 3)
            return 9;
        return 6;
    }

private:
    void getTextToken();
    void getLineToken();
    bool tracing() const { return *m_traceFlag; }
    void trace(const char* level, bool enter, const QString& result, int exprType)
    {
        if (tracing())
            traceLevel(level, enter, result, exprType);
    }
    // An operand of this grammar level that is a lone literal or plain variable, read
    // straight; false leaves everything as it was.
    bool loneOperand(QString& result, int& exprType, int level);
    // Reads a variable named by a line token marked plainName.
    void readPlainVariable(QString& result, int element, int& exprType, qint32 var);
    // The element an index text names ("0" and plain digits the short way).
    static int elementOfIndex(const QString& index);
    // The walk of level 2 (Level2 runs the expression's plan instead when it has one).
    void walkLevel2(QString& result, int& exprType);
    // The plan of the expression that starts at the current token, when it can run one.
    const ExprPlan* planHere();
    void runPlan(const ExprPlan& plan, ScriptValue& value, int& exprType);
    bool runNode(const ExprPlan& plan, int index, ScriptValue& value, int& exprType);
    bool readVariable(qint32 var, int element, ScriptValue& value, int& exprType);
    bool wholeNumberOf(const ExprPlan& plan, int index, double& number, int& exprType);
    bool runCall(const ExprPlan& plan, const ExprPlanNode& node, ScriptValue& value, int& exprType);
    // The argument list of a call node, evaluated into the list kept for the current depth
    // of calls (the caller moves the depth on while it uses the list); false as
    // EvaluatePlanned gives up.
    bool callArguments(const ExprPlan& plan, const ExprPlanNode& node, Arguments& args);
    Arguments& callArgumentList();
    // What the call site's name calls now; unkept holds a target the site could not keep.
    const CallTarget& callTarget(CallSite& site, std::unique_ptr<const CallTarget>& unkept);
    // The caller's sibling the target names, when it is still there.
    TProcedure* siblingCallee(const CallTarget& target, const CallSite& site) const;
    // Runs the caller's sibling the target names, when it is still there.
    bool runSibling(const CallTarget& target, const CallSite& site, const Arguments& args, ScriptValue& result);
    // Runs a call whose site passes values (CallSite::passesValues) of a sibling that
    // takes them, without an argument list; false, nothing changed, for the general way.
    bool runPassedCall(const ExprPlan& plan, const ExprPlanNode& node, ScriptValue& value);
    static int elementOf(const ScriptValue& index);
    void negate(ScriptValue& value);
    void arith(std::uint8_t op, ScriptValue& left, int& exprType, const ScriptValue& right);
    void traceLevel(const char* level, bool enter, const QString& result, int exprType);
    bool readArgument(Arguments& args, int number, bool evaluate, bool recordReferences, bool& atEnd);

    ScriptEngine& m_engine;
    std::uint8_t m_mode = 0;
    // text mode
    QString m_text;
    int m_cursor = 0;
    int m_tokenStart = 0;
    bool m_cutShort = false;
    // token mode
    std::shared_ptr<const TokenLine> m_line;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::vector<SavedToken> m_pushback;
    // By-reference pairs of the argument list being read.
    std::vector<qint32> m_refCallers, m_refCallees;
    // The current token's text: the lexer's own buffer, or a token of the line.
    QString m_ownText;
    const QString* m_textRef = &m_ownText;
    // The current token is the line's token at m_pos - 1, so putting it back is a step back.
    bool m_fromLine = false;
    const bool* m_traceFlag = nullptr;  // the run state's script trace switch
    bool m_detached = false;            // running EvaluatePlanned
    // The argument lists of the planned calls this lexer runs, one for each depth of
    // calls inside arguments, kept for the next call at that depth (a loop's calls fill
    // the same list again).
    std::vector<std::unique_ptr<Arguments>> m_callArgs;
    std::size_t m_callDepth = 0;
};

}  // namespace zentra
