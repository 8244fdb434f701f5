#include "script/expression_plan.h"

#include "script/engine.h"
#include "script/native_stack.h"
#include "script/procedure.h"

namespace zentra {

// ---- The plans of a line ----

ExprPlanCache::ExprPlanCache() = default;
ExprPlanCache::~ExprPlanCache() = default;
ExprPlanCache::ExprPlanCache(ExprPlanCache&& other) noexcept : m_plans(std::move(other.m_plans)) {}
ExprPlanCache& ExprPlanCache::operator=(const ExprPlanCache&)
{
    // The tokens copied in get no plan references: the plans are built again.
    std::lock_guard lock(m_lock);
    m_plans.clear();
    return *this;
}
ExprPlanCache& ExprPlanCache::operator=(ExprPlanCache&& other) noexcept
{
    m_plans = std::move(other.m_plans);
    return *this;
}

const ExprPlan& ExprPlanCache::findOrAdd(const TokenLine& line, std::size_t start, std::size_t end)
{
    // A plan once made is never replaced: tokens and shapes point at it.
    std::lock_guard lock(m_lock);
    auto& slot = m_plans[key(start, end)];
    if (!slot) {
        slot = std::make_unique<ExprPlan>(BuildExprPlan(line, start, end));
        slot->rangeEnd = end;
    }
    return *slot;
}

// ---- Building ----

namespace {

bool isLevel2Op(std::uint8_t c)
{
    return (c >= tkPlus && c <= tkNotEq) || c == tkEq;
}
bool isLevel3Op(std::uint8_t c)
{
    return c == tkSlash || c == tkStar || c == tkPercent || c == tkAnd || c == tkOr;
}

// Reads the tokens as TComp's grammar levels read them (see evaluator.cpp), step by step:
// m_pos is the current token, next() is GetToken. Each level gives the node it read.
class PlanBuilder {
public:
    PlanBuilder(const TokenLine& line, std::size_t start, std::size_t end)
        : m_line(line), m_pos(start), m_end(std::min(end, line.size()))
    {}

    ExprPlan build()
    {
        m_plan.root = level2();
        m_plan.endPos = m_pos;
        if (m_tooDeep) {
            // Too deep to plan on this stack: the walk reads the expression and ends the
            // statement with its range error.
            m_plan.nodes.clear();
            m_plan.root = -1;
            m_plan.walks = true;
            m_plan.unplanned = true;
        }
        return std::move(m_plan);
    }

private:
    std::uint8_t codeAt(std::size_t p) const { return p < m_end ? m_line[p].code : std::uint8_t(tkEnd); }
    std::uint8_t code() const { return codeAt(m_pos); }
    void next()
    {
        if (m_pos < m_end)
            ++m_pos;
    }
    int add(ExprPlanNode node)
    {
        m_plan.nodes.push_back(std::move(node));
        return static_cast<int>(m_plan.nodes.size()) - 1;
    }
    // Whether the nesting may go one level deeper; once the stack runs low the rest of
    // the expression is only skipped.
    bool deeper()
    {
        if (!m_tooDeep && NativeStackLow())
            m_tooDeep = true;
        return !m_tooDeep;
    }
    // The loop of levels 2 and 3: an operand, then operator and operand while the
    // operators are the level's.
    int chain(bool (*isOp)(std::uint8_t), int (PlanBuilder::*operand)())
    {
        const int first = (this->*operand)();
        if (!isOp(code()))
            return first;
        ExprPlanNode n;
        n.kind = ExprPlanNode::Chain;
        n.left = first;
        while (isOp(code())) {
            const std::uint8_t op = code();
            next();
            n.steps.push_back({op, (this->*operand)()});
        }
        return add(std::move(n));
    }
    int level2() { return chain(isLevel2Op, &PlanBuilder::level3); }
    int level3() { return chain(isLevel3Op, &PlanBuilder::level4); }
    int level4()
    {
        const int first = level5();
        if (code() != tkCaret)
            return first;
        next();
        if (!deeper())
            return first;
        ExprPlanNode n;
        n.kind = ExprPlanNode::Chain;
        n.left = first;
        n.steps.push_back({tkCaret, level4()});  // "^" binds to the right
        return add(std::move(n));
    }
    int level5()
    {
        const std::uint8_t sign = code() == tkPlus || code() == tkMinus ? code() : 0;
        if (sign)
            next();
        const int n = level6();
        if (sign != tkMinus)
            return n;
        ExprPlanNode neg;
        neg.kind = ExprPlanNode::Negate;
        neg.left = n;
        return add(std::move(neg));
    }
    int level6()
    {
        const std::uint8_t c = code();
        if (c == tkLParen) {
            next();
            if (!deeper()) {
                m_pos = m_end;
                return add(ExprPlanNode{});
            }
            const int n = level2();
            next();  // the ")" or, in a faulty text, whatever stands in its place
            return n;
        }
        if (c == tkIdent)
            return identifier();
        ExprPlanNode n;
        if (c == tkNumber || c == tkString) {
            n.kind = ExprPlanNode::Literal;
            n.op = c == tkNumber ? 1 : 2;
            const QString& text = m_line[m_pos].text;
            n.literal = ScriptValue(text, PlainWholeNumber(text));
        }
        next();
        return add(std::move(n));
    }

