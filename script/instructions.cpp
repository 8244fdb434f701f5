#include "script/instructions.h"

#include "script/engine.h"
#include "script/expression_plan.h"
#include "script/procedure_code.h"

namespace zentra {

namespace {

// The token codes of a line, tkEnd past its last token.
struct LineCodes {
    const TokenLine& line;
    std::uint8_t operator()(std::size_t i) const { return i < line.size() ? line[i].code : std::uint8_t(tkEnd); }
};

// The line is the walk's for this reason (the first one found is kept).
Instruction walked(Instruction ins, WalkReason why, std::size_t token = std::size_t(-1))
{
    if (ins.why == WalkReason::None) {
        ins.why = why;
        ins.whyToken = token == std::size_t(-1) ? -1 : static_cast<qint32>(token);
    }
    return ins;
}

// Why a plan is left to the walk: its first walked operand, or its nesting.
void noteWalkedPlan(const ExprPlan& plan, Instruction& ins)
{
    if (plan.unplanned) {
        ins = walked(ins, WalkReason::TooDeep);
        return;
    }
    for (const ExprPlanNode& node : plan.nodes)
        if (node.kind == ExprPlanNode::Walked) {
            ins = walked(ins, WalkReason::WalkedOperand, node.pos);
            return;
        }
    ins = walked(ins, plan.walks ? WalkReason::CallShape : WalkReason::NoExpression);
}

// The plan of the expression starting at token start (in the tokens before end), when it
// runs without the walk; else none, and ins says why.
const ExprPlan* modelledPlan(const TokenLine& line, std::size_t start, Instruction& ins,
                             std::size_t end = std::size_t(-1))
{
    // No expression at all is the walk's (an assignment of nothing, a bare "if").
    if (start >= line.size() || line[start].code == tkEnd) {
        ins = walked(ins, WalkReason::NoExpression);
        return nullptr;
    }
    const ExprPlan& plan = end >= line.size() ? TComp::PlanOf(line, start) : PlanOfRange(line, start, end);
    if (plan.walks || plan.root < 0) {
        noteWalkedPlan(plan, ins);
        return nullptr;
    }
    return &plan;
}

// A plan without calls may give up for the walk, which then reads the line from its
// start: it must not come after a plan that ran code of its own.
bool plansMayGiveUpInOrder(std::initializer_list<const ExprPlan*> plans)
{
    bool called = false;
    for (const ExprPlan* p : plans) {
        if (!p)
            continue;
        if (called && !p->calls)
            return false;
        called = called || p->calls;
    }
    return true;
}

// The "next" that closes the "for" of line forLine, when jumping to the line after it
// does what skipping the lines one by one does: the lines between count only their
// "for" and "next", and neither end a block of their own nor stand where an "if" outside
// would jump. -1 otherwise.
qint32 skipTarget(const ProcedureCode& code, int forLine)
{
    int loops = 0, ifs = 0, whens = 0;
    for (int i = forLine + 1; i < static_cast<int>(code.LineTypes.size()); ++i) {
        const TokenLine* line = code.Decoded(i).get();
        const std::uint8_t first = line && !line->empty() ? (*line)[0].code : std::uint8_t(tkEnd);
        if (first == tkNext) {
            // What follows the closing "next" on its line runs once the skip is over.
            if (loops == 0)
                return ifs == 0 && whens == 0 && (line->size() == 1 || (*line)[1].code == tkEnd) ? i + 1 : -1;
            --loops;
            continue;
        }
        if (first == tkFor)
            ++loops;
        // A block's end line does its work even on a skipped line.
        if (first == tkEndSql || first == tkEndPopupMenu || first == tkEndMainMenu || first == tkRBrace)
            return -1;
        switch (code.LineTypes[static_cast<std::size_t>(i)]) {
        case ltIF: ifs += code.IsOneLineIf(i) ? 0 : 1; break;
        case ltELSEIF:
        case ltELSE:
            if (ifs == 0)
                return -1;
            break;
        case ltENDIF:
            if (--ifs < 0)
                return -1;
            break;
        case ltWHEN: ++whens; break;
        case ltENDWHEN:
            if (--whens < 0)
                return -1;
            break;
        default: break;
        }
    }
    return -1;
}

// Appends the whole code of the plan's node; false when it has none. depth is the stack
// depth before the node's code runs.
bool appendWhole(const ExprPlan& plan, int index, WholeCode& out, int depth)
{
    if (index < 0 || depth >= kWholeStackDepth)
        return false;
    const ExprPlanNode& node = plan.nodes[static_cast<std::size_t>(index)];
    switch (node.kind) {
    case ExprPlanNode::Literal:
        if (!node.literal.knowsNumber())
            return false;
        out.push_back({WholeStep::Literal, node.op, 0, node.literal.number()});
        return true;
    case ExprPlanNode::Variable: out.push_back({WholeStep::Variable, 0, node.var, 0}); return true;
    case ExprPlanNode::Indexed:
        if (!appendWhole(plan, node.left, out, depth))
            return false;
        out.push_back({WholeStep::Indexed, 0, node.var, 0});
        return true;
    case ExprPlanNode::Negate:
        if (!appendWhole(plan, node.left, out, depth))
            return false;
        out.push_back({WholeStep::Negate, 0, 0, 0});
        return true;
    case ExprPlanNode::Chain:
        if (!appendWhole(plan, node.left, out, depth))
            return false;
        for (const ExprPlanNode::Step& step : node.steps) {
            if (!appendWhole(plan, step.operand, out, depth + 1))
                return false;
            out.push_back({WholeStep::Operator, step.op, 0, 0});
        }
        return true;
    default: return false;
    }
}

// appendWhole with a call node as a step: true once the call was appended (nothing after
// it but operators), with calls counting the calls appended.
bool appendWholeCalling(const ExprPlan& plan, int index, WholeCode& out, int depth, int& calls)
{
    if (index < 0 || depth >= kWholeStackDepth)
        return false;
    const ExprPlanNode& node = plan.nodes[static_cast<std::size_t>(index)];
    switch (node.kind) {
    case ExprPlanNode::Call:
        if (calls++ > 0)
            return false;
        out.push_back({WholeStep::Call, 0, index, 0});
        return true;
    case ExprPlanNode::Chain:
        if (!appendWholeCalling(plan, node.left, out, depth, calls))
            return false;
        for (const ExprPlanNode::Step& step : node.steps) {
            // Once the call is on the stack, only operators whose result reads its number
            // alone (never its text) follow.
            if (calls > 0 || (step.op != tkPlus && step.op != tkMinus && step.op != tkStar))
                return false;
            if (!appendWholeCalling(plan, step.operand, out, depth + 1, calls))
                return false;
            out.push_back({WholeStep::Operator, step.op, 0, 0});
        }
        return true;
    default: return calls == 0 && appendWhole(plan, index, out, depth);
    }
}

}  // namespace

WholeCode WholeCallingCode(const ExprPlan& plan)
{
    WholeCode code;
    int calls = 0;
    if (!plan.calls || plan.walks || plan.unplanned || !appendWholeCalling(plan, plan.root, code, 0, calls)
        || calls != 1)
        code.clear();
    return code;
}

namespace {

WholeCode wholeCodeOf(const ExprPlan* plan)
{
    WholeCode code;
    if (!plan || plan->calls || !appendWhole(*plan, plan->root, code, 0))
        code.clear();
    return code;
}

Instruction conditional(const ProcedureCode& code, int index, const TokenLine& line, std::uint8_t closing)
{
    const LineCodes codes{line};
    Instruction ins;
    // The targets serve the walk of the line too.
    const bool when = closing == tkDo;
    ins.matched = true;
    ins.target = when ? code.FindWhenTarget(index + 1) : code.FindIfTarget(index + 1);
    if (ins.target >= 0) {
        const int end = when ? code.FindEndWhen(ins.target) : code.FindEndIf(ins.target);
        ins.end = end >= 0 ? end : ins.target;
    }
    // The condition is what stands before its "then" or "do" (TComp::Condition): a call's
    // argument list in it ends there.
    const std::size_t stop = ConditionEnd(line, 1, line.size(), closing);
    const ExprPlan* cond = modelledPlan(line, 1, ins, stop);
    if (!cond)
        return ins;
    if (codes(cond->endPos) != closing)
        return walked(ins, WalkReason::NoClosing, cond->endPos);
    // Statements after "then" or "do" are the walk's: the line opens no block.
    if (codes(cond->endPos + 1) != tkEnd)
        return walked(ins, WalkReason::AfterCondition, cond->endPos + 1);
    ins.op = when ? Op::When : Op::If;
    ins.value = cond;
    ins.calls = cond->calls;
    return ins;
}

Instruction forLoop(const ProcedureCode& code, int index, const TokenLine& line)
{
    const LineCodes codes{line};
    Instruction ins;
    if (codes(1) != tkIdent || codes(2) != tkEq)
        return walked(ins, WalkReason::LoopShape);
    const ExprPlan* start = modelledPlan(line, 3, ins);
    if (!start)
        return ins;
    if (codes(start->endPos) != tkTo)
        return walked(ins, WalkReason::LoopShape, start->endPos);
    const ExprPlan* limit = modelledPlan(line, start->endPos + 1, ins);
    if (!limit)
        return ins;
    const ExprPlan* step = nullptr;
    std::size_t after = limit->endPos;
    if (codes(after) == tkStep) {
        step = modelledPlan(line, after + 1, ins);
        if (!step)
            return ins;
        after = step->endPos;
    }
    if (codes(after) != tkEnd)
        return walked(ins, WalkReason::LoopShape, after);
    if (!plansMayGiveUpInOrder({start, limit, step}))
        return walked(ins, WalkReason::LoopOrder);
    ins.op = Op::For;
    ins.var = line[1].varIndex;
    ins.value = start;
    ins.index = limit;
    ins.step = step;
    ins.calls = start->calls || limit->calls || (step && step->calls);
    ins.target = skipTarget(code, index);
    return ins;
}

Instruction assignment(const TokenLine& line)
{
    const LineCodes codes{line};
    Instruction ins;
    std::size_t eq = 1;
    const ExprPlan* index = nullptr;
    if (codes(1) == tkLBracket) {
        // The index runs first and is given up for the walk when it is no plain number:
        // it must run no code of its own.
        index = modelledPlan(line, 2, ins);
        if (!index)
            return ins;
        if (index->calls)
            return walked(ins, WalkReason::IndexCalls);
        if (codes(index->endPos) != tkRBracket)
            return walked(ins, WalkReason::AssignShape, index->endPos);
        eq = index->endPos + 1;
    }
    if (codes(eq) != tkEq)
        return walked(ins, WalkReason::AssignShape, eq);
    const ExprPlan* value = modelledPlan(line, eq + 1, ins);
    if (!value)
        return ins;
    ins.op = Op::Assign;
    ins.var = line[0].varIndex;
    ins.index = index;
    ins.value = value;
    ins.calls = value->calls;
    return ins;
}

Instruction callStatement(const TokenLine& line)
{
    Instruction ins;
    const ExprPlan& plan = line.plans.findOrAdd(line, 1, line.size(), true);
    if (plan.walks || plan.root < 0) {
        noteWalkedPlan(plan, ins);
        return ins;
    }
    const std::uint8_t kind = line[0].code;
    ins.op = Op::Call;
    ins.callKind = static_cast<std::uint8_t>(kind == tkCallWait ? kCallWaitLine
                                                                : (kind == tkCallNoWait ? kCallNoWaitLine : kCallLine));
    ins.value = &plan;
    ins.calls = true;
    return ins;
}

Instruction instructionOf(const ProcedureCode& code, int index)
{
    const TokenLine* line = code.Decoded(index).get();
    Instruction ins;
    if (code.LineFaults.contains(index))
        return walked(ins, WalkReason::Refused);
    if (!line || line->empty()) {
        ins.op = Op::Nop;
        return ins;
    }
    // A block's lines are collected by the walk, whatever they read like.
    switch (code.LineTypes[static_cast<std::size_t>(index)]) {
    case ltSQL:
    case ltPOPUPMENU:
    case ltMAINMENU: return walked(ins, WalkReason::BlockLine);
    default: break;
    }
    const LineCodes codes{*line};
    const std::uint8_t first = codes(0);
    const bool alone = codes(1) == tkEnd;
    switch (first) {
    case tkElse:
    case tkEndIf:
    case tkEndWhen:
        if (!alone)
            return walked(ins, WalkReason::MoreOnLine, 1);
        ins.op = Op::Nop;
        return ins;
    case tkEndProc:
    case tkReturn:
        if (!alone)
            return walked(ins, WalkReason::MoreOnLine, 1);
        ins.op = Op::End;
        return ins;
    case tkNext:
        if (!alone)
            return walked(ins, WalkReason::MoreOnLine, 1);
        ins.op = Op::Next;
        return ins;
    case tkProc:
    case tkFun: {
        // The walk only reads past the parameter list, which fails only past the most
        // arguments a list may have.
        std::size_t separators = 0;
        for (const Token& t : *line)
            separators += t.code == tkSemicolon || t.code == tkComma;
        if (separators + 1 >= static_cast<std::size_t>(Arguments::kMaxArguments))
            return walked(ins, WalkReason::ManyParameters);
        ins.op = Op::Header;
        return ins;
    }
    case tkIf:
    case tkElseIf: return conditional(code, index, *line, tkThen);
    case tkWhen: return conditional(code, index, *line, tkDo);
    case tkFor: return forLoop(code, index, *line);
    case tkIdent: return assignment(*line);
    case tkCall:
    case tkCallWait:
    case tkCallNoWait: return callStatement(*line);
    default: return walked(ins, WalkReason::Statement, 0);
    }
}

}  // namespace

std::vector<Instruction> BuildInstructions(const ProcedureCode& code)
{
    std::vector<Instruction> out;
    const int count = static_cast<int>(code.Lines.size());
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Instruction ins = instructionOf(code, i);
        ins.plain = !ins.calls && ins.op != Op::Walk && ins.op != Op::Call && ins.op != Op::When;
        // Only plain lines get whole codes: a plan that calls is no whole-number arithmetic.
        if (ins.plain && (ins.op == Op::Assign || ins.op == Op::If)) {
            ins.wholeValue = wholeCodeOf(ins.value);
            if (ins.op == Op::Assign)
                ins.wholeIndex = wholeCodeOf(ins.index);
        }
        // An assignment of a function's result, or of a sum around it.
        if (ins.op == Op::Assign && ins.calls && ins.value) {
            ins.wholeCalling = WholeCallingCode(*ins.value);
            if (!ins.wholeCalling.empty())
                ins.wholeIndex = wholeCodeOf(ins.index);
        }
        out.push_back(ins);
    }
    // A "next" preceded, up to its "for", by whole-number assignments only.
    for (int i = 0; i < count; ++i) {
        if (out[static_cast<std::size_t>(i)].op != Op::Next)
            continue;
        int j = i - 1;
        while (j >= 0 && WholeAssign(out[static_cast<std::size_t>(j)]))
            --j;
        const TokenLine* line = j >= 0 && j < i - 1 ? code.Decoded(j).get() : nullptr;
        if (line && !line->empty() && (*line)[0].code == tkFor)
            out[static_cast<std::size_t>(i)].target = j;
    }
    return out;
}

