// Rows per second of a query read to its end by a client-mode query that pages through
// the server agent on loopback (100 rows a page, every field of every row read), against
// the same query opened and read in process on the server's own connection. Each figure
// is the loopback rate as a share of the in-process rate: what a client whose server runs
// elsewhere gets of the same rows. The sizes are 10,000 and 100,000 rows unless given as
// arguments ("bench_comm_query_paging 10000 100000 1000000" for the flatness up to a
// million rows, whose table takes a while to fill), after the benchmark library's own.
// Both sides' texts are compared first; a size where they differ prints no ratio.

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "application/appl.h"
#include "application/appl_commands.h"
#include "bench/support/loopback_server.h"
#include "bench/support/ratio_reporter.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/db/field.h"
#include "remote/appl_remote.h"
#include "script/engine.h"
#include "services/query_services.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/query/zquery_pages.h"
#include "storage/sql/db_connection.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

using namespace zentra;

namespace {

constexpr int kDefaultSizes[] = {10'000, 100'000};
// The table holds as many rows as the largest size asks for.
int g_tableRows = 0;

QStringList selectRows(int rows)
{
    return {QStringLiteral("SELECT ID, CODE, NAME, PRICE, D FROM ITEMS WHERE ID <= %1 ORDER BY ID").arg(rows)};
}

// The loopback server answering the query services, with ITEMS.
struct Loopback : bench::LoopbackServer {
    Loopback() : LoopbackServer({[](TDAppl&) { RegisterQueryServices(); }, [] { UnregisterQueryServices(); }})
    {
        clientApplication->State<ServerAgentLink>().Send = SendToServerAgent;
        clientApplication->State<ServerAgentLink>().SendForBytes = SendToServerAgentForBytes;
        fill();
    }

    void fill()
    {
        execute(QStringLiteral("CREATE TABLE ITEMS (ID INTEGER, CODE TEXT(10), NAME TEXT(40), PRICE FLOAT, "
                               "D DATETIME)"));
        // The unique index on its key that every table of an application has.
        execute(QStringLiteral("CREATE UNIQUE INDEX ITEMS_KEY ON ITEMS (ID)"));
        SessionBeginTrans(server);
        for (int n = 1; n <= g_tableRows; ++n)
            execute(QStringLiteral("INSERT INTO ITEMS (ID, CODE, NAME, PRICE, D) VALUES "
                                   "(%1, 'IT-%1', 'Προϊόν αριθμός %1', %1.5, #%2#)")
                        .arg(n)
                        .arg(QDate(2020, 1, 1).addDays(n % 2000).toString(QStringLiteral("MM/dd/yyyy"))));
        SessionCommitTrans(server);
    }
};

// Made at first use and ended by main() while this thread's own storage still lives: the
// results the server keeps give their rows back to the thread that ends them.
std::unique_ptr<Loopback> g_loopback;

Loopback& loopback()
{
    if (!g_loopback)
        g_loopback = std::make_unique<Loopback>();
    return *g_loopback;
}

// Reads every field of every row as text; returns the rows read. With `texts`, keeps
// every text read, row by row.
template <class Fields>
int readAll(TZQuery& query, Fields fields, QStringList* texts = nullptr)
{
    int rows = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        for (int i = 0; i < query.FieldCount(); ++i) {
            const QString text = fields(i).asString();
            benchmark::DoNotOptimize(text.constData());
            if (texts)
                texts->append(text);
        }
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
        if (readAll(query, [&](int i) -> db::Field& { return query.Field(i); }) != rows)
            state.SkipWithError("the client-mode query did not read every row");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// Whether both sides read the same texts of the same rows: a ratio is printed only then.
bool sameTexts(int rows)
{
    Loopback& setup = loopback();
    QStringList inProcess, overLoopback;
    TZQuery local(setup.server);
    local.SQL = selectRows(rows);
    local.Activate(true);
    readAll(
        local, [&](int i) -> db::Field& { return local.Field(i); }, &inProcess);
    TZQuery remote(&setup.client);
    remote.UseClientMode();
    remote.FetchRowCount = 100;
    remote.SQL = selectRows(rows);
    remote.Activate(true);
    readAll(
        remote, [&](int i) -> db::Field& { return remote.Field(i); }, &overLoopback);
    const bool same = inProcess.size() == qsizetype(rows) * 5 && inProcess == overLoopback;
    if (!same)
        std::printf("the %d-row query read over loopback differs from the one read in process: not compared\n", rows);
    return same;
}

std::string named(const char* side, int rows)
{
    return std::string(side) + "/" + std::to_string(rows);
}

}  // namespace

// The sizes named on the command line (what the benchmark library left of it), or the
// defaults; none when an argument is no row count.
std::vector<int> sizesOf(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int rows = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || rows <= 0) {
            std::fprintf(stderr, "bench_comm_query_paging: \"%s\" is no row count\n", argv[i]);
            return {};
        }
        sizes.push_back(rows);
    }
    if (sizes.empty())
        sizes.assign(std::begin(kDefaultSizes), std::end(kDefaultSizes));
    return sizes;
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::vector<int> sizes = sizesOf(argc, argv);
    if (sizes.empty())
        return 2;
    g_tableRows = *std::max_element(sizes.begin(), sizes.end());
    for (const int rows : sizes) {
        benchmark::RegisterBenchmark(named("InProcess", rows).c_str(), InProcess, rows)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(named("OverLoopback", rows).c_str(), OverLoopback, rows)
            ->Unit(benchmark::kMillisecond);
    }
    std::map<int, bool> same;
    for (const int rows : sizes)
        same[rows] = sameTexts(rows);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int rows : sizes) {
        const double inProcess = reporter.times[named("InProcess", rows)];
        const double overLoopback = reporter.times[named("OverLoopback", rows)];
        if (same[rows] && inProcess > 0 && overLoopback > 0)
            std::printf("rows per second of a %d-row query, paged over loopback / in process: %.2f (aim >= 0.50)\n",
                        rows, inProcess / overLoopback);
    }
    g_loopback.reset();
    benchmark::Shutdown();
    return 0;
}
