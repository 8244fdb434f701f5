// The outline's geometry, the reading of a code-ordered tree, the layout file written and
// read back (unknown keys kept, a cut file, counts from outside), and CheckTree's verdicts
// on small drawings.

#include "planning/diagrams/layout_file.h"
#include "planning/diagrams/tree_check.h"
#include "planning/diagrams/tree_nodes.h"
#include "platform/base/exception.h"

#include <gtest/gtest.h>

namespace zentra::diagrams {
namespace {

// Feeds fixed inputs to the free functions behind the tree diagrams and compares the results
// exactly. Blocks are addressed by their index in a vector of steps: step0Id, the parallel lists
// steps1 and steps2, and the numbers that end the layout keys all refer to it. The layout tests
// mostly go from a Layout through WriteLayout to text and back through ReadLayout, starting from
// chartOfThree, which builds a fresh chart for each caller. Other tests hand ReadLayout raw text
// to reach what the writer would not produce. No state is shared between tests, so their order
// does not matter.
TEST(OutlineGeometry, LevelsStepRightByABlockAndRowsDownBy55)
{
    struct Case {
        int index, level, firstLevel;
        double left, top;
    };
    // Left is -60 + 150 * (level - firstLevel) and top is 10 + 55 * index. For index 3, level 3,
    // firstLevel 2 that gives -60 + 150 = 90 and 10 + 165 = 175. Rows are 50 high, so 5 units stay
    // free between them.
    const Case cases[] = {
        {0, 0, 0, -60, 10},   // the root
        {1, 1, 0, 90, 65},    // its child
        {2, 2, 0, 240, 120},  // a grandchild listed third
        {3, 3, 2, 90, 175},   // a tree read from level 2 on
        {1, 2, 2, -60, 65},   // a second root of such a tree
    };
    for (const Case& c : cases) {
        const QRectF rect = OutlineBlockRect(c.index, c.level, c.firstLevel);
        EXPECT_EQ(rect.left(), c.left) << c.index;
        EXPECT_EQ(rect.top(), c.top) << c.index;
        EXPECT_EQ(rect.size(), QSizeF(150, 50));
        // The centre lies a block width per level from 15.
        EXPECT_EQ(rect.center().x(), 150.0 * (c.level - c.firstLevel) + 15);
    }
}

TEST(CodeOrderedTree, StepsFollowTheRowsAndTheEmptyCaseHasItsPlaceholder)
{
    // Starts at a value no row has, so the 2 expected below must have been written by the call: it
    // is the level of the topmost row, not 0.
    int first = -1;
    const std::vector<TStep> rows = CodeOrderedSteps(
        {{2, "7", "7", "7", "Launch"}, {3, "7-9", "7", "9", "Design"}, {4, "7-9-12", "9", "12", "Sketch"}}, false,
        "project name", QString(), first);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(rows[2].caption, "Sketch");
    // The root names itself as its parent and gets no line; the others find theirs.
    EXPECT_EQ(ParentIndex(rows, 0), -1);
    // The third field of a row names its parent's id and the fourth its own: "Design" has parent
    // "7", the id of row 0.
    EXPECT_EQ(ParentIndex(rows, 1), 0);
    EXPECT_EQ(ParentIndex(rows, 2), 1);

    // Without rows the caption passed in becomes a single step at level 0, with an empty id
    // because no record stands behind it.
    const std::vector<TStep> empty = CodeOrderedSteps({}, true, "project name", QString(), first);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].caption, "project name");
    EXPECT_EQ(empty[0].level, 0);
    EXPECT_TRUE(empty[0].id.isEmpty());
    // The category window without a code draws nothing.
    EXPECT_TRUE(CodeOrderedSteps({}, true, QString(), QString(), first).empty());
}

TEST(CodeOrderedTree, AStepWhoseParentIsNotDrawnGetsNoLine)
{
    int first = 0;
    const std::vector<TStep> steps =
        CodeOrderedSteps({{0, "1", "1", "1", "Root"}, {1, "1-5", "99", "5", "Stray"}}, false, {}, {}, first);
    // The code "1-5" begins with the root's "1", yet the parent stays -1: the lookup goes by the
    // parent id "99", which no row carries, and not by the code.
    EXPECT_EQ(ParentIndex(steps, 1), -1);
}

