// The job executor's window over the server events of a SQLite application, driven by the
// mouse and keys offscreen: yesterday's staffing copied and pasted on today, the shift
// started, a work item started and finished (its performance row written), a person moved
// to another group, and a paste on the working day refused. The pictures are kept in the
// test output folder.

#include "tests/scheduling/scheduling_fixture.h"

#include "platform/base/path_resolver.h"
#include "scheduling/view/job_executor_window.h"
#include "scheduling/view/scheduler_layout.h"
#include "scheduling/view/scheduler_layout_file.h"
#include "storage/resources/project_folders.h"
#include "storage/resources/res_stream.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace zentra::sched::test {
namespace {

// Opens the job executor's window over a test database and works it as a user does, with clicks
// and typed text, then checks both what the planner shows and what the tables hold. open() puts
// the test's own functions in place of the model's ways out, so requests go to the fixture's
// send(), questions are answered at once, and questions and messages are kept in lists. A typical
// test opens a window, brings up a day with showDay(), finds its cells through the helpers,
// clicks, and then looks again, because an action can change the schedule behind the cells.
class JobExecutorWindowTest : public SchedulingFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp() leaves only that function. This check ends the
        // set-up here too, before addItem() and run() need the world it should have made.
        ASSERT_NO_FATAL_FAILURE(SchedulingFixture::SetUp());
        item = addItem("60", "11", 0, 8, 120);
        run("UPDATE OV_STEP_SCHED SET OV_STEP_STAND = 70 WHERE OV_STEP_SCHED = " + item);
    }

    // A layout file in the test's folder with `script`.
    QString layoutFile(const QString& script)
    {
        // The counter gives each call its own file, EXEC1.BSCH, then EXEC2.BSCH, so a test that
        // opens several windows does not overwrite the layout of an earlier one.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("EXEC%1.BSCH").arg(++layouts));
        TRes res;
        WriteSchedulerLayout(res, script);
        res.SaveToFile(path);
        return path;
    }

    // Builds, wires and shows a window whose layout holds the given script. With a position it
    // opens as the kiosk of that position and takes its department from there; without one the
    // department is empty and the test picks it through showDay(). The functions set here capture
    // the fixture, and a test may replace them later, as they are looked up when an action needs
    // them.
    std::unique_ptr<JobExecutorWindow> open(const QString& script,
                                            const std::optional<PositionSettings>& position = std::nullopt)
    {
        auto window =
            std::make_unique<JobExecutorWindow>(world->engine, *world->session, layoutFile(script),
                                                position ? position->department : QString(), true, true, position);
        JobExecutor& model = window->Model();
        model.Send = [this](const QStringList& arguments) { return send(arguments); };
        // Answers yes to each question and keeps its text, so a test can check what was asked, and
        // in which order, without a dialog stopping it.
        model.Confirm = [this](const QString& text) {
            asked << text;
            return true;
        };
        // 06:00 lies within the morning shift's hours, so starting the shift raises no second
        // question about the time. An empty optional would stand for a time that was not given.
        model.AskTime = [](const QString&, const QString&) { return std::optional<QString>(QStringLiteral("06:00")); };
        model.Tell = [this](const QString& text) { told << text; };
        model.Beep = [this] { ++beeps; };
        // The clock stands still at 10:00 on the fixture's day, so results do not depend on when
        // the tests run.
        model.Now = [] { return day() + 10.0 / 24; };
        // Start() comes after the functions are set, so anything it sends, asks or reports already
        // reaches the test.
        window->Start();
        window->resize(1100, 720);
        // The window has to be shown: isVisible() is false for the children of a hidden window,
        // and the tests rely on it for buttons, lists and the menu.
        window->show();
        return window;
    }

    // Selects department and date first and clicks the mode button last, so the day is read with
    // both in place. The same click also serves to read a day again after its rows were changed by
    // SQL.
    static void showDay(JobExecutorWindow& window, const QString& department, QDate date)
    {
        window.Departments()->setCurrentText(department);
        window.DateEdit()->setDate(date);
        QTest::mouseClick(window.ToolButton("both_mode_btn"), Qt::LeftButton);
    }

    // Finds a group's column by its heading, since the tests should not depend on the order of the
    // groups. Gives -1 when no heading matches, so callers check the result before using it as a
    // column. Each column must have a header item, because horizontalHeaderItem() gives null for
    // one without.
    static int columnOf(JobExecutorWindow& window, const QString& title)
    {
        QTableWidget* planner = window.Planner();
        for (int c = 0; c < planner->columnCount(); ++c)
            if (planner->horizontalHeaderItem(c)->text() == title)
                return c;
        return -1;
    }

    // Takes a cell as the window's CellOf methods give it, x for the column and y for the row,
    // whereas index() wants the row first. Scrolling comes before visualRect(), as that rectangle
    // is relative to the viewport and lies outside it for a cell scrolled away. The click goes to
    // the viewport, which is the widget that receives a table's mouse events.
    static void rightClickCell(JobExecutorWindow& window, QPoint cell)
    {
        QTableWidget* planner = window.Planner();
        planner->scrollTo(planner->model()->index(cell.y(), cell.x()));
        const QRect rect = planner->visualRect(planner->model()->index(cell.y(), cell.x()));
        QTest::mouseClick(planner->viewport(), Qt::RightButton, {}, rect.center());
    }

    // Answers false when the entry is not offered or the menu is not on screen, and clicks nothing
    // then. The result is a bool so that the caller can assert it and the failure names the
    // caller's line.
    static bool clickEntry(JobExecutorWindow& window, int entry)
    {
        QPushButton* button = window.ContextMenu()->Button(entry);
        if (!button || !window.ContextMenu()->isVisible())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Clicks the box for the focus and selects its whole text with Ctrl+A, so the typed text
    // replaces what the menu had filled in instead of adding to it. The function returns void
    // because the ASSERT macros need that; a failure in it ends only this function, and the test
    // goes on with its next line.
    static void type(JobExecutorWindow& window, int entry, const QString& text)
    {
        QLineEdit* edit = window.ContextMenu()->Edit(entry);
        ASSERT_NE(edit, nullptr) << "no edit box " << entry;
        ASSERT_NO_FATAL_FAILURE(zentra::test::screen::Click(edit));
        ASSERT_NO_FATAL_FAILURE(zentra::test::screen::Key(edit, Qt::Key_A, Qt::ControlModifier));
        ASSERT_NO_FATAL_FAILURE(zentra::test::screen::Type(edit, text));
    }

    // The picture is for looking at; no test compares it with another.
    static void picture(QWidget& window, const QString& name)
    {
        window.grab().save(QDir(zentra::test::outputFolder()).filePath(name));
    }

    // Finds a placement by its caption, "name : percent", and gives its index for
    // CellOfStaffing(), or -1 if there is none. The index belongs to the staffing list as it is
    // now, so look it up again after an action that adds, moves or removes a placement.
    int staffingOf(JobExecutorWindow& window, const QString& caption)
    {
        const auto& staffing = window.Model().Schedule().staffing;
        for (size_t i = 0; i < staffing.size(); ++i)
            if (staffing[i].record.caption == caption)
                return int(i);
        return -1;
    }

    // The key of the one work item made in SetUp(), placed on Lathe (group 11). It is kept as text
    // because the tests join it into their SQL.
    QString item;
    int layouts = 0;
    // Texts of the questions and of the messages, oldest first. They add up over the whole test,
    // so later checks look at the last entry or compare sizes.
    QStringList asked, told;
    int beeps = 0;
};

