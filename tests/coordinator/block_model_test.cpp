// The coordinator's reading of action code: blocks, levels and lanes of fixture code, the
// captions stripped of their statement words, a failure named by its line, and the reached
// steps of a running agent.

#include "script/engine.h"
#include "workflow/coordinator/block_model.h"

#include <gtest/gtest.h>

namespace coordinator {
namespace {

// One text per block: kind, level, caption in brackets, lines, and user/role when set.
QStringList describe(const TCoord& coord)
{
    QStringList out;
    // The texts keep the order of coord.blocks, so comparing them also pins that order: the steps
    // as they stand in the code, then the lanes.
    for (const TStep& b : coord.blocks) {
        // The caption is filled in last, because a later arg() would replace a place marker such
        // as %1 that an earlier value brought along.
        QString s = QStringLiteral("%1 %2 [%3]").arg(b.kind).arg(b.level).arg(b.caption);
        // Lanes get no line range. The range counts lines from 0 and includes both ends, so three
        // lines of code right after the start give 1-3.
        if (!b.IsLane())
            s += QStringLiteral(" %1-%2").arg(b.firstLine).arg(b.lastLine);
        // One of the two is enough, and the slash stays for the empty one: a job with only a role
        // ends in "/anna", one with only a user in "admin/".
        if (!b.user.isEmpty() || !b.role.isEmpty())
            s += QStringLiteral(" %1/%2").arg(b.user, b.role);
        out << s;
    }
    return out;
}

struct Case {
    const char* name;
    QStringList code;
    // The expected texts in full. A lane comes as an "up" and a "down" entry, and the OrvoScript
    // pair is expected first even when no job names a user or a role.
    QStringList blocks;
};

// Users and roles are gathered separately, each name once per group. Jobs for anna/Sales desk,
// anna/Store and an empty user with role anna give the lanes anna, Sales desk, Store, anna: the
// repeated user is merged, while a user and a role of the same name stay apart. An opener and its
// closer share a level and the steps between them stand one deeper, so x = i in a for in an if is
// at level 3.
TEST(CoordinatorBlocks, FixtureCodeGivesItsBlocksLevelsAndLanes)
{
    zentra::ScriptEngine engine;
    const Case cases[] = {
        {"start directly followed by end",
         {"start_action", "end_action"},
         {"start 0 [] 0-0", "stop 0 [] 1-1", "up 0 [OrvoScript]", "down 0 [OrvoScript]"}},
        {"a run of code with a blank line inside is one code block, never from line 0",
         {"start_action", "a = 1", "", "  b = 2", "end_action"},
         {"start 0 [] 0-0", "code 1 [code block] 1-3", "stop 0 [] 4-4", "up 0 [OrvoScript]", "down 0 [OrvoScript]"}},
        {"if directly followed by endif: opener and closer at level 1, the next block too",
         {"start_action", "if (expression) then", "endif", "x = 1", "end_action"},
         {"start 0 [] 0-0", "if 1 [(expression) ] 1-1", "endif 1 [endif] 2-2", "code 1 [code block] 3-3",
          "stop 0 [] 4-4", "up 0 [OrvoScript]", "down 0 [OrvoScript]"}},
        {"conditions, loops and parallel branches nest",
         {"start_action", "if a > 1 then", "  for i = 1 to count", "    x = i", "  next", "elseif a then", "else",
          "  split_in_branch", "  and_branch", "  join_branches", "endif", "split_for i = 1 to count", "next_branch",
          "end_action"},
         {"start 0 [] 0-0", "if 1 [a > 1 ] 1-1", "for 2 [i = 1 to count] 2-2", "code 3 [code block] 3-3",
          "next 2 [next] 4-4", "elseif 1 [a ] 5-5", "else 1 [else] 6-6", "split 2 [split] 7-7",
          "and_branch 2 [and branch] 8-8", "join_branches 2 [join] 9-9", "endif 1 [endif] 10-10",
          "split_for 1 [i = 1 to count] 11-11", "next_branch 1 [next branch] 12-12", "stop 0 [] 13-13",
          "up 0 [OrvoScript]", "down 0 [OrvoScript]"}},
        {"jobs and events: lanes for the users, then the roles; a job's name loses \"for \"",
         {"start_action", "callwait bpm_assign_job ( \"Check for stock\", \"anna\" , \"Sales desk\" , 0 , rec )",
          "callwait bpm_assign_job ( \"Ship\", \"anna\" , \"Store\" , 0 , rec )",
          "callwait bpm_event ( \"Paid\", rec )", "callwait bpm_assign_job ( \"Bill\", \"\" , \"anna\" , 0 )",
          "end_action"},
         {"start 0 [] 0-0", "job 1 [Check stock] 1-1 anna/Sales desk", "job 1 [Ship] 2-2 anna/Store",
          "event 1 [Paid] 3-3", "job 1 [Bill] 4-4 /anna", "stop 0 [] 5-5", "up 0 [OrvoScript]", "down 0 [OrvoScript]",
          "up 0 [anna]", "down 0 [anna]", "up 0 [Sales desk]", "down 0 [Sales desk]", "up 0 [Store]", "down 0 [Store]",
          "up 0 [anna]", "down 0 [anna]"}},
        {"a call of bpm_assign_job without a call word is code",
         {"start_action", "bpm_assign_job(\"A\", \"b\", \"c\")", "end_action"},
         {"start 0 [] 0-0", "code 1 [code block] 1-1", "stop 0 [] 2-2", "up 0 [OrvoScript]", "down 0 [OrvoScript]"}},
        {"code after the last block forms no block",
         {"start_action", "end_action", "x = 1"},
         {"start 0 [] 0-0", "stop 0 [] 1-1", "up 0 [OrvoScript]", "down 0 [OrvoScript]"}},
    };
    // A mismatch is not fatal here, so the remaining cases still run and the name tells which one
    // differed.
    for (const Case& c : cases)
        EXPECT_EQ(describe(ParseActionCode(engine, c.code)), c.blocks) << c.name;
}

// An opener that is never closed is reported at the opener, but a closer that does not fit the
// open block is reported at the closer: an endif inside a for fails at the endif, although the
// next after it would close the loop.
TEST(CoordinatorBlocks, CodeThatCannotBeDrawnIsRefusedNamingItsLine)
{
    zentra::ScriptEngine engine;
    const struct {
        QStringList code;
        int line;
        const char* message;
    } cases[] = {
        {{"start_action", "if a then", "x = 1", "end_action"}, 2, "Line 2: \"if a then\" is never closed"},
        {{"start_action", "x = 1", "  next", "end_action"}, 3, "Line 3: \"next\" stands outside its \"for\" block"},
        {{"start_action", "for i = 1 to 3", "endif", "next", "end_action"},
         3,
         "Line 3: \"endif\" stands outside its \"if\" block"},
        {{"x = 1", "end_action"}, 2, "Line 2: the action code begins with \"start_action\""},
    };
    for (const auto& c : cases) {
        try {
            ParseActionCode(engine, c.code);
            // Reached only when the parse returns. Without it, code that is wrongly accepted would
            // pass its case unnoticed.
            ADD_FAILURE() << "read without a failure: " << c.code.join('|').toStdString();
        } catch (const ParseError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
    }
}

TEST(CoordinatorBlocks, AReachedStepShowsItsHolderWithoutChangingTheLanes)
{
    zentra::ScriptEngine engine;
    TCoord coord = ParseActionCode(
        engine, QStringLiteral("start_action\r\ncallwait bpm_assign_job(\"Approve order\", \"\", \"Sales desk\", "
                               "\"0\", order)\r\ncallwait bpm_assign_job(\"Ship order\", \"admin\", \"\", \"0\", "
                               "order)\r\nend_action"));
    // The step is matched by its caption and changed in place. "Ship order" is not in the list and
    // keeps its user admin.
    MarkReachedSteps(coord, {{QStringLiteral("Approve order"), QStringLiteral("anna")}});
    // The job now reads anna/Sales desk, yet no lane is expected for anna: the lanes stay those of
    // the users and roles written in the code.
    EXPECT_EQ(describe(coord),
              (QStringList{"start 0 [] 0-0", "job 1 [Approve order] 1-1 anna/Sales desk",
                           "job 1 [Ship order] 2-2 admin/", "stop 0 [] 3-3", "up 0 [OrvoScript]", "down 0 [OrvoScript]",
                           "up 0 [admin]", "down 0 [admin]", "up 0 [Sales desk]", "down 0 [Sales desk]"}));
}

}  // namespace
}  // namespace coordinator