// A chain Board, Sales, Field team plus one entry in the separate list of deleted steps. Only the
// last node has a dataId other than "0" and a code, so a value read back into the wrong node shows
// up.
Layout chartOfThree()
{
    Layout layout;
    layout.scale = 100;
    for (const char* name : {"Board", "Sales", "Field team"}) {
        TStep step;
        step.descr = QString::fromUtf8(name);
        step.dataId = "0";
        layout.coord.steps.push_back(step);
    }
    layout.coord.steps[1].step0Id = 0;
    layout.coord.steps[1].level = 1;
    layout.coord.steps[2].step0Id = 1;
    layout.coord.steps[2].level = 2;
    layout.coord.steps[2].dataId = "12";
    layout.coord.steps[2].code = "3-12";
    layout.coord.steps[0].childCount = 1;
    layout.coord.steps[1].childCount = 1;
    // Connection i runs from steps1[i] to steps2[i], so the two lists must keep the same length:
    // here 0 to 1 and 1 to 2.
    layout.coord.steps1 = {0, 1};
    layout.coord.steps2 = {1, 2};
    TStep gone;
    gone.dataId = "40";
    layout.coord.deletedSteps.push_back(gone);
    return layout;
}

TEST(LayoutFile, TheChartsFileReadsBackWithItsUnknownKeys)
{
    Layout layout = chartOfThree();
    // Each entry is section, key and value. One sits among the known keys of STEPS, the other in a
    // section of its own, so both ways of keeping a foreign key are covered.
    layout.unknown = {{"STEPS", "colour0", "red"}, {"VIEW", "Grid", "1"}};
    const QString text = WriteLayout(layout, LayoutWriter::Chart);
    EXPECT_TRUE(text.contains("descr0=Board\n"));
    // The last digit is the connection's index: "Steps10" is Steps1 of connection 0 and "Steps20"
    // is Steps2 of connection 0.
    EXPECT_TRUE(text.contains("Steps10=0\nSteps20=1\n"));
    EXPECT_FALSE(text.contains("childcount00"));

    const Layout back = ReadLayout(text);
    EXPECT_EQ(back.scale, 100);
    ASSERT_EQ(back.coord.steps.size(), 3u);
    EXPECT_EQ(back.coord.steps[2].descr, "Field team");
    EXPECT_EQ(back.coord.steps[2].dataId, "12");
    EXPECT_EQ(back.coord.steps[2].code, "3-12");
    EXPECT_EQ(back.coord.steps[2].step0Id, 1);
    EXPECT_EQ(back.coord.steps[2].level, 2);
    EXPECT_EQ(back.coord.steps[1].childCount, 1);
    EXPECT_EQ(back.coord.steps1, (std::vector<int>{0, 1}));
    EXPECT_EQ(back.coord.steps2, (std::vector<int>{1, 2}));
    ASSERT_EQ(back.coord.deletedSteps.size(), 1u);
    EXPECT_EQ(back.coord.deletedSteps[0].dataId, "40");
    // Exactly two: a known key that the reader failed to recognise would be counted here as well.
    ASSERT_EQ(back.unknown.size(), 2u);
    // Written again, the unknown keys are still there.
    const QString again = WriteLayout(back, LayoutWriter::Chart);
    EXPECT_TRUE(again.contains("colour0=red\n"));
    EXPECT_TRUE(again.contains("[VIEW]\nGrid=1\n"));
}

TEST(LayoutFile, KeysAreReadWithoutRegardToCaseAndIndexesPastTheCountAreIgnored)
{
    const Layout layout = ReadLayout("[options]\nscale=7\nstepcount=1\n[Steps]\nDESCR0=Head\nDescr1=Beyond\n"
                                     "Level0=0\nChildCount0=2\nchildcount00=5\n");
    EXPECT_EQ(layout.scale, 7);
    ASSERT_EQ(layout.coord.steps.size(), 1u);
    EXPECT_EQ(layout.coord.steps[0].descr, "Head");
    // "childcount0" is node 0's childcount; "childcount00" node 0's second counter.
    EXPECT_EQ(layout.coord.steps[0].childCount, 2);
    EXPECT_EQ(layout.coord.steps[0].childCount0, 5);
}

