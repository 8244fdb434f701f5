// The expression evaluator: grammar levels, operators, identifiers and argument lists.

#include "platform/base/day_number.h"
#include "script/engine.h"
#include "script/expression_plan.h"
#include "script/format_bridge.h"
#include "script/lexer.h"
#include "script/native_stack.h"
#include "script/procedure.h"
#include "script/report_page.h"
#include "script/script_error.h"

#include <QDateTime>

#include <cmath>

namespace zentra {

namespace {

// A number literal's text as arithmetic reads it; the settings are fetched only for a
// literal with decimals, a whole number's digits read alike in every format.
QString NumberLiteralAsRead(ScriptEngine& engine, const QString& literal)
{
    return literal.contains(u'.') ? LiteralNumberText(literal, engine.format()) : literal;
}

bool isLevel2Op(std::uint8_t c)
{
    return (c >= tkPlus && c <= tkNotEq) || c == tkEq;
}
bool isLevel3Op(std::uint8_t c)
{
    return c == tkSlash || c == tkStar || c == tkPercent || c == tkAnd || c == tkOr;
}
bool isComparison(std::uint8_t c)
{
    return (c >= tkLess && c <= tkNotEq) || c == tkEq;
}

template <typename T>
int compareValues(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool comparisonHolds(std::uint8_t op, int cmp)
{
    switch (op) {
    case tkLess: return cmp < 0;
    case tkGreater: return cmp > 0;
    case tkLessEq: return cmp <= 0;
    case tkGreaterEq: return cmp >= 0;
    case tkNotEq: return cmp != 0;
    default: return cmp == 0;
    }
}

double power(double l, double r)
{
    if (r == 0)
        return 1;
    if (l == 0 && r > 0)
        return 0;
    if (r == std::trunc(r) && std::fabs(r) <= 2147483647.0) {
        // Whole exponents multiply, so negative bases work.
        long long n = static_cast<long long>(std::fabs(r));
        double base = l, acc = 1;
        while (n > 0) {
            if (n & 1)
                acc *= base;
            base *= base;
            n >>= 1;
        }
        return r < 0 ? 1 / acc : acc;
    }
    return std::exp(r * std::log(l));
}

// The number an arithmetic operator or a numeric comparison gives.
double arithmetic(std::uint8_t op, double l, double r)
{
    switch (op) {
    case tkPlus: return l + r;
    case tkMinus: return l - r;
    case tkStar: return l * r;
    case tkSlash: return std::fabs(r) <= 0.00001 ? 0 : l / r;
    case tkPercent:
        if (r == 0)
            throw EDivByZero();
        return l - r * std::trunc(l / r);
    case tkCaret: return power(l, r);
    case tkAnd: return (l == 1 && r == 1) ? 1 : 0;
    case tkOr: return (l == 1 || r == 1) ? 1 : 0;
    default: return comparisonHolds(op, compareValues(l, r)) ? 1 : 0;
    }
}

// A comparison of texts: as dates when both read as dates, else as times when both read
// as times, else as texts.
bool textComparisonHolds(std::uint8_t op, const QString& left, const QString& right, const FormatSettings& fs)
{
    const double ld = StrToDateApp(left, 0, fs);
    if (ld > 0) {
        const double rd = StrToDateApp(right, 0, fs);
        if (rd > 0)
            return comparisonHolds(op, compareValues(ld, rd));
    }
    const double lt = StrToTimeApp(left, 0, fs);
    const double rt = StrToTimeApp(right, 0, fs);
    if (lt > 0 && rt > 0)
        return comparisonHolds(op, compareValues(lt, rt));
    return comparisonHolds(op, QString::localeAwareCompare(left, right));
}

}  // namespace

void TComp::traceLevel(const char* level, bool enter, const QString& result, int exprType)
{
    m_engine.host().WriteTrace(
        QStringLiteral("trace: %1 %2 (result=%3) (expr_type=%4)")
            .arg(QLatin1String(level), enter ? QStringLiteral("enter") : QStringLiteral("exit"), result)
            .arg(exprType));
}

void TComp::EvaluateValue(ScriptValue& result, int& typeCode)
{
    GetToken();
    if (tokenCode == tkEnd) {
        result.setText(QString());
        return;
    }
    int exprType = 0;
    Level2Value(result, exprType);
    UngetToken();
    typeCode = TypeCodeOfExprType(exprType);
}

void TComp::EvaluateText(QString& result, int& typeCode)
{
    GetToken();
    if (tokenCode == tkEnd) {
        result.clear();
        return;
    }
    int exprType = 0;
    Level2(result, exprType);
    UngetToken();
    typeCode = TypeCodeOfExprType(exprType);
}

void TComp::Level2(QString& result, int& exprType)
{
    if (const ExprPlan* plan = planHere()) {
        ScriptValue value{std::move(result)};
        runPlan(*plan, value, exprType);
        result = value.takeText();
        return;
    }
    walkLevel2(result, exprType);
}

void TComp::Level2Value(ScriptValue& result, int& exprType)
{
    if (const ExprPlan* plan = planHere()) {
        runPlan(*plan, result, exprType);
        return;
    }
    QString text = result.takeText();
    walkLevel2(text, exprType);
    result.setText(std::move(text));
}

void TComp::Condition(std::uint8_t keyword, QString& result, int& exprType)
{
    // An argument list runs to the end of its expression; the expression of a condition
    // is what stands between the statement's word and its "then" or "do", which the list
    // would otherwise swallow (and the line would run its body whatever the condition).
    std::size_t stop = m_end;
    if (m_mode == 0 && m_line && m_fromLine && m_pushback.empty())
        stop = ConditionEnd(*m_line, m_pos - 1, m_end, keyword);
    if (stop == m_end) {
        Level2(result, exprType);
        return;
    }
    const std::size_t end = m_end;
    m_end = stop;
    Level2(result, exprType);
    m_end = end;
    // Read to its end, the condition leaves the keyword current; stopped earlier (a token
    // that continues no expression), the token it stopped at stays current.
    if (tokenCode == tkEnd && m_pushback.empty()) {
        m_pos = stop;
        GetToken();
    }
}

void TComp::walkLevel2(QString& result, int& exprType)
{
    if (loneOperand(result, exprType, 2))
        return;
    // Every nesting of the walk (parentheses, an index, the arguments of a call, a text
    // given to eval) comes back here.
    RequireNativeStackForNesting();
    trace("level2", true, result, exprType);
    Level3(result, exprType);
    while (isLevel2Op(tokenCode)) {
        const std::uint8_t op = tokenCode;
        GetToken();
        QString right;
        Level3(right, exprType);
        Arith(op, result, exprType, right);
    }
    trace("level2", false, result, exprType);
}

void TComp::Level3(QString& result, int& exprType)
{
    if (loneOperand(result, exprType, 3))
        return;
    trace("level3", true, result, exprType);
    Level4(result, exprType);
    while (isLevel3Op(tokenCode)) {
        const std::uint8_t op = tokenCode;
        GetToken();
        QString right;
        Level4(right, exprType);
        Arith(op, result, exprType, right);
    }
    trace("level3", false, result, exprType);
}

void TComp::Level4(QString& result, int& exprType)
{
    if (loneOperand(result, exprType, 4))
        return;
    trace("level4", true, result, exprType);
    Level5(result, exprType);
    if (tokenCode == tkCaret) {
        GetToken();
        RequireNativeStackForNesting();
        QString right;
        Level4(right, exprType);  // "^" binds to the right
        Arith(tkCaret, result, exprType, right);
    }
    trace("level4", false, result, exprType);
}

bool TComp::loneOperand(QString& result, int& exprType, int level)
{
    // Most operands are one literal or one plain variable with no operator of this level
    // or a tighter one after it: it is read here, as the levels below would read it, and
    // the calls down through them are saved. Anything else (and a run being traced)
    // takes the grammar.
    if (!m_fromLine || !m_pushback.empty() || tracing())
        return false;
    const Token& t = (*m_line)[m_pos - 1];
    const std::uint8_t next = m_pos < m_end ? (*m_line)[m_pos].code : std::uint8_t(tkEnd);
    if (next == tkCaret || (level <= 3 && isLevel3Op(next)) || (level <= 2 && isLevel2Op(next)))
        return false;
    if (t.code == tkNumber || t.code == tkString) {
        result = t.code == tkNumber ? NumberLiteralAsRead(m_engine, t.text) : t.text;
        exprType = t.code == tkNumber ? 1 : 2;
    } else if (t.code == tkIdent && t.plainName && owner && next != tkLBracket && next != tkLParen) {
        readPlainVariable(result, 0, exprType, t.varIndex);
    } else {
        return false;
    }
    GetToken();
    return true;
}

void TComp::Level5(QString& result, int& exprType)
{
    trace("level5", true, result, exprType);
    std::uint8_t sign = 0;
    if (tokenCode == tkPlus || tokenCode == tkMinus) {
        sign = tokenCode;
        GetToken();
    }
    Level6(result, exprType);
    if (sign == tkMinus) {
        ScriptValue value{std::move(result)};
        negate(value);
        result = value.takeText();
    }
    trace("level5", false, result, exprType);
}

void TComp::Level6(QString& result, int& exprType)
{
    trace("level6", true, result, exprType);
    if (tokenCode == tkLParen) {
        GetToken();
        Level2(result, exprType);
    } else if (tokenCode == tkIdent) {
        // The line's token, when the identifier can take the short way (no trace to write).
        const Token* plain = m_fromLine && m_pushback.empty() && owner && !tracing() && (*m_line)[m_pos - 1].plainName
                                 ? &(*m_line)[m_pos - 1]
                                 : nullptr;
        if (plain) {
            // Neither an element nor a call follows: nothing to look ahead for.
            const std::uint8_t next = m_pos < m_end ? (*m_line)[m_pos].code : std::uint8_t(tkEnd);
            if (next != tkLBracket && next != tkLParen) {
                readPlainVariable(result, 0, exprType, plain->varIndex);
                GetToken();
                return;
            }
        }
        const SavedToken identifier = saveToken();
        QString index = QStringLiteral("0");
        GetToken();
        if (tokenCode == tkLBracket) {
            GetToken();
            index.clear();
            Level2(index, exprType);
        } else {
            UngetToken();
        }
        restoreToken(identifier);
        // A plain variable not followed by "(" is read straight by its index: the general
        // path would only find out, test by test, that the name is nothing else.
        const bool callFollows = !m_pushback.empty() || (m_pos < m_end && (*m_line)[m_pos].code == tkLParen);
        if (plain && !callFollows)
            readPlainVariable(result, elementOfIndex(index), exprType, plain->varIndex);
        else
            Primitive(result, index, exprType);
    } else {
        Primitive(result, QStringLiteral("0"), exprType);
    }
    GetToken();
    trace("level6", false, result, exprType);
}

int TComp::elementOfIndex(const QString& index)
{
    if (index.size() == 1 && index[0] == u'0')
        return 0;
    qint64 whole = 0;
    return static_cast<int>(ReadPlainWhole(index, whole) ? whole : StrToInt64Safe(index, 0));
}

namespace {

// The name of the variable at `var` of the procedure's scope (its owner's when shared).
QString variableName(const TProcedure* procedure, qint32 var)
{
    while (procedure && procedure->SharedScope())
        procedure = procedure->owner();
    if (!procedure || var < 0 || static_cast<std::size_t>(var) >= procedure->vars().size())
        return {};
    return procedure->vars()[static_cast<std::size_t>(var)]->Name;
}

// A cell (or, with `cell` false, a field of the data) of the report page being rendered
// named as the variable is; false when no page is current or it has none of that name.
bool readReportPage(const TProcedure* procedure, qint32 var, bool cell, QString& value, int& exprType)
{
    const ScriptReportPage* page = CurrentReportPage();
    if (!page || (!cell && !page->HasDataSet()))
        return false;
    const QString name = variableName(procedure, var);
    int typeCode = 1;
    if (name.isEmpty() || !(cell ? page->Cell(name, value, typeCode) : page->Field(name, value, typeCode)))
        return false;
    exprType = TComp::ExprTypeOfTypeCode(typeCode);
    return true;
}

}  // namespace

void TComp::readPlainVariable(QString& result, int element, int& exprType, qint32 var)
{
    // What ResolveIdentifier does for such a name: a cell, then a data field, of the report
    // page being rendered comes first; an element that does not exist leaves the result as
    // it was, typed as text.
    if (readReportPage(owner, var, true, result, exprType) || readReportPage(owner, var, false, result, exprType))
        return;
    if (const TVar* stored = owner->StoredElementVar(var, element)) {
        result = stored->Values[element];
        exprType = ExprTypeOfTypeCode(stored->TypeCode);
        return;
    }
    QString v;
    int tc = 1;
    int typeCode = 1;
    if (owner->GetVarByIndex(var, v, tc, element)) {
        result = std::move(v);
        typeCode = tc;
    }
    exprType = ExprTypeOfTypeCode(typeCode);
}

bool TComp::readVariable(qint32 var, int element, ScriptValue& value, int& exprType)
{
    // As readPlainVariable, keeping the number the element is known to read as. A plan
    // that runs no code reads through the frame's kept cells (synced as it started).
    if (CurrentReportPage()) {
        QString text;
        if (readReportPage(owner, var, true, text, exprType) || readReportPage(owner, var, false, text, exprType)) {
            value.setText(std::move(text));
            return true;
        }
    }
    const TVar* stored = nullptr;
    if (m_detached) {
        stored = owner->PlainCell(var);
        if (stored && (element < 0 || element >= stored->Values.size()))
            stored = nullptr;
    }
    if (!stored)
        stored = owner->StoredElementVar(var, element);
    if (stored) {
        stored->Values.get(element, value);
        exprType = ExprTypeOfTypeCode(stored->TypeCode);
        return true;
    }
    if (m_detached)
        return false;
    QString v;
    int tc = 1;
    int typeCode = 1;
    if (owner->GetVarByIndex(var, v, tc, element)) {
        value.setText(std::move(v));
        typeCode = tc;
    }
    exprType = ExprTypeOfTypeCode(typeCode);
    return true;
}

int TComp::elementOf(const ScriptValue& index)
{
    // A known number is a whole of at most 15 digits: what the text's digits read as.
    if (index.knowsNumber())
        return static_cast<int>(static_cast<qint64>(index.number()));
    return elementOfIndex(index.text());
}

void TComp::negate(ScriptValue& value)
{
    // A leading minus negates a number; a text that is no number stays as it is.
    const FormatSettings& fs = m_engine.format();
    double v = value.number();
    if (!value.readsAs(fs) && !TryStrToFloatApp(value.text(), v, fs))
        return;
    value.setNumber(-v, fs);
}

void TComp::arith(std::uint8_t op, ScriptValue& left, int& exprType, const ScriptValue& right)
{
    // The format settings are fetched only for values that are not plain whole numbers.
    const auto number = [this](const ScriptValue& v) {
        if (v.knowsNumber())
            return v.number();
        const FormatSettings& fs = m_engine.format();
        return v.readsAs(fs) ? v.number() : StrToFloatApp(v.text(), 0, fs);
    };
    double result = 0;
    if ((exprType == 2 || exprType == 3) && isComparison(op))
        result = textComparisonHolds(op, left.text(), right.text(), m_engine.format()) ? 1 : 0;
    else
        result = arithmetic(op, number(left), number(right));
    if (!left.trySetWholeNumber(result))
        left.setNumber(result, m_engine.format());
    exprType = 1;
}

bool TComp::WholeNumberOf(const ExprPlan& plan, double& number, int& exprType)
{
    return owner && !plan.calls && wholeNumberOf(plan, plan.root, number, exprType);
}

namespace {

// One step of a whole code (see RunWholeCode) other than a call; false where the code
// gives up.
inline bool runWholeStep(TProcedure& owner, const WholeStep& s, double* stack, int& top, int& type)
{
    switch (s.kind) {
    case WholeStep::Literal:
        stack[top++] = s.number;
        type = s.op;
        return true;
    case WholeStep::Variable:
    case WholeStep::Indexed: {
        int element = 0;
        if (s.kind == WholeStep::Indexed) {
            const double at = stack[--top];
            if (at < 0 || at > INT_MAX)
                return false;
            element = static_cast<int>(at);
        }
        const TVar* stored = owner.PlainCell(s.var);
        if (!stored || element >= stored->Values.size())
            return false;
        const double value = stored->Values.number(element);
        if (std::isnan(value))
            return false;
        stack[top++] = value;
        type = TComp::ExprTypeOfTypeCode(stored->TypeCode);
        return true;
    }
    case WholeStep::Negate: stack[top - 1] = KnownWholeNumber(-stack[top - 1]); return true;
    case WholeStep::Operator: {
        const double right = stack[--top];
        const double left = stack[top - 1];
        double result = 0;
        // The sums and products of loops without the call; the rest as the general way.
        // Of two whole numbers below 1E15 the sum, the difference and a product below
        // 1E15 are exact whole numbers: below 1E15 is all KnownWholeNumber would test
        // (adding +0 makes a -0 the 0 it writes).
        if (s.op == tkPlus || s.op == tkMinus || s.op == tkStar) {
            const double exact = s.op == tkPlus ? left + right : (s.op == tkMinus ? left - right : left * right);
            if (!(std::fabs(exact) < 1e15))
                return false;
            result = exact + 0.0;
        } else {
            if ((isComparison(s.op) && type != 1) || (s.op == tkPercent && right == 0))
                return false;
            result = KnownWholeNumber(arithmetic(s.op, left, right));
            if (std::isnan(result))
                return false;
        }
        stack[top - 1] = result;
        type = 1;
        return true;
    }
    case WholeStep::Call: return false;
    }
    return false;
}

}  // namespace

bool TComp::RunWholeCode(const WholeCode& code, double& number, int& exprType)
{
    // Step for step what wholeNumberOf does on the plan the code was made from: the
    // operands in the same order, the same type for the comparisons (the last operand's),
    // giving up at the same places. The executor synced the frame's cells before.
    if (code.size() == 1 && code.front().kind == WholeStep::Variable) {
        // A loop's counter or index alone: its first element, without the stack.
        const TVar* stored = owner->PlainCell(code.front().var);
        if (!stored || stored->Values.isEmpty())
            return false;
        const double value = stored->Values.number(0);
        if (std::isnan(value))
            return false;
        number = value;
        exprType = ExprTypeOfTypeCode(stored->TypeCode);
        return true;
    }
    double stack[kWholeStackDepth];
    int top = 0;
    int type = exprType;
    for (const WholeStep& s : code)
        if (!runWholeStep(*owner, s, stack, top, type))
            return false;
    Q_ASSERT(top == 1);
    number = stack[0];
    exprType = type;
    return true;
}

TComp::WholeCalling TComp::RunWholeCalling(const ExprPlan& plan, const WholeCode& code, ScriptValue& value,
                                           int& exprType)
{
    // The operands before the call read nothing but numbers held (the executor synced the
    // frame's cells); from the call on nothing gives up, for the call ran code. While a
    // report page renders, its cells and fields go before variables (readVariable).
    if (CurrentReportPage())
        return WholeCalling::Skipped;
    double stack[kWholeStackDepth];
    int top = 0;
    int type = exprType;
    std::size_t k = 0;
    for (; code[k].kind != WholeStep::Call; ++k)
        if (!runWholeStep(*owner, code[k], stack, top, type))
            return WholeCalling::Skipped;
    struct Attach {
        bool& flag;
        bool was;
        explicit Attach(bool& f) : flag(f), was(f) { flag = false; }
        ~Attach() { flag = was; }
    } attach(m_detached);
    // The call's operand starts from an empty value, as the plan's does.
    if (!runCall(plan, plan.nodes[static_cast<std::size_t>(code[k].var)], value, type))
        return WholeCalling::Failed;
    // Each operator after it combines the number below with what the call's result made.
    for (++k; k < code.size(); ++k) {
        const std::uint8_t op = code[k].op;
        const double left = stack[--top];
        if (value.knowsNumber()) {
            const double right = value.number();
            const double exact = op == tkPlus ? left + right : (op == tkMinus ? left - right : left * right);
            if (std::fabs(exact) < 1e15) {
                value.setWholeNumber(exact + 0.0);
                type = 1;
                continue;
            }
        }
        ScriptValue combined;
        combined.setWholeNumber(left);
        arith(op, combined, type, value);
        value = std::move(combined);
    }
    exprType = type;
    return WholeCalling::Done;
}

bool TComp::wholeNumberOf(const ExprPlan& plan, int index, double& number, int& exprType)
{
    // Each step does what runNode and arith do with values whose numbers are known and
    // whole: an intermediate result that is no plain whole number (a fraction, a number
    // too large for plain digits) gives up, as does an operator that would read texts.
    const ExprPlanNode& node = plan.nodes[static_cast<std::size_t>(index)];
    switch (node.kind) {
    case ExprPlanNode::Literal:
        if (!node.literal.knowsNumber())
            return false;
        number = node.literal.number();
        exprType = node.op;
        return true;
    case ExprPlanNode::Variable:
    case ExprPlanNode::Indexed: {
        int element = 0;
        if (node.kind == ExprPlanNode::Indexed) {
            double at = 0;
            int indexType = 0;
            if (!wholeNumberOf(plan, node.left, at, indexType) || at < 0 || at > INT_MAX)
                return false;
            element = static_cast<int>(at);
        }
        // The executor synced the frame's cells before the instruction.
        const TVar* stored = owner->PlainCell(node.var);
        if (!stored || element >= stored->Values.size())
            return false;
        number = stored->Values.number(element);
        if (std::isnan(number))
            return false;
        exprType = ExprTypeOfTypeCode(stored->TypeCode);
        return true;
    }
    case ExprPlanNode::Negate: {
        if (!wholeNumberOf(plan, node.left, number, exprType))
            return false;
        number = KnownWholeNumber(-number);
        return true;
    }
    case ExprPlanNode::Chain: {
        if (!wholeNumberOf(plan, node.left, number, exprType))
            return false;
        for (const ExprPlanNode::Step& step : node.steps) {
            double right = 0;
            if (!wholeNumberOf(plan, step.operand, right, exprType))
                return false;
            // Texts compare as texts (or dates); a remainder by zero is the general way's fault.
            if ((isComparison(step.op) && exprType != 1) || (step.op == tkPercent && right == 0))
                return false;
            number = KnownWholeNumber(arithmetic(step.op, number, right));
            if (std::isnan(number))
                return false;
            exprType = 1;
        }
        return true;
    }
    default: return false;
    }
}

void TComp::Primitive(QString& result, const QString& index, int& exprType)
{
    if (tracing())
        m_engine.host().WriteTrace(QStringLiteral("trace: primitive enter (result=%1) (index=%2) (expr_type=%3)")
                                       .arg(result, index)
                                       .arg(exprType));
    switch (tokenCode) {
    case tkIdent: {
        int typeCode = 1;
        // A name held by the compiled line stays put while the identifier is resolved;
        // only a name in the lexer's own buffer needs a copy.
        const bool inLine = &tokenText() != &m_ownText;
        const QString copy = inLine ? QString() : tokenText();
        ResolveIdentifier(result, index, typeCode, inLine ? tokenText() : copy);
        exprType = ExprTypeOfTypeCode(typeCode);
        break;
    }
    case tkString:
        result = tokenText();
        exprType = 2;
        break;
    case tkNumber:
        result = NumberLiteralAsRead(m_engine, tokenText());
        exprType = 1;
        break;
    default: result.clear(); break;
    }
    if (tracing())
        m_engine.host().WriteTrace(QStringLiteral("trace: primitive exit (result=%1) (index=%2) (expr_type=%3)")
                                       .arg(result, index)
                                       .arg(exprType));
}

void TComp::Arith(std::uint8_t op, QString& left, int& exprType, QString& right)
{
    ScriptValue value{std::move(left)};
    arith(op, value, exprType, ScriptValue{right});
    left = value.takeText();
}

bool TComp::TryFunctionCall(QString& result, int& typeCode)
{
    const SavedToken identifier = saveToken();
    GetToken();
    if (tokenCode != tkLParen) {
        UngetToken();
        restoreToken(identifier);
        return false;
    }
    UngetToken();
    const QString name = identifier.ref ? *identifier.ref : identifier.own;
    m_engine.CallBuiltinFunction(*this, name, typeCode, result);
    return true;
}

namespace {

struct NamedConstant {
    QLatin1StringView name;
    QLatin1StringView value;  // empty for the constants computed at each read
    bool computed;
};

constexpr NamedConstant kConstants[] = {
    {QLatin1StringView("clGreen"), QLatin1StringView("32768"), false},
    {QLatin1StringView("clRed"), QLatin1StringView("255"), false},
    {QLatin1StringView("clBlack"), QLatin1StringView("0"), false},
    {QLatin1StringView("clWhite"), QLatin1StringView("16777215"), false},
    {QLatin1StringView("clBtnFace"), QLatin1StringView("-16777201"), false},
    {QLatin1StringView("alClient"), QLatin1StringView("5"), false},
    {QLatin1StringView("alRight"), QLatin1StringView("4"), false},
    {QLatin1StringView("alLeft"), QLatin1StringView("3"), false},
    {QLatin1StringView("alNone"), QLatin1StringView("0"), false},
    {QLatin1StringView("TableDirectText"), QLatin1StringView("0"), false},
    {QLatin1StringView("True"), QLatin1StringView("1"), false},
    {QLatin1StringView("False"), QLatin1StringView("0"), false},
    {QLatin1StringView("ptAppend"), QLatin1StringView("2"), false},
    {QLatin1StringView("ptEdit"), QLatin1StringView("1"), false},
    {QLatin1StringView("ptDelete"), QLatin1StringView("3"), false},
    {QLatin1StringView("ttDBase"), QLatin1StringView("2"), false},
    {QLatin1StringView("ttParadox"), QLatin1StringView("1"), false},
    {QLatin1StringView("ttDefault"), QLatin1StringView("0"), false},
    {QLatin1StringView("ftString"), QLatin1StringView("1"), false},
    {QLatin1StringView("ftFloat"), QLatin1StringView("6"), false},
    {QLatin1StringView("ftDate"), QLatin1StringView("9"), false},
    {QLatin1StringView("ftGraphic"), QLatin1StringView("17"), false},
    {QLatin1StringView("crDefault"), QLatin1StringView("0"), false},
    {QLatin1StringView("crArrow"), QLatin1StringView("-1"), false},
    {QLatin1StringView("crHourGlass"), QLatin1StringView("-11"), false},
    {QLatin1StringView("IsEmpty"), QLatin1StringView(""), false},
    // The report page being rendered, when there is one.
    {QLatin1StringView("crPage"), QLatin1StringView(), true},
    {QLatin1StringView("LastPage"), QLatin1StringView(), true},
    {QLatin1StringView("crLine"), QLatin1StringView(), true},
    {QLatin1StringView("_app"), QLatin1StringView(), true},
    {QLatin1StringView("crTime"), QLatin1StringView(), true},
    {QLatin1StringView("crNow"), QLatin1StringView(), true},
    {QLatin1StringView("crDate"), QLatin1StringView(), true},
    {QLatin1StringView("SysDate"), QLatin1StringView(), true},
    {QLatin1StringView("DBModel"), QLatin1StringView(), true},
};

bool namedConstant(ScriptEngine& engine, TZThread* session, const QString& name, QString& value)
{
    if (name.size() < 4 || name.size() > 15)
        return false;  // the lengths of the names below
    const NamedConstant* found = nullptr;
    for (const NamedConstant& c : kConstants) {
        if (c.name.size() == name.size() && QLatin1StringView(c.name).compare(name, Qt::CaseInsensitive) == 0) {
            found = &c;
            break;
        }
    }
    if (!found)
        return false;
    if (!found->computed) {
        value = QString(found->value);
        return true;
    }
    const FormatSettings& fs = engine.format();
    const QString key = name.toLower();
    if (key == u"_app")
        value = engine.host().AppHandle();
    else if (key == u"crtime")
        value = FormatDateTimeApp(fs.longTimeFormat, daynum::fromDateTime(QDateTime::currentDateTime()), fs);
    else if (key == u"crnow")
        value = FloatToStrApp(daynum::fromDateTime(QDateTime::currentDateTime()), fs);
    else if (key == u"crpage")
        value = QString::number(CurrentReportPage() ? CurrentReportPage()->Page() + 1 : 0);
    else if (key == u"lastpage")
        value = QString::number(CurrentReportPage() ? CurrentReportPage()->LastPage() + 1 : 0);
    else if (key == u"crline")
        value = CurrentReportPage() ? QString::number(CurrentReportPage()->Line()) : QString();
    else if (key == u"crdate")
        value = DateToStrApp(daynum::fromDate(QDate::currentDate()), fs);
    else if (key == u"sysdate")
        value = DateToStrApp(daynum::fromDate(engine.host().WorkingDate()), fs);
    else
        value = engine.host().DbModel(session);
    return true;
}

bool isFiredName(const QString& name)
{
    static const QStringList names = {QStringLiteral("fired_hour"),    QStringLiteral("fired_week"),
                                      QStringLiteral("fired_date"),    QStringLiteral("fired_year"),
                                      QStringLiteral("fired_month"),   QStringLiteral("fired_monthday"),
                                      QStringLiteral("fired_yearday"), QStringLiteral("fired_weekday"),
                                      QStringLiteral("fired_dayname"), QStringLiteral("fired_monthname")};
    return name.size() >= 10 && (name[0] == u'f' || name[0] == u'F')
           && name.startsWith(QLatin1String("fired_"), Qt::CaseInsensitive)
           && names.contains(name, Qt::CaseInsensitive);
}

}  // namespace

bool IsPlainVariableName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'.') || name.contains(u'!') || isFiredName(name))
        return false;
    for (const NamedConstant& c : kConstants)
        if (c.name.size() == name.size() && QLatin1StringView(c.name).compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

void TComp::ResolveIdentifier(QString& value, const QString& index, int& typeCode, const QString& name)
{
    const qint32 tokenIndex = varIndex;
    typeCode = 1;
    if (TryFunctionCall(value, typeCode))
        return;
    // A cell of the report page being rendered, by its own name.
    const ScriptReportPage* page = CurrentReportPage();
    if (page && page->Cell(name, value, typeCode))
        return;

    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        const QString prefix = name.left(dot);
        if (prefix.compare(QLatin1String("_app"), Qt::CaseInsensitive) == 0) {
            MemberBridge* bridge = m_engine.memberBridge();
            value = bridge ? bridge->GetMember(QStringLiteral("_app"), name, Arguments()) : QString();
            return;
        }
        // The control an expression is evaluated for becomes the form scripts act on,
        // and stays so; a data set of the top form by that name wins over an object
        // variable of the same name.
        if (control && m_engine.host().IsGuiMode())
            m_engine.host().SetCurrentForm(control);
        if (owner) {
            QString className;
            owner->GetVarClass(prefix, className);
            if (!className.isEmpty()) {
                QString v;
                int tc = 1;
                bool dataSetField = false;
                try {
                    dataSetField = m_engine.host().ReadFieldRef(name, v, tc);
                } catch (const std::exception&) {
                    // A data set whose field cannot be read leaves the object variable.
                }
                if (dataSetField) {
                    value = v;
                    typeCode = tc;
                    return;
                }
                value = owner->GetMemberValue(name, Arguments());
                return;
            }
        }
    }
    if (namedConstant(m_engine, session, name, value)) {
        typeCode = 1;
        return;
    }
    if (owner && isFiredName(name)) {
        QString v;
        int tc = 1;
        if (owner->GetVar(name, v, tc, owner->frame().WhenCount)) {
            value = v;
            typeCode = tc;
            return;
        }
    }
    QString v;
    int tc = 1;
    if (owner && name.contains(u'!')) {
        // A table reference is no variable of the procedure.
        if (m_engine.host().ReadFieldRef(name, v, tc)) {
            value = v;
            typeCode = tc;
        }
    } else if (owner) {
        const int element = elementOfIndex(index);
        const bool found =
            m_mode == 1 ? owner->GetVar(name, v, tc, element) : owner->GetVarByIndex(tokenIndex, v, tc, element);
        if (found) {
            value = std::move(v);
            typeCode = tc;
        }
    } else if (name.contains(u'!') && m_engine.host().ReadFieldRef(name, v, tc)) {
        value = v;
        typeCode = tc;
    }
    if (dot >= 0) {
        try {
            if (m_engine.host().ReadFieldRef(name, v, tc)) {
                value = v;
                typeCode = tc;
                return;
            }
        } catch (const std::exception&) {
            // A data-set field that cannot be read is no value here.
        }
    }
    // A field of the report page's data set: "TABLE.FIELD" (of "TABLE.FIELD.MORE"), then the
    // name as it stands.
    if (page && page->HasDataSet()) {
        if (dot > 0) {
            const QString rest = name.mid(dot + 1);
            const QString field = name.left(dot) + u'.' + rest.left(rest.indexOf(u'.'));
            if (page->Field(field, v, tc)) {
                value = v;
                typeCode = tc;
            }
        }
        if (page->Field(name, v, tc)) {
            value = v;
            typeCode = tc;
        }
    }
}

