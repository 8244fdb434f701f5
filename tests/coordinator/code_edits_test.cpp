// The code edits a drop on a line makes: the code before, the drop, the code after.

#include "workflow/coordinator/code_edits.h"

#include <gtest/gtest.h>

namespace coordinator {
namespace {

// A block's last line is the anchor of a drop: the new lines go directly behind it and everything
// below moves down. Kinds that open a block bring their closer along, so the code still parses
// after the drop.
TEST(CoordinatorEdits, ADropPutsTheKindsSnippetAfterTheBlockTheLineLeaves)
{
    // Never changed by a case, since DropSnippet returns its result, so every case starts from
    // these four lines, counted 0 to 3.
    const QStringList code = {"start_action", "x = 1", "callwait bpm_assign_job ( \"A\", \"u\" , \"\" , 0 )",
                              "end_action"};
    const struct {
        const char* name;
        int afterLine;
        const char* kind;
        // The line to take out, or -1 when a new snippet is dropped and nothing leaves its place.
        int movedLine;
        const char* movedText;
        QStringList after;
    } cases[] = {
        {"if after the start",
         0,
         "if",
         -1,
         "",
         {"start_action", "", "if (expression) then", "", "endif", "x = 1",
          "callwait bpm_assign_job ( \"A\", \"u\" , \"\" , 0 )", "end_action"}},
        {"a job template after the code block",
         1,
         "job",
         -1,
         "",
         {"start_action", "x = 1",
          "callwait bpm_assign_job ( \"Job Name\", \"User Name\" , \"Role Name\" , 0 , param1, param2, param3, "
          "param4 )",
          "callwait bpm_assign_job ( \"A\", \"u\" , \"\" , 0 )", "end_action"}},
        {"an event template",
         2,
         "event",
         -1,
         "",
         {"start_action", "x = 1", "callwait bpm_assign_job ( \"A\", \"u\" , \"\" , 0 )",
          "callwait bpm_event ( \"A Wait Event\", param1, param2, param3, param4 )", "end_action"}},
        {"a line moved up leaves its old place and stands, unchanged, after the target",
         0,
         "job",
         2,
         "  callwait bpm_assign_job ( \"A\", \"u\" , \"\" , 0 )",
         {"start_action", "  callwait bpm_assign_job ( \"A\", \"u\" , \"\" , 0 )", "x = 1", "end_action"}},
        {"a line moved down",
         2,
         "job",
         1,
         "x = 1",
         {"start_action", "callwait bpm_assign_job ( \"A\", \"u\" , \"\" , 0 )", "x = 1", "end_action"}},
        {"nothing pending: the text stays", 1, "", -1, "", code},
        {"split",
         0,
         "split",
         -1,
         "",
         {"start_action", "", "split_in_branch", "", "join_branches", "x = 1",
          "callwait bpm_assign_job ( \"A\", \"u\" , \"\" , 0 )", "end_action"}},
        {"code",
         2,
         "code",
         -1,
         "",
         {"start_action", "x = 1", "callwait bpm_assign_job ( \"A\", \"u\" , \"\" , 0 )", "{ code to calculate....}",
          "", "end_action"}},
    };
    // Runs each case even after a mismatch. An empty kind stands for nothing chosen and has to
    // return the code as it was.
    for (const auto& c : cases)
        EXPECT_EQ(
            DropSnippet(code, c.afterLine, QString::fromLatin1(c.kind), c.movedLine, QString::fromUtf8(c.movedText)),
            c.after)
            << c.name;
}

// Covers the tags whose snippets the drop cases above do not insert. The for, and_branch and
// split_for snippets start with an empty line, while elseif and else bring only their own line.
TEST(CoordinatorEdits, EveryKindHasItsSnippet)
{
    const struct {
        int tag;
        QStringList lines;
    } cases[] = {
        {1, {"start_action"}},
        {2, {"end_action"}},
        {4, {"elseif (expression) then"}},
        {5, {"else"}},
        {6, {"", "for i = 1 to count", "", "next"}},
        {8, {"", "and_branch"}},
        {9, {"", "split_for i = 1 to count", "", "next_branch"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnippetLines(KindOfTag(c.tag), false, {}), c.lines) << c.tag;
    // The tags just outside the range, 0 below and 13 above, give an empty kind instead of
    // failing. The comparison does not tell a null text from an empty one.
    EXPECT_EQ(KindOfTag(0), QString());
    EXPECT_EQ(KindOfTag(13), QString());
}

TEST(CoordinatorEdits, TheActionBlockGoesBackIntoTheAgentsWholeCode)
{
    const QString whole = "start_agent_info\nAgentName = \"A\"\nend_agent_info\n\nstart_bpm_activity \"Ship\"\n"
                          "end_bpm_activity\n\nstart_action\nx = 1\nend_action\n";
    // The block ends with end_action itself; the line break behind it is not part of it. That is
    // why the replacement below, given without a final break, still leaves the whole code ending
    // in one.
    EXPECT_EQ(ActionBlockOf(whole), "start_action\nx = 1\nend_action");
    EXPECT_EQ(ReplaceActionBlock(whole, "start_action\ny = 2\n\nend_action"),
              "start_agent_info\nAgentName = \"A\"\nend_agent_info\n\nstart_bpm_activity \"Ship\"\n"
              "end_bpm_activity\n\nstart_action\ny = 2\n\nend_action\n");
    // Code without an action block gives an empty text, not an error.
    EXPECT_EQ(ActionBlockOf("start_agent_info\nend_agent_info"), QString());
    // The compiled action code begins with its line break and may lack its end.
    EXPECT_EQ(ActionBlockOfCompiled("\r\norder = 1\r\n"), "start_action\norder = 1\nend_action");
    // An end that is already there is not added twice; only the missing start is supplied.
    EXPECT_EQ(ActionBlockOfCompiled("\norder = 1\nend_action"), "start_action\norder = 1\nend_action");
}

}  // namespace
}  // namespace coordinator