    int identifier()
    {
        const std::size_t at = m_pos;
        const Token& t = m_line[at];
        const std::uint8_t after = codeAt(at + 1);
        if (t.plainName && after != tkLBracket && after != tkLParen) {
            next();
            ExprPlanNode n;
            n.kind = ExprPlanNode::Variable;
            n.var = t.varIndex;
            return add(std::move(n));
        }
        const std::size_t nodesBefore = m_plan.nodes.size();
        next();
        bool call = false;
        if (code() == tkLBracket) {
            next();
            const int index = level2();
            // The token after the one that stands for "]" decides whether a call follows.
            call = codeAt(m_pos < m_end ? m_pos + 1 : m_end) == tkLParen;
            next();
            if (t.plainName && !call) {
                ExprPlanNode n;
                n.kind = ExprPlanNode::Indexed;
                n.var = t.varIndex;
                n.left = index;
                return add(std::move(n));
            }
        } else {
            call = code() == tkLParen;
        }
        // The walk reads this operand again, index included.
        m_plan.nodes.resize(nodesBefore);
        // A call's argument list runs to the end of the expression text.
        if (call)
            m_pos = m_end;
        ExprPlanNode n;
        n.kind = ExprPlanNode::Walked;
        n.pos = at;
        m_plan.walks = true;
        return add(std::move(n));
    }

