// Rows per second of a 10,000-row and a 100,000-row query read to its end by a
// client-mode query that pages through the server agent on loopback (100 rows a page,
// every field of every row read), against the same query opened and read in process on
// the server's own connection. Each figure is the loopback rate as a share of the
// in-process rate: what a client whose server runs elsewhere gets of the same rows.

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/appl_remote.h"
#include "agents/query_services.h"
#include "bench/support/loopback_server.h"
#include "bench/support/ratio_reporter.h"
#include "core/appl.h"
#include "core/appl_commands.h"
#include "core/session_pool.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "storage/db_connection.h"
#include "storage/zquery.h"
#include "storage/zquery_pages.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zentra;

namespace {

constexpr int kRows = 100'000;
constexpr int kSizes[] = {10'000, 100'000};

QStringList selectRows(int rows)
{
    return {QStringLiteral("SELECT ID, CODE, NAME, PRICE, D FROM ITEMS WHERE ID <= %1 ORDER BY ID").arg(rows)};
}

// The loopback server answering the query services, with ITEMS.
struct Loopback : bench::LoopbackServer {
    Loopback() : LoopbackServer({[](TDAppl&) { RegisterQueryServices(); }, [] { UnregisterQueryServices(); }})
    {
        fill();
    }

    void fill()
    {
        execute(QStringLiteral("CREATE TABLE ITEMS (ID INTEGER, CODE TEXT(10), NAME TEXT(40), PRICE FLOAT, "
                               "D DATETIME)"));
        SessionBeginTrans(server);
        for (int n = 1; n <= kRows; ++n)
            execute(QStringLiteral("INSERT INTO ITEMS (ID, CODE, NAME, PRICE, D) VALUES "
                                   "(%1, 'IT-%1', 'Προϊόν αριθμός %1', %1.5, #%2#)")
                        .arg(n)
                        .arg(QDate(2020, 1, 1).addDays(n % 2000).toString(QStringLiteral("MM/dd/yyyy"))));
        SessionCommitTrans(server);
    }
};

Loopback& loopback()
{
    static Loopback instance;
    return instance;
}

// Reads every field of every row as text; returns the rows read.
template <class Fields>
int readAll(TZQuery& query, Fields fields)
{
    int rows = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        for (int i = 0; i < query.FieldCount(); ++i)
            benchmark::DoNotOptimize(fields(i).asString());
        ++rows;
    }
    return rows;
}

void InProcess(benchmark::State& state, int rows)
{
    Loopback& setup = loopback();
    for (auto _ : state) {
        TZQuery query(setup.server);
        query.SQL = selectRows(rows);
        query.Activate(true);
        if (readAll(query, [&](int i) -> db::Field& { return query.Field(i); }) != rows)
            state.SkipWithError("the query did not read every row");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void OverLoopback(benchmark::State& state, int rows)
{
    Loopback& setup = loopback();
    for (auto _ : state) {
        TZQuery query(&setup.client);
        query.UseClientMode();
        query.FetchRowCount = 100;
        query.SQL = selectRows(rows);
        query.Activate(true);
        if (readAll(query, [&](int i) -> TZFlatField& { return query.Pages()->Cache().field(i); }) != rows)
            state.SkipWithError("the client-mode query did not read every row");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

std::string named(const char* side, int rows)
{
    return std::string(side) + "/" + std::to_string(rows);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (const int rows : kSizes) {
        benchmark::RegisterBenchmark(named("InProcess", rows).c_str(), InProcess, rows)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(named("OverLoopback", rows).c_str(), OverLoopback, rows)
            ->Unit(benchmark::kMillisecond);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int rows : kSizes) {
        const double inProcess = reporter.times[named("InProcess", rows)];
        const double overLoopback = reporter.times[named("OverLoopback", rows)];
        if (inProcess > 0 && overLoopback > 0)
            std::printf("rows per second of a %d-row query, paged over loopback / in process: %.2f (target >= 0.50)\n",
                        rows, inProcess / overLoopback);
    }
    benchmark::Shutdown();
    return 0;
}
