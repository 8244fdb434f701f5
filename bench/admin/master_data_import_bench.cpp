// The master-data import of 100,000 "Accounts" rows (ten account types among them) into
// an empty chart of accounts, against bare prepared INSERTs of the same rows, one
// transaction each, in the same run. The import finds each row's type (kept once found)
// and looks for each account by its code before inserting it, as an import that may run
// again must; the codes are indexed, as the platform's are.

#include "admin/master_data_import.h"
#include "application/appl.h"
#include "bench/support/ratio_reporter.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/parameters.h"
#include "storage/schema/schema_model.h"
#include "tests/admin/master_data_fixture.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace zentra::bench {
namespace {

// Both benchmarks work on one World, built once, and take their values from the same three small
// functions, so the import and the baseline write equal codes, titles and types. Each pass empties
// the two tables, then fills them over the same session connection. The emptying is inside the
// timed loop on both sides.
constexpr int kRows = 100000;

// Pads the number to six digits, so codes are unique and equally long: 42 gives A000042.
QString code(int i)
{
    return QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0'));
}
QString title(int i)
{
    return QStringLiteral("Account number %1").arg(i);
}
// Types repeat every ten rows: row 37 gets "Type 7".
QString type(int i)
{
    return QStringLiteral("Type %1").arg(i % 10);
}

// Members are destroyed in reverse order, so the pool goes before the application it was built on,
// and the folder with the database file goes last.
struct World {
    QTemporaryDir dir;
    TDAppl appl;
    TZServer* server = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* session = nullptr;
    std::shared_ptr<TRdb> schema = std::make_shared<TRdb>();
    QStringList lines;

    World()
    {
        server = appl.AddServer("BENCH");
        server->Local = true;
        server->ResourceFolder = dir.path();
        server->DbConnection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("bench.sqlite");
        server->ServerContext = std::make_unique<TZThread>();
        appl.MainContext = server->ServerContext.get();
        server->Schema = schema;
        pool = std::make_unique<TSessionPool>(appl);
        session = pool->AcquireSessionContext("BENCH", "exe", server->ServerContext.get());
        test::CreateMasterDataTables(*schema, *session);
        lines << "CODE#@!TITLE#@!TYPE#@!";
        // Three values and 17 further separators make 20 per line; row 12 starts A000012#@!Account
        // number 12#@!Type 2#@!.
        for (int i = 0; i < kRows; ++i)
            lines << code(i) + "#@!" + title(i) + "#@!" + type(i) + "#@!" + QString("#@!").repeated(17);
        lines << QString("#@!").repeated(20);
    }

    // Needed before each pass: the baseline inserts type keys 1 to 10 itself and would otherwise
    // repeat them, and the import would find its accounts already there.
    void empty()
    {
        session->Connection->execute("DELETE FROM OV_ACCOUNT");
        session->Connection->execute("DELETE FROM OV_ACCOUNT_TYPE");
    }
};

World& world()
{
    // Built on the first call, which both benchmarks make ahead of their loops, so the setup is
    // not timed.
    static World w;
    return w;
}

void MasterDataImport(benchmark::State& state)
{
    World& w = world();
    db::Connection& c = *w.session->Connection;
    for (auto _ : state) {
        w.empty();
        c.beginTrans();
        benchmark::DoNotOptimize(ImportMasterDataLines(w.lines, "Accounts", *w.session));
        c.commitTrans();
    }
}

void BareInserts(benchmark::State& state)
{
    World& w = world();
    db::Connection& c = *w.session->Connection;
    for (auto _ : state) {
        w.empty();
        db::Parameters p;
        p.refresh({"K", "D"});
        c.beginTrans();
        for (int t = 0; t < 10; ++t) {
            // Keys are set by hand so that the accounts below can compute theirs without a lookup:
            // row 37 gets key 8, the row holding "Type 7".
            p.setValue("K", t + 1);
            p.setValue("D", type(t));
            c.execute("INSERT INTO OV_ACCOUNT_TYPE (OV_ACCOUNT_TYPE, OV_ACCOUNT_TYPE_D) VALUES (:K, :D)", &p);
        }
        p.refresh({"C", "T", "Y"});
        for (int i = 0; i < kRows; ++i) {
            p.setValue("C", code(i));
            p.setValue("T", title(i));
            p.setValue("Y", i % 10 + 1);
            c.execute("INSERT INTO OV_ACCOUNT (CODE, TITLE, OV_ACCOUNT_TYPE) VALUES (:C, :T, :Y)", &p);
        }
        c.commitTrans();
    }
}

// One fixed iteration keeps the library from choosing its own count; each repetition is one full
// load.
BENCHMARK(MasterDataImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BareInserts)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace zentra::bench

int main(int argc, char** argv)
{
    // Both names must match the functions registered above.
    return zentra::bench::RunAndPrintRatio(argc, argv, "MasterDataImport", "BareInserts",
                                           "Master-data import of 100,000 account rows / bare inserts (aim <= 3)");
}
