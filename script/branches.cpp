// Parallel branches: run one after another on the procedure's run loop.

#include "script/engine.h"
#include "script/host.h"
#include "script/procedure.h"
#include "script/script_error.h"

namespace zentra {

namespace {

// Siblings share both the group number and the parent; the group number alone is not taken as
// enough.
bool sameGroup(const TBranch& a, const TBranch& b)
{
    return a.GroupId == b.GroupId && a.Parent == b.Parent;
}

}  // namespace

// Enters the branch block that begins on the line after the active one. The states used here are 0
// for a finished group, 1 for waiting to start, 2 for started and 5 for ended while siblings are
// open. State 3 lasts only within EndBranch, and 4 is put on branch 0 when SwitchBranches finds
// nothing to start.
void TProcedure::StartBranches()
{
    // While an agent is debugged its branch blocks run straight through in text order.
    if (m_engine.AgentDebugging())
        return;
    int found = -1;
    for (int i = 0; i < BranchCount(); ++i)
        if (m_frame.Branches[static_cast<std::size_t>(i)].StartLine == m_frame.ActiveLine + 1 && i != 0) {
            found = i;
            break;
        }
    if (found < 0)
        throw EScriptError(QStringLiteral("No branch starts after line %1").arg(m_frame.ActiveLine));
    m_frame.CurrentBranch = found;
    const TBranch& first = m_frame.Branches[static_cast<std::size_t>(found)];
    // The whole group is set to waiting first and the found branch raised to 2 afterwards; the
    // other way round, the loop would put it back to 1.
    for (auto& b : m_frame.Branches)
        if (sameGroup(b, first))
            b.State = 1;
    m_frame.Branches[static_cast<std::size_t>(found)].State = 2;
    m_frame.ActiveLine = first.StartLine;
}

// Ends the current branch. While a sibling is open, only the state changes, and moving on is left
// to SwitchBranches. The last one to end resets the group and continues in the parent after the
// join line.
void TProcedure::EndBranch()
{
    if (m_engine.AgentDebugging())
        return;
    TBranch& c = m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)];
    c.State = 3;
    const auto stillOpen = [&](const TBranch& b) {
        return &b != &c && sameGroup(b, c) && (b.State == 1 || b.State == 2 || b.State == 4);
    };
    // The branches of a group stand side by side and run in order, so the next one is
    // searched first: a split into many branches ends each in a step, not in a search of
    // the whole table.
    for (int i = m_frame.CurrentBranch + 1; i < BranchCount(); ++i) {
        if (stillOpen(m_frame.Branches[static_cast<std::size_t>(i)])) {
            c.State = 5;
            return;
        }
    }
    // A sibling further up can still be open: SwitchBranches leaves a started branch in state 2
    // when it goes on to the next one.
    for (int i = m_frame.CurrentBranch - 1; i >= 0; --i) {
        if (stillOpen(m_frame.Branches[static_cast<std::size_t>(i)])) {
            c.State = 5;
            return;
        }
    }
    const TBranch done = c;
    for (auto& b : m_frame.Branches)
        if (sameGroup(b, done))
            b.State = 0;
    // A parent of 0, a negative one and one beyond the table all lead to branch 0.
    m_frame.CurrentBranch = done.Parent > 0 && done.Parent < BranchCount() ? done.Parent : 0;
    m_frame.ActiveLine = done.JoinLine + 1;
    if (done.SplitValue > 0)
        SetVarByIndex(done.SplitVar, QString::number(done.SplitValue), 3, 0);
}

// Makes one branch for each value of a counted range. SplitSkip is above 0 while the body of an
// empty range is passed over: that split sets it to 1, each split met inside adds one, and
// ExecNextBranch takes one off at each end, so it is back at 0 after the matching end.
void TProcedure::ExecSplitFor(TComp& lex)
{
    if (m_frame.SplitSkip > 0) {
        ++m_frame.SplitSkip;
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
        ++m_frame.SplitSkip;
        return;
    }
    // Tested before any branch is made: 1 to 100000 has a difference of 99999 and passes, 1 to
    // 100001 raises.
    if (b - a >= 100000)
        throw ERangeError();
    ++m_frame.NextGroupId;
    const qint32 parent = m_frame.CurrentBranch;
    // The new branches stand in a row at the table's end. With 4 entries and a split from 3 to 5,
    // they get the indexes 4, 5 and 6, the values 3, 4 and 5, and the next siblings 5, 6 and -1.
    const auto firstIndex = static_cast<qint32>(m_frame.Branches.size());
    const qint64 n = b - a + 1;
    for (qint64 i = 1; i <= n; ++i) {
        TBranch br;
        // The counter has already been raised: from 7 it went to 8, and the group is numbered 7.
        br.GroupId = m_frame.NextGroupId - 1;
        br.SplitValue = static_cast<qint32>(a + i - 1);
        br.SplitVar = var;
        br.Parent = parent;
        br.StartLine = m_frame.ActiveLine + 1;
        br.NextSibling = i < n ? firstIndex + static_cast<qint32>(i) : -1;
        br.State = 1;
        m_frame.Branches.push_back(br);
    }
    m_frame.CurrentBranch = firstIndex;
    m_frame.Branches[static_cast<std::size_t>(firstIndex)].State = 2;
    m_frame.ActiveLine = m_frame.Branches[static_cast<std::size_t>(firstIndex)].StartLine;
    // Only the first branch's value is set now; the siblings get theirs when SwitchBranches starts
    // them.
    SetVarByIndex(var, QString::number(a), 3, 0);
}

