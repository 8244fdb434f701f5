#include "script/procedure.h"

#include "script/engine.h"

namespace zentra {

TProcedure::TProcedure(ScriptEngine& engine) : m_engine(engine), m_code(std::make_shared<const ProcedureCode>())
{
    Branches.emplace_back();  // the root branch
}

TProcedure::~TProcedure()
{
    // Public nested procedures were entered into the cache; they leave it with us.
    for (auto& sub : SubProcedures)
        if (sub->m_inCache)
            m_engine.code().Remove(sub.get());
}

int TProcedure::IndexOfSubProcedure(const QString& name) const
{
    for (int i = 0; i < SubCount && i < static_cast<int>(SubNames.size()); ++i)
        if (SubNames[static_cast<std::size_t>(i)].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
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
    m_code = std::move(replaced);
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
    m_code = std::move(m_build);
    m_build.reset();
}

std::unique_ptr<TProcedure> TProcedure::copyFrame() const
{
    auto frame = std::make_unique<TProcedure>(m_engine);
    frame->m_code = m_code;
    frame->Name = Name;
    frame->Host = Host;
    frame->Control = Control;
    frame->Agent = Agent;
    frame->StepAgent = StepAgent;
    frame->OutputMemo = OutputMemo;
    frame->IsVarStore = IsVarStore;
    frame->Branches = Branches;
    frame->NextGroupId = NextGroupId;
    frame->Vars.reserve(Vars.size());
    for (const auto& v : Vars)
        frame->Vars.push_back(std::make_unique<TVar>(*v));
    frame->m_varByName = m_varByName;
    return frame;
}

ProcedureRun TProcedure::NewRun() const
{
    // A nested procedure runs inside a frame of its whole library: its siblings and, in
    // a library without "locals", its variables are the library frame's.
    const TProcedure& library = Owner ? *Owner : *this;
    ProcedureRun run;
    run.root = library.copyFrame();
    run.entry = run.root.get();
    run.root->SubNames = library.SubNames;
    run.root->SubCount = library.SubCount;
    for (const auto& sub : library.SubProcedures) {
        auto frame = sub->copyFrame();
        frame->Owner = run.root.get();
        if (sub.get() == this)
            run.entry = frame.get();
        run.root->SubProcedures.push_back(std::move(frame));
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

void TProcedure::StoreLine(TProcedure* target, const QString& compiled, const TokenLine& tokens, TLineType type)
{
    auto marked = std::make_shared<TokenLine>(tokens);
    MarkPlainNames(*marked);
    std::shared_ptr<const TokenLine> decoded = std::move(marked);
    if (target && target != this) {
        ProcedureCode& t = target->building();
        t.Lines.append(compiled);
        t.SourceLines.append(SourceLine(ActiveLine));
        t.LineTypes.push_back(type);
        t.SetDecoded(static_cast<int>(t.Lines.size()) - 1, std::move(decoded));
        return;
    }
    ProcedureCode& c = building();
    if (ActiveLine < 0 || ActiveLine >= c.Lines.size())
        return;
    c.Lines[ActiveLine] = compiled;
    const auto i = static_cast<std::size_t>(ActiveLine);
    if (c.LineTypes.size() <= i)
        c.LineTypes.resize(i + 1, ltUNDEFINED);
    c.LineTypes[i] = type;
    c.SetDecoded(ActiveLine, std::move(decoded));
}

}  // namespace zentra
