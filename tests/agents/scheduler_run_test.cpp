// The scheduler's run on the hosting instance, on a SQLite file with a frozen clock: its
// steps in order, each in its own transaction; deadline warnings once per step; periodic
// documents renewed after their period in days; event steps woken when their validation
// code says so; planners woken.

#include "tests/agents/workflow_world.h"

#include "agents/workflow_sql.h"
#include "platform/base/day_number.h"
#include "scheduling/scheduler_run.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Drives whole scheduler ticks and checks the rows they leave. A test prepares rows through world,
// fixes the day with setToday, calls run, which hands the session to ServerRunScheduler, and reads
// the tables back; dateOf turns a stored date into a QDate for comparison. The clock belongs to
// the application inside world, so setToday has to be called again whenever world is replaced. One
// test passes its own list of steps in place of the real ones.
QDate dateOf(const QString& stored)
{
    return daynum::toDate(StoredDayNumber(stored, QString()));
}

class SchedulerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The flag is true for the first world on a folder. The event test opens a second one with
        // false and finds the rows of the first still there.
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        setToday(QDate(2026, 3, 4));
    }

    void setToday(const QDate& day)
    {
        // The day is captured by value, because the clock is read long after this call has
        // returned. The time stands still at 10:00.
        world->appl->Clock = [day] { return QDateTime(day, QTime(10, 0)); };
    }

    void run() { ServerRunScheduler(*world->session, world->session->SessionKey); }

    // An open step of an open process due on `finish`.
    QString openStep(const QString& comment, const QDate& finish, const QString& user = "maria")
    {
        // The finish date goes on the process, not on the step, so the deadline of a step is that
        // of its process. Each call makes a process of its own, which lets every step have a
        // different date.
        world->execute("INSERT INTO OV_PROCESS (FINISHED, TO_FINISH_AT_DATE) VALUES (0, :D)",
                       {finish.toString(Qt::ISODate)});
        // The highest key is the row just inserted, which holds as long as keys ascend and nothing
        // else inserts in between.
        const QString process = world->value("SELECT MAX(OV_PROCESS) FROM OV_PROCESS");
        world->execute("INSERT INTO OV_STEP (OV_PROCESS, FINISHED, COMM, UNAME) VALUES (:P, 0, :C, :U)",
                       {process, comment, user});
        return world->value("SELECT MAX(OV_STEP) FROM OV_STEP");
    }

    // Members are destroyed in reverse order, so world closes before the folder that holds its
    // files is removed. Keep dir declared first.
    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
};

TEST_F(SchedulerRun, AFailingStepIsRolledBackAloneAndTheLaterStepsStillRun)
{
    QStringList order;
    // Makes a step that notes its name in order and then writes a row of the same name. The list
    // in memory is not rolled back, so it shows that a step ran even when its row is gone. The
    // name and the flag are captured by value because they are parameters of this lambda and end
    // with it; order is captured by reference and outlives the steps.
    const auto writing = [&](const char* name, bool fail) {
        return SchedulerStep{name, [&order, this, name, fail](TZThread&, const QString&) {
                                 order << name;
                                 world->execute("INSERT INTO ORDERS (ORDER_NO) VALUES (:N)", {QString(name)});
                                 // The throw comes after the insert, so there is something to roll
                                 // back.
                                 if (fail)
                                     throw Exception("the step fails");
                             }};
    };
    const SchedulerStep steps[] = {writing("first", false), writing("second", true), writing("third", false)};
    ServerRunScheduler(*world->session, world->session->SessionKey, steps);
    EXPECT_EQ(order, (QStringList{"first", "second", "third"}));
    QStringList kept;
    for (const ServiceRow& row : world->rows("SELECT ORDER_NO FROM ORDERS ORDER BY ORDERS"))
        kept << row.value("ORDER_NO");
    EXPECT_EQ(kept, (QStringList{"first", "third"}));
}