QString ExplainInstruction(const Instruction& ins)
{
    const auto line = [](qint32 n) { return n >= 0 ? QString::number(n) : QStringLiteral("none"); };
    const auto nodes = [](const ExprPlan* p) { return QStringLiteral("plan(%1)").arg(p ? p->nodes.size() : 0); };
    const QString calls = ins.calls ? QStringLiteral(" calls") : QString();
    switch (ins.op) {
    case Op::Walk: return QStringLiteral("walk");
    case Op::Nop: return QStringLiteral("nop");
    case Op::Header: return QStringLiteral("header");
    case Op::End: return QStringLiteral("end");
    case Op::Assign:
        return QStringLiteral("assign var %1%2 = %3%4")
            .arg(ins.var)
            .arg(ins.index ? QStringLiteral("[%1]").arg(nodes(ins.index)) : QString(), nodes(ins.value), calls);
    case Op::Call: return QStringLiteral("call kind %1 %2").arg(ins.callKind).arg(nodes(ins.value));
    case Op::If:
    case Op::When:
        return QStringLiteral("%1 %2 false-> %3 end %4%5")
            .arg(ins.op == Op::If ? QStringLiteral("if") : QStringLiteral("when"), nodes(ins.value), line(ins.target),
                 line(ins.end), calls);
    case Op::For:
        return QStringLiteral("for var %1 = %2 to %3 step %4 skip-> %5%6")
            .arg(ins.var)
            .arg(nodes(ins.value), nodes(ins.index), ins.step ? nodes(ins.step) : QStringLiteral("1"), line(ins.target),
                 calls);
    case Op::Next:
        return ins.target >= 0 ? QStringLiteral("next, turns on whole numbers from %1").arg(ins.target)
                               : QStringLiteral("next");
    }
    return {};
}

