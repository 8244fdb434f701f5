// The line compiler: source lines to token lines, line types, nested procedures of a
// library, the branch table and the code blocks that agent code collects.

#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"
#include "script/script_error.h"

namespace zentra {

namespace {

constexpr int kMaxSourceLine = 2000;
// A compiled line costs about two kilobytes (source, compiled text, tokens, the plans of
// its expressions): a text longer than this is refused whole rather than let one script
// take gigabytes.
constexpr int kMaxLines = 250'000;
const QString kLineBreak = QStringLiteral("\r\n");

QString trimLeadingBlanksAndControls(const QString& line)
{
    int i = 0;
    while (i < line.size() && line[i].unicode() <= u' ')
        ++i;
    return line.mid(i);
}

int agentNumber(ScriptAgent* agent, const QString& name, int element)
{
    QString v;
    if (!agent || !agent->GetVar(name, v, element))
        return 0;
    return static_cast<int>(StrToInt64Safe(v, 0));
}

void agentSet(ScriptAgent* agent, const QString& name, const QString& value, int element)
{
    if (agent)
        agent->SetVar(name, value, element);
}

// The value of an option "NAME=value" in a ";"-separated option text.
QString optionValue(const QString& options, const QString& name)
{
    for (const QString& item : options.split(u';')) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq > 0 && item.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1).trimmed();
    }
    return {};
}

}  // namespace

// The blocks the compiler is inside while it reads the text, and the text it collects for
// the agent and code blocks: the compiler's alone, never the run's.
struct CompilerBlocks {
    bool InSqlBlock = false, InPopupMenuBlock = false, InMainMenuBlock = false, InCommentBlock = false;
    bool InOrvoScriptBlock = false, InSubactivityBlock = false, InValidationBlock = false, InInstructionsBlock = false,
         InBeforeAssignBlock = false, InAgentInfoBlock = false, InActionBlock = false, InEventsBlock = false;
    QString BlockVarName;
    QString BlockText;
    QString AgentInfoText, ActionText, EventsText;
};

void TProcedure::Compile(TZThread* session)
{
    if (m_engine.host().Setting(QStringLiteral("Compile Script")) == 2)
        return;
    for (auto& sub : m_subProcedures)
        if (sub->m_inCache)
            m_engine.code().Remove(sub.get());
    m_subProcedures.clear();
    m_subNames.clear();
    m_subCount = 0;
    m_subIndex = -1;
    // The compiler writes a new code; runs still on the old one finish on it.
    m_build = std::make_shared<ProcedureCode>();
    ProcedureCode& built = *m_build;
    built.Lines = code().Lines;
    if (built.Lines.size() > kMaxLines) {
        m_engine.host().WriteTrace(QStringLiteral("Compile : %1 has %2 lines, more than the %3 a script may have; "
                                                  "nothing of it is compiled")
                                       .arg(m_name)
                                       .arg(built.Lines.size())
                                       .arg(kMaxLines));
        built.Lines.clear();
    }
    built.SourceLines = built.Lines;
    built.LineTypes.assign(static_cast<std::size_t>(built.Lines.size()), ltUNDEFINED);
    // A new compilation builds the branch table afresh.
    m_frame.Branches.assign(1, TBranch{});
    m_frame.CurrentBranch = 0;
    m_frame.NextGroupId = 1;
    m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)].StartLine = 0;
    CompilerBlocks blocks;
    m_compileErrors.clear();
    for (int i = 0; i < built.SourceLines.size(); ++i) {
        SetActiveLine(i);
        try {
            CompileLine(session, blocks);
        } catch (const std::exception& e) {
            m_compileErrors << QStringLiteral("Line %1: %2").arg(i + 1).arg(ExceptionMessage(e));
            m_engine.host().WriteTrace(QStringLiteral("Compile : %1 in line %2 of %3 %4")
                                           .arg(ExceptionMessage(e))
                                           .arg(i)
                                           .arg(m_name, built.SourceLines[i]));
        }
    }
    m_frame.CurrentBranch = 0;
    publishBuilt();
    for (auto& sub : m_subProcedures)
        sub->publishBuilt();
    // Public nested procedures enter the cache once their code is whole.
    for (auto& sub : m_subProcedures)
        if (sub->m_inCache)
            m_engine.code().AddBorrowed(sub.get());
}

