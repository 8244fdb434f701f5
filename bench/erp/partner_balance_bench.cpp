// A partner balance recounted from its ledger as the ledger grows from about 10,000 to
// about 1,000,000 rows over a thousand partners (doubled up to the size, so 16,384,
// 128,000 and 1,024,000): the recount seeks the partner's rows by
// company, partner and currency (the ledger's index), so its cost follows the partner's
// own rows, not the ledger. The baseline is the inherited recount: the statement that
// groups the whole ledger and keeps the partner's group with HAVING, and the update of the
// balance with its sums. Figures: the grouped
// statement's time as a ratio to the recount's at each size (grows with the ledger), and
// the recount's time at each size as a ratio to its time on the smallest ledger (stays
// near 1).

#include "application/appl.h"
#include "bench/support/ratio_reporter.h"
#include "builtins/appl_script_host.h"
#include "builtins/register_builtins.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/partner_balances.h"
#include "erp/posting_context.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/session_transaction.h"
#include "tests/erp/posting_books.h"

#include <QTemporaryDir>

#include <map>
#include <memory>

namespace zentra::bench {
namespace {

constexpr int kPartners = 1000;

// Books in schema A whose partner ledger holds `ledgerRows` rows spread over the
// partners, ten of them the measured customer's (200).
class BalanceWorld {
public:
    explicit BalanceWorld(int ledgerRows)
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
        test::LayOutPostingBooks(*session, *schema, erp::Schema::A);
        server->Schema = schema;
        host = std::make_unique<TApplScriptHost>(app);
        engine = std::make_unique<ScriptEngine>(host.get());
        RegisterLibraryBuiltins(*engine);
        TSessionTransaction fill(session);
        for (int i = 0; i < kPartners; ++i)
            ExecuteStatement(session,
                             QStringLiteral("INSERT INTO OV_K_BUSINESS (OV_BUSINESS, OV_COMPANY, OV_CURRENCY, "
                                            "OV_EVENT, DEBIT, GREDIT) VALUES (:P, 1, 1, 999999, 1, 0)"),
                             {QString::number(1000 + i)});
        // Doubled by copying itself until it holds at least the rows asked for.
        for (int rows = kPartners; rows < ledgerRows; rows *= 2)
            ExecuteStatement(session, QStringLiteral("INSERT INTO OV_K_BUSINESS (OV_BUSINESS, OV_COMPANY, "
                                                     "OV_CURRENCY, OV_EVENT, DEBIT, GREDIT) SELECT OV_BUSINESS, "
                                                     "OV_COMPANY, OV_CURRENCY, OV_EVENT, DEBIT, GREDIT "
                                                     "FROM OV_K_BUSINESS"));
        for (int i = 0; i < 10; ++i)
            ExecuteStatement(session, QStringLiteral("INSERT INTO OV_K_BUSINESS (OV_BUSINESS, OV_COMPANY, OV_CURRENCY, "
                                                     "OV_EVENT, DEBIT, GREDIT) VALUES (200, 1, 1, 999999, 12.5, 2)"));
        fill.Commit();
    }
    ~BalanceWorld() { pool->ReleaseSessionContext(session); }

    void recount()
    {
        erp::PostingRun run{erp::Schema::A, erp::NamesOf(erp::Schema::A), *session, *engine,
                            erp::PostingContextOf(*session)};
        erp::RecountPartnerBalance(run, {QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("1")});
    }
    // The same recount as the inherited statement makes it: the whole ledger grouped, the
    // partner's group kept by HAVING, its sums written to the balance.
    void groupedRecount()
    {
        const QString debit = QueryValue(
            session, QStringLiteral("SELECT SUM(DEBIT) AS D FROM OV_K_BUSINESS WHERE (OV_K_BUSINESS <> 0) "
                                    "GROUP BY OV_BUSINESS, OV_CURRENCY, OV_COMPANY HAVING (OV_BUSINESS = 200) "
                                    "AND (OV_CURRENCY = 1) AND (OV_COMPANY = 1)"));
        ExecuteStatement(session,
                         QStringLiteral("UPDATE OV_BUSINESS1 SET DEBIT = :D WHERE (OV_COMPANY = 1) AND "
                                        "(OV_BUSINESS = 200) AND (OV_CURRENCY = 1)"),
                         {debit});
    }
    QString size() { return QueryValue(session, QStringLiteral("SELECT COUNT(*) FROM OV_K_BUSINESS")); }
    QString balance()
    {
        return QueryValue(session, QStringLiteral("SELECT DEBIT_Y FROM OV_BUSINESS1 WHERE OV_BUSINESS = 200"));
    }

private:
    QTemporaryDir dir;
    TDAppl app;
    TZServer* server = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* session = nullptr;
    std::shared_ptr<TRdb> schema;
    std::unique_ptr<TApplScriptHost> host;
    std::unique_ptr<ScriptEngine> engine;
};

BalanceWorld& world(int ledgerRows)
{
    static std::map<int, std::unique_ptr<BalanceWorld>> worlds;
    auto& slot = worlds[ledgerRows];
    if (!slot)
        slot = std::make_unique<BalanceWorld>(ledgerRows);
    return *slot;
}

constexpr int kLedgerSizes[] = {10000, 100000, 1000000};

std::string name(const char* side, int ledgerRows)
{
    return std::string(side) + "_ledger" + std::to_string(ledgerRows);
}

void registerBenchmarks()
{
    for (const int rows : kLedgerSizes) {
        benchmark::RegisterBenchmark(name("Recount", rows).c_str(),
                                     [rows](benchmark::State& state) {
                                         BalanceWorld& w = world(rows);
                                         for (auto _ : state)
                                             w.recount();
                                     })
            ->Iterations(200)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(name("GroupedWithHaving", rows).c_str(),
                                     [rows](benchmark::State& state) {
                                         BalanceWorld& w = world(rows);
                                         for (auto _ : state)
                                             w.groupedRecount();
                                     })
            ->Iterations(200)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace
}  // namespace zentra::bench

int main(int argc, char** argv)
{
    using namespace zentra::bench;
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double first = reporter.times[name("Recount", kLedgerSizes[0])];
    for (const int rows : kLedgerSizes) {
        if (world(rows).balance().toDouble() != 105.0) {
            std::printf("the recount of a ledger of %d rows gave %s, not 105: no ratio\n", rows,
                        qPrintable(world(rows).balance()));
            return 1;
        }
        const double recount = reporter.times[name("Recount", rows)];
        const double grouped = reporter.times[name("GroupedWithHaving", rows)];
        if (recount > 0 && grouped > 0 && first > 0)
            std::printf("ledger of %s rows: grouped with HAVING / recount %.1f; recount / recount on the smallest "
                        "ledger %.2f\n",
                        qPrintable(world(rows).size()), grouped / recount, recount / first);
    }
    benchmark::Shutdown();
    return 0;
}
