#include "script/expression_plan.h"

#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/native_stack.h"
#include "script/procedure.h"
#include "script/report_page.h"

#include <QVarLengthArray>

#include <algorithm>

namespace zentra {

// ---- Call sites ----

// What a call node's name called when it was last looked for: a built-in function, or a
// nested procedure of the caller's library by its index, or (neither) the general way by
// name. Found with the engine's built-in functions at `version` and never changed: a
// newer version finds it again.
struct CallTarget {
    const ScriptEngine* engine = nullptr;
    std::uint64_t version = 0;
    std::shared_ptr<FunctionHandler> function;
    std::shared_ptr<CommandHandler> command;
    int sibling = -1;
    // The sibling's name as the library held it (its data shared): a library frame whose
    // name at that index is still this very text needs no comparison of names.
    QString siblingName;
};

struct CallSite {
    QString name;
    int argCount = 0;
    // A call statement: the name is looked for among the commands, not the functions.
    bool statement = false;
    // The by-reference pairs ReadArguments records: each identifier of an argument with
    // the argument's place (from 1).
    std::vector<qint32> refCallers, refCallees;
    // Every argument is a plain whole number or string literal, a plain variable or
    // empty, and there are few: a sibling takes them without an argument list
    // (TComp::runPassedCall).
    bool passesValues = false;
    // Runs on many threads read the current target; one that finds it out of date makes
    // a new one. Targets are kept with the site (a few: the built-ins change at start-up),
    // so a run still reading an older one is never left with a freed one.
    std::atomic<const CallTarget*> current{nullptr};
    std::mutex lock;
    std::vector<std::unique_ptr<const CallTarget>> kept;
    static constexpr std::size_t kMaxKept = 8;
};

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

const ExprPlan& ExprPlanCache::findOrAdd(const TokenLine& line, std::size_t start, std::size_t end, bool callStatement)
{
    // A plan once made is never replaced: tokens and instructions point at it.
    std::lock_guard lock(m_lock);
    auto& slot = m_plans[key(start, end, callStatement)];
    if (!slot) {
        slot = std::make_unique<ExprPlan>(callStatement ? BuildCallStatementPlan(line, start, end)
                                                        : BuildExprPlan(line, start, end));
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
        return finish();
    }

    ExprPlan buildCallStatement()
    {
        const std::size_t at = m_pos;
        const bool plain = code() == tkIdent && codeAt(at + 1) == tkLParen && !m_line[at].text.contains(u'.');
        if (!plain) {
            m_plan.walks = true;
            return std::move(m_plan);
        }
        m_pos = at + 1;
        m_plan.root = callNode(at, true);
        return finish();
    }

private:
    ExprPlan finish()
    {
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
        if (call && m_pos == at + 1 && !t.text.contains(u'.'))
            return callNode(at);
        ExprPlanNode n;
        n.kind = ExprPlanNode::Walked;
        n.pos = at;
        n.end = m_end;
        // A call's argument list runs to the end of the expression text.
        if (call)
            m_pos = m_end;
        m_plan.walks = true;
        return add(std::move(n));
    }

    // A call by a name without a member part (a built-in function or a procedure), its
    // "(" current. Its argument list runs to the end of the range and splits at every ";"
    // and "," (ReadArguments): each argument is planned over its own tokens.
    int callNode(std::size_t at, bool statement = false)
    {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        std::size_t from = m_pos + 1;
        for (std::size_t p = from; p <= m_end; ++p) {
            if (p == m_end || codeAt(p) == tkSemicolon || codeAt(p) == tkComma) {
                ranges.emplace_back(from, p);
                from = p + 1;
            }
        }
        if (ranges.size() > static_cast<std::size_t>(Arguments::kMaxArguments) || !deeper()) {
            // The walk reads it (and fails it as it does).
            ExprPlanNode n;
            n.kind = ExprPlanNode::Walked;
            n.pos = at;
            n.end = m_end;
            m_pos = m_end;
            m_plan.walks = true;
            return add(std::move(n));
        }
        auto site = std::make_shared<CallSite>();
        site->name = m_line[at].text;
        site->argCount = static_cast<int>(ranges.size());
        site->statement = statement;
        ExprPlanNode n;
        n.kind = ExprPlanNode::Call;
        const std::size_t end = m_end;
        for (std::size_t a = 0; a < ranges.size(); ++a) {
            const auto [s, e] = ranges[a];
            for (std::size_t p = s; p < e; ++p) {
                if (m_line[p].code == tkIdent) {
                    site->refCallers.push_back(m_line[p].varIndex);
                    site->refCallees.push_back(static_cast<qint32>(a) + 1);
                }
            }
            if (s == e) {
                n.args.push_back(-1);
                continue;
            }
            m_pos = s;
            m_end = e;
            n.args.push_back(level2());
            m_end = end;
        }
        m_pos = m_end;
        site->passesValues = n.args.size() <= static_cast<std::size_t>(TProcedure::kMaxPassedValues)
                             && std::all_of(n.args.begin(), n.args.end(), [this](int a) {
                                    if (a < 0)
                                        return true;
                                    const ExprPlanNode& operand = m_plan.nodes[static_cast<std::size_t>(a)];
                                    return operand.kind == ExprPlanNode::Variable
                                           || (operand.kind == ExprPlanNode::Literal
                                               && (operand.op == 2 || operand.literal.knowsNumber()));
                                });
        n.call = std::move(site);
        m_plan.calls = true;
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

ExprPlan BuildCallStatementPlan(const TokenLine& line, std::size_t start, std::size_t end)
{
    return PlanBuilder(line, start, end).buildCallStatement();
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
        bool was;
        Detach(bool& f, bool on) : flag(f), was(f) { flag = on; }
        ~Detach() { flag = was; }
    } detach(m_detached, !plan.calls);
    if (!plan.calls && owner)
        owner->SyncCells();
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
        else if (node.op == 1)
            value.setText(LiteralNumberText(node.literal.text(), m_engine.format()));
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
        // The walk reads the operand's range (an argument's, inside a call's arguments).
        struct RangeEnd {
            std::size_t& end;
            std::size_t was;
            ~RangeEnd() { end = was; }
        } rangeEnd{m_end, m_end};
        m_pushback.clear();
        m_pos = node.pos;
        m_end = node.end;
        GetToken();
        // The walk receives the value as it stands: an identifier that names nothing
        // leaves it unchanged.
        QString text = value.takeText();
        Level6(text, exprType);
        value.setText(std::move(text));
        return true;
    }
    case ExprPlanNode::Call: return runCall(plan, node, value, exprType);
    }
    return true;
}