// One source line being compiled into the procedure (or into the nested procedure whose
// lines are being read): a line inside an open block is collected or closes it, any other
// line is a statement read token by token. One function per kind of line.
class LineCompiler {
public:
    LineCompiler(TProcedure& procedure, CompilerBlocks& blocks);
    void Compile();

private:
    // The line by the block it belongs to.
    void Statements();
    // The open block a line belongs to, in the order they are looked at.
    enum class Open { None, SqlOrMenu, OrvoScript, Subactivity, AgentCode, InfoOrEvents, Action, Comment };
    Open OpenBlock() const;
    void SqlOrMenuLine();
    void OrvoScriptLine();
    void SubactivityLine();
    void AgentCodeLine();
    void InfoOrEventsLine();
    void ActionLine();
    void CommentLine();
    // A statement: its tokens, and what its first token and its hooks declare.
    void Statement();
    void FirstToken(std::uint8_t code);
    void OpenProcedure(std::uint8_t code);
    void CloseProcedure();
    void TokenHook(std::uint8_t code);
    void MarkBranch(std::uint8_t code);
    void NamedBlock(std::uint8_t code);
    void StartActivity(const QString& text);
    void StartSubactivity(const QString& text);
    void NameProcedure();
    void EmitToken();

    // The first token of the line, read on its own.
    std::uint8_t FirstTokenCode() const;
    void Store(TLineType type);
    void StoreEmpty(TLineType type);
    void StoreSeparatorOnly();
    void StoreCode(std::uint8_t code, TLineType type);
    // A line of the open block's text.
    void Collect();

    TProcedure& m_procedure;
    CompilerBlocks& m_blocks;
    ProcedureCode& m_built;
    const QString m_source;
    TComp m_lex;
    // The procedure the line is stored into: a nested one, this one, or none between the
    // nested procedures of a library.
    TProcedure* m_target;
    TokenLine m_tokens;
    bool m_nameNext = false;
    bool m_headerMode = false;
    // Where the line was stored (the index in the target's code), once it is.
    bool m_stored = false;
    int m_storedAt = -1;
    // The code the line went into: the nested procedure's or this one's.
    ProcedureCode& storedCode();
};

namespace {

// The agent code blocks whose lines are kept as one text of the agent's.
struct AgentCodeBlock {
    bool CompilerBlocks::*flag;
    std::uint8_t closing;
    TLineType type;
    const char* head;  // text before the collected lines; null: none
    const char* variable;
};
const AgentCodeBlock kAgentCodeBlocks[] = {
    {&CompilerBlocks::InValidationBlock, tkEndBpmValidation, ltEND_BPM_VALIDATION, "proc OnClickValid()",
     "__validation_code"},
    {&CompilerBlocks::InInstructionsBlock, tkEndBpmInstructions, ltEND_BPM_INSTRUCTIONS, nullptr,
     "__instructions_code"},
    {&CompilerBlocks::InBeforeAssignBlock, tkEndBpmBeforeAssign, ltEND_BPM_BEFOREASSIGN, "proc OnBeforeAssign()",
     "__beforeassign_code"},
};

}  // namespace

void TProcedure::CompileLine(TZThread* session, CompilerBlocks& blocks)
{
    Q_UNUSED(session);
    LineCompiler(*this, blocks).Compile();
}

LineCompiler::LineCompiler(TProcedure& procedure, CompilerBlocks& blocks)
    : m_procedure(procedure), m_blocks(blocks), m_built(procedure.building()),
      m_source(m_built.SourceLines[procedure.m_frame.ActiveLine].left(kMaxSourceLine)), m_lex(procedure.m_engine),
      m_target(procedure.m_subIndex != -1
                   ? procedure.m_subProcedures[static_cast<std::size_t>(procedure.m_subIndex)].get()
                   : nullptr)
{
    m_lex.SetText(m_source);
}