TEST(LayoutFile, ACutFileGivesEmptyValuesForWhatIsMissing)
{
    const QString whole = WriteLayout(chartOfThree(), LayoutWriter::Chart);
    // The cut falls after Sales' caption and before its data_id. The counts stand earlier in the
    // text, so three nodes are still made.
    const QString cut = whole.left(whole.indexOf("data_id1"));
    const Layout layout = ReadLayout(cut);
    ASSERT_EQ(layout.coord.steps.size(), 3u);
    EXPECT_EQ(layout.coord.steps[0].descr, "Board");
    EXPECT_EQ(layout.coord.steps[1].descr, "Sales");
    EXPECT_EQ(layout.coord.steps[1].dataId, "");
    EXPECT_EQ(layout.coord.steps[2].descr, "");
    EXPECT_EQ(layout.coord.steps[2].level, 0);
    EXPECT_FALSE(layout.coord.steps[2].deleted);
    // Both connections are still counted, but their keys lie beyond the cut, so each end falls
    // back to 0.
    EXPECT_EQ(layout.coord.steps1, (std::vector<int>{0, 0}));
    EXPECT_TRUE(ReadLayout("").coord.steps.empty());
}

TEST(LayoutFile, CountsOutOfBoundsAreRefusedByName)
{
    for (const char* text :
         {"[OPTIONS]\nStepCount=-1\n", "[OPTIONS]\nConnCount=99999999\n", "[OPTIONS]\nDelStepCount=10001\n"}) {
        try {
            ReadLayout(QString::fromLatin1(text));
            // Reached only when ReadLayout returned without throwing. The failure is not fatal, so
            // the remaining texts are still tried.
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains("Count")) << e.message().toStdString();
        }
    }
    // Exactly the bound is read.
    EXPECT_NO_THROW(ReadLayout(QStringLiteral("[OPTIONS]\nDelStepCount=10000\nStepCount=0\n")));
}

// A layout of exactly the most characters is read to its last one; one character more is
// refused whole.
TEST(LayoutFile, TheMostCharactersAreReadAndOneMoreIsRefused)
{
    const QString head = QStringLiteral("[OPTIONS]\nStepCount=0\nPad=");
    const auto layoutOf = [&](qsizetype characters) {
        // The filler leaves room for the head and the two closing characters, so the total is
        // exact: the head has 26, and 26 + (characters - 28) + 2 = characters.
        return head + QString(characters - head.size() - 2, u'x') + QStringLiteral("y\n");
    };
    const Layout read = ReadLayout(layoutOf(kMaxLayoutChars));
    ASSERT_EQ(read.unknown.size(), 1u);
    // Pad is not a known key, so its whole value lands in unknown. The value is everything but the
    // head and the final line break: 8388608 - 26 - 1 = 8388581.
    EXPECT_EQ(read.unknown[0].value.size(), kMaxLayoutChars - head.size() - 1);
    EXPECT_TRUE(read.unknown[0].value.endsWith(u'y'));
    try {
        ReadLayout(layoutOf(kMaxLayoutChars + 1));
        ADD_FAILURE() << "a layout past the bound was read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message().toStdString(), "The layout is longer than 8388608 characters");
    }
}

TEST(LayoutFile, TheCleanedCopyKeepsTheLiveNodesRenumbered)
{
    Layout layout = chartOfThree();
    // Marking the middle node leaves nodes 0 and 2, and the latter has to be written as node 1.
    layout.coord.steps[1].deleted = true;
    layout.coord.steps[2].childCount0 = 4;
    const Layout organogram = ReadLayout(WriteLayout(layout, LayoutWriter::CleanedOrganogram));
    ASSERT_EQ(organogram.coord.steps.size(), 2u);
    EXPECT_EQ(organogram.coord.steps[1].descr, "Field team");
    // Values are carried unchanged, the parent index too.
    EXPECT_EQ(organogram.coord.steps[1].step0Id, 1);
    EXPECT_TRUE(organogram.coord.steps1.empty());
    EXPECT_TRUE(organogram.coord.deletedSteps.empty());
    // The 4 set above is not carried by the organogram's copy, so it reads back as 0, while the
    // project's copy below keeps it.
    EXPECT_EQ(organogram.coord.steps[1].childCount0, 0);
    const QString project = WriteLayout(layout, LayoutWriter::CleanedProject);
    // The key is "childcount0" followed by the new index 1, not the old index 2.
    EXPECT_TRUE(project.contains("childcount01=4\n"));
    EXPECT_FALSE(project.contains("deleted"));
}