Arguments& TComp::callArgumentList()
{
    if (m_callArgs.size() <= m_callDepth)
        m_callArgs.push_back(std::make_unique<Arguments>());
    return *m_callArgs[m_callDepth];
}

bool TComp::callArguments(const ExprPlan& plan, const ExprPlanNode& node, Arguments& args)
{
    // What ReadArguments does: the caller's by-reference pairs are cleared, the arguments
    // read in order (a call inside one records pairs of its own), and then the pairs of
    // this list recorded.
    const CallSite& site = *node.call;
    args.clear();
    if (owner)
        owner->ClearCallReferences();
    // A slot that holds the very text it is to get (the same handle or literal as at the
    // last call) keeps it: no reference to let go and take again.
    const auto pass = [](QString& slot, const QString& text) {
        if (slot.constData() != text.constData() || slot.size() != text.size())
            slot = text;
    };
    const bool reportPage = CurrentReportPage() != nullptr;
    for (std::size_t a = 0; a < node.args.size(); ++a) {
        const int slot = static_cast<int>(a);
        if (node.args[a] < 0) {
            args.reuse(slot).clear();
            continue;
        }
        // A literal or a stored variable passes its text as it is held, or its whole
        // number when no one has written its text yet (no new text written from it).
        const ExprPlanNode& operand = plan.nodes[static_cast<std::size_t>(node.args[a])];
        if (operand.kind == ExprPlanNode::Literal) {
            // Two calls, not one with a conditional operand: that would copy the literal's
            // text into a temporary (a reference taken and let go at every call).
            if (operand.literal.knowsNumber())
                args.setWholeText(slot, operand.literal.text(), operand.literal.number());
            else if (operand.op == 1)
                pass(args.reuse(slot), LiteralNumberText(operand.literal.text(), m_engine.format()));
            else
                pass(args.reuse(slot), operand.literal.text());
            continue;
        }
        // While a report page renders, its cells and fields go before variables (readVariable).
        if (operand.kind == ExprPlanNode::Variable && owner && !reportPage) {
            if (const TVar* stored = owner->StoredElementVar(operand.var, 0)) {
                // A plain whole number goes with its number, its text written or not.
                const double number = stored->Values.number(0);
                if (std::isnan(number))
                    pass(args.reuse(slot), stored->Values[0]);
                else if (!std::isnan(stored->Values.pendingWholeNumber(0)))
                    args.setWholeNumber(slot, number);
                else
                    args.setWholeText(slot, stored->Values[0], number);
                continue;
            }
        }
        ScriptValue argument;
        int argumentType = 0;
        if (!runNode(plan, node.args[a], argument, argumentType))
            return false;
        if (argument.textPending() && argument.knowsNumber())
            args.setWholeNumber(slot, argument.number());
        else
            args.reuse(slot) = argument.takeText();
    }
    // A call inside an argument recorded pairs of its own: they are replaced.
    if (owner)
        owner->SetCallReferences(site.refCallers, site.refCallees);
    return true;
}