// ---- Argument lists ----

bool TComp::readArgument(Arguments& args, int number, bool evaluate, bool recordReferences, bool& atEnd)
{
    QString& text = args[number];
    text.clear();
    const bool tokenMode = m_mode == 0;
    // In token mode the argument is a range of the line; pushed-back tokens are copied.
    // Only the first token can come from a pushback; the rest follow in the line.
    const bool contiguous = m_pushback.empty();
    std::shared_ptr<TokenLine> copied;
    if (tokenMode && !contiguous)
        copied = std::make_shared<TokenLine>();
    const std::size_t start = m_pos;
    std::size_t endPos = start;
    for (;;) {
        GetToken();
        // In a text a line feed ends the argument list as the end of the text does, so
        // that the next line of a command text is a statement of its own.
        const bool end = tokenCode == tkEnd || (tokenCode == tkEol && !tokenMode);
        if (tokenCode == tkSemicolon || tokenCode == tkComma || end) {
            atEnd = end;
            break;
        }
        if (tokenMode) {
            endPos = m_pos;
            if (copied)
                copied->push_back(currentToken());
            if (tokenCode == tkIdent && recordReferences && owner) {
                m_refCallers.push_back(varIndex);
                m_refCallees.push_back(number + 1);
            }
        } else if (tokenCode == tkString) {
            text += QStringLiteral(" \"") + tokenText() + u'"';
        } else {
            text += tokenText();
        }
    }
    if (!tokenMode && atEnd && !text.isEmpty())
        text.chop(1);
    if (!evaluate) {
        if (tokenMode) {
            if (copied)
                text = EncodeTokenLine(*copied);
            else if (m_line)
                for (std::size_t i = start; i < endPos; ++i)
                    AppendTokenRecord(text, (*m_line)[i]);
        }
        return atEnd;
    }
    int typeCode = 6;
    QString value;
    // An argument whose plan needs no walk (literals, stored variables, operators: most
    // arguments) runs here; a lexer of its own over the argument's tokens, as the walk
    // needs, costs more than the argument. The conditions are those under which that
    // lexer would run the same plan.
    const ExprPlan* plan = tokenMode && contiguous && m_line && start < endPos && owner && !tracing()
                               ? &PlanOfRange(*m_line, start, endPos)
                               : nullptr;
    ScriptValue planned;
    int exprType = 0;
    if (plan && !plan->walks && !plan->unplanned && EvaluatePlanned(*plan, planned, exprType)) {
        value = planned.takeText();
    } else if (tokenMode) {
        TComp sub(m_engine);
        sub.owner = owner;
        sub.session = session;
        sub.control = control;
        if (contiguous)
            sub.SetTokens(m_line, start, endPos);
        else
            sub.SetTokens(copied ? std::shared_ptr<const TokenLine>(copied) : nullptr);
        sub.EvaluateText(value, typeCode);
    } else {
        m_engine.EvaluateExpression(owner, QStringLiteral("=") + text, false, value, session, control, typeCode);
    }
    text = std::move(value);
    return atEnd;
}

void TComp::SkipArguments()
{
    GetToken();  // the "(" of the list, or the token after the name
    for (int number = 0;; ++number) {
        if (number >= Arguments::kMaxArguments)
            throw ERangeError();
        for (;;) {
            GetToken();
            if (tokenCode == tkEnd || (tokenCode == tkEol && m_mode == 1))
                return;
            if (tokenCode == tkSemicolon || tokenCode == tkComma)
                break;
        }
    }
}

int TComp::ReadArguments(Arguments& args, bool evaluate, bool recordReferences)
{
    args.clear();
    if (recordReferences && owner)
        owner->ClearCallReferences();
    // The pairs are gathered here and handed to the procedure once the whole list is read:
    // a function called inside an argument reads an argument list of its own, which must
    // not replace the pairs of this one.
    m_refCallers.clear();
    m_refCallees.clear();
    GetToken();  // the "(" of the call, or the token after the called name
    int number = 0;
    bool atEnd = false;
    while (!atEnd) {
        readArgument(args, number, evaluate, recordReferences, atEnd);
        ++number;
    }
    if (recordReferences && owner)
        owner->SetCallReferences(m_refCallers, m_refCallees);
    return number;
}

}  // namespace zentra