void LineCompiler::Compile()
{
    if (m_source.startsWith(u'*')) {
        StoreEmpty(ltUNDEFINED);
        return;
    }
    try {
        Statements();
    } catch (const std::exception& e) {
        // The line is kept where it stands, with what was read of it, so that the lines
        // around it keep their places and blocks; running it fails with the reason.
        if (!m_stored)
            Store(m_tokens.empty() ? ltUNDEFINED : LineTypeOfFirstToken(m_tokens.front().code));
        if (m_storedAt >= 0)
            storedCode().LineFaults.insert(m_storedAt, ExceptionMessage(e));
        throw;
    }
}

ProcedureCode& LineCompiler::storedCode()
{
    return m_target && m_target != &m_procedure ? m_target->building() : m_built;
}

void LineCompiler::Statements()
{
    switch (OpenBlock()) {
    case Open::None: Statement(); break;
    case Open::SqlOrMenu: SqlOrMenuLine(); break;
    case Open::OrvoScript: OrvoScriptLine(); break;
    case Open::Subactivity: SubactivityLine(); break;
    case Open::AgentCode: AgentCodeLine(); break;
    case Open::InfoOrEvents: InfoOrEventsLine(); break;
    case Open::Action: ActionLine(); break;
    case Open::Comment: CommentLine(); break;
    }
}

LineCompiler::Open LineCompiler::OpenBlock() const
{
    const CompilerBlocks& b = m_blocks;
    if (b.InSqlBlock || b.InPopupMenuBlock || b.InMainMenuBlock)
        return Open::SqlOrMenu;
    if (b.InOrvoScriptBlock)
        return Open::OrvoScript;
    if (b.InSubactivityBlock)
        return Open::Subactivity;
    for (const AgentCodeBlock& code : kAgentCodeBlocks)
        if (b.*code.flag)
            return Open::AgentCode;
    if (b.InAgentInfoBlock || b.InEventsBlock)
        return Open::InfoOrEvents;
    if (b.InActionBlock)
        return Open::Action;
    if (b.InCommentBlock)
        return Open::Comment;
    return Open::None;
}

std::uint8_t LineCompiler::FirstTokenCode() const
{
    TComp first(m_procedure.m_engine);
    first.SetText(m_source);
    first.GetToken();
    return first.tokenCode;
}

void LineCompiler::Store(TLineType type)
{
    m_storedAt = m_procedure.StoreLine(m_target, EncodeTokenLine(m_tokens), m_tokens, type);
    m_stored = true;
}

void LineCompiler::StoreEmpty(TLineType type)
{
    m_tokens.clear();
    m_storedAt = m_procedure.StoreLine(m_target, QString(), m_tokens, type);
    m_stored = true;
}

void LineCompiler::StoreSeparatorOnly()
{
    m_tokens.clear();
    m_storedAt = m_procedure.StoreLine(m_target, QString(kFieldSep), m_tokens, ltUNDEFINED);
    m_stored = true;
}

void LineCompiler::StoreCode(std::uint8_t code, TLineType type)
{
    m_tokens.assign(1, Token{code, 0, {}});
    Store(type);
}

void LineCompiler::Collect()
{
    m_blocks.BlockText += kLineBreak + m_source;
    StoreSeparatorOnly();
}

void LineCompiler::SqlOrMenuLine()
{
    CompilerBlocks& b = m_blocks;
    const std::uint8_t closing = b.InSqlBlock ? tkEndSql : (b.InPopupMenuBlock ? tkEndPopupMenu : tkEndMainMenu);
    if (FirstTokenCode() == closing) {
        if (b.InSqlBlock)
            b.InSqlBlock = false;
        else if (b.InPopupMenuBlock)
            b.InPopupMenuBlock = false;
        else
            b.InMainMenuBlock = false;
        StoreCode(closing, LineTypeOfFirstToken(closing));
    } else {
        m_tokens.assign(1, Token{tkString, 0, trimLeadingBlanksAndControls(m_source)});
        Store(b.InSqlBlock ? ltSQL : (b.InPopupMenuBlock ? ltPOPUPMENU : ltMAINMENU));
    }
}

