/*
 * Builds a small plant in a fresh database and gives the scheduling tests the means to plan items
 * and send events against it. Everything that touches data goes through `world`, which exists only
 * once SetUp has got past its checks, so a derived fixture has to run this SetUp before adding
 * rows of its own. Items and events take their dates from one fixed plan day, which keeps results
 * independent of the clock. Replies come back as lists of texts, where a first text of "error"
 * marks a refusal.
 */
#include "tests/scheduling/scheduling_fixture.h"

#include "platform/base/day_number.h"
#include "platform/format/marked_number.h"
#include "scheduling/scheduling_tables.h"
#include "storage/sql/sql_literal.h"

namespace zentra::sched::test {

void SchedulingFixture::SetUp()
{
    // A failed ASSERT only leaves this function, with `world` still unset; a derived SetUp wraps
    // the call in ASSERT_NO_FATAL_FAILURE so as not to go on without it.
    ASSERT_TRUE(dir.isValid());
    // A folder per set-up, so a test may start over.
    const QString folder = QDir(dir.path()).filePath(QString::number(++setUps));
    ASSERT_TRUE(QDir().mkpath(folder));
    world = std::make_unique<zentra::test::WorkflowWorld>(folder, true);
    // The tables have to be there before the rows below are inserted.
    EnsureSchedulingTables(world->tableTarget());
    // Keys are written out because tests name them directly, as in group 11 or step 60. Clock
    // times are fractions of a day: 0.25 is 06:00 and 0.4166666666666667 is 10:00.
    for (const char* sql : {
             "INSERT INTO OV_POS (OV_POS, POS_D, PARENT_POS) VALUES (1, 'Plant', NULL)",
             "INSERT INTO OV_POS (OV_POS, POS_D, PARENT_POS) VALUES (2, 'Machining', 1)",
             "INSERT INTO OV_POS (OV_POS, POS_D, PARENT_POS) VALUES (3, 'Assembly', 1)",
             "INSERT INTO OV_POS (OV_POS, POS_D, PARENT_POS) VALUES (4, 'Cell A', 2)",
             "INSERT INTO OV_POS_SHIFT (OV_POS_SHIFT, OV_POS, SDESCR, TIME1, TIME2, INTFIXED, INTTIME, INTMIN, "
             "SHIFT_ORDER) VALUES (30, 1, 'Morning', CDATE(0.25), CDATE(0.5833333333333334), '1', "
             "CDATE(0.4166666666666667), 22.5, 1)",
             "INSERT INTO OV_POS_SHIFT (OV_POS_SHIFT, OV_POS, SDESCR, TIME1, TIME2, INTFIXED, INTTIME, INTMIN, "
             "SHIFT_ORDER) VALUES (31, 1, 'Afternoon', CDATE(0.5833333333333334), CDATE(0.9166666666666666), '0', "
             "NULL, 0, 2)",
             "INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE) VALUES (10, 'Press')",
             "INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE) VALUES (11, 'Lathe')",
             "INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE) VALUES (12, 'Mill')",
             "INSERT INTO OV_POS_RGROUP (OV_POS, OV_RESOURCE_GROUP) VALUES (1, 10)",
             "INSERT INTO OV_POS_RGROUP (OV_POS, OV_RESOURCE_GROUP) VALUES (2, 11)",
             "INSERT INTO OV_POS_RGROUP (OV_POS, OV_RESOURCE_GROUP) VALUES (4, 12)",
             "INSERT INTO OV_POS_RGROUP_SPEC (OV_POS_RGROUP_SPEC, OV_POS, SDESCR, JOB_FLAG) VALUES (20, 2, 'Setters', "
             "'1')",
             "INSERT INTO OV_RESOURCE (OV_RESOURCE, RTITLE) VALUES (40, 'Anna')",
             "INSERT INTO OV_RESOURCE (OV_RESOURCE, RTITLE) VALUES (41, 'Press P-1')",
             "INSERT INTO OV_POS_RESOURCE (OV_POS, OV_RESOURCE, ACTIVE_FLAG) VALUES (1, 40, '1')",
             "INSERT INTO OV_POS_RESOURCE (OV_POS, OV_RESOURCE, ACTIVE_FLAG) VALUES (1, 41, '1')",
             "INSERT INTO OV_POS_RESOURCE (OV_POS, OV_RESOURCE, ACTIVE_FLAG) VALUES (2, 40, '0')",
             "INSERT INTO OV_STEP_STAND (OV_STEP_STAND, ATITLE, APROC, SETUP_TIME_MIN, CLEANUP_TIME_MIN, RATE_HR, "
             "EXTR_PROD_MIN, PERSON_CNT) VALUES (70, 'Cutting', 'Production order', 30, 15, 50, 10, 2)",
             "INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME) VALUES (50, 'Production order')",
             "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, RNAME, STEP_DESCR, COMM, OV_STEP_STAND, QUANT0, QUANT_SCHED, "
             "SCHED_PC) VALUES (60, 50, 'Machining', 'Cutting', 'Cut brackets', 70, 200, 0, 0)",
             "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, RNAME, STEP_DESCR, COMM, OV_STEP_STAND, QUANT0) VALUES (61, "
             "50, "
             "'Plant', 'Cutting', 'Cut plates', 0, 100)",
         })
        run(QString::fromLatin1(sql));
}

// Tests also write this day out in SQL as '15/12/2026', so changing it here means changing those
// too. A negative offset gives an earlier day.
double SchedulingFixture::day(int offset)
{
    return daynum::fromDate(QDate(2026, 12, 15)) + offset;
}

QString SchedulingFixture::markedDay(int offset)
{
    return MarkedNumberText(day(offset));
}

QString SchedulingFixture::marked(double value)
{
    return MarkedNumberText(value);
}

QString SchedulingFixture::addItem(const QString& step, const QString& group, int offset, double hour, double minutes,
                                   const QString& state)
{
    const QString date = QStringLiteral("CDATE('%1')").arg(sql::SqlDateLiteral("MSACCESS", day(offset)));
    // Hours and minutes become fractions of a day: hour 8 with 120 minutes starts at 0.3333 and
    // spans 0.0833, ending at 0.4167, which is 10:00.
    const double start = hour / 24, span = minutes / (24 * 60);
    // %3 fills both the start and the end date, so an item has to end before midnight. Step and
    // group go in unquoted and must be numeric keys; 17 digits carry a double through text without
    // loss.
    run(QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP, OV_RESOURCE_GROUP, STITLE, SDATE1, STIME1, SDATE2, STIME2, "
                       "QUANT0, STAT, STIME, BREAK_TIME, FINISHED, USE_SETUP, USE_CLEANUP) VALUES (%1, %2, 'Item', %3, "
                       "CDATE(%4), %3, CDATE(%5), 10, '%6', %7, 0, 0, '0', '0')")
            .arg(step, group, date, QString::number(start, 'g', 17), QString::number(start + span, 'g', 17), state,
                 QString::number(span, 'g', 17)));
    // The insert names no key, so the new item is found as the highest one; this holds while keys
    // grow with each insert.
    return value("SELECT MAX(OV_STEP_SCHED) FROM OV_STEP_SCHED");
}

QStringList SchedulingFixture::send(const QStringList& arguments)
{
    // The second argument picks the server action, yet the whole list is still passed on.
    return world->serverAction(arguments.value(1), arguments);
}

QString SchedulingFixture::refusal(const QStringList& arguments)
{
    const QStringList reply = send(arguments);
    // An error that carries no text also yields "", the same as an answered call, so tests should
    // compare with the expected wording.
    return reply.value(0) == u"error" ? reply.value(1) : QString();
}

}  // namespace zentra::sched::test
