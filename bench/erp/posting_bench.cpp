// Posting an invoice (its header through the server's form save, then its company entry,
// currency line and three account legs, the balance check and the update log) against
// the same rows written by bare bound INSERTs in one transaction, on a ledger that
// already holds 1,000 and then 10,000 rows. The figure per ledger size is documents per
// second posted as a ratio to documents per second inserted bare.

#include "agents/agent.h"
#include "agents/service_queries.h"
#include "bench/support/ratio_reporter.h"
#include "builtins/appl_script_host.h"
#include "builtins/register_builtins.h"
#include "core/appl.h"
#include "core/erp_switches.h"
#include "core/session_pool.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "erp/table_event_dispatch.h"
#include "script/engine.h"
#include "services/form_data_save.h"
#include "storage/schema_model.h"
#include "storage/session_transaction.h"
#include "tests/erp/posting_books.h"

#include <QTemporaryDir>

#include <map>
#include <memory>

namespace zentra::bench {
namespace {

// An application posting in schema A, hosted here, with `ledgerRows` rows of an older
// event already in its account ledger.
class PostingWorld {
public:
    explicit PostingWorld(int ledgerRows)
    {
        server = app.AddServer(QStringLiteral("demo"));
        server->Local = true;
        server->ResourceFolder = dir.path();
        server->DbConnection =
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("data.mdb"));
        server->MainContext = std::make_unique<TZThread>();
        app.MainContext = server->MainContext.get();
        pool = std::make_unique<TSessionPool>(app);
        session = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"), server->MainContext.get());
        schema = std::make_shared<TRdb>();
        test::LayOutPostingBooks(*session, *schema, erp::Schema::A);
        server->Schema = schema;
        server->HostedHere = true;
        server->State<ErpSwitches>().UseVudovud = true;
        server->State<ErpSwitches>().UseGeneralAccounting = 1;
        host = std::make_unique<TApplScriptHost>(app);
        engine = std::make_unique<ScriptEngine>(host.get());
        RegisterLibraryBuiltins(*engine);
        RegisterTableEventDispatch(*engine);
        agent = std::make_unique<TAgent>(*engine);
        TSessionTransaction fill(session);
        for (int i = 0; i < ledgerRows; ++i)
            ExecuteStatement(session,
                             QStringLiteral("INSERT INTO OV_K_ACCOUNT (OV_ACCOUNT, OV_EVENT, OV_COMPANY, OV_ECOMP, "
                                            "DEBIT, GREDIT) VALUES ('70.00', 999999, 1, 999999, 0, 1)"));
        fill.Commit();
    }
    ~PostingWorld()
    {
        UnregisterTableEventDispatch();
        agent.reset();
        engine.reset();
        host.reset();
        pool->ReleaseSessionContext(session);
    }

    bool postInvoice()
    {
        QStringList parameters =
            EncodeFormSaveRequest(test::InvoiceRequest(erp::Schema::A, 2, QString(), test::Invoice()));
        TActionCall call{*agent,
                         QStringLiteral("bench;127.0.0.1"),
                         QStringLiteral("SaveFormData"),
                         parameters,
                         nullptr,
                         session,
                         nullptr,
                         nullptr};
        return ReadFormSaveReply(ServerSaveFormData(call).get()).ok;
    }

