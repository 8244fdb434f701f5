#include "script/procedure.h"

#include "script/engine.h"

namespace zentra {

TProcedure::TProcedure(ScriptEngine& engine) : m_engine(engine), m_code(std::make_shared<const ProcedureCode>())
{
    m_frame.Branches.emplace_back();  // the root branch
}

TProcedure::~TProcedure()
{
    // Public nested procedures were entered into the cache; they leave it with us.
    for (auto& sub : m_subProcedures)
        if (sub->m_inCache)
            m_engine.code().Remove(sub.get());
}

int TProcedure::IndexOfSubProcedure(const QString& name) const
{
    for (int i = 0; i < m_subCount && i < static_cast<int>(m_subNames.size()); ++i)
        if (m_subNames[static_cast<std::size_t>(i)].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TProcedure& TProcedure::AddNestedProcedure(const QString& name, const QStringList& lines, TZThread* session)
{
    auto sub = std::make_unique<TProcedure>(m_engine);
    sub->m_owner = this;
    sub->m_outputMemo = m_outputMemo;
    sub->m_agent = m_agent;
    sub->m_name = name;
    // A library being compiled may hold one more, unfinished: it goes.
    m_subProcedures.resize(static_cast<std::size_t>(m_subCount));
    m_subNames.resize(static_cast<std::size_t>(m_subCount));
    m_subProcedures.push_back(std::move(sub));
    m_subNames.push_back(name);
    ++m_subCount;
    TProcedure& added = *m_subProcedures.back();
    added.SetSource(lines);
    added.Compile(session);
    added.m_name = name;
    return added;
}

void TProcedure::SetLocalScope(bool local)
{
    auto changed = std::make_shared<ProcedureCode>(code());
    changed->LocalScope = local;
    changed->Seal();
    replaceCode(std::move(changed));
}

void TProcedure::SetSource(const QStringList& lines)
{
    setLines(lines, code().SourceLines, std::vector<TLineType>(static_cast<std::size_t>(lines.size()), ltUNDEFINED));
}

void TProcedure::setLines(QStringList lines, QStringList sourceLines, std::vector<TLineType> types)
{
    auto replaced = std::make_shared<ProcedureCode>(code());
    replaced->Lines = std::move(lines);
    replaced->SourceLines = std::move(sourceLines);
    replaced->LineTypes = std::move(types);
    replaced->ClearDecoded();
    replaced->Seal();
    replaceCode(std::move(replaced));
}

void TProcedure::replaceCode(std::shared_ptr<const ProcedureCode> code)
{
    if (m_codeHolds > 0 && m_code)
        m_retiredCode.push_back(std::move(m_code));
    m_code = std::move(code);
    // The call slots are named by the header of the code.
    m_paramCells = {};
    m_resultCell = {};
}

ProcedureCode& TProcedure::building()
{
    if (!m_build)
        m_build = std::make_shared<ProcedureCode>();
    return *m_build;
}

void TProcedure::publishBuilt()
{
    if (!m_build)
        return;
    m_build->Seal();
    replaceCode(std::move(m_build));
    m_build.reset();
}

std::unique_ptr<TProcedure> TProcedure::copyFrame() const
{
    auto frame = std::make_unique<TProcedure>(m_engine);
    frame->m_code = m_code;
    frame->m_name = m_name;
    frame->m_control = m_control;
    frame->m_agent = m_agent;
    frame->m_stepAgent = m_stepAgent;
    frame->m_outputMemo = m_outputMemo;
    frame->m_isVarStore = m_isVarStore;
    frame->m_frame.Branches = m_frame.Branches;
    frame->m_frame.NextGroupId = m_frame.NextGroupId;
    frame->m_vars.reserve(m_vars.size());
    for (const auto& v : m_vars)
        frame->m_vars.push_back(std::make_unique<TVar>(*v));
    frame->m_varByName = m_varByName;
    return frame;
}

ProcedureRun TProcedure::NewRun() const
{
    // A nested procedure runs inside a frame of its whole library: its siblings and, in
    // a library without "locals", its variables are the library frame's.
    const TProcedure& library = m_owner ? *m_owner : *this;
    // Libraries do not nest: a nested procedure's owner is a library of its own.
    Q_ASSERT(!library.m_owner);
    ProcedureRun run;
    run.root = library.copyFrame();
    run.entry = run.root.get();
    run.root->m_subNames = library.m_subNames;
    run.root->m_subCount = library.m_subCount;
    for (const auto& sub : library.m_subProcedures) {
        auto frame = sub->copyFrame();
        frame->m_owner = run.root.get();
        if (sub.get() == this)
            run.entry = frame.get();
        run.root->m_subProcedures.push_back(std::move(frame));
    }
    return run;
}

QString TProcedure::SourceLine(int index) const
{
    const ProcedureCode& c = code();
    if (index >= 0 && index < c.SourceLines.size())
        return c.SourceLines[index];
    if (index >= 0 && index < c.Lines.size())
        return c.Lines[index];
    return {};
}

int TProcedure::StoreLine(TProcedure* target, const QString& compiled, const TokenLine& tokens, TLineType type)
{
    auto marked = std::make_shared<TokenLine>(tokens);
    MarkPlainNames(*marked);
    std::shared_ptr<const TokenLine> decoded = std::move(marked);
    if (target && target != this) {
        ProcedureCode& t = target->building();
        t.Lines.append(compiled);
        t.SourceLines.append(SourceLine(m_frame.ActiveLine));
        t.LineTypes.push_back(type);
        const int index = static_cast<int>(t.Lines.size()) - 1;
        t.SetDecoded(index, std::move(decoded));
        return index;
    }
    ProcedureCode& c = building();
    if (m_frame.ActiveLine < 0 || m_frame.ActiveLine >= c.Lines.size())
        return -1;
    c.Lines[m_frame.ActiveLine] = compiled;
    const auto i = static_cast<std::size_t>(m_frame.ActiveLine);
    if (c.LineTypes.size() <= i)
        c.LineTypes.resize(i + 1, ltUNDEFINED);
    c.LineTypes[i] = type;
    c.SetDecoded(m_frame.ActiveLine, std::move(decoded));
    return m_frame.ActiveLine;
}

void TProcedure::WaitInCurrentBranch()
{
    if (m_frame.CurrentBranch >= 0 && m_frame.CurrentBranch < BranchCount())
        m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)].State = 4;
}

void TProcedure::ClearBranches()
{
    m_frame.Branches.clear();
    m_frame.CurrentBranch = 0;
}

void TProcedure::CancelBranch(int index)
{
    if (index < 0 || index >= BranchCount())
        return;
    TBranch& b = m_frame.Branches[static_cast<std::size_t>(index)];
    b.State = 3;
    b.Cancelled = true;
    ResumeAt(index == 0 ? std::max(0, LineCount() - 1) : std::max(0, b.JoinLine - 1));
}

}  // namespace zentra