TEST_F(SchedulerRun, TheRealStepsRunInTheirOrderAndAFailingOneDoesNotStopTheOthers)
{
    QStringList names;
    for (const SchedulerStep& step : SchedulerSteps())
        names << step.name;
    EXPECT_EQ(names, (QStringList{"CheckDuePopups", "WarnStepDeadlines", "RenewPeriodicDocuments", "WakePlannerAgents",
                                  "RunEventSteps", "RecalculateMetrics", "OpenMetricTargetPeriods", "PollInboundSmses",
                                  "PollResponseFiles", "SendScheduledMails", "SendMail", "GetMail"}));
    // Without the popup table the popup and warning steps fail; the documents still renew.
    world->execute("DROP TABLE OV_POPUPINFO");
    // An open step with a near deadline gives the warning step a popup to write, so that it meets
    // the missing table.
    openStep("Invoice", QDate(2026, 3, 6));
    world->execute(
        "INSERT INTO OV_ISO_DOC (DCODE, IS_VALID, FDATE, UPDATE_MONTHS) VALUES ('Q1', '1', '2026-03-01', 2)");
    run();
    // Two rows with one valid mean that the renewal ran: 1 March plus 2 days is before 4 March, so
    // the old document was retired and its copy took over.
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_ISO_DOC WHERE IS_VALID = '1'"), "1");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_ISO_DOC"), "2");
}

TEST_F(SchedulerRun, AStepGetsOneDeadlineWarningDueFiveDaysBeforeItsFinish)
{
    world->execute("INSERT INTO OV_POS (POS_D) VALUES ('Sales')");
    // Today is 4 March, and a warning is due five days before the finish. A finish on 7 March
    // gives 2 March, already past, and one on 1 January 2027 gives 27 December, yet both are
    // written now. Lateness ends it: four days late still warns, six days late does not.
    const struct {
        const char* comment;
        QDate finish;
        bool warned;
    } cases[] = {
        {"in three days", QDate(2026, 3, 7), true},
        {"four days late", QDate(2026, 2, 28), true},
        {"six days late", QDate(2026, 2, 26), false},
        {"next year", QDate(2027, 1, 1), true},
    };
    for (const auto& c : cases)
        openStep(c.comment, c.finish);
    // RNAME names a position by its POS_D, and the warning must carry the key of that position,
    // which the last check of this test compares.
    world->execute("UPDATE OV_STEP SET RNAME = 'Sales' WHERE COMM = 'next year'");
    // A finished step of an open process gets none.
    const QString done = openStep("finished", QDate(2026, 3, 7));
    world->execute("UPDATE OV_STEP SET FINISHED = 1 WHERE OV_STEP = :S", {done});
    run();
    run();  // the second tick adds nothing
    for (const auto& c : cases) {
        const QList<ServiceRow> warnings = world->rows(
            "SELECT OV_POPUPINFO.* FROM OV_POPUPINFO INNER JOIN OV_STEP ON OV_STEP.OV_STEP = OV_POPUPINFO.RECCREATOR "
            "WHERE OV_STEP.COMM = :C",
            {QString(c.comment)});
        // This has to be an ASSERT, since first() below needs a non-empty list. A size of 1 also
        // proves that the second tick added no duplicate.
        ASSERT_EQ(warnings.size(), c.warned ? 1 : 0) << c.comment;
        if (!c.warned)
            continue;
        const ServiceRow& w = warnings.first();
        EXPECT_EQ(w.value("CREAT_REASON"), "FINISH_WARN_FOR_OV_PROCESS");
        EXPECT_EQ(w.value("TBLCREATOR"), "OV_STEP");
        EXPECT_EQ(w.value("ACK_FLAG"), "0");
        EXPECT_EQ(dateOf(w.value("DELIV_DATETIME")), c.finish.addDays(-5)) << c.comment;
        EXPECT_TRUE(w.value("PMESSAGE").contains(c.comment));
        EXPECT_EQ(w.value("OV_USER"), world->value("SELECT OV_USER FROM OV_USER WHERE UNAME = 'maria'"));
    }
    EXPECT_EQ(world->value("SELECT OV_POPUPINFO.OV_POS FROM OV_POPUPINFO INNER JOIN OV_STEP ON OV_STEP.OV_STEP = "
                           "OV_POPUPINFO.RECCREATOR WHERE OV_STEP.COMM = 'next year'"),
              world->value("SELECT OV_POS FROM OV_POS WHERE POS_D = 'Sales'"));
}