    // The same rows the posting writes, by bound statements, keys read back after each
    // insert as the posting does.
    void insertBare()
    {
        TSessionTransaction transaction(session);
        ExecuteStatement(
            session, QStringLiteral("INSERT INTO OV_EVENT (OV_T_EVENT, [DATE], BUSINESS_FROM, BUSINESS_TO, FROM_NAME, "
                                    "TO_NAME, REASON1, REASON2, OV_CURRENCY, NET_AMOUNT, VAT_AMOUNT, TOTAL_AMOUNT, "
                                    "CLS) VALUES (1, 45292, 100, 200, 'Our Company', 'Alpha Ltd', 'Alpha Ltd', "
                                    "'Our Company', 1, 100, 24, 124, 0)"));
        const QString event = LastInsertedKey(session);
        ExecuteStatement(
            session,
            QStringLiteral("INSERT INTO OV_ECOMP (OV_COMPANY, OV_EVENT, HDATE, HMER) VALUES (1, :E, 45292, 0)"),
            {event});
        const QString entry = LastInsertedKey(session);
        ExecuteStatement(session,
                         QStringLiteral("INSERT INTO OV_EVENT_CUR (OV_EVENT, OV_CURRENCY, AMOUNTC, CUR_RATE, AMOUNT) "
                                        "VALUES (:E, 1, 124, 1, 124)"),
                         {event});
        for (const auto& [account, debit, credit] :
             {std::tuple{"30.00.200", "124", "0"}, {"70.00", "0", "100"}, {"54.00", "0", "24"}})
            ExecuteStatement(
                session,
                QStringLiteral("INSERT INTO OV_K_ACCOUNT (OV_ACCOUNT, [DATE], OV_EVENT, OV_COMPANY, OV_ECOMP, "
                               "OV_CURRENCY, ARTH_NO, REASON, DEBIT, GREDIT) VALUES (:A, 45292, :E, 1, :C, "
                               "1, :N, 'Alpha Ltd', :D, :K)"),
                {QString::fromLatin1(account), event, entry, event, QString::fromLatin1(debit),
                 QString::fromLatin1(credit)});
        ExecuteStatement(session,
                         QStringLiteral("INSERT INTO OV_K_BUSINESS (OV_BUSINESS, OV_COMPANY, OV_CURRENCY, DDATE, "
                                        "REASON, TYPE, OV_EVENT, DEBIT, GREDIT) VALUES (200, 1, 1, 45292, "
                                        "'Our Company', '1', :E, 124, 0)"),
                         {event});
        // The customer's balance: made by its first row, updated by every later one.
        ExecuteStatement(session,
                         QStringLiteral("UPDATE OV_BUSINESS1 SET DEBIT = DEBIT + 124, DEBIT_Y = DEBIT_Y + 124 "
                                        "WHERE (OV_COMPANY = 1) AND (OV_BUSINESS = 200) AND (OV_CURRENCY = 1)"));
        if (QueryValue(session, QStringLiteral("SELECT COUNT(*) FROM OV_BUSINESS1")) == u"0")
            ExecuteStatement(session, QStringLiteral("INSERT INTO OV_BUSINESS1 (OV_COMPANY, OV_BUSINESS, "
                                                     "OV_CURRENCY, DEBIT, DEBIT_Y) VALUES (1, 200, 1, 124, 124)"));
        ExecuteStatement(session,
                         QStringLiteral("INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UMODE) "
                                        "VALUES (:E, 'OV_EVENT', 'append')"),
                         {event});
        transaction.Commit();
    }

    // How many rows each table of the books holds: both sides must have written the same.
    QString footprint()
    {
        QStringList counts;
        for (const char* table : {"OV_EVENT", "OV_ECOMP", "OV_EVENT_CUR", "OV_K_ACCOUNT", "OV_K_BUSINESS",
                                  "OV_BUSINESS1", "OV_DATAUPDATE_LOG"})
            counts << QueryValue(session, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        return counts.join(u',');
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
    std::unique_ptr<TAgent> agent;
};

// One world per ledger size and side, so that each side grows its own ledger alike.
PostingWorld& world(int ledgerRows, bool bare)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<PostingWorld>> worlds;
    auto& slot = worlds[{ledgerRows, bare}];
    if (!slot)
        slot = std::make_unique<PostingWorld>(ledgerRows);
    return *slot;
}

bool g_allPosted = true;
constexpr int kLedgerSizes[] = {1000, 10000};

std::string name(const char* side, int ledgerRows)
{
    return std::string(side) + "_ledger" + std::to_string(ledgerRows);
}

void registerBenchmarks()
{
    for (const int rows : kLedgerSizes) {
        benchmark::RegisterBenchmark(name("PostInvoice", rows).c_str(),
                                     [rows](benchmark::State& state) {
                                         PostingWorld& w = world(rows, false);
                                         for (auto _ : state)
                                             g_allPosted = w.postInvoice() && g_allPosted;
                                     })
            ->Iterations(40)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BareInserts", rows).c_str(),
                                     [rows](benchmark::State& state) {
                                         PostingWorld& w = world(rows, true);
                                         for (auto _ : state)
                                             w.insertBare();
                                     })
            ->Iterations(40)
            ->Unit(benchmark::kMillisecond);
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
    if (!g_allPosted) {
        std::printf("a posting was refused: no ratio\n");
        return 1;
    }
    for (const int rows : kLedgerSizes) {
        const double posted = reporter.times[name("PostInvoice", rows)];
        const double bare = reporter.times[name("BareInserts", rows)];
        if (world(rows, false).footprint() != world(rows, true).footprint()) {
            std::printf("the posting and the bare inserts wrote different rows: no ratio\n");
            return 1;
        }
        if (posted > 0 && bare > 0)
            std::printf("invoices posted per second / bare inserts per second, ledger of %d rows: %.3f\n", rows,
                        bare / posted);
    }
    benchmark::Shutdown();
    return 0;
}
