// Parallel branches: run one after another on the procedure's run loop.

#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"
#include "script/script_error.h"

namespace zentra {

namespace {

bool sameGroup(const TBranch& a, const TBranch& b)
{
    return a.GroupId == b.GroupId && a.Parent == b.Parent;
}

}  // namespace

void TProcedure::StartBranches()
{
    // While an agent is debugged its branch blocks run straight through in text order.
    if (m_engine.host().AgentDebugging())
        return;
    int found = -1;
    for (int i = 0; i < BranchCount(); ++i)
        if (Branches[static_cast<std::size_t>(i)].StartLine == ActiveLine + 1 && i != 0) {
            found = i;
            break;
        }
    if (found < 0)
        throw EScriptError(QStringLiteral("No branch starts after line %1").arg(ActiveLine));
    CurrentBranch = found;
    const TBranch& first = Branches[static_cast<std::size_t>(found)];
    for (auto& b : Branches)
        if (sameGroup(b, first))
            b.State = 1;
    Branches[static_cast<std::size_t>(found)].State = 2;
    ActiveLine = first.StartLine;
}

void TProcedure::EndBranch()
{
    if (m_engine.host().AgentDebugging())
        return;
    TBranch& c = Branches[static_cast<std::size_t>(CurrentBranch)];
    c.State = 3;
    const auto stillOpen = [&](const TBranch& b) {
        return &b != &c && sameGroup(b, c) && (b.State == 1 || b.State == 2 || b.State == 4);
    };
    // The branches of a group stand side by side and run in order, so the next one is
    // searched first: a split into many branches ends each in a step, not in a search of
    // the whole table.
    for (int i = CurrentBranch + 1; i < BranchCount(); ++i) {
        if (stillOpen(Branches[static_cast<std::size_t>(i)])) {
            c.State = 5;
            return;
        }
    }
    for (int i = CurrentBranch - 1; i >= 0; --i) {
        if (stillOpen(Branches[static_cast<std::size_t>(i)])) {
            c.State = 5;
            return;
        }
    }
    const TBranch done = c;
    for (auto& b : Branches)
        if (sameGroup(b, done))
            b.State = 0;
    CurrentBranch = done.Parent > 0 && done.Parent < BranchCount() ? done.Parent : 0;
    ActiveLine = done.JoinLine + 1;
    if (done.SplitValue > 0)
        SetVarByIndex(done.SplitVar, QString::number(done.SplitValue), 3, 0);
}

void TProcedure::ExecSplitFor(TComp& lex)
{
    if (SplitSkip > 0) {
        ++SplitSkip;
        return;
    }
    lex.GetToken();
    const qint32 var = lex.varIndex;
    lex.GetToken();  // "="
    lex.GetToken();
    QString v;
    int t = 0;
    lex.Level2(v, t);
    const qint64 a = StrToInt64Safe(v, 0);
    if (lex.tokenCode == tkTo)
        lex.GetToken();
    v.clear();
    lex.Level2(v, t);
    const qint64 b = StrToInt64Safe(v, 0);
    if (b < a) {
        ++SplitSkip;
        return;
    }
    if (b - a >= 100000)
        throw ERangeError();
    ++NextGroupId;
    const qint32 parent = CurrentBranch;
    const auto firstIndex = static_cast<qint32>(Branches.size());
    const qint64 n = b - a + 1;
    for (qint64 i = 1; i <= n; ++i) {
        TBranch br;
        br.GroupId = NextGroupId - 1;
        br.SplitValue = static_cast<qint32>(a + i - 1);
        br.SplitVar = var;
        br.Parent = parent;
        br.StartLine = ActiveLine + 1;
        br.NextSibling = i < n ? firstIndex + static_cast<qint32>(i) : -1;
        br.State = 1;
        Branches.push_back(br);
    }
    CurrentBranch = firstIndex;
    Branches[static_cast<std::size_t>(firstIndex)].State = 2;
    ActiveLine = Branches[static_cast<std::size_t>(firstIndex)].StartLine;
    SetVarByIndex(var, QString::number(a), 3, 0);
}

void TProcedure::ExecNextBranch()
{
    if (SplitSkip > 0) {
        --SplitSkip;
        return;
    }
    // The first branch of a group to reach its end sets the join line of all of them.
    const TBranch& cur = Branches[static_cast<std::size_t>(CurrentBranch)];
    if (cur.JoinLine != ActiveLine) {
        const qint32 group = cur.GroupId, parent = cur.Parent;
        for (auto& b : Branches)
            if (b.GroupId == group && b.Parent == parent)
                b.JoinLine = ActiveLine;
    }
    EndBranch();
}

void TProcedure::SaveBranchState()
{
    TBranch& b = Branches[static_cast<std::size_t>(CurrentBranch)];
    const auto fd = static_cast<std::size_t>(ForDepth);
    b.ForDepth = ForDepth;
    b.ForVars.assign(ForVars.begin(), ForVars.begin() + std::min(fd, ForVars.size()));
    b.ForStarts.assign(ForStarts.begin(), ForStarts.begin() + std::min(fd, ForStarts.size()));
    b.ForEnds.assign(ForEnds.begin(), ForEnds.begin() + std::min(fd, ForEnds.size()));
    b.ForSteps.assign(ForSteps.begin(), ForSteps.begin() + std::min(fd, ForSteps.size()));
    b.ForLines.assign(ForLines.begin(), ForLines.begin() + std::min(fd, ForLines.size()));
    const auto id = static_cast<std::size_t>(IfDepth);
    b.IfDepth = IfDepth;
    b.IfFromLines.assign(IfFromLines.begin(), IfFromLines.begin() + std::min(id, IfFromLines.size()));
    b.IfToLines.assign(IfToLines.begin(), IfToLines.begin() + std::min(id, IfToLines.size()));
    b.SavedForSkip = ForSkip;
    b.SavedSplitSkip = SplitSkip;
    b.SavedLine = ActiveLine;
    b.SavedResume = Resume;
}

bool TProcedure::SwitchBranches()
{
    auto startSibling = [&](qint32 index) {
        TBranch& next = Branches[static_cast<std::size_t>(index)];
        CurrentBranch = index;
        next.State = 2;
        ActiveLine = next.StartLine;
        if (next.SplitValue > 0)
            SetVarByIndex(next.SplitVar, QString::number(next.SplitValue), 3, 0);
    };
    auto readySibling = [&](const TBranch& b) {
        return b.NextSibling > 0 && b.NextSibling < BranchCount()
               && Branches[static_cast<std::size_t>(b.NextSibling)].State == 1;
    };
    if (readySibling(Branches[static_cast<std::size_t>(CurrentBranch)])) {
        SaveBranchState();
        startSibling(Branches[static_cast<std::size_t>(CurrentBranch)].NextSibling);
        return false;
    }
    // Parents come from the run-state file too: a parent that names no branch ends the
    // climb, and so does a chain that would run in circles.
    for (int steps = 0; steps <= BranchCount(); ++steps) {
        const qint32 parent = Branches[static_cast<std::size_t>(CurrentBranch)].Parent;
        if (parent < 0 || parent >= BranchCount())
            break;
        SaveBranchState();
        CurrentBranch = parent;
        Branches[static_cast<std::size_t>(parent)].State = 2;
        if (readySibling(Branches[static_cast<std::size_t>(parent)])) {
            startSibling(Branches[static_cast<std::size_t>(parent)].NextSibling);
            return false;
        }
    }
    SaveRunState(false, QString(), Session);
    Branches[0].State = 4;
    return true;
}

}  // namespace zentra