// Walks one shift from start to end, each step resting on the state the one before left: the
// staffing pasted first lets the item start, and the started shift is what makes the last paste do
// nothing.
TEST_F(JobExecutorWindowTest, AShiftLeaderPastesStaffingStartsFinishesAndMoves)
{
    // The script's variable switches the set-up step off; this is why the item's menu further down
    // has no StartStartup entry, while the tests with an empty script do find it.
    auto window = open("lib\nproc Form_Start(form)\n  __disable_setup = \"1\"\nend\n");
    EXPECT_TRUE(window->Model().DisableSetup());

    // Yesterday's shift: Anna placed on Lathe; copied.
    showDay(*window, "Plant", QDate(2026, 12, 14));
    const QString yesterday = window->Model().Schedule().day.key;
    // An empty key means no shift day is on screen. The messages collected so far are printed as
    // the likely reason.
    ASSERT_FALSE(yesterday.isEmpty()) << told.join('\n').toStdString();
    // The row goes in by SQL after the day was read, so it is not yet on the screen when the day
    // is copied. The paste must still bring it to the new day.
    run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, SPEC_FLAG, "
        "OVERTIME_FLAG) VALUES ("
        + yesterday + ", 11, 40, 100, '0', '0')");
    QTest::mouseClick(window->ToolButton("copy_btn"), Qt::LeftButton);

    // Today: pasted, the planner shows Anna over Lathe.
    showDay(*window, "Plant", QDate(2026, 12, 15));
    const QString today = window->Model().Schedule().day.key;
    // Were both keys the same, the paste would have one day as source and target, and the checks
    // after it would prove nothing.
    ASSERT_NE(today, yesterday);
    QTest::mouseClick(window->ToolButton("paste_btn"), Qt::LeftButton);
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = " + today
                    + " AND OV_RESOURCE = 40 "
                      "AND OV_RESOURCE_GROUP = 11"),
              "1");
    const int anna = staffingOf(*window, "Anna : 100");
    // A fatal check, because -1 must not reach CellOfStaffing() as an index.
    ASSERT_GE(anna, 0);
    const int lathe = columnOf(*window, "Lathe"), press = columnOf(*window, "Press");
    ASSERT_GE(lathe, 0);
    ASSERT_GE(press, 0);
    EXPECT_EQ(window->CellOfStaffing(anna).x(), lathe);
    EXPECT_EQ(window->Planner()->item(window->CellOfStaffing(anna).y(), lathe)->text(), "Anna : 100");

    // The shift starts.
    QTest::mouseClick(window->ToolButton("start_btn"), Qt::LeftButton);
    // value(0) gives an empty text when nothing was asked, so a missing question fails the
    // comparison instead of reading past the list's end.
    EXPECT_EQ(asked.value(0), "Are you sure?\r\nThe Shiftwork will be start!");
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = " + today), "WORKING");
    EXPECT_TRUE(window->windowTitle().endsWith("15/12/2026 - WORKING")) << window->windowTitle().toStdString();

    // The item starts at 08:05: "Start" offered at once, the layout having no set-up.
    ASSERT_EQ(window->Model().Schedule().items.size(), 1u);
    // The cell is asked for just before the click, as the item's row follows its times and the
    // staffing rows above it.
    rightClickCell(*window, window->CellOfItem(0));
    ASSERT_TRUE(window->ContextMenu()->isVisible());
    EXPECT_EQ(window->ContextMenu()->Button(exec_menu::StartStartup), nullptr);
    picture(*window, "job_executor_menu.png");
    type(*window, exec_menu::Time, "08:05");
    ASSERT_TRUE(clickEntry(*window, exec_menu::Start));
    EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "WORKING");
    // The table was checked above; this one checks that the window took the new state over without
    // a click to read the day again.
    EXPECT_EQ(window->Model().Schedule().items[0].record.state, "WORKING");

    // Finished at 09:45 with 80 made: the performance row is written.
    rightClickCell(*window, window->CellOfItem(0));
    type(*window, exec_menu::Time, "09:45");
    type(*window, exec_menu::Quantity, "80");
    ASSERT_TRUE(clickEntry(*window, exec_menu::Finish));
    EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "FINISHED");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED_PERF WHERE OV_STEP_SCHED = " + item), "1");
    // A finished item shows the quantity made, so the 80 typed in the menu appears here. Its cell
    // is looked up afresh, because finishing can change the item's times and so its row.
    EXPECT_EQ(window->Planner()->item(window->CellOfItem(0).y(), lathe)->text(), "80 / Item");
    // None of the steps so far may have brought up a message; one that did is printed here.
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();

    // Anna moves to Press: "To Move" on her, then "Place Here" over Press's staffing.
    rightClickCell(*window, window->CellOfStaffing(anna));
    // "To Move" only notes what is to be moved. No row changes until "Place Here" is chosen on a
    // second cell, and PendingMove() tells which kind of move is open in between.
    ASSERT_TRUE(clickEntry(*window, exec_menu::ToMove));
    EXPECT_EQ(window->Model().PendingMove(), MoveMode::Staffing);
    // Row 0 is among the staffing rows at the top of the planner, above the rows of the day's
    // times, so the click means staffing and not a time.
    rightClickCell(*window, QPoint(press, 0));
    ASSERT_TRUE(clickEntry(*window, exec_menu::PlaceHere));
    EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = " + today
                    + " AND OV_RESOURCE = 40"),
              "10");
    EXPECT_EQ(window->CellOfStaffing(staffingOf(*window, "Anna : 100")).x(), press);
    EXPECT_EQ(window->Model().PendingMove(), MoveMode::None);

    // A paste on the working day does nothing.
    QTest::mouseClick(window->ToolButton("paste_btn"), Qt::LeftButton);
    EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = " + today
                    + " AND OV_RESOURCE = 40"),
              "10");
    picture(*window, "job_executor.png");
}

