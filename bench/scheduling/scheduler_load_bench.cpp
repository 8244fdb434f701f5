// Loading a month's plan through the server agent: 20 resource groups (five under each of
// four positions below a plant) × 31 days × 10 items a day, one per resource, with the
// shifts and the position tree. The baseline is one bare SELECT of the same item rows
// with the same columns, walked on the same session. Printed: the load's time over the
// baseline's (aim: at most 5).

#include "platform/base/day_number.h"
#include "platform/format/marked_number.h"
#include "scheduling/scheduler_protocol.h"
#include "scheduling/scheduling_tables.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_literal.h"
#include "tests/agents/workflow_world.h"

#include "bench/support/ratio_reporter.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zentra;

namespace {

// Four positions with five groups each make 20 groups, and 20 x 31 x 10 gives 6200 items. main
// writes the 20 out as a number in its check and in the printed text, so a change to the first two
// constants has to be carried there too.
constexpr int kPositions = 4, kGroupsPerPosition = 5, kDays = 31, kResources = 10;
const QDate kFirstDay(2026, 12, 1);

// The day number becomes an Access date literal inside CDATE, so the inserts and the bare SELECT's
// bounds write their days in the same form.
QString dateSql(double day)
{
    return QStringLiteral("CDATE('%1')").arg(sql::SqlDateLiteral(dialect::MsAccess, day));
}

// The constructor fills the database. Members are destroyed in reverse order, so world goes before
// dir and the directory outlives what was opened in it.
struct Setting {
    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
    Setting()
    {
        world = std::make_unique<test::WorkflowWorld>(dir.path(), true);
        TZThread* session = world->session;
        // The scheduling tables have to exist before the inserts below, and they are ensured
        // before the transaction begins.
        sched::EnsureSchedulingTables(world->tableTarget());
        TSessionTransaction transaction(session);
        world->execute("INSERT INTO OV_POS (OV_POS, POS_D) VALUES (1, 'Plant')");
        world->execute("INSERT INTO OV_POS_SHIFT (OV_POS, SDESCR, TIME1, TIME2, INTFIXED, INTTIME, INTMIN) VALUES (1, "
                       "'Morning', CDATE(0.25), CDATE(0.5833333333333334), '1', CDATE(0.4166666666666667), 30)");
        // Each item refers to this one step, so the inner join in bareSelect finds exactly one
        // partner per item and neither drops nor doubles rows.
        world->execute("INSERT INTO OV_STEP (OV_STEP, COMM, QUANT0) VALUES (1, 'Brackets', 1000)");
        const double first = daynum::fromDate(kFirstDay);
        int group = 0;
        // Number 1 is the plant, so the halls take p + 2, which is 2 to 5, and name 1 as their
        // parent.
        for (int p = 0; p < kPositions; ++p) {
            world->execute(
                QStringLiteral("INSERT INTO OV_POS (OV_POS, POS_D, PARENT_POS) VALUES (%1, 'Hall %1', 1)").arg(p + 2));
            for (int g = 0; g < kGroupsPerPosition; ++g) {
                // The group number runs on across the halls instead of starting again: the first
                // group of the second hall is 6, linked to position 3.
                ++group;
                world->execute(QStringLiteral("INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE) VALUES (%1, "
                                              "'Line %1')")
                                   .arg(group));
                world->execute(QStringLiteral("INSERT INTO OV_POS_RGROUP (OV_POS, OV_RESOURCE_GROUP) VALUES (%1, %2)")
                                   .arg(p + 2)
                                   .arg(group));
                // A step of 0.03125 of a day is 45 minutes. Resource 0 gets 06:00 to 06:45 and
                // resource 9 gets 12:45 to 13:30, so the ten items follow one another without
                // overlap and end before the shift does at 14:00.
                for (int d = 0; d < kDays; ++d)
                    for (int r = 0; r < kResources; ++r)
                        world->execute(
                            QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP, OV_RESOURCE_GROUP, STITLE, SDATE1, "
                                           "STIME1, SDATE2, STIME2, QUANT0, QUANT1, USE_SETUP, USE_CLEANUP, STAT, "
                                           "STIME, BREAK_TIME, FINISHED) VALUES (1, %1, 'Item', %2, CDATE(%3), %2, "
                                           "CDATE(%4), 10, 0, '0', '0', 'NONSTARTED', 0.03125, 0, 0)")
                                .arg(group)
                                .arg(dateSql(first + d))
                                .arg(0.25 + r * 0.03125, 0, 'g', 17)
                                .arg(0.28125 + r * 0.03125, 0, 'g', 17));
            }
        }
        transaction.Commit();
    }
};

