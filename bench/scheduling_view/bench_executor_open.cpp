// Opening the job executor end to end: a department of 200 positions, each with its
// resource group, three shifts, 10 work items on the picked day and 3 people staffed per
// group, and 50 waiting items per position on the days after; the "ACTIV_EXEC" load sent to
// the server agent and its reply read into the screen's rows, columns, staffing and side
// lists. The baseline runs the bare SELECTs of the same rows (the day's items, the staffing,
// the waiting items, the resources) on the same session, each column read as text.
// Printed: the opening's least CPU time over the bare SELECTs' (aim: at most 5), when both
// saw the same items.

#include "bench/support/ratio_reporter.h"
#include "platform/base/day_number.h"
#include "scheduling/scheduler_protocol.h"
#include "scheduling/scheduling_tables.h"
#include "scheduling/view/job_executor_schedule.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_literal.h"
#include "tests/agents/workflow_world.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

using namespace zentra;

namespace {

// In all this makes 200 x 10 = 2000 items on the day, 200 x 3 = 600 staffing entries with as many
// workers, and 200 x 50 = 10000 waiting items. main derives its expected counts from these
// constants.
constexpr int kPositions = 200, kItems = 10, kStaffed = 3, kWaiting = 50;
const QDate kDay(2026, 12, 15);

QString dateSql(double day)
{
    return QStringLiteral("CDATE('%1')").arg(sql::SqlDateLiteral(dialect::MsAccess, day));
}

// Seventeen significant digits let a double survive the trip through text. The shift times are
// thirds of a day, which have no exact form, so fewer digits would shift them slightly.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// Fills the database in its constructor. world is declared after dir and is therefore destroyed
// first, while the directory still exists.
struct Setting {
    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
    Setting()
    {
        world = std::make_unique<test::WorkflowWorld>(dir.path(), true);
        // The tables must be there before any insert, so this comes ahead of the transaction that
        // holds all the rows.
        sched::EnsureSchedulingTables(world->tableTarget());
        const double day = daynum::fromDate(kDay);
        TSessionTransaction transaction(world->session);
        world->execute("INSERT INTO OV_POS (OV_POS, POS_D) VALUES (1, 'Production')");
        const char* shifts[] = {"Morning", "Afternoon", "Night"};
        // Each shift lasts a third of a day, less 0.0001 of a day (about nine seconds) so that it
        // ends before the next begins. Morning runs from 0.25, which is 06:00, to just before
        // 14:00. Night starts at about 0.9167 and ends near 1.25, past midnight, so its end is
        // greater than 1.
        for (int s = 0; s < 3; ++s)
            world->execute(QStringLiteral("INSERT INTO OV_POS_SHIFT (OV_POS_SHIFT, OV_POS, SDESCR, SHIFT_ORDER, TIME1, "
                                          "TIME2, INTFIXED, INTTIME, INTMIN) VALUES (%1, 1, '%2', %1, CDATE(%3), "
                                          "CDATE(%4), '1', CDATE(%5), 30)")
                               .arg(s + 1)
                               .arg(QLatin1String(shifts[s]))
                               .arg(number(0.25 + s / 3.0), number(0.25 + (s + 1) / 3.0 - 0.0001),
                                    number(0.25 + s / 3.0 + 0.125)));
        // Row 1 ties the Morning shift to the picked day. The staffing rows below and the bare
        // staffing SELECT both refer to it by this key.
        world->execute(QStringLiteral("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SSTATUS, "
                                      "SDATE1) VALUES (1, 1, 1, 'WORKING', %1)")
                           .arg(dateSql(day)));
        // Runs on across the positions, so the workers are numbered 1 to 600 and each belongs to
        // exactly one position.
        int resource = 0;
        for (int p = 0; p < kPositions; ++p) {
            // Position 1 is the department, so the lines start at 2 while groups and steps start
            // at 1. For p = 4 that gives position 6 with group 5 and step 5.
            const int position = p + 2, group = p + 1, step = p + 1;
            world->execute(QStringLiteral("INSERT INTO OV_POS (OV_POS, POS_D, PARENT_POS) VALUES (%1, 'Line %1', 1)")
                               .arg(position));
            world->execute(
                QStringLiteral("INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE) VALUES (%1, 'Group %1')")
                    .arg(group));
            world->execute(QStringLiteral("INSERT INTO OV_POS_RGROUP (OV_POS, OV_RESOURCE_GROUP) VALUES (%1, %2)")
                               .arg(position)
                               .arg(group));
            world->execute(QStringLiteral("INSERT INTO OV_STEP (OV_STEP, COMM, QUANT0, RNAME) VALUES (%1, 'Step %1', "
                                          "1000, 'Line %2')")
                               .arg(step)
                               .arg(position));
            // An item takes 0.02 of a day, just under 29 minutes. The first runs from 0.25 to 0.27
            // and the tenth from 0.43 to 0.45, all inside the Morning shift and without overlap.
            for (int i = 0; i < kItems; ++i)
                world->execute(QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP, OV_RESOURCE_GROUP, STITLE, SDATE1, "
                                              "STIME1, SDATE2, STIME2, QUANT0, QUANT1, USE_SETUP, USE_CLEANUP, STAT, "
                                              "STIME, BREAK_TIME, FINISHED) VALUES (%1, %2, 'Item', %3, CDATE(%4), "
                                              "%3, CDATE(%5), 10, 0, '0', '0', 'NONSTARTED', 0.02, 0, 0)")
                                   .arg(step)
                                   .arg(group)
                                   .arg(dateSql(day))
                                   .arg(number(0.25 + i * 0.02), number(0.27 + i * 0.02)));
            // Waiting items get no resource group and no times. Their dates spread over the 20
            // days after the picked one: w = 0 falls on the next day, w = 19 on the twentieth, and
            // w = 20 starts over. With 50 items the first ten days hold three each and the other
            // ten hold two.
            for (int w = 0; w < kWaiting; ++w)
                world->execute(QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP, STITLE, SDATE1, QUANT0, STAT, "
                                              "FINISHED) VALUES (%1, 'Waiting', %2, 5, 'NONSTARTED', 0)")
                                   .arg(step)
                                   .arg(dateSql(day + 1 + w % 20)));
            for (int s = 0; s < kStaffed; ++s) {
                ++resource;
                world->execute(QStringLiteral("INSERT INTO OV_RESOURCE (OV_RESOURCE, RTITLE) VALUES (%1, 'Worker %1')")
                                   .arg(resource));
                // The active flag is what the bare resources SELECT filters on; with one such row
                // per worker it returns each worker once.
                world->execute(QStringLiteral("INSERT INTO OV_POS_RESOURCE (OV_POS, OV_RESOURCE, ACTIVE_FLAG) VALUES "
                                              "(%1, %2, '1')")
                                   .arg(position)
                                   .arg(resource));
                // Staffing hangs on the group and the shift day, while the row above ties the same
                // worker to the position.
                world->execute(QStringLiteral("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, "
                                              "OV_RESOURCE, PERCENT, SPEC_FLAG) VALUES (1, %1, %2, 100, '0')")
                                   .arg(group)
                                   .arg(resource));
            }
        }
        transaction.Commit();
    }
};