TEST_F(SchedulerRun, APeriodicDocumentIsRenewedOnceItsPeriodInDaysHasPassed)
{
    // UPDATE_MONTHS is counted in days here: the 2 makes the document due once 3 March has passed.
    world->execute(
        "INSERT INTO OV_ISO_DOC (DCODE, DNAME, APRO_DEP1, APRO_DEP1_FLAG, IS_VALID, FDATE, UPDATE_MONTHS) VALUES "
        "('Q1', 'Quality manual', 7, '1', '1', '2026-03-01', 2)");
    const QString old = world->value("SELECT OV_ISO_DOC FROM OV_ISO_DOC");
    world->execute("INSERT INTO OV_ISO_DOC_PERM (OV_ISO_DOC, OV_POS, OV_USER, ISEDITOR, ISOWNER, ISVIEWER) VALUES (:D, "
                   "3, 4, '1', '0', '1')",
                   {old});
    setToday(QDate(2026, 3, 3));  // 1 March + 2 days is not before today
    run();
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_ISO_DOC"), "1");

    setToday(QDate(2026, 3, 4));
    run();
    run();  // the renewed copy is not due again
    EXPECT_EQ(world->value("SELECT IS_VALID FROM OV_ISO_DOC WHERE OV_ISO_DOC = :D", {old}), "0");
    const QList<ServiceRow> renewed = world->rows("SELECT * FROM OV_ISO_DOC WHERE IS_VALID = '1'");
    ASSERT_EQ(renewed.size(), 1);
    EXPECT_EQ(renewed[0].value("DCODE"), "Q1");
    EXPECT_EQ(renewed[0].value("DNAME"), "Quality manual");
    EXPECT_EQ(renewed[0].value("APRO_DEP1"), "7");
    // The copy starts its period today, 4 March, so it is next due after 6 March. That is why the
    // second run above renews nothing.
    EXPECT_EQ(dateOf(renewed[0].value("FDATE")), QDate(2026, 3, 4));
    // Permissions are looked up under the key of the new document, so they must have been copied
    // to it.
    const QList<ServiceRow> permissions =
        world->rows("SELECT * FROM OV_ISO_DOC_PERM WHERE OV_ISO_DOC = :D", {renewed[0].value("OV_ISO_DOC")});
    ASSERT_EQ(permissions.size(), 1);
    EXPECT_EQ(permissions[0].value("OV_USER"), "4");
    EXPECT_EQ(permissions[0].value("ISVIEWER"), "1");
}

