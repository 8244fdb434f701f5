#pragma once
// What a run of a procedure changes, apart from its variables: the line it is on, the
// stacks of the loops and blocks it is inside, its parallel branches, the block whose
// lines it collects and the variables the last call passed by reference. A procedure
// keeps it private and changes it through its own methods; others read it.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace zentra {

// The loops and blocks a run is inside: what a branch saves when another takes over.
// A depth counts the entries in use; the arrays may hold more, left from deeper levels.
struct LoopStacks {
    qint32 ForDepth = 0;
    std::vector<qint32> ForVars;
    std::vector<double> ForStarts, ForEnds, ForSteps;
    std::vector<qint32> ForLines;
    qint32 IfDepth = 0;
    std::vector<qint32> IfFromLines, IfToLines;

    // The stacks hold every entry their depths count.
    bool consistent() const
    {
        const auto f = static_cast<std::size_t>(ForDepth);
        const auto i = static_cast<std::size_t>(IfDepth);
        return ForDepth >= 0 && IfDepth >= 0 && ForVars.size() >= f && ForStarts.size() >= f && ForEnds.size() >= f
               && ForSteps.size() >= f && ForLines.size() >= f && IfFromLines.size() >= i && IfToLines.size() >= i;
    }
};

// One parallel branch and, while another runs, its saved stacks and line.
struct TBranch : LoopStacks {
    qint32 GroupId = 0;
    qint32 Parent = -1;
    qint32 StartLine = 0;
    qint32 JoinLine = 0;
    std::uint8_t State = 0;
    bool Cancelled = false;
    qint32 NextSibling = 0;
    qint32 SplitVar = 0;
    qint32 SplitValue = 0;
    bool SavedResume = false;
    qint32 SavedForSkip = 0;
    qint32 SavedSplitSkip = 0;
    qint32 SavedLine = 0;
};

struct ProcedureFrame : LoopStacks {
    qint32 ActiveLine = 0;
    // Set by a statement that jumps; the run loop cannot tell a jump to the line it is on
    // (the "next" of a loop with an empty body) from going on to the next line.
    bool LineJumped = false;
    // Lines skipped up to their matching "next" (a loop not entered) or "next_branch".
    qint32 ForSkip = 0;
    qint32 SplitSkip = 0;
    // The "when" lines run so far: each numbers the fired_ variables it sets.
    qint32 WhenCount = 0;
    bool StepInto = false;
    // The run goes on after ActiveLine (a suspended run, a restored branch).
    bool Resume = false;
    qint32 NextGroupId = 1;
    std::vector<TBranch> Branches;
    qint32 CurrentBranch = 0;
    // The block whose lines the run collects (the compiler keeps its own, CompilerBlocks).
    bool InSqlBlock = false, InPopupMenuBlock = false, InMainMenuBlock = false;
    QStringList PopupLines, MainMenuLines;
    // The name a menu block gives its menu ("start_popupmenu"/"start_mainmenu" "NAME").
    QString MenuBlockName;
    // The variables the last call of this frame passed by reference: the caller's and,
    // beside each, the callee's parameter. Only while RefCount is not 0 (it is then their
    // size): a call that passes none leaves the lists of the one before.
    qint32 RefCount = 0;
    std::vector<qint32> RefCallerVars, RefCalleeVars;

    bool consistent() const
    {
        return LoopStacks::consistent() && ForSkip >= 0 && SplitSkip >= 0
               && RefCallerVars.size() == RefCalleeVars.size()
               && (Branches.empty() || (CurrentBranch >= 0 && CurrentBranch < static_cast<qint32>(Branches.size())));
    }
};

}  // namespace zentra