void LineCompiler::OrvoScriptLine()
{
    if (FirstTokenCode() != tkEndOrvoScript) {
        Collect();
        return;
    }
    m_blocks.InOrvoScriptBlock = false;
    StoreCode(tkEndOrvoScript, ltEND_ORVOSCRIPT);
    m_procedure.SetVar(m_blocks.BlockVarName, m_blocks.BlockText, 1, 0);
}

void LineCompiler::SubactivityLine()
{
    ScriptAgent* agent = m_procedure.m_agent;
    const int s = agentNumber(agent, QStringLiteral("__step_count"), 0);
    const int j = agentNumber(agent, QStringLiteral("__job_count"), s);
    if (FirstTokenCode() != tkEndBpmSubactivity) {
        Collect();
        return;
    }
    m_blocks.InSubactivityBlock = false;
    StoreCode(tkEndBpmSubactivity, ltEND_BPM_SUBACTIVITY);
    m_blocks.BlockText =
        QStringLiteral("proc OnClickJob%1()").arg(j) + m_blocks.BlockText + kLineBreak + QStringLiteral("end");
    agentSet(agent, QStringLiteral("__production_code%1").arg(j), m_blocks.BlockText, s);
}

void LineCompiler::AgentCodeLine()
{
    for (const AgentCodeBlock& b : kAgentCodeBlocks) {
        if (!(m_blocks.*b.flag))
            continue;
        const int s = agentNumber(m_procedure.m_agent, QStringLiteral("__step_count"), 0);
        if (FirstTokenCode() == b.closing) {
            m_blocks.*b.flag = false;
            StoreCode(b.closing, b.type);
            m_blocks.BlockText = (b.head ? QString::fromLatin1(b.head) : QString()) + m_blocks.BlockText + kLineBreak
                                 + QStringLiteral("end");
            agentSet(m_procedure.m_agent, QString::fromLatin1(b.variable), m_blocks.BlockText, s);
        } else {
            Collect();
        }
        return;
    }
}

void LineCompiler::InfoOrEventsLine()
{
    const bool info = m_blocks.InAgentInfoBlock;
    const std::uint8_t closing = info ? tkEndAgentInfo : tkEndEvents;
    QString& text = info ? m_blocks.AgentInfoText : m_blocks.EventsText;
    if (FirstTokenCode() == closing) {
        (info ? m_blocks.InAgentInfoBlock : m_blocks.InEventsBlock) = false;
        StoreCode(closing, info ? ltEND_AGENT_INFO : ltEND_EVENTS);
        agentSet(m_procedure.m_agent, info ? QStringLiteral("__agent_info_code") : QStringLiteral("__events_code"),
                 text, 0);
    } else {
        text += kLineBreak + m_source;
        StoreSeparatorOnly();
    }
}

void LineCompiler::ActionLine()
{
    ScriptAgent* agent = m_procedure.m_agent;
    m_blocks.ActionText += kLineBreak + m_source;
    if (FirstTokenCode() == tkEndAction) {
        m_blocks.InActionBlock = false;
        StoreCode(tkEndAction, ltEND_ACTION);
        agentSet(agent, QStringLiteral("__action_code"), m_blocks.ActionText, 0);
        return;
    }
    // An activity's job names who does it: the step of that description takes the person.
    if (m_source.contains(QLatin1String("bpm_assign_job"), Qt::CaseInsensitive)) {
        const QString descr = m_source.section(u'"', 1, 1);
        QString person = m_source.section(u',', 2, 2);
        person.remove(u'"');
        person = person.trimmed();
        const int steps = agentNumber(agent, QStringLiteral("__step_count"), 0);
        for (int m = 1; m <= steps; ++m) {
            QString d;
            if (agent && agent->GetVar(QStringLiteral("__step_descr"), d, m) && d == descr) {
                agent->SetVar(QStringLiteral("__step_rname"), person, m);
                break;
            }
        }
    }
    StoreSeparatorOnly();
}