// Nobody is placed on Lathe in this test, yet its item is told to start its set-up. The refusal
// must reach the user as a message and leave the item as it was.
TEST_F(JobExecutorWindowTest, AStepOnAnUnstaffedGroupIsRefusedOnTheScreen)
{
    auto window = open("");
    showDay(*window, "Plant", QDate(2026, 12, 15));
    ASSERT_FALSE(window->Model().Schedule().day.key.isEmpty()) << told.join('\n').toStdString();
    // Puts the shift to work directly in the table, so that staffing is the only thing that can
    // stand in the item's way. The window learns of it through the click on the next line.
    run("UPDATE OV_POS_SHIFT_DAY SET SSTATUS = 'WORKING'");
    QTest::mouseClick(window->ToolButton("both_mode_btn"), Qt::LeftButton);
    ASSERT_EQ(window->Model().Schedule().items.size(), 1u);
    rightClickCell(*window, window->CellOfItem(0));
    ASSERT_NE(window->ContextMenu()->Button(exec_menu::StartStartup), nullptr) << "set-up offered by default";
    ASSERT_TRUE(clickEntry(*window, exec_menu::StartStartup));
    // Compares the whole list, so a second message would fail as well as a wrong one.
    EXPECT_EQ(told, QStringList{"The Position is Unstaffed!"});
    EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "NONSTARTED");
}