TEST_F(SchedulerRun, AnEventStepWakesItsAgentOnlyWhenItsValidationCodeSaysSo)
{
    // The validation code reads the step's parameters; the test changes them between ticks,
    // and the hosting process is replaced between them.
    world->definePrototype("PAYMENT", "start_bpm_activity \"Paid\"\n"
                                      "start_bpm_validation\n"
                                      "result = \"0\"\n"
                                      "if __params[2] = \"paid\" then\n"
                                      "result = \"1\"\n"
                                      "endif\n"
                                      "end_bpm_validation\n"
                                      "start_bpm_activity \"Ship\"\n"
                                      "start_action\n"
                                      "callwait bpm_event(\"Paid\", \"A-17\", \"open\")\n"
                                      "callwait bpm_assign_job(\"Ship\", \"maria\", \"\")\n"
                                      "end_action");
    // The agent starts, records the event step Paid with the parameters A-17 and open, and halts
    // at callwait. Ship can be assigned only after that wait ends.
    world->serverAction("start_agent", {"PAYMENT", "admin", "", "", "NOWAIT"});
    ASSERT_EQ(world->value("SELECT EVENT_FLAG || '/' || FINISHED FROM OV_STEP WHERE STEP_CODE = 'Paid'"), "1/0");

    run();  // not paid yet: the step stays open and is checked again on the next tick
    EXPECT_EQ(world->value("SELECT FINISHED FROM OV_STEP WHERE STEP_CODE = 'Paid'"), "0");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Ship'"), "0");

    // A new hosting process: the next tick finds the waiting agent from its stored state.
    world.reset();
    // The old world is destroyed first, in a statement of its own; a plain assignment would build
    // the new one while the old still had the file open.
    world = std::make_unique<WorkflowWorld>(dir.path(), false);
    setToday(QDate(2026, 3, 5));
    // The separator #$% splits the stored text into A-17 and paid. The script counts from 1, so
    // __params[2] is now paid and the validation gives 1.
    world->execute("UPDATE OV_STEP SET PARAMS = 'A-17#$%paid' WHERE STEP_CODE = 'Paid'");
    run();
    EXPECT_EQ(world->value("SELECT FINISHED FROM OV_STEP WHERE STEP_CODE = 'Paid'"), "1");
    EXPECT_EQ(world->value("SELECT UNAME FROM OV_STEP WHERE STEP_CODE = 'Ship'"), "maria");
}

TEST_F(SchedulerRun, AStartedPlannerIsWokenOnEveryTickAndAStoppedOneIsNot)
{
    world->definePrototype("REMINDER",
                           "start_bpm_activity \"Review the orders\"\n"
                           "start_action\n"
                           "p = bpm_createprocess(\"REMINDER\", \"\", \"admin\", \"0\", \"\", \"\", \"\", \"\")\n"
                           "call bpm_setprocess(p)\n"
                           "call bpm_assign_job(\"Review the orders\", \"admin\", \"\")\n"
                           "end_action");
    // Being a planner is not enough: with STARTED at 0 the tick passes the agent by, and no step
    // appears.
    world->execute("UPDATE OV_AGENT SET PLANNER = '1', STARTED = '0' WHERE AGENTNAME = 'REMINDER'");
    run();
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), "0");

    world->execute("UPDATE OV_AGENT SET STARTED = '1' WHERE AGENTNAME = 'REMINDER'");
    run();
    const QList<ServiceRow> steps = world->rows("SELECT * FROM OV_STEP");
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0].value("UNAME"), "admin");
    EXPECT_EQ(steps[0].value("STEP_CODE"), "Review the orders");
    EXPECT_EQ(steps[0].value("FINISHED"), "0");
    run();
    // The first step is still open, yet the second tick adds another: each waking runs the
    // planner's action again from its start.
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), "2");
}

TEST_F(SchedulerRun, AnActivationThatFailsInsideTheTickIsUndoneWhole)
{
    // The planner makes its process and job, then its code fails: nothing of it may stay,
    // although the tick's other work of that step goes on.
    world->definePrototype("BROKEN",
                           "start_bpm_activity \"Review\"\n"
                           "start_action\n"
                           "p = bpm_createprocess(\"BROKEN\", \"\", \"admin\", \"0\", \"\", \"\", \"\", \"\")\n"
                           "call bpm_setprocess(p)\n"
                           "call bpm_assign_job(\"Review\", \"admin\", \"\")\n"
                           "call bpm_onappend(\"ORDERS\", \"77\")\n"
                           "call bpm_assign_job(\"Review\", \"admin\", \"\")\n"
                           "end_action");
    world->execute("UPDATE OV_AGENT SET PLANNER = '1', STARTED = '1' WHERE AGENTNAME = 'BROKEN'");
    run();
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), "0");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_PROCESS"), "0");
    // The failure mark survives although the process and the step were undone, so it is not part
    // of the work that is rolled back.
    EXPECT_EQ(world->agent("BROKEN").GetVar("__failed", 0), "1");
}

}  // namespace
}  // namespace zentra::test