void TProcedure::ExecNextBranch()
{
    if (m_frame.SplitSkip > 0) {
        --m_frame.SplitSkip;
        return;
    }
    // The first branch of a group to reach its end sets the join line of all of them.
    const TBranch& cur = m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)];
    if (cur.JoinLine != m_frame.ActiveLine) {
        const qint32 group = cur.GroupId, parent = cur.Parent;
        for (auto& b : m_frame.Branches)
            if (b.GroupId == group && b.Parent == parent)
                b.JoinLine = m_frame.ActiveLine;
    }
    EndBranch();
}

// Copies the frame's position into the current branch's entry. RestoreBranch reads back the same
// fields, so a field added to one has to be added to the other.
void TProcedure::SaveBranchState()
{
    Q_ASSERT(m_frame.consistent());
    TBranch& b = m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)];
    // The casts limit the copy to the LoopStacks part that branch and frame have in common.
    static_cast<LoopStacks&>(b) = static_cast<const LoopStacks&>(m_frame);
    b.SavedForSkip = m_frame.ForSkip;
    b.SavedSplitSkip = m_frame.SplitSkip;
    b.SavedLine = m_frame.ActiveLine;
    b.SavedResume = m_frame.Resume;
}

// Makes a saved branch the current one and overwrites the frame with its position. The branch that
// ran before is not saved here, so SaveBranchState has to come first if it is to go on later. An
// index outside the table changes nothing.
void TProcedure::RestoreBranch(int index)
{
    if (index < 0 || index >= BranchCount())
        return;
    TBranch& b = m_frame.Branches[static_cast<std::size_t>(index)];
    m_frame.CurrentBranch = index;
    b.State = 2;
    static_cast<LoopStacks&>(m_frame) = static_cast<const LoopStacks&>(b);
    m_frame.ForSkip = b.SavedForSkip;
    m_frame.SplitSkip = b.SavedSplitSkip;
    m_frame.ActiveLine = b.SavedLine;
    m_frame.Resume = b.SavedResume;
    // The siblings share one split variable, so it has to be given this branch's value again.
    if (b.SplitValue >= 1)
        SetVarByIndex(b.SplitVar, QString::number(b.SplitValue), 3, 0);
    Q_ASSERT(m_frame.consistent());
}

// Starts the next sibling of the current branch if it is waiting, else that of its parent, and so
// on upwards. Returns false when a branch was started; true when none was found and the run state
// was saved.
bool TProcedure::SwitchBranches()
{
    auto startSibling = [&](qint32 index) {
        TBranch& next = m_frame.Branches[static_cast<std::size_t>(index)];
        m_frame.CurrentBranch = index;
        next.State = 2;
        m_frame.ActiveLine = next.StartLine;
        if (next.SplitValue > 0)
            SetVarByIndex(next.SplitVar, QString::number(next.SplitValue), 3, 0);
    };
    auto readySibling = [&](const TBranch& b) {
        return b.NextSibling > 0 && b.NextSibling < BranchCount()
               && m_frame.Branches[static_cast<std::size_t>(b.NextSibling)].State == 1;
    };
    if (readySibling(m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)])) {
        // Saving goes first: it writes to the entry of CurrentBranch, which startSibling then
        // changes.
        SaveBranchState();
        startSibling(m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)].NextSibling);
        return false;
    }
    // Parents come from the run-state file too: a parent that names no branch ends the
    // climb, and so does a chain that would run in circles.
    for (int steps = 0; steps <= BranchCount(); ++steps) {
        const qint32 parent = m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)].Parent;
        if (parent < 0 || parent >= BranchCount())
            break;
        SaveBranchState();
        m_frame.CurrentBranch = parent;
        m_frame.Branches[static_cast<std::size_t>(parent)].State = 2;
        if (readySibling(m_frame.Branches[static_cast<std::size_t>(parent)])) {
            startSibling(m_frame.Branches[static_cast<std::size_t>(parent)].NextSibling);
            return false;
        }
    }
    SaveRunState(false, QString(), m_session);
    // State 4 is set once SaveRunState has returned, and EndBranch counts it as still open.
    m_frame.Branches[0].State = 4;
    return true;
}

}  // namespace zentra
