// The platform tables' record triggers and the costing of logged work, each against the
// bare inserts of the same rows in the same run: 10,000 goods rows saved through the
// table with their tree codes (a hundred roots of 99 children each; every row's code,
// level and its parent's child count kept), and a work item of 10,000 resource log rows
// costed (a rate looked up, a cost row written and the log row priced per row). Figures:
// each one's time as a ratio to its bare inserts (aim: at most 4), by wall clock and, beside
// it, by CPU time. The bare inserts are the SQLite API's own: each statement prepared once,
// its values bound by type, one BEGIN IMMEDIATE ... COMMIT on the session's connection.

#include "application/appl.h"
#include "bench/support/bare_statements.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/sqlite_baseline.h"
#include "builtins/appl_script_host.h"
#include "builtins/register_builtins.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/activity_costing.h"
#include "erp/posting_tables.h"
#include "erp/table_event_dispatch.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/session_transaction.h"
#include "tests/erp/platform_tables.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace zentra::bench {
namespace {

constexpr int kRows = 10000, kChildren = 99;

class TriggerWorld {
public:
    TriggerWorld()
    {
        server = app.AddServer(QStringLiteral("demo"));
        server->Local = true;
        server->ResourceFolder = dir.path();
        server->DbConnection =
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("data.mdb"));
        server->ServerContext = std::make_unique<TZThread>();
        app.MainContext = server->ServerContext.get();
        pool = std::make_unique<TSessionPool>(app);
        session =
            pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"), server->ServerContext.get());
        schema = std::make_shared<TRdb>();
        test::LayOutPlatformTables(*session, *schema);
        server->Schema = schema;
        host = std::make_unique<TApplScriptHost>(app);
        engine = std::make_unique<ScriptEngine>(host.get());
        RegisterLibraryBuiltins(*engine);
        RegisterTableEventDispatch(*server, *engine);
        TSessionTransaction fill(session);
        ExecuteStatement(session, QStringLiteral("INSERT INTO OV_STEP (OV_STEP, STEP_DESCR) VALUES (1, 'Drill')"));
        ExecuteStatement(session, QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP_SCHED, OV_STEP, QUANT1) VALUES "
                                                 "(1, 1, 100)"));
        ExecuteStatement(session, QStringLiteral("INSERT INTO OV_RESOURCE_COST (OV_RESOURCE, RCOST0, OV_CURRENCY, "
                                                 "IS_VALID) VALUES (1, 20, 1, '1')"));
        for (int i = 0; i < kRows; ++i)
            ExecuteStatement(session,
                             QStringLiteral("INSERT INTO OV_RESOURCE_LOG (OV_STEP_SCHED, OV_RESOURCE, FTIME, TIME1, "
                                            "TIME2) VALUES (1, 1, 0.5, '08:00', '08:30')"));
        fill.Commit();
        bare.emplace(RawHandle(*session->Connection));
    }
    ~TriggerWorld()
    {
        bare.reset();
        UnregisterTableEventDispatch(*server);
        pool->ReleaseSessionContext(session);
    }

    void clearGoods() { ExecuteStatement(session, QStringLiteral("DELETE FROM OV_GOOD")); }
    void saveGoodsTree()
    {
        TSessionTransaction transaction(session);
        erp::TableCopy goods(*session, QStringLiteral("OV_GOOD"));
        QString root;
        for (int i = 0; i < kRows; ++i) {
            goods.append();
            erp::SetFieldText(goods.entry(), QStringLiteral("TITLE"), QStringLiteral("Item %1").arg(i));
            erp::SetFieldText(goods.entry(), QStringLiteral("PARENT_GOOD"), i % (kChildren + 1) ? root : QString());
            goods.post();
            if (i % (kChildren + 1) == 0)
                root = goods.lastKey();
        }
        transaction.Commit();
    }
    // The same rows with the fields the triggers give them, inserted bare.
    void insertGoodsBare()
    {
        BareStatements& b = *bare;
        b.begin();
        std::int64_t root = 0;
        std::string title, code;
        for (int i = 0; i < kRows; ++i) {
            title = "Item " + std::to_string(i);
            if (i % (kChildren + 1) == 0) {
                b.run("INSERT INTO OV_GOOD (TITLE, PARENT_GOOD, GTYPE, GCODE, GLEVEL, CHILD_COUNT) "
                      "VALUES (?1, NULL, 'Good', '0', 1, ?2)",
                      {title, std::int64_t{kChildren}});
                root = b.lastKey();
            } else {
                code = std::to_string(root) + "-0";
                b.run("INSERT INTO OV_GOOD (TITLE, PARENT_GOOD, GTYPE, GCODE, GLEVEL, CHILD_COUNT) "
                      "VALUES (?1, ?2, 'Good', ?3, 2, 0)",
                      {title, root, code});
            }
        }
        b.commit();
    }
    QString treeCheck()
    {
        return QueryValue(session, QStringLiteral("SELECT COUNT(*) FROM OV_GOOD WHERE (PARENT_GOOD > 0) AND (GCODE = "
                                                  "CAST(PARENT_GOOD AS TEXT) || '-' || CAST(OV_GOOD AS TEXT))"))
               + u'/' + QueryValue(session, QStringLiteral("SELECT SUM(CHILD_COUNT) FROM OV_GOOD"));
    }

    void clearCosts() { ExecuteStatement(session, QStringLiteral("DELETE FROM OV_COST")); }
    void costWorkItem()
    {
        erp::CostWorkItem(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("45444"), *session, *engine);
    }
    void insertCostsBare()
    {
        BareStatements& b = *bare;
        b.begin();
        for (int i = 0; i < kRows; ++i)
            b.run("INSERT INTO OV_COST (OV_STEP, OV_STEP_SCHED, OV_RESOURCE_COST, OV_RESOURCE, CQUANT, CPRICE, CVALUE, "
                  "OV_CURRENCY, RES_LEVEL_FLAG, COMM) VALUES (1, 1, 1, 1, 0.5, 20, 10, 1, '1', "
                  "'working (08:00 - 08:30)')");
        b.commit();
    }
    QString costTotal() { return QueryValue(session, QStringLiteral("SELECT SCOST FROM OV_STEP_SCHED")); }