void LineCompiler::CommentLine()
{
    if (FirstTokenCode() == tkRBrace) {
        m_blocks.InCommentBlock = false;
        StoreCode(tkRBrace, ltEND_MULTI_COMM);
    } else {
        StoreEmpty(ltUNDEFINED);
    }
}

namespace {

// An operator that needs an operand after it, as written; empty for any other token.
QString operatorNeedingOperand(std::uint8_t code)
{
    switch (code) {
    case tkPlus: return QStringLiteral("+");
    case tkMinus: return QStringLiteral("-");
    case tkStar: return QStringLiteral("*");
    case tkSlash: return QStringLiteral("/");
    case tkCaret: return QStringLiteral("^");
    case tkLess: return QStringLiteral("<");
    case tkGreater: return QStringLiteral(">");
    case tkLessEq: return QStringLiteral("<=");
    case tkGreaterEq: return QStringLiteral(">=");
    case tkNotEq: return QStringLiteral("<>");
    case tkAnd: return QStringLiteral("and");
    case tkOr: return QStringLiteral("or");
    case tkLParen: return QStringLiteral("(");
    default: return {};
    }
}

// The run reads an expression as far as it goes and drops what is missing: "x = (1 +"
// would quietly set x to 1. An expression cut short is a compile error of its line.
bool endsAnExpression(std::uint8_t code)
{
    return code == tkEnd || code == tkEol || code == tkThen || code == tkTo || code == tkStep || code == tkRParen
           || code == tkComma;
}

}  // namespace

void LineCompiler::Statement()
{
    TLineType type = ltUNDEFINED;
    bool first = true;
    int depth = 0;
    std::uint8_t previous = tkEnd;
    // Only the lines the run evaluates are checked: blocks (comments, SQL, menus) opened on
    // the line take their own text.
    bool checked = true;
    QString fault;
    for (;;) {
        m_lex.GetToken();
        if (m_nameNext)
            NameProcedure();
        const std::uint8_t code = m_lex.tokenCode;
        if (first) {
            first = false;
            type = LineTypeOfFirstToken(code);
            FirstToken(code);
        }
        TokenHook(code);
        EmitToken();
        if (checked
            && (m_blocks.InCommentBlock || m_blocks.InSqlBlock || m_blocks.InPopupMenuBlock
                || m_blocks.InMainMenuBlock))
            checked = false;
        // A line the language ends early (a literal without its closing quote runs to the
        // end of the line, a character no token starts with ends the line) means what was
        // read of it: it is no unfinished expression.
        if (checked && m_lex.TextCutShort())
            checked = false;
        // "f()" and "f(, b)" leave arguments empty, as the language allows.
        if (const QString op = operatorNeedingOperand(previous);
            checked && fault.isEmpty() && !op.isEmpty() && endsAnExpression(code)
            && !(previous == tkLParen && (code == tkRParen || code == tkComma)))
            fault = QStringLiteral("The expression is not finished: an operand is missing after \"%1\"").arg(op);
        depth += code == tkLParen ? 1 : code == tkRParen ? -1 : 0;
        if (m_lex.tokenCode == tkEnd)
            break;
        previous = code;
    }
    if (checked && fault.isEmpty() && depth > 0)
        fault = QStringLiteral("The expression is not finished: \")\" is missing");
    Store(type);
    if (!fault.isEmpty())
        throw EScriptError(fault);
}

void LineCompiler::NameProcedure()
{
    m_nameNext = false;
    TProcedure& p = m_procedure;
    if (m_built.IsLibrary && m_target && m_target != &p) {
        m_target->m_name = m_lex.tokenText();
        p.m_subNames.resize(static_cast<std::size_t>(p.m_subCount) + 1);
        p.m_subNames[static_cast<std::size_t>(p.m_subCount)] = m_lex.tokenText();
        m_target->m_inCache = m_built.IsPublic;
    } else {
        p.m_name = m_lex.tokenText();
    }
}