TEST_F(JobExecutorWindowTest, TheLayoutsScriptSetsTheButtonsAndTheStaffingMark)
{
    // The mark is set by "TRUE" in capitals; the second case shows that "true" leaves it off. A
    // button appears once the script gives it a hint: _BUTTON3_HINT shows the third one, index 2
    // in the array. An empty pair of braces stands for five hidden buttons.
    const struct {
        const char* script;
        bool mark;
        bool buttons[5];
    } cases[] = {
        {"lib\nproc Form_Start(form)\n  AE_DELETE_RIGHT_RESOURCE = \"TRUE\"\n  _BUTTON3_HINT = \"Print\"\nend\n",
         true,
         {false, false, true, false, false}},
        {"lib\nproc Form_Start(form)\n  AE_DELETE_RIGHT_RESOURCE = \"true\"\nend\n", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        auto window = open(QString::fromLatin1(c.script));
        EXPECT_EQ(window->Model().StaffingMark(), c.mark) << c.script;
        // n counts from 0 and the buttons' names from 1, so n = 2 looks at _BUTTON3.
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(window->ToolButton(QStringLiteral("_BUTTON%1").arg(n + 1))->isVisible(), c.buttons[n])
                << c.script << " button " << n + 1;
    }
}

TEST_F(JobExecutorWindowTest, AWorkerChecksInAtTheKioskByPersonnelNumber)
{
    // The two rows form a chain: number 1234 belongs to user 77, and resource 45 refers to that
    // user through RTYPE and RECID. A check-in by the number must therefore place resource 45.
    run("INSERT INTO OV_USER (OV_USER, UNAME, PER_ID) VALUES (77, 'Maria', '1234')");
    run("INSERT INTO OV_RESOURCE (OV_RESOURCE, RTITLE, RTYPE, RECID) VALUES (45, 'Maria', 'OV_USER', 77)");
    // The kiosk of the plant's morning shift for the group Lathe and the special group Setters.
    auto window = open("", PositionSettings{"Plant", "1", "11", "20"});
    // showDay() is not called here: the kiosk brings up its day from its position alone.
    ASSERT_FALSE(window->Model().Schedule().day.key.isEmpty()) << told.join('\n').toStdString();
    // Starting the shift is not offered at the kiosk.
    EXPECT_FALSE(window->ToolButton("start_btn")->isVisible());
    const QString today = window->Model().Schedule().day.key;
    const int lathe = columnOf(*window, "Lathe");
    ASSERT_GE(lathe, 0);
    // Counts all placements of the day, on whatever group, and asks the database anew at each
    // call.
    auto placed = [&] { return value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = " + today); };

    // Numbers that name no one: said so, nothing placed, the typed text never part of SQL.
    for (const char* number : {"999", "1' OR '1'='1", "1234' --"}) {
        // At the kiosk a plain left click on a staffing cell opens the menu, where the other tests
        // use the right button.
        QTest::mouseClick(window->Planner()->viewport(), Qt::LeftButton, {},
                          window->Planner()->visualRect(window->Planner()->model()->index(0, lathe)).center());
        ASSERT_TRUE(window->ContextMenu()->isVisible()) << number;
        // The personnel number is typed into the box that takes the quantity in the item's menu.
        type(*window, exec_menu::Quantity, QString::fromLatin1(number));
        ASSERT_TRUE(clickEntry(*window, exec_menu::Arrival));
        EXPECT_EQ(told.value(told.size() - 1), "The personnel number is not valid") << number;
        EXPECT_EQ(placed(), "0") << number;
    }
    // The refused numbers have left their messages in the list, so the valid number is judged by
    // the size not growing, not by an empty list.
    const int toldBefore = int(told.size());

    QTest::mouseClick(window->Planner()->viewport(), Qt::LeftButton, {},
                      window->Planner()->visualRect(window->Planner()->model()->index(0, lathe)).center());
    type(*window, exec_menu::Quantity, "1234");
    picture(*window, "job_executor_kiosk.png");
    ASSERT_TRUE(clickEntry(*window, exec_menu::Arrival));
    EXPECT_EQ(int(told.size()), toldBefore) << told.join('\n').toStdString();
    // Joins resource and group into one text, so a single comparison checks who was placed and
    // where: 45 on Lathe, group 11.
    EXPECT_EQ(
        value("SELECT OV_RESOURCE || '/' || OV_RESOURCE_GROUP FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = " + today),
        "45/11");
    ASSERT_GE(staffingOf(*window, "Maria : 100"), 0);
    EXPECT_EQ(window->Planner()->item(0, lathe)->text(), "Maria : 100");
}

// Takes a resource and then the work item through the same two steps, choosing a row or cell first
// and the place second. The resource goes from the staff list to Lathe and away again; the item
// goes from Lathe to the waiting list and from there to Press.
TEST_F(JobExecutorWindowTest, ResourcesAndItemsMoveBetweenTheSideListsAndThePlanner)
{
    auto window = open("");
    showDay(*window, "Plant", QDate(2026, 12, 15));
    const QString today = window->Model().Schedule().day.key;
    ASSERT_FALSE(today.isEmpty()) << told.join('\n').toStdString();
    const int lathe = columnOf(*window, "Lathe"), press = columnOf(*window, "Press");
    ASSERT_GE(lathe, 0);
    ASSERT_GE(press, 0);
    QTest::mouseClick(window->ToolButton("user_mode_btn"), Qt::LeftButton);
    ASSERT_TRUE(window->Resources()->isVisible());
    // Right-clicks the first row that has the text in one of its columns. It answers false when
    // there is none, so the caller's assertion reports it and no click is made.
    auto rightClickRow = [](QTreeWidget* list, const QString& text) {
        const QList<QTreeWidgetItem*> found = list->findItems(text, Qt::MatchExactly, text.contains('/') ? 0 : 1);
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < list->topLevelItemCount() && !row; ++i)
            for (int c = 0; c < list->columnCount() && !row; ++c)
                if (list->topLevelItem(i)->text(c) == text)
                    row = list->topLevelItem(i);
        Q_UNUSED(found);
        if (!row)
            return false;
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(row).center());
        return true;
    };
    // Counts the day's placements of one resource on Lathe only; "1" and "0" therefore tell
    // whether it is there, not whether it is placed elsewhere.
    auto placed = [&](const QString& resource) {
        return value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = " + today
                     + " AND OV_RESOURCE = " + resource + " AND OV_RESOURCE_GROUP = 11");
    };

    // "To Be Used" on Press P-1 in the staff list, "Place Here" over Lathe's staffing row.
    ASSERT_TRUE(rightClickRow(window->Resources(), "Press P-1"));
    ASSERT_TRUE(clickEntry(*window, exec_menu::ToBeUsed));
    // Each source has its own mode: Resource from the staff list, Waiting from the waiting list,
    // Staffing from the planner. "Place Here" goes by it, so the mode is checked before the second
    // click.
    EXPECT_EQ(window->Model().PendingMove(), MoveMode::Resource);
    rightClickCell(*window, QPoint(lathe, 0));
    ASSERT_TRUE(clickEntry(*window, exec_menu::PlaceHere));
    EXPECT_EQ(placed("41"), "1");
    const int staffed = staffingOf(*window, "Press P-1 : 100");
    ASSERT_GE(staffed, 0) << told.join('\n').toStdString();
    EXPECT_EQ(window->CellOfStaffing(staffed).x(), lathe);

    // "To Remove" on it: the placement goes.
    rightClickCell(*window, window->CellOfStaffing(staffed));
    ASSERT_TRUE(clickEntry(*window, exec_menu::ToRemove));
    EXPECT_EQ(placed("41"), "0");
    // Below 0 means not found, so the placement has left the screen as well as the table.
    EXPECT_LT(staffingOf(*window, "Press P-1 : 100"), 0);

    // The day not started: "To Remove" takes the work item to the waiting list (tomorrow).
    ASSERT_EQ(window->Model().Schedule().items.size(), 1u);
    rightClickCell(*window, window->CellOfItem(0));
    ASSERT_TRUE(clickEntry(*window, exec_menu::ToRemove));
    // The model's list must be empty, not just the cell, as the item now belongs to the waiting
    // list.
    EXPECT_TRUE(window->Model().Schedule().items.empty());
    ASSERT_EQ(window->Waiting()->topLevelItemCount(), 1);
    EXPECT_EQ(window->Waiting()->topLevelItem(0)->text(0), "16/12/2026");

    // "To Be Used" on the waiting row, "Place Here" on Press's cell at 09:00.
    QTest::mouseClick(window->ToolButton("oper_mode_btn"), Qt::LeftButton);
    QTest::mouseClick(window->ToolButton("oper_mode_btn"), Qt::LeftButton);
    // The list must be on screen before one of its rows is clicked, as the click goes to a place
    // in its viewport.
    ASSERT_TRUE(window->Waiting()->isVisible());
    ASSERT_TRUE(rightClickRow(window->Waiting(), "16/12/2026"));
    ASSERT_TRUE(clickEntry(*window, exec_menu::ToBeUsed));
    EXPECT_EQ(window->Model().PendingMove(), MoveMode::Waiting);
    // The staffing rows come first, so they are added to the row of the time. RowOf() takes a part
    // of a day, 9.0 / 24 for 09:00; with ten-minute rows shown from 06:00 that is row (9 - 6) * 6
    // = 18 below the staffing.
    const int nine = window->StaffingRows() + window->Model().Schedule().RowOf(9.0 / 24);
    rightClickCell(*window, QPoint(press, nine));
    ASSERT_TRUE(clickEntry(*window, exec_menu::PlaceHere));
    EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "10");
    ASSERT_EQ(window->Model().Schedule().items.size(), 1u);
    // The item lands in the very cell that was clicked: the column gives its new group and the row
    // its new start.
    EXPECT_EQ(window->CellOfItem(0), QPoint(press, nine));
    EXPECT_EQ(window->Waiting()->topLevelItemCount(), 0);
    // Placing the item also ends the move, so a next click on a cell does not place it again.
    EXPECT_EQ(window->Model().PendingMove(), MoveMode::None);
    picture(*window, "job_executor_moves.png");
}

