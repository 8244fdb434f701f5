// The scheduler's tick on SQLite over 10,000 open steps whose deadline warnings a first
// tick has written, so the tick finds nothing more to warn of; the other steps have
// nothing to do and the inbound polls look at an empty drop folder. The baseline is the
// same queries run bare on the same session, each step's in one transaction. Both sides
// run once under a counter of the queries and rows SQLite gives first: the figure, the
// tick's time over the baseline's, is printed only when they match.

#include "scheduling/scheduler_run.h"
#include "storage/sql/session_transaction.h"
#include "tests/agents/workflow_world.h"

#include "bench/support/query_count.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/sqlite_baseline.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace zentra;

namespace {

constexpr int kOpenSteps = 10'000;

struct Setting {
    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
    Setting()
    {
        world = std::make_unique<test::WorkflowWorld>(dir.path(), true);
        TZThread* session = world->session;
        const QString finish = QDate::currentDate().addDays(3).toString(Qt::ISODate);
        TSessionTransaction transaction(session);
        for (int p = 0; p < kOpenSteps / 100; ++p) {
            ExecuteStatement(session,
                             QStringLiteral("INSERT INTO OV_PROCESS (FINISHED, TO_FINISH_AT_DATE) VALUES (0, :D)"),
                             {finish});
            const QString process = LastInsertedKey(session);
            for (int s = 0; s < 100; ++s)
                ExecuteStatement(
                    session,
                    QStringLiteral(
                        "INSERT INTO OV_STEP (OV_PROCESS, FINISHED, COMM, UNAME) VALUES (:P, 0, :C, 'maria')"),
                    {process, QStringLiteral("Step %1").arg(s)});
        }
        transaction.Commit();
        // The first tick gives every step its warning, due at once (three days ahead).
        ServerRunScheduler(*session, session->SessionKey);
    }
};

Setting& setting()
{
    static Setting instance;
    return instance;
}

void Tick(benchmark::State& state)
{
    TZThread* session = setting().world->session;
    for (auto _ : state)
        ServerRunScheduler(*session, session->SessionKey);
}

template <typename Work>
void inTransaction(TZThread* session, Work work)
{
    TSessionTransaction transaction(session);
    work();
    transaction.Commit();
}

// The queries of one tick, run bare.
void bareStatements(TZThread* session)
{
    inTransaction(session, [&] {
        benchmark::DoNotOptimize(QueryRows(
            session,
            QStringLiteral("SELECT OV_STEP.UNAME, OV_STEP.RNAME, OV_PROCESS.TO_FINISH_AT_DATE, OV_STEP.COMM, "
                           "OV_STEP.OV_STEP FROM (OV_PROCESS INNER JOIN OV_STEP ON OV_PROCESS.OV_PROCESS = "
                           "OV_STEP.OV_PROCESS) LEFT JOIN OV_POPUPINFO ON OV_STEP.OV_STEP = OV_POPUPINFO.RECCREATOR "
                           "WHERE ((OV_PROCESS.TO_FINISH_AT_DATE >= '2000-01-01') AND (OV_PROCESS.FINISHED = 0) AND "
                           "(OV_STEP.FINISHED = 0) AND (OV_POPUPINFO.RECCREATOR IS NULL))")));
    });
    for (const char* sql :
         {"SELECT * FROM OV_ISO_DOC WHERE (UPDATE_MONTHS > 0) AND (IS_VALID = '1')",
          "SELECT * FROM OV_AGENT WHERE (PLANNER = '1') AND (STARTED = '1')",
          "SELECT OV_PROCESS.AGENT_ID, OV_PROCESS.AGENT_NAME, OV_PROCESS.EXPRET_ACTV_FLAG, OV_STEP.STEP_ID, "
          "OV_STEP.PARAMS, OV_STEP.OV_STEP FROM OV_PROCESS INNER JOIN OV_STEP ON OV_PROCESS.OV_PROCESS = "
          "OV_STEP.OV_PROCESS WHERE ((OV_STEP.EVENT_FLAG = '1') AND (OV_STEP.FINISHED = 0) AND "
          "(OV_PROCESS.FINISHED = 0))",
          "SELECT * FROM OV_METRIC WHERE (IS_ACTIVE = '1') ORDER BY MLEVEL",
          "SELECT * FROM OV_METRIC WHERE (IS_ACTIVE = '1') ORDER BY MLEVEL"})
        inTransaction(session, [&] { benchmark::DoNotOptimize(QueryRows(session, QString::fromLatin1(sql))); });
}

void BareStatements(benchmark::State& state)
{
    TZThread* session = setting().world->session;
    for (auto _ : state)
        bareStatements(session);
}

// The queries and rows of one run of `work` on the session's connection.
template <typename Work>
bench::QueryCount countedQueries(TZThread* session, Work work)
{
    bench::QueryCounter counter(bench::RawHandle(*session->Connection));
    work();
    return counter.count;
}

BENCHMARK(Tick)->Unit(benchmark::kMillisecond);
BENCHMARK(BareStatements)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    TZThread* session = setting().world->session;
    const bench::QueryCount tick = countedQueries(session, [&] { ServerRunScheduler(*session, session->SessionKey); });
    const bench::QueryCount bare = countedQueries(session, [&] { bareStatements(session); });
    return bench::RunAndPrintRatio(argc, argv, "Tick", "BareStatements",
                                   "time of a scheduler tick over 10,000 open steps / its bare queries",
                                   bench::SameQueries("scheduler tick", tick, bare));
}