void LineCompiler::FirstToken(std::uint8_t code)
{
    switch (code) {
    case tkLib: m_built.IsLibrary = true; break;
    case tkLocals: m_built.LocalScope = true; break;
    case tkGlobals: m_built.LocalScope = false; break;
    case tkPublic: m_built.IsPublic = true; break;
    case tkDebugProc: m_built.DebugProc = true; break;
    case tkDebugFun: m_built.DebugFun = true; break;
    case tkBreak: m_built.BreakLines.push_back(m_procedure.m_frame.ActiveLine); break;
    case tkProc:
    case tkFun: OpenProcedure(code); break;
    case tkEndProc: CloseProcedure(); break;
    default: break;
    }
}

void LineCompiler::OpenProcedure(std::uint8_t code)
{
    TProcedure& p = m_procedure;
    if (m_built.IsLibrary) {
        auto sub = std::make_unique<TProcedure>(p.m_engine);
        sub->m_owner = &p;
        sub->m_outputMemo = p.m_outputMemo;
        sub->m_agent = p.m_agent;
        if (p.m_subProcedures.size() > static_cast<std::size_t>(p.m_subCount))
            p.m_subProcedures.resize(static_cast<std::size_t>(p.m_subCount));
        p.m_subProcedures.push_back(std::move(sub));
        p.m_subIndex = p.m_subCount;
        m_target = p.m_subProcedures.back().get();
    } else {
        m_target = &p;
    }
    ProcedureCode& header = m_target->building();
    header.HeaderLine = p.m_frame.ActiveLine;
    header.IsFunction = code == tkFun;
    header.HeaderCount = 0;
    m_headerMode = true;
    m_nameNext = true;
}

void LineCompiler::CloseProcedure()
{
    TProcedure& p = m_procedure;
    if (!m_built.IsLibrary || p.m_subIndex == -1)
        return;
    p.m_subIndex = -1;
    ++p.m_subCount;
    // Every procedure read to its end has its frame and its name.
    Q_ASSERT(static_cast<std::size_t>(p.m_subCount) <= p.m_subProcedures.size()
             && static_cast<std::size_t>(p.m_subCount) <= p.m_subNames.size());
    m_target = nullptr;
}

void LineCompiler::TokenHook(std::uint8_t code)
{
    CompilerBlocks& b = m_blocks;
    switch (code) {
    case tkSplitInBranch:
    case tkAndBranch:
    case tkJoinBranches: MarkBranch(code); break;
    case tkStartSql: b.InSqlBlock = true; break;
    case tkStartPopupMenu: b.InPopupMenuBlock = true; break;
    case tkStartMainMenu: b.InMainMenuBlock = true; break;
    case tkLBrace: b.InCommentBlock = true; break;
    case tkStartBpmValidation:
        b.InValidationBlock = true;
        b.BlockText.clear();
        break;
    case tkStartBpmInstructions:
        b.InInstructionsBlock = true;
        b.BlockText.clear();
        break;
    case tkStartBpmBeforeAssign:
        b.InBeforeAssignBlock = true;
        b.BlockText.clear();
        break;
    case tkStartAgentInfo:
        b.InAgentInfoBlock = true;
        b.AgentInfoText.clear();
        break;
    case tkStartAction:
        b.InActionBlock = true;
        b.ActionText.clear();
        break;
    case tkStartEvents:
        b.InEventsBlock = true;
        b.EventsText.clear();
        break;
    case tkStartBpmActivity:
    case tkStartBpmSubactivity:
    case tkStartOrvoScript:
    case tkHelpFile: NamedBlock(code); break;
    default: break;
    }
}

