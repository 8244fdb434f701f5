/*
 * Compiles short scripts with branch groups and checks the messages they write and the state left
 * in the branch table. Compiling fills that table, with the root as branch 0 and the branches of a
 * group after it; ExecLine then runs until the script ends or a branch waits. A suspended run goes
 * on in three steps: RestoreBranch selects the branch, ResumeAt sets the line, and ExecLine runs
 * again.
 */
#include "script_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

// A test command that puts the current branch in the waiting state, as the process
// built-ins do for a job assigned to people.
void addWaitCommand(ScriptEngine& engine)
{
    engine.commands().add(QStringLiteral("test_wait"),
                          [](CommandCall& call) { call.procedure->WaitInCurrentBranch(); });
}

TEST(Branches, GroupWithoutWaitsRunsInTextOrder)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("call message(\"start\")\nsplit_in_branch\ncall message(\"A\")\nand_branch\n"
                                      "call message(\"B\")\njoin_branches\ncall message(\"C\")"));
    ASSERT_EQ(p->BranchCount(), 3);
    EXPECT_EQ(p->branches()[1].StartLine, 2);
    EXPECT_EQ(p->branches()[1].NextSibling, 2);
    EXPECT_EQ(p->branches()[2].NextSibling, -1);
    EXPECT_EQ(p->branches()[1].JoinLine, 5);
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages,
              (QStringList{QStringLiteral("start"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // State 5 marks a branch that is done while a sibling still waits; once the group has joined,
    // none may keep it.
    for (const TBranch& b : p->branches())
        EXPECT_NE(b.State, 5);
}

TEST(Branches, WaitingBranchSuspendsAndResumes)
{
    ScriptFixture f;
    addWaitCommand(f.engine);
    // Lines: 0 x, 1 split, 2 job in waiting mode, 3 and_branch, 4 B, 5 join, 6 C.
    auto p = f.compile(QStringLiteral("x = 1\nsplit_in_branch\ncall test_wait()\nand_branch\ncall message(\"B\")\n"
                                      "join_branches\ncall message(\"C\")"));
    p->ExecLine(nullptr);
    // B runs although the branch before it waits, but C stands after the join and must hold back
    // until both are done.
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("B")});
    EXPECT_EQ(p->branches()[0].State, 4);
    EXPECT_EQ(p->branches()[1].State, 4);
    EXPECT_EQ(p->branches()[2].State, 5);
    EXPECT_EQ(p->branches()[1].SavedLine, 2);

    // The job is done: the agent layer resumes branch 1 after its waiting line.
    p->RestoreBranch(1);
    p->ResumeAt(p->branches()[1].SavedLine);
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    for (const TBranch& b : p->branches())
        EXPECT_TRUE(b.State == 0 || b.State == 4 || b.State == 2);
    EXPECT_EQ(p->currentBranch(), 0);
}

TEST(Branches, SplitForRunsEachValue)
{
    ScriptFixture f;
    // After the loop i still holds 3, hence "after3". The loop from 3 to 1 makes no pass, and
    // skipping it must pass over the inner next_branch to its own, or the inner body would run.
    auto p = f.compile(QStringLiteral("split_for i = 1 to 3\ncall message(i)\nnext_branch\ncall message(\"after\", i)\n"
                                      "split_for j = 3 to 1\nsplit_for k = 1 to 2\ncall "
                                      "message(\"no\")\nnext_branch\nnext_branch\ncall message(\"end\")"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                            QStringLiteral("after3"), QStringLiteral("end")}));
}

TEST(Branches, CancelledRootEndsTheRun)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("call message(\"a\")\ncall message(\"b\")"));
    p->CancelBranch(0);
    p->ResumeAt(-1);  // from the first line on: the run stops there
    p->ExecLine(nullptr);
    EXPECT_TRUE(f.host.messages.isEmpty());
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

class DebuggingHost : public test::TestHost {
public:
    bool AgentDebugging() const override { return true; }
};

TEST(Branches, DebuggedAgentRunsBranchesStraightThrough)
{
    // The engine keeps to this host by pointer, so the host is declared first and destroyed last.
    DebuggingHost host;
    ScriptEngine engine(&host);
    TProcedure p(engine);
    p.SetSource(
        QStringLiteral(
            "split_in_branch\ncall message(\"A\")\nand_branch\ncall message(\"B\")\njoin_branches\ncall message(\"C\")")
            .split(u'\n'));
    p.Compile(nullptr);
    p.ExecLine(nullptr);
    EXPECT_EQ(host.messages, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // No ScriptFixture is used here, so the run state is put back by hand for the tests that
    // follow.
    RunState() = ScriptRunState{};
}

}  // namespace
}  // namespace zentra
