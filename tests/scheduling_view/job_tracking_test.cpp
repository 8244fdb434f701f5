// Job time tracking over a SQLite application: a record opened and closed while the user
// works (its provisional end, its duration, the agent told only when asked), and the
// tracking window driven by mouse and keys offscreen: two rows added from an activity, the
// times typed and chained, the day saved through the server's action and stored; a day
// whose rows overlap or end before they start refused with its message and nothing stored.

#include "tests/scheduling/scheduling_fixture.h"
#include "tests/support/test_support.h"

#include "agents/agent_execute.h"
#include "app/service_ports_wiring.h"
#include "platform/base/day_number.h"
#include "scheduling/view/job_tracking_window.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <optional>

namespace zentra::sched::test {
namespace {

// The cell editor the double click opened: the visible one (closed editors are deleted
// later, and are flushed first).
QLineEdit* openTimeEditor(QTableWidget* grid)
{
    for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

class JobTrackingTest : public SchedulingFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SchedulingFixture::SetUp());
        for (const char* sql : {
                 "CREATE TABLE OV_BUSINESS (OV_BUSINESS INTEGER PRIMARY KEY)",
                 "INSERT INTO OV_USER (OV_USER, UNAME) VALUES (5, 'admin')",
                 "INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE, RTYPE, RECID) VALUES (30, 'admin', "
                 "'OV_USER', 5)",
                 "UPDATE OV_PROCESS SET FINISHED = 0, AGENT_ID = '7' WHERE OV_PROCESS = 50",
                 "UPDATE OV_STEP SET UNAME = 'admin', FINISHED = 0, ISTEP = '0', ACTIVITY = 'Cutting', QUANT_MEAS = "
                 "'Hours', QUANT0 = 100, MONIT_FLAG = '1', OV_RESOURCE_GROUP = 30, STEP_ID = 3 WHERE OV_STEP = 60",
             })
            run(QString::fromLatin1(sql));
        RegisterUserActionServices(*world->appl);
    }
    void TearDown() override
    {
        RegisterServerAgentHandler(QStringLiteral("save_user_job_tracking"), nullptr);
        SchedulingFixture::TearDown();
    }

    // The window of `on`, the fixture's day unless given.
    std::unique_ptr<JobTrackingWindow> open(std::optional<double> on = std::nullopt)
    {
        auto window = std::make_unique<JobTrackingWindow>(*world->session, "admin", on.value_or(day()));
        window->Send = [this](const QString& action, const QStringList& parameters) {
            const QStringList reply = world->serverAction(action, parameters);
            replies << reply.join('|');
            return reply;
        };
        window->Tell = [this](const QString& text) { told << text; };
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::processEvents();
        return window;
    }

    static int rowOf(QTableWidget* grid, const QString& activity)
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1) && grid->item(r, 1)->text() == activity)
                return r;
        return -1;
    }

    // `count` double clicks on an activity, each apart from the last.
    static void addRows(QTableWidget* activities, int row, int count)
    {
        for (int i = 0; i < count; ++i) {
            QTest::mouseClick(activities->viewport(), Qt::LeftButton, {}, centre(activities, row, 1));
            QTest::mouseDClick(activities->viewport(), Qt::LeftButton, {}, centre(activities, row, 1));
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        }
    }

    static QPoint centre(QTableWidget* grid, int row, int column)
    {
        return grid->visualItemRect(grid->item(row, column)).center();
    }

    // Double-clicks a cell of the time rows, types `keys` and presses Enter.
    static void type(QTableWidget* grid, int row, int column, const QString& keys)
    {
        grid->scrollToItem(grid->item(row, column));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(grid, row, column));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre(grid, row, column));
        QApplication::processEvents();
        QLineEdit* editor = openTimeEditor(grid);
        ASSERT_NE(editor, nullptr) << "no editor in row " << row << " column " << column;
        editor->selectAll();
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    QStringList stored()
    {
        QStringList rows;
        for (const auto& row : world->rows("SELECT RTIME1, RTIME2, QUANT1, OV_STEP, STAT FROM OV_STEP_SCHED "
                                           "WHERE OV_RESOURCE_GROUP = 30 ORDER BY RTIME1"))
            rows << QStringList{row.value("RTIME1"), row.value("RTIME2"), row.value("QUANT1"), row.value("OV_STEP"),
                                row.value("STAT")}
                        .join('|');
        return rows;
    }

    QStringList told, replies;
};