Setting& setting()
{
    // Built on the first call and then shared. main calls load before the benchmarks run, which
    // keeps the thousands of inserts out of the measured time.
    static Setting instance;
    return instance;
}

// The request names the plant, the parent of the four halls, and the same first day and day count
// that the inserts used.
QStringList load()
{
    test::WorkflowWorld& world = *setting().world;
    return world.serverAction(sched::kLoadSchedulerEvent,
                              sched::LoadSchedulerArguments(
                                  world.session->SessionKey, "admin",
                                  {sched::kModeSched, daynum::fromDate(kFirstDay), kDays, "Plant", {}, 0, {}, {}, {}}));
}

void LoadThroughServer(benchmark::State& state)
{
    qsizetype items = 0;
    for (auto _ : state) {
        items = load().size();
        benchmark::DoNotOptimize(items);
    }
    // This counts the strings of the last reply, not the scheduled items, since one item fills
    // several strings.
    state.counters["reply_items"] = double(items);
}

// The item rows as one SELECT gives them, each column read as the reply sends it.
int bareSelect()
{
    TZThread* session = setting().world->session;
    const double first = daynum::fromDate(kFirstDay);
    // Both bounds are inclusive, hence the minus 1: 1 December plus 30 ends on 31 December, the
    // last day filled.
    const QString sql =
        QStringLiteral("SELECT S.STITLE, S.SDATE1, P.COMM AS COMM1, S.OV_STEP_SCHED, S.OV_STEP, S.SDATE2, "
                       "S.STIME1, S.STIME2, S.RDATE1, S.RDATE2, S.RTIME1, S.RTIME2, S.QUANT0, S.QUANT1, "
                       "S.USE_SETUP, S.USE_CLEANUP, S.USE_BATCH, S.STAT, S.STIME, S.BREAK_TIME, "
                       "S.OV_RESOURCE_GROUP FROM OV_STEP P INNER JOIN OV_STEP_SCHED S ON P.OV_STEP = "
                       "S.OV_STEP WHERE (S.SDATE1 >= %1) AND (S.SDATE1 <= %2)")
            .arg(dateSql(first), dateSql(first + kDays - 1));
    // A new query per call puts opening the SELECT into the baseline's time along with the walk.
    TZQuery query(session);
    query.SQL = QStringList{sql};
    query.Activate(true);
    int rows = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        for (int i = 0; i < query.FieldCount(); ++i)
            benchmark::DoNotOptimize(query.Field(i).asString());
        ++rows;
    }
    return rows;
}

void BareSelect(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state)
        rows = bareSelect();
    state.counters["rows"] = rows;
}

BENCHMARK(LoadThroughServer)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSelect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Both sides must see the same items: every item row of the reply carries its state.
    const qsizetype sent = load().count(QStringLiteral("NONSTARTED"));
    // The session and tables are the ones load has just used, so the two counts describe the same
    // stored rows.
    const int selected = bareSelect();
    const bool same = sent == selected && selected == 20 * kDays * kResources;
    std::printf("items: %lld in the reply, %d selected bare\n", static_cast<long long>(sent), selected);
    return bench::RunAndPrintRatio(argc, argv, "LoadThroughServer", "BareSelect",
                                   "time of loading 20 groups x 31 days x 10 items through the server / one bare "
                                   "SELECT of the same rows (aim <= 5)",
                                   same);
}
