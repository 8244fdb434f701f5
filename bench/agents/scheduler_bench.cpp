// The scheduler's tick on SQLite over 10,000 open steps whose deadline warnings a first
// tick has written, so the tick finds nothing more to warn of; the other steps have
// nothing to do and the inbound polls look at an empty drop folder. The baseline is the
// same queries, recorded as a tick ran them, run bare on the same connection, each in one
// transaction. Both sides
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

// The queries of one tick as it ran them, recorded once before the runs, then run bare:
// the baseline runs the same statements with the same values, whatever the tick asks.
std::vector<std::string>& tickQueries()
{
    static std::vector<std::string> queries;
    return queries;
}

void bareStatements(TZThread* session)
{
    benchmark::DoNotOptimize(bench::RunBare(bench::RawHandle(*session->Connection), tickQueries()));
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
    {
        bench::QueryRecorder recorder(bench::RawHandle(*session->Connection));
        ServerRunScheduler(*session, session->SessionKey);
        tickQueries() = recorder.queries;
    }
    const bench::QueryCount tick = countedQueries(session, [&] { ServerRunScheduler(*session, session->SessionKey); });
    const bench::QueryCount bare = countedQueries(session, [&] { bareStatements(session); });
    return bench::RunAndPrintRatio(argc, argv, "Tick", "BareStatements",
                                   "time of a scheduler tick over 10,000 open steps / its bare queries (aim <= 2)",
                                   bench::SameQueries("scheduler tick", tick, bare));
}
