// The server's storing of drawn trees and the project's tree edits, through the server agent
// of a SQLite application: codes and keys of new nodes, the cleaned layout, removed nodes,
// one transaction per save, and the task grid's roll-up and deletion walking up the tree.

#include "planning/diagrams/layout_file.h"
#include "planning/diagrams/project_events.h"
#include "planning/diagrams/project_tasks.h"
#include "platform/base/day_number.h"
#include "tests/diagrams/diagram_world.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zentra::diagrams {
namespace {

using test::DiagramWorld;

// The parent is the position of the parent node in the list handed to layoutOf, not its key:
// "Field team" with parent 1 hangs under the second node, "Sales", and is stored under key 15. A
// dataId of "0" marks a node that has no row yet, and the code then ends in "0" where the server
// puts the new key.
TStep node(const QString& descr, const QString& dataId, int parent, int level, const QString& code, int children = 0)
{
    TStep step;
    step.descr = descr;
    step.dataId = dataId;
    step.step0Id = parent;
    step.level = level;
    step.code = code;
    step.childCount = children;
    return step;
}

// Gives the layout text a client would send. Removed nodes travel as a separate list of steps that
// carry nothing but their key, so they need no place among the drawn nodes and do not shift the
// parent positions.
QString layoutOf(std::vector<TStep> nodes, std::vector<QString> removed = {}, LayoutWriter writer = LayoutWriter::Chart)
{
    Layout layout;
    layout.scale = 100;
    layout.coord.steps = std::move(nodes);
    for (const QString& key : removed) {
        TStep gone;
        gone.dataId = key;
        layout.coord.deletedSteps.push_back(gone);
    }
    return WriteLayout(layout, writer);
}

TEST(OrganogramSave, AFirstSaveOfOneBlockMakesTheHeadPosition)
{
    DiagramWorld w;
    // The third value is the key of the chart's head, where "0" means that the chart is not stored
    // yet. After it come the layout and the drawing, and the reply is "ok" followed by the head's
    // key.
    const QStringList reply =
        w.send("organogram_save", {"admin", "127.0.0.1", "0", layoutOf({node("Board", "0", 0, 0, "0")}), "{drawing}"});
    ASSERT_EQ(reply.value(0), "ok") << reply.join("|").toStdString();
    const QString head = reply.value(1);
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_POS"), "1");
    // The head is its own parent, and its code is its own key in place of the "0" that was sent.
    // With key 1 the row reads "1/0/1/1/Board".
    EXPECT_EQ(w.value("SELECT DHEAD || '/' || DLEVEL || '/' || DCODE || '/' || PARENT_POS || '/' || POS_D FROM OV_POS "
                      "WHERE OV_POS = :K",
                      {head}),
              "1/0/" + head + "/" + head + "/Board");
    EXPECT_EQ(w.value("SELECT DDATA FROM OV_POS WHERE OV_POS = :K", {head}), "{drawing}");
    // The stored layout must hold the new key instead of "0"; a client that reopened a layout
    // still saying "0" would send the block as new again.
    const Layout cleaned = ReadLayout(w.value("SELECT DDATA1 FROM OV_POS WHERE OV_POS = :K", {head}));
    ASSERT_EQ(cleaned.coord.steps.size(), 1u);
    EXPECT_EQ(cleaned.coord.steps[0].dataId, head);
    // The working copy beside the application's edits is the cleaned layout.
    QFile working(QDir(w.resources()).filePath("My Edits/_ini_" + head + ".ini"));
    ASSERT_TRUE(working.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadLayout(QString::fromUtf8(working.readAll())).coord.steps[0].dataId, head);
}

TEST(OrganogramSave, NewChildrenTakeTheirParentsCodeAndRemovedNodesGo)
{
    DiagramWorld w;
    // The stored chain is 12, then 15 under it, then 20 under 15. The save below keeps the first
    // two, adds a node beside 20 and removes 20.
    w.execute("INSERT INTO OV_POS (OV_POS, POS_D, DHEAD, DLEVEL, DCODE, PARENT_POS) VALUES (12, 'Board', '1', 0, "
              "'12', 12)");
    w.execute("INSERT INTO OV_POS (OV_POS, POS_D, DLEVEL, DCODE, PARENT_POS) VALUES (15, 'Sales', 1, '12-15', 12)");
    w.execute("INSERT INTO OV_POS (OV_POS, POS_D, DLEVEL, DCODE, PARENT_POS) VALUES (20, 'Old team', 2, '12-15-20', "
              "15)");
    // This node has the same key as "Sales" and comes after it in the list, so row 15 is written
    // twice and the later name stays. That is how the test sees that a node marked deleted is
    // still written.
    TStep retired = node("Archive", "15", 0, 1, "12-15");
    retired.deleted = true;
    // The removed list names a stored row, 20, and also "0", a node that was drawn and removed
    // before it was ever saved. The "0" must not make the save fail.
    const QStringList reply =
        w.send("organogram_save", {"admin", "127.0.0.1", "12",
                                   layoutOf({node("Board", "12", 0, 0, "12", 1), node("Sales", "15", 0, 1, "12-15", 1),
                                             node("Field team", "0", 1, 2, "12-15-0"), retired},
                                            {"20", "0"}),
                                   "{d}"});
    ASSERT_EQ(reply.value(0), "ok") << reply.join("|").toStdString();
    EXPECT_EQ(reply.value(1), "12");
    const QString child = w.value("SELECT OV_POS FROM OV_POS WHERE POS_D = 'Field team'");
    // The trailing "0" of "12-15-0" gives way to the new key, so a key of 21 would make the code
    // "12-15-21". The parent key 15 comes from position 1 in the list.
    EXPECT_EQ(w.value("SELECT DCODE FROM OV_POS WHERE OV_POS = :K", {child}), "12-15-" + child);
    EXPECT_EQ(w.value("SELECT PARENT_POS FROM OV_POS WHERE OV_POS = :K", {child}), "15");
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_POS WHERE OV_POS = 20"), "0");
    // The node marked deleted is still written (its row updated), but not kept in the layout.
    EXPECT_EQ(w.value("SELECT POS_D FROM OV_POS WHERE OV_POS = 15"), "Archive");
    // Four nodes were sent and three remain, because the one marked deleted is dropped. The new
    // node keeps position 2 and now carries its stored key.
    const Layout cleaned = ReadLayout(w.value("SELECT DDATA1 FROM OV_POS WHERE OV_POS = 12"));
    ASSERT_EQ(cleaned.coord.steps.size(), 3u);
    EXPECT_EQ(cleaned.coord.steps[2].descr, "Field team");
    EXPECT_EQ(cleaned.coord.steps[2].dataId, child);
}

TEST(OrganogramSave, AFailedSaveLeavesTheStoredChartAsItWas)
{
    DiagramWorld w;
    // The text in DDATA1 is a plain marker, so any rewrite of the layout during the failed save
    // would show up in the comparison at the end.
    w.execute("INSERT INTO OV_POS (OV_POS, POS_D, DHEAD, DLEVEL, DCODE, PARENT_POS, DDATA1) VALUES (12, 'Board', "
              "'1', 0, '12', 12, 'stored layout')");
    // The database refuses the drawing's last write, after the positions were written.
    w.execute("CREATE TRIGGER refuse_drawing BEFORE UPDATE OF DDATA ON OV_POS WHEN NEW.DDATA = 'refused' BEGIN "
              "SELECT RAISE(ABORT, 'refused'); END");
    const QStringList reply =
        w.send("organogram_save",
               {"admin", "127.0.0.1", "12",
                layoutOf({node("Board, renamed", "12", 0, 0, "12", 1), node("New", "0", 0, 1, "12-0")}), "refused"});
    EXPECT_EQ(reply.value(0), "error");
    // One row means that the insert of "New" was undone, and the old name means that the rename
    // was undone too. Both hold only if the positions and the drawing are written in one
    // transaction.
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_POS"), "1");
    EXPECT_EQ(w.value("SELECT POS_D || '/' || DDATA1 FROM OV_POS WHERE OV_POS = 12"), "Board/stored layout");
    // The working copy is a file, which a database rollback cannot take back, so a failed save
    // must not leave one behind.
    EXPECT_FALSE(QFile::exists(QDir(w.resources()).filePath("My Edits/_ini_12.ini")));
}

TEST(OrganogramSave, KeysAndParentsFromTheClientAreChecked)
{
    DiagramWorld w;
    // Three bad inputs: a node key that is not a number, a parent position of 3 in a list of one
    // node, and a removed key that is not a number. In the last one the node itself is valid, yet
    // the whole save has to be refused, so the table stays empty.
    for (const QString& layout :
         {layoutOf({node("Board", "12 OR 1=1", 0, 0, "12")}), layoutOf({node("Board", "0", 3, 0, "0")}),
          layoutOf({node("Board", "0", 0, 0, "0")}, {"1; DROP TABLE OV_POS"})}) {
        const QStringList reply = w.send("organogram_save", {"admin", "127.0.0.1", "0", layout, "{}"});
        EXPECT_EQ(reply.value(0), "error") << layout.toStdString();
    }
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_POS"), "0");
}

TEST(ProjectSave, ANewProjectIsStoredWithItsRegistrationAndUpdatedWhenSavedAgain)
{
    DiagramWorld w;
    // The project's root holds two different counters, childCount 1 and childCount0 3. Distinct
    // values show that the second one reaches its own column, CHILD_COUNT0, and comes back in the
    // stored layout.
    TStep root = node("Launch", "0", 0, 0, "0", 1);
    root.childCount0 = 3;
    const QStringList first = w.send(
        "project_save", {"admin", "127.0.0.1", "0",
                         layoutOf({root, node("Design", "0", 0, 1, "0-0")}, {}, LayoutWriter::CleanedProject), "{p}"});
    ASSERT_EQ(first.value(0), "ok") << first.join("|").toStdString();
    const QString project = first.value(1);
    // Like a chart's head, a project's root refers to itself: both its project and its parent are
    // its own key.
    EXPECT_EQ(w.value("SELECT ACTIVITY || '/' || OV_PROJECT || '/' || OV_STEP_PARENT || '/' || CHILD_COUNT0 FROM "
                      "OV_STEP WHERE OV_STEP = :K",
                      {project}),
              "Launch/" + project + "/" + project + "/3");
    const QString design = w.value("SELECT OV_STEP FROM OV_STEP WHERE ACTIVITY = 'Design'");
    EXPECT_EQ(w.value("SELECT OV_STEP_PARENT FROM OV_STEP WHERE OV_STEP = :K", {design}), project);
    // The registration is a separate OV_STEP row with the step code _PROJECT. It finds its project
    // through PARAMS and keeps the saving user and the project's name.
    EXPECT_EQ(
        w.value("SELECT UNAME || '/' || COMM FROM OV_STEP WHERE STEP_CODE = '_PROJECT' AND PARAMS = :P", {project}),
        "admin/Launch");
    EXPECT_TRUE(
        ReadLayout(w.value("SELECT SDATA1 FROM OV_STEP WHERE OV_STEP = :K", {project})).coord.steps[0].childCount0
        == 3);

    // Now the nodes carry their stored keys, so the same rows are updated. The registration must
    // follow the new name without a second _PROJECT row appearing.
    const QStringList again =
        w.send("project_save", {"admin", "127.0.0.1", project,
                                layoutOf({node("Launch 2", project, 0, 0, project, 1),
                                          node("Design 2", design, 0, 1, project + "-" + design)}),
                                "{p2}"});
    ASSERT_EQ(again.value(0), "ok") << again.join("|").toStdString();
    EXPECT_EQ(w.value("SELECT ACTIVITY FROM OV_STEP WHERE OV_STEP = :K", {design}), "Design 2");
    EXPECT_EQ(w.value("SELECT COMM FROM OV_STEP WHERE STEP_CODE = '_PROJECT' AND PARAMS = :P", {project}), "Launch 2");
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = '_PROJECT'"), "1");
}

TEST(ProjectSave, AStoredTaskOfAnotherProjectIsRefused)
{
    DiagramWorld w;
    const QString mine = ProjectAnswer(w.send(kCreateProject, {"admin", "127.0.0.1", "Mine"})).value("__ov_step");
    const QString other = ProjectAnswer(w.send(kCreateProject, {"admin", "127.0.0.1", "Other"})).value("__ov_step");
    // The save is addressed to project "Mine" but its node carries the key of the root of "Other".
    // An existing key is not enough: the row must belong to the project being saved.
    const QStringList reply =
        w.send("project_save", {"admin", "127.0.0.1", mine, layoutOf({node("Taken", other, 0, 0, other)}), "{}"});
    EXPECT_EQ(reply.value(0), "error");
    EXPECT_EQ(w.value("SELECT ACTIVITY FROM OV_STEP WHERE OV_STEP = :K", {other}), "Other");
}

// Parent links are rows users write: a task added under a circle of parents counts once
// on each task of the circle and the walk ends.
TEST(ProjectEvents, ATaskAddedUnderACircleOfParentsCountsOnEachOnce)
{
    // A is first inserted under the root and B under A; then A's parent is set to B, which closes
    // the circle A, B, A and cuts it off from the root. The counters are zeroed so that the last
    // insert alone shows in them.
    DiagramWorld w;
    const QString root = ProjectAnswer(w.send(kCreateProject, {"admin", "127.0.0.1", "Launch"})).value("__ov_step");
    const QString a =
        ProjectAnswer(w.send(kInsertChild, {"admin", "127.0.0.1", "A", root, root, "0", root})).value("__ov_step");
    const QString b =
        ProjectAnswer(w.send(kInsertChild, {"admin", "127.0.0.1", "B", root, a, "1", ""})).value("__ov_step");
    w.execute("UPDATE OV_STEP SET OV_STEP_PARENT = :B WHERE OV_STEP = :A", {b, a});
    w.execute("UPDATE OV_STEP SET CHILD_COUNT = 0, CLD_TOT = 0");
    const auto added = ProjectAnswer(w.send(kInsertChild, {"admin", "127.0.0.1", "C", root, b, "2", ""}));
    ASSERT_EQ(added.value("result"), "ok") << added.value("msg").toStdString();
    // The rows come in key order, which is root, A, B as they were created. Adding C under B gives
    // B one descendant and one direct child (1/1), then A one descendant (1/0), and the walk stops
    // on meeting B again. The root is never reached and stays 0/0.
    EXPECT_EQ(w.value("SELECT GROUP_CONCAT(CHILD_COUNT || '/' || CLD_TOT, ',') FROM (SELECT CHILD_COUNT, CLD_TOT FROM "
                      "OV_STEP WHERE OV_STEP IN (:R, :A, :B) ORDER BY OV_STEP)",
                      {root, a, b}),
              "0/0,1/0,1/1");
}

TEST(ProjectEvents, ATreeOfThreeLevelsGrowsAndShrinksWithItsCounters)
{
    DiagramWorld w;
    const auto created = ProjectAnswer(w.send(kCreateProject, {"admin", "127.0.0.1", "Launch"}));
    ASSERT_EQ(created.value("result"), "ok");
    const QString root = created.value("__ov_step");
    const auto child = ProjectAnswer(w.send(kInsertChild, {"admin", "127.0.0.1", "Design", root, root, "0", root}));
    ASSERT_EQ(child.value("result"), "ok") << child.value("msg").toStdString();
    const QString design = child.value("__ov_step");
    EXPECT_EQ(child.value("__code"), root + "-" + design);
    // The parent's level and code are the server's, whatever the request says.
    const auto grandchild =
        ProjectAnswer(w.send(kInsertChild, {"admin", "127.0.0.1", "Sketch", root, design, "7", "bogus"}));
    ASSERT_EQ(grandchild.value("result"), "ok");
    const QString sketch = grandchild.value("__ov_step");
    // "Design" is on level 1, so its child is on level 2, although the request said 7. The code is
    // built from the stored parent code in the same way.
    EXPECT_EQ(w.value("SELECT SLEVEL || '/' || SCODE FROM OV_STEP WHERE OV_STEP = :K", {sketch}),
              "2/" + root + "-" + design + "-" + sketch);
    // CHILD_COUNT counts the tasks at any depth below, CLD_TOT just the direct children. The root
    // has "Design" and "Sketch" below it but one direct child, hence 2/1.
    EXPECT_EQ(w.value("SELECT CHILD_COUNT || '/' || CLD_TOT FROM OV_STEP WHERE OV_STEP = :K", {root}), "2/1");
    EXPECT_EQ(w.value("SELECT CHILD_COUNT || '/' || CLD_TOT FROM OV_STEP WHERE OV_STEP = :K", {design}), "1/1");

    // A task with children cannot be deleted, as they would lose their parent. The leaf has to go
    // first, and the request names the task and then its parent.
    const auto refused = ProjectAnswer(w.send(kDeleteChild, {"admin", "127.0.0.1", design, root}));
    EXPECT_NE(refused.value("result"), "ok");
    EXPECT_EQ(refused.value("msg"), "The task has tasks under it");
    EXPECT_NE(ProjectAnswer(w.send(kDeleteChild, {"admin", "127.0.0.1", root, root})).value("result"), "ok");
    ASSERT_EQ(ProjectAnswer(w.send(kDeleteChild, {"admin", "127.0.0.1", sketch, design})).value("result"), "ok");
    EXPECT_EQ(w.value("SELECT CHILD_COUNT || '/' || CLD_TOT FROM OV_STEP WHERE OV_STEP = :K", {design}), "0/0");
    // Removing "Sketch" lowers the root's CHILD_COUNT from 2 to 1, while its CLD_TOT stays 1
    // because "Design" is still there.
    EXPECT_EQ(w.value("SELECT CHILD_COUNT || '/' || CLD_TOT FROM OV_STEP WHERE OV_STEP = :K", {root}), "1/1");
}

// Each test gets a fresh fixture with its own database, so the fixed keys 1 to 4 cannot collide
// and no test sees another's changes.
class TaskGridData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // root 1 → 2 → 3 (a leaf task) and 1 → 4 (dated).
        for (const char* sql : {
                 "INSERT INTO OV_STEP (OV_STEP, ACTIVITY, OV_PROJECT, OV_STEP_PARENT, SLEVEL, SCODE, CHILD_COUNT, "
                 "CLD_TOT, STEP_CODE, FINISHED) VALUES (1, 'Launch', 1, 1, 0, '1', 3, 2, 'Project', 0)",
                 "INSERT INTO OV_STEP (OV_STEP, ACTIVITY, OV_PROJECT, OV_STEP_PARENT, SLEVEL, SCODE, CHILD_COUNT, "
                 "CLD_TOT, STEP_CODE, FINISHED) VALUES (2, 'Design', 1, 1, 1, '1-2', 1, 1, 'Project Task', 0)",
                 "INSERT INTO OV_STEP (OV_STEP, ACTIVITY, OV_PROJECT, OV_STEP_PARENT, SLEVEL, SCODE, CHILD_COUNT, "
                 "CLD_TOT, STEP_CODE, FINISHED) VALUES (3, 'Sketch', 1, 2, 2, '1-2-3', 0, 0, 'Project Task', 0)",
                 "INSERT INTO OV_STEP (OV_STEP, ACTIVITY, OV_PROJECT, OV_STEP_PARENT, SLEVEL, SCODE, CHILD_COUNT, "
                 "CLD_TOT, STEP_CODE, FINISHED) VALUES (4, 'Build', 1, 1, 1, '1-4', 0, 0, 'Project Task', 0)",
             })
            w.execute(QString::fromLatin1(sql));
        // The dates are set through RollUpDates rather than in the inserts, so task 4 and the root
        // both get the 10th to the 20th. Tasks 2 and 3 stay undated.
        const DiagramData data = w.data();
        RollUpDates(data, "4", DateColumn::Start, day(10));
        RollUpDates(data, "4", DateColumn::End, day(20));
    }

    static double day(int d) { return daynum::fromDate(QDate(2026, 12, d)); }
    // Joins the first ten characters of both dates with two dots. With both or just the start set,
    // left(10) is the start, and the end begins at position 12.
    QString span(const QString& key)
    {
        const QString start = w.value("SELECT SDATE1 FROM OV_STEP WHERE OV_STEP = :K", {key});
        const QString end = w.value("SELECT SDATE2 FROM OV_STEP WHERE OV_STEP = :K", {key});
        return start.left(10) + ".." + end.left(10);
    }

    DiagramWorld w;
};