const CallTarget& TComp::callTarget(CallSite& site, std::unique_ptr<const CallTarget>& unkept)
{
    const std::uint64_t version = site.statement ? m_engine.commands().version() : m_engine.functions().version();
    const CallTarget* target = site.current.load(std::memory_order_acquire);
    if (target && target->engine == &m_engine && target->version == version)
        return *target;
    auto found = std::make_unique<CallTarget>();
    found->engine = &m_engine;
    found->version = version;
    if (site.statement)
        found->command = m_engine.commands().find(site.name);
    else
        found->function = m_engine.functions().find(site.name);
    if (!found->command && !found->function && owner && owner->owner()) {
        found->sibling = owner->owner()->IndexOfSubProcedure(site.name);
        if (found->sibling >= 0)
            found->siblingName = owner->owner()->subNames()[static_cast<std::size_t>(found->sibling)];
    }
    target = found.get();
    std::lock_guard lock(site.lock);
    if (site.kept.size() < CallSite::kMaxKept) {
        site.kept.push_back(std::move(found));
        site.current.store(target, std::memory_order_release);
    } else {
        unkept = std::move(found);
    }
    return *target;
}

TProcedure* TComp::siblingCallee(const CallTarget& target, const CallSite& site) const
{
    // CallUserProcedure looks first among the caller's siblings; the index found before is
    // taken while it still names the procedure.
    TProcedure* library = owner ? owner->owner() : nullptr;
    const int i = target.sibling;
    if (!library || i < 0 || i >= library->SubCount() || static_cast<std::size_t>(i) >= library->subNames().size()
        || static_cast<std::size_t>(i) >= library->subProcedures().size())
        return nullptr;
    const QString& name = library->subNames()[static_cast<std::size_t>(i)];
    const bool kept = name.constData() == target.siblingName.constData() && name.size() == target.siblingName.size();
    if (!kept && name != site.name && name.compare(site.name, Qt::CaseInsensitive) != 0)
        return nullptr;
    return library->subProcedures()[static_cast<std::size_t>(i)].get();
}

bool TComp::runSibling(const CallTarget& target, const CallSite& site, const Arguments& args, ScriptValue& result)
{
    TProcedure* callee = siblingCallee(target, site);
    if (!callee)
        return false;
    if (!callee->RunForCall(site.argCount, args, session, result, this))
        result.setText(QString());
    return true;
}

bool TComp::runPassedCall(const ExprPlan& plan, const ExprPlanNode& node, ScriptValue& value)
{
    // What callArguments and runSibling do for a call whose arguments are literals and
    // stored variables, each read straight for its parameter. Reading them runs no code,
    // so the target is found first, and anything else gives up before a change.
    CallSite& site = *node.call;
    if (CurrentReportPage())
        return false;
    std::unique_ptr<const CallTarget> unkept;
    const CallTarget& target = callTarget(site, unkept);
    if (target.function || target.sibling < 0)
        return false;
    TProcedure* callee = siblingCallee(target, site);
    if (!callee || !callee->CanTakePassedValues())
        return false;
    static const QString empty;
    // Filled as read; a variable's text is copied, for a parameter written before it is
    // passed may be that very variable.
    PassedValue values[TProcedure::kMaxPassedValues];
    QVarLengthArray<QString, TProcedure::kMaxPassedValues> texts;
    for (std::size_t a = 0; a < node.args.size(); ++a) {
        PassedValue& passed = values[a];
        if (node.args[a] < 0) {
            passed = {PassedValue::Text, 0, &empty};
            continue;
        }
        const ExprPlanNode& operand = plan.nodes[static_cast<std::size_t>(node.args[a])];
        if (operand.kind == ExprPlanNode::Literal) {
            passed = {operand.literal.knowsNumber() ? PassedValue::WholeText : PassedValue::Text,
                      operand.literal.number(), &operand.literal.text()};
            continue;
        }
        const TVar* stored = owner->StoredElementVar(operand.var, 0);
        if (!stored)
            return false;
        // A plain whole number goes as its number: its text is written from it alone.
        const double number = stored->Values.number(0);
        if (!std::isnan(number)) {
            passed = {PassedValue::WholeNumber, number, nullptr};
            continue;
        }
        texts.append(stored->Values[0]);
        passed = {PassedValue::Text, 0, &texts.back()};
    }
    // The pairs callArguments records for the list (no call inside it records its own).
    owner->SetCallReferences(site.refCallers, site.refCallees);
    if (!callee->RunForPassedCall(site.argCount, values, *this, value))
        value.setText(QString());
    return true;
}

