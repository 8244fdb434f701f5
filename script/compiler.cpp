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
    for (int i = 0; i < built.SourceLines.size(); ++i) {
        SetActiveLine(i);
        try {
            CompileLine(session, blocks);
        } catch (const std::exception& e) {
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

void TProcedure::CompileLine(TZThread* session, CompilerBlocks& blocks)
{
    Q_UNUSED(session);
    ProcedureCode& built = building();
    const QString source = built.SourceLines[m_frame.ActiveLine].left(kMaxSourceLine);
    TComp lex(m_engine);
    lex.SetText(source);
    TProcedure* T = m_subIndex != -1 ? m_subProcedures[static_cast<std::size_t>(m_subIndex)].get() : nullptr;
    TokenLine tokens;

    auto store = [&](TLineType type) { StoreLine(T, EncodeTokenLine(tokens), tokens, type); };
    auto storeEmpty = [&](TLineType type) {
        tokens.clear();
        StoreLine(T, QString(), tokens, type);
    };
    auto storeSeparatorOnly = [&]() {
        tokens.clear();
        StoreLine(T, QString(kFieldSep), tokens, ltUNDEFINED);
    };
    auto storeCode = [&](std::uint8_t code, TLineType type) {
        tokens.assign(1, Token{code, 0, {}});
        store(type);
    };
    auto firstToken = [&]() {
        TComp first(m_engine);
        first.SetText(source);
        first.GetToken();
        return first.tokenCode;
    };
    auto collect = [&]() {
        blocks.BlockText += kLineBreak + source;
        storeSeparatorOnly();
    };

    if (source.startsWith(u'*')) {
        storeEmpty(ltUNDEFINED);
        return;
    }

    if (blocks.InSqlBlock || blocks.InPopupMenuBlock || blocks.InMainMenuBlock) {
        const std::uint8_t closing =
            blocks.InSqlBlock ? tkEndSql : (blocks.InPopupMenuBlock ? tkEndPopupMenu : tkEndMainMenu);
        if (firstToken() == closing) {
            if (blocks.InSqlBlock)
                blocks.InSqlBlock = false;
            else if (blocks.InPopupMenuBlock)
                blocks.InPopupMenuBlock = false;
            else
                blocks.InMainMenuBlock = false;
            storeCode(closing, LineTypeOfFirstToken(closing));
        } else {
            tokens.assign(1, Token{tkString, 0, trimLeadingBlanksAndControls(source)});
            store(blocks.InSqlBlock ? ltSQL : (blocks.InPopupMenuBlock ? ltPOPUPMENU : ltMAINMENU));
        }
        return;
    }
    if (blocks.InOrvoScriptBlock) {
        if (firstToken() == tkEndOrvoScript) {
            blocks.InOrvoScriptBlock = false;
            storeCode(tkEndOrvoScript, ltEND_ORVOSCRIPT);
            SetVar(blocks.BlockVarName, blocks.BlockText, 1, 0);
        } else {
            collect();
        }
        return;
    }
    struct AgentBlock {
        bool* flag;
        std::uint8_t closing;
        TLineType type;
        const char* head;  // text before the collected lines; null: none
        const char* variable;
    };
    const AgentBlock agentBlocks[] = {
        {&blocks.InValidationBlock, tkEndBpmValidation, ltEND_BPM_VALIDATION, "proc OnClickValid()",
         "__validation_code"},
        {&blocks.InInstructionsBlock, tkEndBpmInstructions, ltEND_BPM_INSTRUCTIONS, nullptr, "__instructions_code"},
        {&blocks.InBeforeAssignBlock, tkEndBpmBeforeAssign, ltEND_BPM_BEFOREASSIGN, "proc OnBeforeAssign()",
         "__beforeassign_code"},
    };
    if (blocks.InSubactivityBlock) {
        const int s = agentNumber(m_agent, QStringLiteral("__step_count"), 0);
        const int j = agentNumber(m_agent, QStringLiteral("__job_count"), s);
        if (firstToken() == tkEndBpmSubactivity) {
            blocks.InSubactivityBlock = false;
            storeCode(tkEndBpmSubactivity, ltEND_BPM_SUBACTIVITY);
            blocks.BlockText =
                QStringLiteral("proc OnClickJob%1()").arg(j) + blocks.BlockText + kLineBreak + QStringLiteral("end");
            agentSet(m_agent, QStringLiteral("__production_code%1").arg(j), blocks.BlockText, s);
        } else {
            collect();
        }
        return;
    }
    for (const AgentBlock& b : agentBlocks) {
        if (!*b.flag)
            continue;
        const int s = agentNumber(m_agent, QStringLiteral("__step_count"), 0);
        if (firstToken() == b.closing) {
            *b.flag = false;
            storeCode(b.closing, b.type);
            blocks.BlockText = (b.head ? QString::fromLatin1(b.head) : QString()) + blocks.BlockText + kLineBreak
                               + QStringLiteral("end");
            agentSet(m_agent, QString::fromLatin1(b.variable), blocks.BlockText, s);
        } else {
            collect();
        }
        return;
    }
    if (blocks.InAgentInfoBlock || blocks.InEventsBlock) {
        const bool info = blocks.InAgentInfoBlock;
        const std::uint8_t closing = info ? tkEndAgentInfo : tkEndEvents;
        QString& text = info ? blocks.AgentInfoText : blocks.EventsText;
        if (firstToken() == closing) {
            (info ? blocks.InAgentInfoBlock : blocks.InEventsBlock) = false;
            storeCode(closing, info ? ltEND_AGENT_INFO : ltEND_EVENTS);
            agentSet(m_agent, info ? QStringLiteral("__agent_info_code") : QStringLiteral("__events_code"), text, 0);
        } else {
            text += kLineBreak + source;
            storeSeparatorOnly();
        }
        return;
    }
    if (blocks.InActionBlock) {
        blocks.ActionText += kLineBreak + source;
        if (firstToken() == tkEndAction) {
            blocks.InActionBlock = false;
            storeCode(tkEndAction, ltEND_ACTION);
            agentSet(m_agent, QStringLiteral("__action_code"), blocks.ActionText, 0);
            return;
        }
        if (source.contains(QLatin1String("bpm_assign_job"), Qt::CaseInsensitive)) {
            const QString descr = source.section(u'"', 1, 1);
            QString person = source.section(u',', 2, 2);
            person.remove(u'"');
            person = person.trimmed();
            const int steps = agentNumber(m_agent, QStringLiteral("__step_count"), 0);
            for (int m = 1; m <= steps; ++m) {
                QString d;
                if (m_agent && m_agent->GetVar(QStringLiteral("__step_descr"), d, m) && d == descr) {
                    m_agent->SetVar(QStringLiteral("__step_rname"), person, m);
                    break;
                }
            }
        }
        storeSeparatorOnly();
        return;
    }
    if (blocks.InCommentBlock) {
        if (firstToken() == tkRBrace) {
            blocks.InCommentBlock = false;
            storeCode(tkRBrace, ltEND_MULTI_COMM);
        } else {
            storeEmpty(ltUNDEFINED);
        }
        return;
    }

    // Ordinary lines.
    TLineType type = ltUNDEFINED;
    bool first = true;
    bool nameNext = false;
    bool headerMode = false;
    for (;;) {
        lex.GetToken();
        if (nameNext) {
            nameNext = false;
            if (built.IsLibrary && T && T != this) {
                T->m_name = lex.tokenText();
                m_subNames.resize(static_cast<std::size_t>(m_subCount) + 1);
                m_subNames[static_cast<std::size_t>(m_subCount)] = lex.tokenText();
                T->m_inCache = built.IsPublic;
            } else {
                m_name = lex.tokenText();
            }
        }
        const std::uint8_t code = lex.tokenCode;
        if (first) {
            first = false;
            type = LineTypeOfFirstToken(code);
            switch (code) {
            case tkLib: built.IsLibrary = true; break;
            case tkLocals: built.LocalScope = true; break;
            case tkGlobals: built.LocalScope = false; break;
            case tkPublic: built.IsPublic = true; break;
            case tkDebugProc: built.DebugProc = true; break;
            case tkDebugFun: built.DebugFun = true; break;
            case tkBreak: built.BreakLines.push_back(m_frame.ActiveLine); break;
            case tkProc:
            case tkFun: {
                if (built.IsLibrary) {
                    auto sub = std::make_unique<TProcedure>(m_engine);
                    sub->m_owner = this;
                    sub->m_outputMemo = m_outputMemo;
                    sub->m_agent = m_agent;
                    if (m_subProcedures.size() > static_cast<std::size_t>(m_subCount)) {
                        m_subProcedures.resize(static_cast<std::size_t>(m_subCount));
                    }
                    m_subProcedures.push_back(std::move(sub));
                    m_subIndex = m_subCount;
                    T = m_subProcedures.back().get();
                } else {
                    T = this;
                }
                ProcedureCode& header = T->building();
                header.HeaderLine = m_frame.ActiveLine;
                header.IsFunction = code == tkFun;
                header.HeaderCount = 0;
                headerMode = true;
                nameNext = true;
                break;
            }
            case tkEndProc:
                if (built.IsLibrary && m_subIndex != -1) {
                    m_subIndex = -1;
                    ++m_subCount;
                    // Every procedure read to its end has its frame and its name.
                    Q_ASSERT(static_cast<std::size_t>(m_subCount) <= m_subProcedures.size()
                             && static_cast<std::size_t>(m_subCount) <= m_subNames.size());
                    T = nullptr;
                }
                break;
            default: break;
            }
        }
        // Compile-time hooks.
        switch (code) {
        case tkSplitInBranch:
        case tkAndBranch:
        case tkJoinBranches: {
            TProcedure* owner = (T && T != this) ? T : this;
            const int line = (T && T != this) ? static_cast<int>(T->building().Lines.size()) : m_frame.ActiveLine;
            auto& br = owner->m_frame.Branches;
            if (code == tkSplitInBranch) {
                TBranch b;
                b.Parent = owner->m_frame.CurrentBranch;
                b.StartLine = line + 1;
                br.push_back(b);
                owner->m_frame.CurrentBranch = static_cast<qint32>(br.size()) - 1;
            } else if (code == tkAndBranch) {
                TBranch b;
                b.Parent = br[static_cast<std::size_t>(owner->m_frame.CurrentBranch)].Parent;
                b.StartLine = line + 1;
                br.push_back(b);
                const auto idx = static_cast<qint32>(br.size()) - 1;
                br[static_cast<std::size_t>(owner->m_frame.CurrentBranch)].NextSibling = idx;
                owner->m_frame.CurrentBranch = idx;
            } else {
                ++owner->m_frame.NextGroupId;
                br.back().NextSibling = -1;
                const qint32 parent = br[static_cast<std::size_t>(owner->m_frame.CurrentBranch)].Parent;
                for (auto& b : br) {
                    if (b.Parent == parent && b.JoinLine == 0) {
                        b.JoinLine = line;
                        b.GroupId = owner->m_frame.NextGroupId - 1;
                    }
                }
                owner->m_frame.CurrentBranch = std::max<qint32>(br.back().Parent, 0);
            }
            break;
        }
        case tkStartSql: blocks.InSqlBlock = true; break;
        case tkStartPopupMenu: blocks.InPopupMenuBlock = true; break;
        case tkStartMainMenu: blocks.InMainMenuBlock = true; break;
        case tkLBrace: blocks.InCommentBlock = true; break;
        case tkStartBpmValidation:
            blocks.InValidationBlock = true;
            blocks.BlockText.clear();
            break;
        case tkStartBpmInstructions:
            blocks.InInstructionsBlock = true;
            blocks.BlockText.clear();
            break;
        case tkStartBpmBeforeAssign:
            blocks.InBeforeAssignBlock = true;
            blocks.BlockText.clear();
            break;
        case tkStartAgentInfo:
            blocks.InAgentInfoBlock = true;
            blocks.AgentInfoText.clear();
            break;
        case tkStartAction:
            blocks.InActionBlock = true;
            blocks.ActionText.clear();
            break;
        case tkStartEvents:
            blocks.InEventsBlock = true;
            blocks.EventsText.clear();
            break;
        case tkStartBpmActivity:
        case tkStartBpmSubactivity:
        case tkStartOrvoScript:
        case tkHelpFile: {
            lex.GetToken();
            if (lex.tokenCode != tkString)
                break;
            const QString text = lex.tokenText();
            if (code == tkStartBpmActivity) {
                const int s = agentNumber(m_agent, QStringLiteral("__step_count"), 0) + 1;
                agentSet(m_agent, QStringLiteral("__step_code"), text.section(u';', 0, 0), s);
                agentSet(m_agent, QStringLiteral("__step_descr"), text.section(u';', 0, 0), s);
                const QString agform = optionValue(text, QStringLiteral("AGFORM"));
                agentSet(m_agent, QStringLiteral("__step_agform"),
                         agform.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 ? QStringLiteral("no")
                                                                                       : QStringLiteral("yes"),
                         s);
                agentSet(m_agent, QStringLiteral("__step_count"), QString::number(s), 0);
                agentSet(m_agent, QStringLiteral("__job_count"), QStringLiteral("0"), s);
                agentSet(m_agent, QStringLiteral("__validation_code"), QString(), s);
                agentSet(m_agent, QStringLiteral("__beforeassign_code"), QString(), s);
            } else if (code == tkStartBpmSubactivity) {
                blocks.InSubactivityBlock = true;
                const int s = agentNumber(m_agent, QStringLiteral("__step_count"), 0);
                const int j = agentNumber(m_agent, QStringLiteral("__job_count"), s);
                agentSet(m_agent, QStringLiteral("__btn_caps%1").arg(j + 1), text, s);
                agentSet(m_agent, QStringLiteral("__job_count"), QString::number(j + 1), s);
                blocks.BlockText.clear();
            } else if (code == tkStartOrvoScript) {
                blocks.InOrvoScriptBlock = true;
                blocks.BlockVarName = text;
                blocks.BlockText.clear();
            }
            break;
        }
        default: break;
        }
        // Emit the current token.
        Token t = lex.currentToken();
        if (t.code == tkIdent) {
            if (headerMode && T) {
                ProcedureCode& header = T->building();
                if (header.HeaderCount >= static_cast<qint32>(header.HeaderNames.size()))
                    throw ERangeError();
                header.HeaderNames[static_cast<std::size_t>(header.HeaderCount++)] = t.text;
            }
            TProcedure* holder = (built.LocalScope && T) ? T : this;
            t.varIndex = holder->DeclareVar(t.text, 1);
        } else if (t.code == tkRParen) {
            headerMode = false;
        }
        tokens.push_back(std::move(t));
        if (lex.tokenCode == tkEnd)
            break;
    }
    store(type);
}

}  // namespace zentra