// One drawing and the full list of messages it must give. Lines hold a source and a target as
// indexes into blocks, and -1 stands for an end tied to no block.
struct CheckCase {
    const char* name;
    std::vector<DrawnBlock> blocks;
    std::vector<DrawnLine> lines;
    QStringList messages;
};

TEST(CheckTree, FaultyDrawingsAreNamedByTheirCaptions)
{
    const std::vector<DrawnBlock> abc = {{"A", 0}, {"B", 0}, {"C", 0}};
    // Each drawing is meant to show one fault: in "two parents" the line from A to B keeps B from
    // being a second root. A loose target is reported by its source's caption, while a loose
    // source leaves no caption to report. In the ring B and C have one parent each, so counting
    // parents alone would not find it.
    const CheckCase cases[] = {
        {"two blocks, no line", {{"Head", 0}, {"Second", 0}}, {}, {"error in Second"}},
        {"two parents", abc, {{0, 2}, {1, 2}, {0, 1}}, {"the step :C has more than one parent!"}},
        {"a loose target end", abc, {{0, 1}, {1, -1}}, {"invalid connection in B"}},
        {"a loose source end", abc, {{0, 1}, {-1, 2}}, {"there is an invalid connection!"}},
        {"a target end past the last block", abc, {{0, 1}, {1, 3}}, {"invalid connection in B"}},
        {"a line to itself", {{"Solo", 0}}, {{0, 0}}, {"circular reference in Solo"}},
        {"a ring beside a root", abc, {{1, 2}, {2, 1}}, {"problematic connection in B"}},
    };
    for (const CheckCase& c : cases) {
        const TreeCheck check = CheckTree(c.blocks, c.lines);
        EXPECT_FALSE(check.ok) << c.name;
        EXPECT_EQ(check.messages, c.messages) << c.name;
    }
}

TEST(CheckTree, AChainGetsLevelsCodesAndChildCounts)
{
    // The lines are given child end first, so the order expected of steps1 and steps2 below cannot
    // be that of the input.
    const TreeCheck check = CheckTree({{"A", 3}, {"B", 8}, {"C", 0}}, {{1, 2}, {0, 1}});
    ASSERT_TRUE(check.ok) << check.messages.join("; ").toStdString();
    const std::vector<TStep>& s = check.coord.steps;
    EXPECT_EQ(s[0].level, 0);
    EXPECT_EQ(s[1].level, 1);
    EXPECT_EQ(s[2].level, 2);
    EXPECT_EQ(s[0].code, "3");
    EXPECT_EQ(s[1].code, "3-8");
    // A code is the parent's code, a dash and the block's own number: "3", then "3-8", then
    // "3-8-0". A number of 0 is written like the others.
    EXPECT_EQ(s[2].code, "3-8-0");
    EXPECT_EQ(s[0].childCount, 1);
    EXPECT_EQ(s[1].childCount, 1);
    EXPECT_EQ(s[2].childCount, 0);
    EXPECT_EQ(s[2].step0Id, 1);
    // The root refers to itself as its parent, so 0 here does not mean that it hangs under another
    // block.
    EXPECT_EQ(s[0].step0Id, 0);
    // Connections in the order the canvas meets them: block by block.
    EXPECT_EQ(check.coord.steps1, (std::vector<int>{0, 1}));
    EXPECT_EQ(check.coord.steps2, (std::vector<int>{1, 2}));
    // A single block is a tree of its own.
    EXPECT_TRUE(CheckTree({{"Organogram", 0}}, {}).ok);
}

}  // namespace
}  // namespace zentra::diagrams