TEST_F(JobTrackingTest, ARecordOpensForFourteenMinutesAndClosesWithItsDuration)
{
    const double start = day() + 8.0 / 24;
    const QString record = OpenJobTracking(*world->session, "60", "admin", start);
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + record), "WORKING");
    EXPECT_EQ(value("SELECT MONIT_FLAG FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + record), "1");
    EXPECT_EQ(value("SELECT STITLE FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + record), "Cutting");
    EXPECT_EQ(value("SELECT RTIME1 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + record), "30/12/1899 08:00:00");
    // It ends, until it is closed, 14.4 minutes after its start.
    const std::optional<double> end =
        TimeOfText(value("SELECT RTIME2 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + record));
    ASSERT_TRUE(end);
    EXPECT_NEAR(*end, 8.0 / 24 + 0.01, 1.0 / 86400);

    QStringList told;
    auto tell = [&told](const QString& name, const QString& id, const QStringList& parameters) {
        told << name + "." + id + ":" + parameters.join(',');
    };
    CloseJobTracking(*world->session, "caller", record, false, start + 1.5 / 24, tell);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + record), "FINISHED");
    EXPECT_EQ(value("SELECT FINISHED FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + record), "1");
    EXPECT_NEAR(value("SELECT RTIME FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + record).toDouble(), 1.5 / 24, 1e-6);

    const QString second = OpenJobTracking(*world->session, "60", "admin", start + 2.0 / 24);
    CloseJobTracking(*world->session, "caller", second, true, start + 3.0 / 24, tell);
    EXPECT_EQ(told, QStringList{"Production order.7:caller,userstependded,60,3,50,admin"});
}

TEST_F(JobTrackingTest, AUserRecordsAnHourAndAHalfChainsASecondRowAndSaves)
{
    auto window = open();
    QTableWidget* activities = window->Activities();
    QTableWidget* times = window->TimeRows();
    const int cutting = rowOf(activities, "Cutting");
    ASSERT_GE(cutting, 0);
    EXPECT_GE(rowOf(activities, "__OTHER_ACTIVITIES"), 0);
    addRows(activities, cutting, 2);
    ASSERT_EQ(times->rowCount(), 2);

    type(times, 0, 3, "0800");
    type(times, 1, 3, "0930");  // the first row ends where the second starts
    EXPECT_EQ(times->item(0, 4)->text(), "09:30");
    EXPECT_EQ(times->item(0, 5)->text(), "1.5");
    type(times, 1, 4, "1000");
    type(times, 1, 5, "0.5");
    type(times, 1, 7, "second");

    QTest::mouseClick(window->SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString() << " / " << replies.join('\n').toStdString();
    EXPECT_EQ(stored(), QStringList({"08:00|09:30|1.5|60|FINISHED", "09:30|10:00|0.5|60|FINISHED"}));
    window->grab().save(QDir(zentra::test::outputFolder()).filePath("job_tracking.png"));
}

// What was saved comes back when the window opens again, a row of the other activities
// too, and saving it again keeps it as it is: nothing the user saved is dropped.
TEST_F(JobTrackingTest, ASavedDayReopensWithItsActivitiesAndSavingItAgainKeepsIt)
{
    // "Save" replaces the rows of the day it runs on, which the window shows.
    const double today = daynum::fromDate(QDate::currentDate());
    // A row of another day is not the day "Save" replaces: it stays out of the window.
    run(QStringLiteral("INSERT INTO OV_STEP_SCHED (RDATE1, RDATE2, RTIME1, RTIME2, QUANT1, OV_RESOURCE_GROUP, "
                       "OV_STEP, STAT) VALUES (CDATE(%1), CDATE(%1), '06:00', '07:00', 1, 30, 60, 'FINISHED')")
            .arg(today - 1));
    {
        auto window = open(today);
        QTableWidget* activities = window->Activities();
        QTableWidget* times = window->TimeRows();
        ASSERT_EQ(times->rowCount(), 0);
        addRows(activities, rowOf(activities, "Cutting"), 1);
        addRows(activities, rowOf(activities, "__OTHER_ACTIVITIES"), 1);
        ASSERT_EQ(times->rowCount(), 2);
        type(times, 0, 3, "0800");
        type(times, 1, 3, "0930");
        type(times, 1, 4, "1000");
        type(times, 1, 5, "0.5");
        type(times, 1, 7, "phone calls");
        QTest::mouseClick(window->SaveButton(), Qt::LeftButton);
        ASSERT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
    }
    const QStringList saved = stored();
    EXPECT_TRUE(saved.contains("08:00|09:30|1.5|60|FINISHED")) << saved.join('\n').toStdString();
    EXPECT_TRUE(saved.contains("09:30|10:00|0.5||FINISHED")) << saved.join('\n').toStdString();
    EXPECT_EQ(saved.size(), 3);

    auto again = open(today);
    QTableWidget* times = again->TimeRows();
    ASSERT_EQ(times->rowCount(), 2);
    const auto cells = [times](int row) {
        QStringList texts;
        for (int c = 1; c < times->columnCount(); ++c)
            texts << times->item(row, c)->text();
        return texts.join('|');
    };
    EXPECT_EQ(cells(0), "Cutting|Cut brackets|08:00|09:30|1.5|Hours|");
    EXPECT_EQ(cells(1), "__OTHER_ACTIVITIES||09:30|10:00|0.5|Hours|phone calls");
    QTest::mouseClick(again->SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
    EXPECT_EQ(stored(), saved);
}

TEST_F(JobTrackingTest, OverlappingRowsAndARowEndingBeforeItStartsAreRefused)
{
    auto window = open();
    QTableWidget* activities = window->Activities();
    QTableWidget* times = window->TimeRows();
    const int cutting = rowOf(activities, "Cutting");
    ASSERT_GE(cutting, 0);
    addRows(activities, cutting, 2);
    type(times, 0, 3, "0800");
    type(times, 1, 3, "0900");
    type(times, 1, 4, "1000");
    type(times, 1, 5, "1");
    type(times, 0, 4, "0930");  // the first row now runs into the second
    QTest::mouseClick(window->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(told, QStringList{"problem in time1, time2 succesion!"});
    EXPECT_EQ(times->item(1, 3)->background().color(), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(times->item(0, 4)->background().color(), QColor(0xFF, 0xFF, 0x00));
    EXPECT_TRUE(stored().isEmpty());

    type(times, 0, 4, "0900");
    type(times, 1, 4, "0830");  // the second row ends before it starts
    QTest::mouseClick(window->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(told.value(1), "problem in time1 >= time2!");
    EXPECT_NE(times->item(0, 4)->background().color(), QColor(0xFF, 0xFF, 0x00)) << "the marks are cleared first";
    EXPECT_TRUE(stored().isEmpty());
}

// The checks of a day's rows, in their order: the first failing one names the row.
TEST(JobTrackingChecks, TheFirstProblemOfADayIsNamed)
{
    auto row = [](const char* t1, const char* t2, const char* quant) {
        TimeRow r;
        r.stepKey = "60";
        r.time1 = QString::fromLatin1(t1);
        r.time2 = QString::fromLatin1(t2);
        r.quant = QString::fromLatin1(quant);
        return r;
    };
    struct Case {
        std::vector<TimeRow> rows;
        int row;
        const char* text;
    };
    const Case cases[] = {
        {{row("08:00", "09:00", "1")}, -1, ""},
        {{row("", "09:00", "1")}, 0, "problem in time1!"},
        {{row("08:00", "9x", "1")}, 0, "problem in time2!"},
        {{row("08:00", "09:00", "")}, 0, "problem in quantity!"},
        {{row("08:00", "09:00", "-2")}, 0, "problem in quantity!"},
        {{row("08:00", "09:00", "lots")}, -1, ""},  // an unreadable quantity passes
        {{row("09:00", "08:00", "1")}, 0, "problem in time1 >= time2!"},
        {{row("09:00", "09:00", "1")}, 0, "problem in time1 >= time2!"},
        {{row("09:00", "10:00", "1"), row("08:00", "08:30", "1")}, 1, "problem in time1 succesion!"},
        {{row("08:00", "10:00", "1"), row("09:00", "11:00", "1")}, 1, "problem in time1, time2 succesion!"},
        {{row("08:00", "09:00", "1"), row("09:00", "10:00", "1")}, -1, ""},
    };
    for (const Case& c : cases) {
        const std::optional<TimeRowProblem> problem = CheckTimeRows(c.rows);
        if (c.row < 0) {
            EXPECT_FALSE(problem) << problem->text.toStdString();
            continue;
        }
        ASSERT_TRUE(problem) << c.text;
        EXPECT_EQ(problem->row, c.row) << c.text;
        EXPECT_EQ(problem->text, QString::fromLatin1(c.text));
    }
}

TEST(JobTrackingChecks, AMovedHourRowJoinsItsNeighbours)
{
    std::vector<TimeRow> rows(3);
    rows[0].time2 = "09:00";
    rows[1].measure = "Hours";
    rows[2].time1 = "10:30";
    RechainMovedRow(rows, 1, "Hours");
    EXPECT_EQ(rows[1].time1, "09:00");
    EXPECT_EQ(rows[1].time2, "10:30");
    EXPECT_EQ(rows[1].quant, "01.50");
    rows[0].measure = "Hours";
    RechainMovedRow(rows, 0, "Hours");  // the first row starts nowhere and has no quantity
    EXPECT_EQ(rows[0].time1, "");
    EXPECT_EQ(rows[0].quant, "");
}

}  // namespace
}  // namespace zentra::sched::test