TEST_F(TaskGridData, AnEarlierStartMovesEveryAncestorsStart)
{
    EXPECT_EQ(span("1"), span("4"));
    const QString before = span("1");
    // Task 3 starts on the 5th. Task 2 has no other child and takes that date; the root takes it
    // too, since the 5th is earlier than the 10th it had from task 4.
    RollUpDates(w.data(), "3", DateColumn::Start, day(5));
    EXPECT_EQ(span("2").left(10), span("3").left(10));
    EXPECT_EQ(span("1").left(10), span("3").left(10));
    // The root's end is still its children's latest.
    EXPECT_EQ(span("1").mid(12), before.mid(12));
    EXPECT_NE(span("1"), before);
}

TEST_F(TaskGridData, AWalkUpAStoredCycleEnds)
{
    // Task 2 now hangs under 3 while 3 still hangs under 2. The walk updates 3, then 2, and ends
    // when it would come to 3 again; the returned keys are in that order.
    w.execute("UPDATE OV_STEP SET OV_STEP_PARENT = 3 WHERE OV_STEP = 2");
    const QStringList updated = RollUpDates(w.data(), "3", DateColumn::Start, day(3));
    EXPECT_EQ(updated, (QStringList{"3", "2"}));
}

TEST_F(TaskGridData, DeletingALeafLowersItsAncestorsCounts)
{
    // The tasks come parents first, with the children right behind them: 1, 2, 3, 4. The indexes
    // below depend on this order.
    const std::vector<TTreeRecord> tasks = LoadProjectTasks(w.data(), "1");
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[2].activity, "Sketch");
    EXPECT_FALSE(DeleteLeafTask(w.data(), tasks[1]));  // it has a child
    EXPECT_FALSE(DeleteLeafTask(w.data(), tasks[0]));  // the project itself
    ASSERT_TRUE(DeleteLeafTask(w.data(), tasks[2]));
    EXPECT_EQ(w.value("SELECT CHILD_COUNT || '/' || CLD_TOT FROM OV_STEP WHERE OV_STEP = 2"), "0/0");
    // The root goes from 3/2 to 2/2: one descendant fewer, but "Sketch" was not its direct child.
    EXPECT_EQ(w.value("SELECT CHILD_COUNT || '/' || CLD_TOT FROM OV_STEP WHERE OV_STEP = 1"), "2/2");
}

TEST(TaskProgress, FinishedChildrenShareAndTheFinishedMark)
{
    struct Case {
        int total, finishedChildren, finished, progress;
    };
    // One of four finished children gives 25. No children gives 0 without a division by zero, and
    // a task marked finished is at 100 even with none of its four children done. Fractions are cut
    // off, not rounded: 1 of 8 is 12.5 and gives 12, 1 of 200 is 0.5 and gives 0.
    for (const Case c :
         {Case{4, 1, 0, 25}, Case{0, 0, 0, 0}, Case{4, 0, 1, 100}, Case{8, 1, 0, 12}, Case{200, 1, 0, 0}}) {
        TTreeRecord task;
        task.childrenTotal = c.total;
        task.childrenFinished = c.finishedChildren;
        task.finished = c.finished;
        EXPECT_EQ(TaskProgress(task), c.progress) << c.total << "/" << c.finishedChildren;
    }
}

}  // namespace
}  // namespace zentra::diagrams