namespace {

QString reasonText(WalkReason why)
{
    switch (why) {
    case WalkReason::None: return QStringLiteral("not modelled");
    case WalkReason::Statement: return QStringLiteral("a statement the instructions do not model");
    case WalkReason::Refused: return QStringLiteral("a line the compiler refused, which fails when it runs");
    case WalkReason::BlockLine: return QStringLiteral("a line of a block the walk collects");
    case WalkReason::MoreOnLine: return QStringLiteral("more follows the keyword on its line");
    case WalkReason::ManyParameters: return QStringLiteral("more parameters than a call may pass");
    case WalkReason::AfterCondition: return QStringLiteral("statements follow then/do on the line");
    case WalkReason::NoClosing: return QStringLiteral("the condition is not followed by then/do");
    case WalkReason::NoExpression: return QStringLiteral("an expression is missing");
    case WalkReason::WalkedOperand:
        return QStringLiteral("an operand that is no plain variable or call by plain name (member, property, "
                              "object, field)");
    case WalkReason::TooDeep: return QStringLiteral("an expression nested too deeply to plan");
    case WalkReason::LoopShape: return QStringLiteral("not of the form: for var = start to limit [step step]");
    case WalkReason::LoopOrder: return QStringLiteral("a bound without calls follows a bound with calls");
    case WalkReason::AssignShape: return QStringLiteral("not of the form: var = value or var[index] = value");
    case WalkReason::IndexCalls: return QStringLiteral("the element index calls code");
    case WalkReason::CallShape: return QStringLiteral("not a plain call by name");
    }
    return {};
}

}  // namespace

QString ExplainLine(const ProcedureCode& code, int line)
{
    const Instruction& ins = code.Instructions[static_cast<std::size_t>(line)];
    if (ins.op != Op::Walk) {
        QString how = QStringLiteral("fast");
        if (ins.plain)
            how += QStringLiteral(", plain");
        if (!ins.wholeValue.empty() || !ins.wholeIndex.empty() || !ins.wholeCalling.empty())
            how += QStringLiteral(", whole numbers");
        if (!ins.wholeCalling.empty())
            how += QStringLiteral(" around its call");
        return QStringLiteral("%1: %2").arg(how, ExplainInstruction(ins));
    }
    QString why = reasonText(ins.why);
    const TokenLine* tokens = code.Decoded(line).get();
    if (tokens && ins.whyToken >= 0 && static_cast<std::size_t>(ins.whyToken) < tokens->size()) {
        const QString& text = (*tokens)[static_cast<std::size_t>(ins.whyToken)].text;
        if (!text.isEmpty())
            why += QStringLiteral(" at \"%1\"").arg(text);
    }
    return QStringLiteral("walk: %1").arg(why);
}

}  // namespace zentra