    const TokenLine& m_line;
    std::size_t m_pos;
    std::size_t m_end;
    ExprPlan m_plan;
    bool m_tooDeep = false;
};

}  // namespace

ExprPlan BuildExprPlan(const TokenLine& line, std::size_t start, std::size_t end)
{
    return PlanBuilder(line, start, end).build();
}

// ---- Running ----

namespace {

const ExprPlan& planOf(const TokenLine& line, std::size_t start, std::size_t end)
{
    // The token keeps the plan it was last asked for: the common case reads it without a
    // lock. Whoever stores a plan stores a whole one, kept by the line for its life.
    std::atomic<const ExprPlan*>& ref = line[start].plan.plan;
    const ExprPlan* plan = ref.load(std::memory_order_acquire);
    if (plan && plan->rangeEnd == end)
        return *plan;
    plan = &line.plans.findOrAdd(line, start, end);
    ref.store(plan, std::memory_order_release);
    return *plan;
}

}  // namespace

const ExprPlan& TComp::PlanOf(const TokenLine& line, std::size_t start)
{
    return planOf(line, start, line.size());
}

const ExprPlan& PlanOfRange(const TokenLine& line, std::size_t start, std::size_t end)
{
    return planOf(line, start, std::min(end, line.size()));
}

void WorkOutLineShape(const TokenLine& line)
{
    LineShape& shape = line.shape;
    if (shape.kind != LineShape::Unknown)
        return;
    const std::size_t n = line.size();
    const auto code = [&](std::size_t i) { return i < n ? line[i].code : std::uint8_t(tkEnd); };
    shape.kind = LineShape::Other;
    if (code(0) == tkNext && code(1) == tkEnd) {
        shape.kind = LineShape::Next;
    } else if (code(0) == tkIdent) {
        // The tokens ExecAssignment reads: the name, "[" index "]" or nothing, "=".
        std::size_t eq = 1;
        if (code(1) == tkLBracket) {
            shape.index = &TComp::PlanOf(line, 2);
            eq = !shape.index->walks && code(shape.index->endPos) == tkRBracket ? shape.index->endPos + 1 : 0;
        }
        if (eq && code(eq) == tkEq && code(eq + 1) != tkEnd) {
            shape.value = &TComp::PlanOf(line, eq + 1);
            if (!shape.value->walks)
                shape.kind = LineShape::Assignment;
        }
    }
}

const ExprPlan* TComp::planHere()
{
    // Plans serve compiled lines of a procedure; a traced run writes each level as it
    // walks, so it walks.
    if (m_mode != 0 || !m_fromLine || !m_pushback.empty() || !owner || tracing())
        return nullptr;
    const ExprPlan* plan = &planOf(*m_line, m_pos - 1, m_end);
    return plan->unplanned ? nullptr : plan;
}

bool TComp::EvaluatePlanned(const ExprPlan& plan, ScriptValue& value, int& exprType)
{
    struct Detach {
        bool& flag;
        explicit Detach(bool& f) : flag(f) { flag = true; }
        ~Detach() { flag = false; }
    } detach(m_detached);
    return runNode(plan, plan.root, value, exprType);
}

void TComp::runPlan(const ExprPlan& plan, ScriptValue& value, int& exprType)
{
    runNode(plan, plan.root, value, exprType);
    // The token after the expression becomes the current one, as after the walk.
    m_pushback.clear();
    m_pos = plan.endPos;
    GetToken();
}

bool TComp::runNode(const ExprPlan& plan, int index, ScriptValue& value, int& exprType)
{
    const ExprPlanNode& node = plan.nodes[static_cast<std::size_t>(index)];
    switch (node.kind) {
    case ExprPlanNode::Literal:
        if (node.literal.knowsNumber())
            value.setWholeNumber(node.literal.number());
        else
            value = node.literal;
        exprType = node.op;
        return true;
    case ExprPlanNode::Empty: value.setText(QString()); return true;
    case ExprPlanNode::Variable: return readVariable(node.var, 0, value, exprType);
    case ExprPlanNode::Indexed: {
        RequireNativeStackForNesting();
        ScriptValue element;
        return runNode(plan, node.left, element, exprType)
               && readVariable(node.var, elementOf(element), value, exprType);
    }
    case ExprPlanNode::Negate:
        RequireNativeStackForNesting();
        if (!runNode(plan, node.left, value, exprType))
            return false;
        negate(value);
        return true;
    case ExprPlanNode::Chain: {
        RequireNativeStackForNesting();
        if (!runNode(plan, node.left, value, exprType))
            return false;
        for (const ExprPlanNode::Step& step : node.steps) {
            ScriptValue right;
            if (!runNode(plan, step.operand, right, exprType))
                return false;
            arith(step.op, value, exprType, right);
        }
        return true;
    }
    case ExprPlanNode::Walked: {
        m_pushback.clear();
        m_pos = node.pos;
        GetToken();
        // The walk receives the value as it stands: an identifier that names nothing
        // leaves it unchanged.
        QString text = value.takeText();
        Level6(text, exprType);
        value.setText(std::move(text));
        return true;
    }
    }
    return true;
}

}  // namespace zentra