Setting& setting()
{
    // The first call builds the data and later calls reuse it. That first call comes from openDay
    // in main, before the benchmarks start, so the filling is not measured.
    static Setting instance;
    return instance;
}

// What the screen does to open the day: the load sent, the reply read.
sched::ExecutorSchedule openDay()
{
    test::WorkflowWorld& world = *setting().world;
    const double day = daynum::fromDate(kDay);
    sched::LoadRequest request;
    request.mode = sched::kModeExec;
    request.startDate = day;
    request.days = 1;
    // Position and shift are asked for by title, so these texts must match the ones inserted in
    // Setting. Morning is also the shift whose day row carries the staffing.
    request.position = QStringLiteral("Production");
    request.shift = QStringLiteral("Morning");
    const QStringList reply = world.serverAction(
        sched::kLoadSchedulerEvent, sched::LoadSchedulerArguments(world.session->SessionKey, "admin", request));
    return sched::ReadExecutorSchedule(reply, day, true);
}

void OpenThroughServer(benchmark::State& state)
{
    size_t items = 0;
    for (auto _ : state) {
        // The complete schedule is built and released within the iteration, so both count towards
        // the opening's time, though just the number of items is kept.
        items = openDay().items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}

// Opens the SELECT on the shared session, turns each column of each row into text and returns the
// row count, which main compares with the expected figures.
int readAll(const QString& sql)
{
    TZQuery query(setting().world->session);
    query.SQL = QStringList{sql};
    query.Activate(true);
    int rows = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        // Passing the text to DoNotOptimize keeps the compiler from dropping a conversion whose
        // result is otherwise unused.
        for (int i = 0; i < query.FieldCount(); ++i)
            benchmark::DoNotOptimize(query.Field(i).asString());
        ++rows;
    }
    return rows;
}