TEST_F(JobExecutorWindowTest, TheBreakButtonsPauseAndResumeAWorkingShift)
{
    auto window = open("");
    showDay(*window, "Plant", QDate(2026, 12, 15));
    const QString today = window->Model().Schedule().day.key;
    ASSERT_FALSE(today.isEmpty());
    // Disabled as the screen opens: a click does nothing.
    EXPECT_FALSE(window->ToolButton("int_start_btn")->isEnabled());
    // Starts the shift first, so that only the disabled state of the button can keep the break
    // from starting.
    QTest::mouseClick(window->ToolButton("start_btn"), Qt::LeftButton);
    QTest::mouseClick(window->ToolButton("int_start_btn"), Qt::LeftButton);
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = " + today), "WORKING");

    // Enabled, they act as the shift's other buttons, each in its own state.
    window->ToolButton("int_start_btn")->setEnabled(true);
    window->ToolButton("int_stop_btn")->setEnabled(true);
    // No break is running yet, so ending one must leave the shift at WORKING. After this the
    // buttons are used in their proper order, WORKING to ON_BREAK and back.
    QTest::mouseClick(window->ToolButton("int_stop_btn"), Qt::LeftButton);
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = " + today), "WORKING");
    QTest::mouseClick(window->ToolButton("int_start_btn"), Qt::LeftButton);
    EXPECT_EQ(asked.value(asked.size() - 1), "Are you sure?\r\nThe Shiftwork break will start!");
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = " + today), "ON_BREAK");
    QTest::mouseClick(window->ToolButton("int_stop_btn"), Qt::LeftButton);
    EXPECT_EQ(asked.value(asked.size() - 1), "Are you sure?\r\nThe Shiftwork break will finish!");
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = " + today), "WORKING");
}

