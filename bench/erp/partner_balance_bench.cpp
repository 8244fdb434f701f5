// A partner balance recounted from its ledger as the ledger grows from about 10,000 to
// about 1,000,000 rows over a thousand partners (doubled up to the size, so 16,010,
// 128,010 and 1,024,010): the recount seeks the partner's rows by company, partner and
// currency (the ledger's index), so its cost follows the partner's own rows, not the
// ledger. The baseline is the inherited recount: the statement that groups the ledger and
// keeps the partner's group with HAVING, and the update of the balance with its six sums
// and two nets. Both are checked to write the same balance before any figure is printed.
// Figures (CPU time): the grouped statement's time as a ratio to the recount's at each
// size, and the recount's time at each size as a ratio to its time on the smallest ledger
// (stays near 1). SQLite moves HAVING terms on grouped columns into the WHERE, so the
// grouped statement seeks by the same index and stays flat too; the recount pays for its
// row lock and its check that the balance row exists.

#include "application/appl.h"
#include "bench/support/ratio_reporter.h"
#include "builtins/appl_script_host.h"
#include "builtins/register_builtins.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/fixed_point.h"
#include "erp/partner_balances.h"
#include "erp/posting_context.h"
#include "erp/posting_schema.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/session_transaction.h"
#include "tests/erp/posting_books.h"

#include <QTemporaryDir>

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>

namespace zentra::bench {
namespace {

constexpr int kPartners = 1000;

const erp::PostingNames& names()
{
    static const erp::PostingNames n = erp::NamesOf(erp::Schema::A);
    return n;
}

// The ledger's six sums, then the two nets, in the order the recount writes them.
const QStringList& balanceColumns()
{
    static const QStringList columns = [] {
        const erp::PostingNames& n = names();
        return QStringList{n.debit,        n.credit,   n.secondDebit, n.secondCredit,   n.budgetDebit,
                           n.budgetCredit, n.netDebit, n.netCredit,   n.secondNetDebit, n.secondNetCredit};
    }();
    return columns;
}
constexpr int kSums = 6;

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
    // partner's group kept by HAVING, its six sums and the two nets written to the balance.
    void groupedRecount()
    {
        const erp::PostingNames& n = names();
        QStringList items;
        for (int i = 0; i < kSums; ++i)
            items << QStringLiteral("SUM(%1) AS S%2").arg(balanceColumns()[i]).arg(i);
        const ServiceRow totals =
            QueryRows(session,
                      QStringLiteral("SELECT %1 FROM %2 WHERE (%2 <> 0) GROUP BY %3, "
                                     "%4, %5 HAVING (%3 = :P) AND (%4 = :N) AND "
                                     "(%5 = :C)")
                          .arg(items.join(u", "), n.partnerLedger, n.partner, n.currencyColumn, n.companyKey),
                      {QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("1")})
                .value(0);
        QList<erp::Amount> amounts;
        for (int i = 0; i < kSums; ++i)
            amounts << erp::Amount::FromText(totals.value(QStringLiteral("S%1").arg(i)));
        for (int pair = 0; pair < 2; ++pair) {
            const erp::Amount debit = amounts[2 * pair], credit = amounts[2 * pair + 1];
            amounts << (credit > debit ? erp::Amount() : debit - credit)
                    << (credit > debit ? credit - debit : erp::Amount());
        }
        QStringList assignments, values;
        for (int i = 0; i < amounts.size(); ++i) {
            assignments << QStringLiteral("%1 = :V%2").arg(balanceColumns()[i]).arg(i);
            values << amounts[i].toText(4);
        }
        ExecuteStatement(session,
                         QStringLiteral("UPDATE %1 SET %2 WHERE (%3 = :C) AND (%4 = :P) AND (%5 = :N)")
                             .arg(n.partnerBalance, assignments.join(u", "), n.companyKey, n.partner, n.currencyColumn),
                         values << QStringLiteral("1") << QStringLiteral("200") << QStringLiteral("1"));
    }
    // The ten columns either recount writes, as they stand in the balance row.
    QStringList balanceRow()
    {
        const erp::PostingNames& n = names();
        QStringList items;
        for (int i = 0; i < balanceColumns().size(); ++i)
            items << QStringLiteral("%1 AS B%2").arg(balanceColumns()[i]).arg(i);
        const ServiceRow row = QueryRows(session, QStringLiteral("SELECT %1 FROM %2 WHERE (%3 = 200)")
                                                      .arg(items.join(u", "), n.partnerBalance, n.partner))
                                   .value(0);
        QStringList values;
        for (int i = 0; i < balanceColumns().size(); ++i)
            values << row.value(QStringLiteral("B%1").arg(i));
        return values;
    }
    // Zeroes the balance, so the next recount's writing shows.
    void clearBalance()
    {
        QStringList assignments;
        for (const QString& column : balanceColumns())
            assignments << column + QStringLiteral(" = 0");
        ExecuteStatement(session,
                         QStringLiteral("UPDATE %1 SET %2").arg(names().partnerBalance, assignments.join(u", ")));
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
    // Both recounts must write the same ten columns of the balance, from a zeroed row (the
    // first recount makes the row the grouped statement updates).
    bool comparable = true;
    for (const int rows : kLedgerSizes) {
        BalanceWorld& w = world(rows);
        w.recount();
        w.clearBalance();
        w.groupedRecount();
        const QStringList grouped = w.balanceRow();
        w.clearBalance();
        w.recount();
        const QStringList recounted = w.balanceRow();
        if (grouped != recounted || w.balance().toDouble() != 105.0) {
            std::printf("ledger of %d rows: not compared, the recount wrote %s (net debit 105 expected), the grouped "
                        "statement %s\n",
                        rows, qPrintable(recounted.join(u' ')), qPrintable(grouped.join(u' ')));
            comparable = false;
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // CPU time: the recount's few reads are easily outweighed by the machine's other work.
    const auto cpu = [&](const char* side, int rows) { return reporter.leastCpuTimes[name(side, rows)]; };
    const int smallest = kLedgerSizes[0], largest = std::end(kLedgerSizes)[-1];
    if (comparable && cpu("Recount", smallest) > 0) {
        std::printf("recount on a ledger of %s rows / on %s rows (CPU time, aim: flat, <= 1.10): %.2f\n",
                    qPrintable(world(largest).size()), qPrintable(world(smallest).size()),
                    cpu("Recount", largest) / cpu("Recount", smallest));
        for (const int rows : kLedgerSizes)
            if (cpu("Recount", rows) > 0)
                std::printf("ledger of %s rows, grouped with HAVING / recount (CPU time): %.2f\n",
                            qPrintable(world(rows).size()), cpu("GroupedWithHaving", rows) / cpu("Recount", rows));
    }
    benchmark::Shutdown();
    return comparable ? 0 : 1;
}