// The day's item rows, the staffing, the waiting items and the resources, bare.
std::array<int, 4> bareSelects()
{
    const double day = daynum::fromDate(kDay);
    // The order matters, as main picks the counts by index: items, staffing, waiting, resources. A
    // braced list is evaluated from left to right, so the SELECTs also run in this order. With the
    // data above they give 2000, 600, 10000 and 600 rows.
    return {
        readAll(QStringLiteral("SELECT S.STITLE, S.SDATE1, P.COMM AS COMM1, S.OV_STEP_SCHED, S.OV_STEP, S.SDATE2, "
                               "S.STIME1, S.STIME2, S.RDATE1, S.RDATE2, S.RTIME1, S.RTIME2, S.QUANT0, S.QUANT1, "
                               "S.USE_SETUP, S.USE_CLEANUP, S.USE_BATCH, S.STAT, S.STIME, S.BREAK_TIME, "
                               "S.OV_RESOURCE_GROUP FROM OV_STEP P INNER JOIN OV_STEP_SCHED S ON P.OV_STEP = "
                               "S.OV_STEP WHERE (S.SDATE1 = %1) AND (S.OV_RESOURCE_GROUP > 0)")
                    .arg(dateSql(day))),
        readAll(QStringLiteral("SELECT D.SDATE1, R.RTITLE, P.OV_RESOURCE_POS, P.PERCENT, P.OV_RESOURCE, "
                               "P.OVERTIME_FLAG, P.OV_RESOURCE_GROUP FROM (OV_RESOURCE_POS P INNER JOIN OV_RESOURCE "
                               "R ON P.OV_RESOURCE = R.OV_RESOURCE) INNER JOIN OV_POS_SHIFT_DAY D ON "
                               "P.OV_POS_SHIFT_DAY = D.OV_POS_SHIFT_DAY WHERE (P.OV_POS_SHIFT_DAY = 1)")),
        readAll(QStringLiteral("SELECT S.SDATE1, P.COMM AS COMM1, S.QUANT0, S.OV_STEP_SCHED, S.OV_STEP, O.OV_POS "
                               "FROM (OV_STEP_SCHED S INNER JOIN OV_STEP P ON S.OV_STEP = P.OV_STEP) INNER JOIN "
                               "OV_POS O ON P.RNAME = O.POS_D WHERE (S.FINISHED = 0) AND (S.SDATE1 > %1)")
                    .arg(dateSql(day))),
        readAll(QStringLiteral("SELECT R.OV_RESOURCE, R.RTITLE, O.POS_D FROM (OV_RESOURCE R INNER JOIN "
                               "OV_POS_RESOURCE X ON R.OV_RESOURCE = X.OV_RESOURCE) INNER JOIN OV_POS O ON X.OV_POS "
                               "= O.OV_POS WHERE (X.ACTIVE_FLAG = '1')")),
    };
}

void BareSelects(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareSelects());
}

// The least CPU time of three runs of each: on a machine busy with other work the wall
// time of either side swings with the load (the bare side's by half).
BENCHMARK(OpenThroughServer)->Unit(benchmark::kMillisecond)->Repetitions(3);
// main looks the times up by the function names written as text, so renaming either function means
// changing the lookup as well.
BENCHMARK(BareSelects)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    // Both sides must see the whole day: every item and staffing entry, every waiting item.
    const sched::ExecutorSchedule opened = openDay();
    const std::array<int, 4> bare = bareSelects();
    // Widened to size_t before multiplying, so the expected counts compare with the containers'
    // sizes without mixing signed and unsigned values.
    const size_t items = size_t(kPositions) * kItems, staffed = size_t(kPositions) * kStaffed,
                 waiting = size_t(kPositions) * kWaiting;
    const size_t waitingShown = opened.waiting.size();
    std::printf("opened: %zu items, %zu staffed, %zu waiting; bare: %d items, %d staffed, %d waiting, %d resources\n",
                opened.items.size(), opened.staffing.size(), waitingShown, bare[0], bare[1], bare[2], bare[3]);
    // Both sides are held to the expected numbers, not just to each other, so a load that came
    // back empty on both would not pass. The resource count is printed above but takes no part
    // here.
    const bool same = opened.items.size() == items && opened.staffing.size() == staffed && size_t(bare[0]) == items
                      && size_t(bare[1]) == staffed && size_t(bare[2]) == waiting && waitingShown == waiting;
    // Initialize takes the library's own flags out of the arguments, so it has to come before the
    // run.
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double openTime = reporter.leastCpuTimes["OpenThroughServer"];
    const double bareTime = reporter.leastCpuTimes["BareSelects"];
    // The ratio needs equal data and a positive time on each side, which also rules out dividing
    // by zero. Otherwise no ratio appears, and the counts printed above show whether the data
    // differed.
    if (same && openTime > 0 && bareTime > 0)
        std::printf("time of opening the job executor over 200 positions through the server / the bare SELECTs of "
                    "the same rows (least CPU time, aim <= 5): %.2f\n",
                    openTime / bareTime);
    benchmark::Shutdown();
    return 0;
}