// A shift started at a time outside its hours is asked about first: declined, the day stays
// unstarted; a time within them asks nothing more.
TEST_F(JobExecutorWindowTest, StartingAShiftOutsideItsHoursAsksFirst)
{
    auto window = open("");
    showDay(*window, "Plant", QDate(2026, 12, 15));
    const QString today = window->Model().Schedule().day.key;
    ASSERT_FALSE(today.isEmpty());
    JobExecutor& model = window->Model();
    // Replaces the answer open() had set: 15:30 is past the shift's end at 14:00.
    model.AskTime = [](const QString&, const QString&) { return std::optional<QString>(QStringLiteral("15:30")); };
    // Says no only to the question about the hours. The general "Are you sure?" still gets a yes,
    // so it is the declined time that keeps the shift from starting.
    model.Confirm = [this](const QString& text) {
        asked << text;
        return !text.contains(QStringLiteral("outside"));
    };
    QTest::mouseClick(window->ToolButton("start_btn"), Qt::LeftButton);
    EXPECT_EQ(asked.value(asked.size() - 1),
              "The time 15:30 is outside the shift's hours (06:00 - 14:00): start the shift anyway?");
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = " + today), "NONSTARTED");

    model.AskTime = [](const QString&, const QString&) { return std::optional<QString>(QStringLiteral("06:10")); };
    // Earlier questions are still in the list, so the second start is measured by how much it
    // grows.
    const qsizetype before = asked.size();
    QTest::mouseClick(window->ToolButton("start_btn"), Qt::LeftButton);
    EXPECT_EQ(asked.size(), before + 1);  // only "Are you sure?"
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = " + today), "WORKING");
}