private:
    QTemporaryDir dir;
    TDAppl app;
    TZServer* server = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* session = nullptr;
    std::shared_ptr<TRdb> schema;
    std::unique_ptr<TApplScriptHost> host;
    std::unique_ptr<ScriptEngine> engine;
    std::optional<BareStatements> bare;  // on the session's own connection
};

TriggerWorld& world()
{
    static TriggerWorld w;
    return w;
}

template <void (TriggerWorld::*work)(), void (TriggerWorld::*reset)()>
void measure(benchmark::State& state)
{
    TriggerWorld& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        (w.*reset)();
        state.ResumeTiming();
        (w.*work)();
    }
}

// "<label>: <wall-clock ratio> (CPU time <ratio>)": the CPU time moves far less with the
// load of a busy machine.
void printRatio(RatioReporter& reporter, const char* measured, const char* baseline, const char* label)
{
    const double wall = reporter.times[measured], wallBase = reporter.times[baseline];
    const double cpu = reporter.leastCpuTimes[measured], cpuBase = reporter.leastCpuTimes[baseline];
    if (wall > 0 && wallBase > 0 && cpu > 0 && cpuBase > 0)
        std::printf("%s: %.2f (CPU time %.2f)\n", label, wall / wallBase, cpu / cpuBase);
}

}  // namespace
}  // namespace zentra::bench

int main(int argc, char** argv)
{
    using namespace zentra::bench;
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("GoodsTreeSaved", measure<&TriggerWorld::saveGoodsTree, &TriggerWorld::clearGoods>)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("GoodsInsertedBare",
                                 measure<&TriggerWorld::insertGoodsBare, &TriggerWorld::clearGoods>)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WorkItemCosted", measure<&TriggerWorld::costWorkItem, &TriggerWorld::clearCosts>)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CostsInsertedBare",
                                 measure<&TriggerWorld::insertCostsBare, &TriggerWorld::clearCosts>)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    TriggerWorld& w = world();
    w.clearGoods();
    w.saveGoodsTree();
    w.costWorkItem();
    // The work is checked before a ratio is given: every child coded under its root, every
    // root counting its 99 children; the work item's total 10,000 × 0.5 h × 20.
    const QString tree = w.treeCheck(), total = w.costTotal();
    if (tree != QStringLiteral("9900/9900") || total.toDouble() != 100000.0) {
        std::printf("the triggers gave %s and the costing %s: no ratio\n", qPrintable(tree), qPrintable(total));
        return 1;
    }
    printRatio(reporter, "GoodsTreeSaved", "GoodsInsertedBare",
               "10,000 goods rows saved with their tree codes / bare inserts (aim <= 4)");
    printRatio(reporter, "WorkItemCosted", "CostsInsertedBare",
               "10,000 logged work rows costed / bare inserts of their cost rows (aim <= 4)");
    benchmark::Shutdown();
    return 0;
}