namespace {

// Whether the site's current target is a built-in function of this engine: a built-in
// takes no passed values, so a loop that calls one does not look for its target twice.
bool callsKnownFunction(const CallSite& site, ScriptEngine& engine)
{
    const CallTarget* target = site.current.load(std::memory_order_acquire);
    return target && target->function && target->engine == &engine && target->version == engine.functions().version();
}

// Counts a call in progress for as long as it runs, however it ends.
struct CallDepthGuard {
    std::size_t& depth;
    explicit CallDepthGuard(std::size_t& d) : depth(d) { ++depth; }
    ~CallDepthGuard() { --depth; }
};

}  // namespace

bool TComp::runCall(const ExprPlan& plan, const ExprPlanNode& node, ScriptValue& value, int& exprType)
{
    // What the walk does for a call (Primitive, TryFunctionCall, CallBuiltinFunction), with
    // the arguments read from their plans and the called name looked for once.
    RequireNativeStackForNesting();
    CallSite& site = *node.call;
    if (site.passesValues && owner && !callsKnownFunction(site, m_engine)) {
        if (runPassedCall(plan, node, value)) {
            // A user procedure's result is a text (type code 1).
            exprType = ExprTypeOfTypeCode(1);
            return true;
        }
        ++RunState().QuickWayExits.passedValues;
    }
    ++RunState().QuickWayExits.argumentLists;
    Arguments& args = callArgumentList();
    const CallDepthGuard depth(m_callDepth);
    if (!callArguments(plan, node, args))
        return false;
    std::unique_ptr<const CallTarget> unkept;
    const CallTarget& target = callTarget(site, unkept);
    if (target.function) {
        QString result;
        int typeCode = 1;
        FunctionCall call{m_engine, args,   site.argCount, *this,     owner, session,
                          control,  result, typeCode,      site.name, &value};
        (*target.function)(call);
        if (!call.numberGiven)
            value.setText(std::move(result));
        exprType = ExprTypeOfTypeCode(typeCode);
        return true;
    }
    // A user procedure's result is a text (type code 1).
    exprType = ExprTypeOfTypeCode(1);
    if (runSibling(target, site, args, value))
        return true;
    QString result;
    m_engine.CallUserProcedure(site.name, site.argCount, args, 1, *this, control, session, result);
    value.setText(std::move(result));
    return true;
}

void TComp::RunCallStatement(const ExprPlan& plan, ControlRef statementControl, int waitFlag)
{
    // What ScriptEngine::ExecuteCall does for a call by a plain name, with the arguments
    // read from their plans and the called name looked for once.
    const ExprPlanNode& node = plan.nodes[static_cast<std::size_t>(plan.root)];
    CallSite& site = *node.call;
    ControlRef form = statementControl ? statementControl : m_engine.host().CurrentForm();
    Arguments& args = callArgumentList();
    const CallDepthGuard depth(m_callDepth);
    {
        struct Control {
            ControlRef& slot;
            ControlRef was;
            ~Control() { slot = was; }
        } restore{control, control};
        control = statementControl;
        callArguments(plan, node, args);
    }
    std::unique_ptr<const CallTarget> unkept;
    const CallTarget& target = callTarget(site, unkept);
    if (target.command) {
        CommandCall call{m_engine, args, site.argCount, *this, owner, form, form, session, waitFlag, site.name};
        (*target.command)(call);
        return;
    }
    ScriptValue dropped;
    if (runSibling(target, site, args, dropped))
        return;
    QString result;
    m_engine.CallUserProcedure(site.name, site.argCount, args, 0, *this, statementControl, session, result);
}

}  // namespace zentra