// The time the start of a shift asks for comes in a dialog wide enough for the window
// manager to show its whole title ("Event Parameters") beside the bar's icon and buttons.
TEST_F(JobExecutorWindowTest, TheTimeDialogIsWideEnoughForItsTitle)
{
    auto window = open("");
    showDay(*window, "Plant", QDate(2026, 12, 15));
    const QString today = window->Model().Schedule().day.key;
    ASSERT_FALSE(today.isEmpty());
    // The window's own dialog, not the test's answer.
    JobExecutorWindow own(world->engine, *world->session, layoutFile(""), QString(), true, true, std::nullopt);
    window->Model().AskTime = own.Model().AskTime;
    QString title;
    int width = 0;
    // The dialog is modal, so the click on the start button does not return until it closes. The
    // timer runs inside the dialog's own event loop, looks every 50 ms, and is the only way to
    // measure and close it.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stops first, so that no later tick handles the dialog a second time.
        look.stop();
        title = dialog->windowTitle();
        width = dialog->frameGeometry().width();
        // Rejecting gives no time, which is why the shift is still not started at the end of the
        // test.
        dialog->reject();
    });
    look.start(50);
    // A way out after ten seconds: whatever modal window is still open is closed, so the test
    // fails instead of hanging. With the timer as context the call is dropped if the test has
    // ended before.
    QTimer::singleShot(10000, &look, [&] {
        look.stop();
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    QTest::mouseClick(window->ToolButton("start_btn"), Qt::LeftButton);
    // The title is still empty if the timer never saw a dialog, and the widths below would then
    // mean nothing.
    ASSERT_EQ(title, "Event Parameters") << "no time was asked";
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    // An icon and three buttons of about the title's height each.
    const int bar = 4 * (QFontMetrics(bold).height() + 8);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + bar) << "the title is cut";
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = " + today), "NONSTARTED");
}