void LineCompiler::MarkBranch(std::uint8_t code)
{
    TProcedure& p = m_procedure;
    const bool nested = m_target && m_target != &p;
    TProcedure* owner = nested ? m_target : &p;
    const int line = nested ? static_cast<int>(m_target->building().Lines.size()) : p.m_frame.ActiveLine;
    auto& br = owner->m_frame.Branches;
    qint32& current = owner->m_frame.CurrentBranch;
    if (code == tkSplitInBranch) {
        TBranch b;
        b.Parent = current;
        b.StartLine = line + 1;
        br.push_back(b);
        current = static_cast<qint32>(br.size()) - 1;
    } else if (code == tkAndBranch) {
        TBranch b;
        b.Parent = br[static_cast<std::size_t>(current)].Parent;
        b.StartLine = line + 1;
        br.push_back(b);
        const auto idx = static_cast<qint32>(br.size()) - 1;
        br[static_cast<std::size_t>(current)].NextSibling = idx;
        current = idx;
    } else {
        ++owner->m_frame.NextGroupId;
        br.back().NextSibling = -1;
        const qint32 parent = br[static_cast<std::size_t>(current)].Parent;
        for (auto& b : br) {
            if (b.Parent == parent && b.JoinLine == 0) {
                b.JoinLine = line;
                b.GroupId = owner->m_frame.NextGroupId - 1;
            }
        }
        current = std::max<qint32>(br.back().Parent, 0);
    }
}

void LineCompiler::NamedBlock(std::uint8_t code)
{
    m_lex.GetToken();
    if (m_lex.tokenCode != tkString)
        return;
    const QString text = m_lex.tokenText();
    switch (code) {
    case tkStartBpmActivity: StartActivity(text); break;
    case tkStartBpmSubactivity: StartSubactivity(text); break;
    case tkStartOrvoScript:
        m_blocks.InOrvoScriptBlock = true;
        m_blocks.BlockVarName = text;
        m_blocks.BlockText.clear();
        break;
    default: break;  // a help file names its text only
    }
}

void LineCompiler::StartActivity(const QString& text)
{
    ScriptAgent* agent = m_procedure.m_agent;
    const int s = agentNumber(agent, QStringLiteral("__step_count"), 0) + 1;
    agentSet(agent, QStringLiteral("__step_code"), text.section(u';', 0, 0), s);
    agentSet(agent, QStringLiteral("__step_descr"), text.section(u';', 0, 0), s);
    const QString agform = optionValue(text, QStringLiteral("AGFORM"));
    agentSet(agent, QStringLiteral("__step_agform"),
             agform.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 ? QStringLiteral("no")
                                                                           : QStringLiteral("yes"),
             s);
    agentSet(agent, QStringLiteral("__step_count"), QString::number(s), 0);
    agentSet(agent, QStringLiteral("__job_count"), QStringLiteral("0"), s);
    agentSet(agent, QStringLiteral("__validation_code"), QString(), s);
    agentSet(agent, QStringLiteral("__beforeassign_code"), QString(), s);
}

void LineCompiler::StartSubactivity(const QString& text)
{
    ScriptAgent* agent = m_procedure.m_agent;
    m_blocks.InSubactivityBlock = true;
    const int s = agentNumber(agent, QStringLiteral("__step_count"), 0);
    const int j = agentNumber(agent, QStringLiteral("__job_count"), s);
    agentSet(agent, QStringLiteral("__btn_caps%1").arg(j + 1), text, s);
    agentSet(agent, QStringLiteral("__job_count"), QString::number(j + 1), s);
    m_blocks.BlockText.clear();
}

void LineCompiler::EmitToken()
{
    Token t = m_lex.currentToken();
    if (t.code == tkIdent) {
        if (m_headerMode && m_target) {
            ProcedureCode& header = m_target->building();
            if (header.HeaderCount >= static_cast<qint32>(header.HeaderNames.size()))
                throw ERangeError();
            header.HeaderNames[static_cast<std::size_t>(header.HeaderCount++)] = t.text;
        }
        TProcedure* holder = (m_built.LocalScope && m_target) ? m_target : &m_procedure;
        t.varIndex = holder->DeclareVar(t.text, 1);
    } else if (t.code == tkRParen) {
        m_headerMode = false;
    }
    m_tokens.push_back(std::move(t));
}

}  // namespace zentra