// The tool bar's lists and dashboard of the shift day: the activities' and the staff's
// times, the performance sheets and the metrics summary, each for the day on screen;
// before a day is shown they open nothing. "Fit" scales the whole day into the window.
TEST_F(JobExecutorWindowTest, TheDaysListsAndDashboardOpenFromTheToolBar)
{
    auto window = open("");
    QStringList commands;
    // Keeps the commands as text instead of running them, so no other form or dashboard has to
    // open.
    window->Model().RunCommand = [&commands](const QString& command) { commands << command; };
    const char* buttons[] = {"edit_step_btn", "edit_res_btn", "edit_perf_btn", "dashboard_btn"};
    for (const char* name : buttons) {
        ASSERT_NE(window->ToolButton(name), nullptr) << name;
        QTest::mouseClick(window->ToolButton(name), Qt::LeftButton);
    }
    // The four clicks above came before any day was shown, and none of them may have produced a
    // command.
    EXPECT_TRUE(commands.isEmpty()) << commands.join('\n').toStdString();

    showDay(*window, "Plant", QDate(2026, 12, 15));
    const ShiftDay& day = window->Model().Schedule().day;
    ASSERT_FALSE(day.key.isEmpty());
    EXPECT_EQ(window->ToolButton("dashboard_btn")->toolTip(), "Show Shift's Dashoboard");
    for (const char* name : buttons)
        QTest::mouseClick(window->ToolButton(name), Qt::LeftButton);
    // The commands stand in the order of the buttons array. The activities and the performance
    // sheets are asked for by date and position, the staff's times and the dashboard by the key of
    // the shift day.
    EXPECT_EQ(commands,
              (QStringList{"call OpenFormTop(\"ptBrowse\",\"OV_STEP_LOG_B.FM\",\"QRY.DATA\",\"FROM_ACT_EXEC\",\""
                               + day.dateText + "\",\"" + day.positionKey + "\")",
                           "call OpenFormTop(\"ptBrowse\",\"OV_RESOURCE_LOG_B.FM\",\"QRY.DATA\",\"FROM_ACT_EXEC\",\""
                               + day.key + "\")",
                           "call OpenFormTop(\"ptBrowse\",\"OV_STEP_SCHED_PERF_B.FM\",\"QRY.DATA\",\"FROM_ACT_EXEC\",\""
                               + day.dateText + "\",\"" + day.positionKey + "\")",
                           "call OpenMetrics(\"OV_AEDASHBOARD_EXPERT\",\"" + day.key + "\")"}));

    QTableWidget* planner = window->Planner();
    EXPECT_GT(planner->verticalScrollBar()->maximum(), 0);  // the day is longer than the window
    QTest::mouseClick(window->ToolButton("zoom_btn"), Qt::LeftButton);
    // Lets the pending resize and layout events run, so that the scroll bar's range is the new one
    // when it is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->ToolButton("zoom_btn")->isChecked());
    EXPECT_EQ(planner->verticalScrollBar()->maximum(), 0);
    const int last = planner->rowCount() - 1;
    // A scroll range of 0 is not taken as proof alone: the lower edge of the last row must also
    // lie inside the viewport.
    EXPECT_LE(planner->rowViewportPosition(last) + planner->rowHeight(last), planner->viewport()->height());
    QTest::mouseClick(window->ToolButton("zoom_btn"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_GT(planner->verticalScrollBar()->maximum(), 0);
}

TEST_F(JobExecutorWindowTest, SaveResourceKeepsTheOlderLayoutInBackup)
{
    world->appl->ResourceSavePermission = true;  // as for a developer at his desk
    world->application->ServerAddress = QStringLiteral("127.0.0.1");
    world->application->ResourceFolder = QDir(dir.path()).filePath("RESOURCES");
    const QString folder = ResolvePath(ResourceFolderOf(*world->session));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath("SHOP.BSCH");
    {
        // The block ends the life of this resource object before the window opens the same file.
        TRes res;
        WriteSchedulerLayout(res, "lib\nproc Form_Start(form)\n  x = \"1\"\nend\n");
        res.SaveToFile(file);
    }
    // Built directly and not through open(), because the file needs a fixed name in the resource
    // folder for the backup to be found. The window is neither started nor shown; saving goes
    // through its menu action.
    JobExecutorWindow window(world->engine, *world->session, file, QString(), true, true);
    EXPECT_EQ(window.Layout().Var("x"), "1");
    // Changes the script in the open layout only. The file keeps x = "1" until the save, and that
    // older content is what the backup must hold.
    window.Layout().SetScriptText("lib\nproc Form_Start(form)\n  x = \"2\"\nend\n");
    auto* save = window.MenuBar()->findChild<QAction*>("SaveMI1");
    ASSERT_NE(save, nullptr);
    save->trigger();
    // Reads the script from the file again, so the checks see what was written to disk and not
    // what the window has in memory.
    auto scriptIn = [](const QString& path) {
        std::unique_ptr<TRes> res = TRes::OpenFile(path);
        const QString script = ReadSchedulerLayout(*res);
        res->Handle = -1;
        return script;
    };
    EXPECT_TRUE(scriptIn(file).contains("x = \"2\""));
    const QString backup = QDir(folder).filePath("BACKUP/SHOP.BSCH");
    ASSERT_TRUE(QFile::exists(backup));
    EXPECT_TRUE(scriptIn(backup).contains("x = \"1\""));

    // A user who does not develop has no "Menu" at all.
    JobExecutorWindow plain(world->engine, *world->session, file, QString(), false, true);
    EXPECT_EQ(plain.MenuBar(), nullptr);
}

}  // namespace
}  // namespace zentra::sched::test
