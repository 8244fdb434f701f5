// Posting an invoice (its header through the server's form save, then its company entry,
// currency line and three account legs, the balance check and the update log) against
// the same rows written by bare bound INSERTs in one transaction, on a ledger that
// already holds 1,000 and then 10,000 rows; and a goods invoice of 1, 10 and 100 goods
// lines (each with its stock row, the lines' values summed into one sales and one VAT
// row) on the ledger of 1,000 rows; and a customer's cheque received and then covered by
// its bank (the security made and numbered, its movement rows, its record recounted from
// them at each save, its goods item). The figure per case is documents per second posted
// as a ratio to documents per second inserted bare.
//
// What a ratio means: the bare side is the least any posting could cost, the same rows
// written by prepared bound statements (the SQLite C API on the session's own connection,
// each statement prepared once) into the same books (the same tables and indexes,
// as the application's dictionary has them) in one transaction, each key read back once,
// with nothing checked. A ratio of 0.25 means posting a document costs four times its bare
// writes: the form save, the table events and the checks (period, journals, movable
// accounts, balance), the rules evaluated, the partner balance recounted and the rows read
// back as the table events see them. Each side runs in a world of its own (its own file,
// session and ledger, grown alike); each side runs three times and its figure is the
// median of their wall-clock means, so on a busy machine compare several runs, not one.
// Beside each figure the same ratio by the least CPU time of the three, which the waits of
// a loaded machine (other work, the disk) move far less.

#include "agents/agent.h"
#include "application/appl.h"
#include "bench/support/bare_statements.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/sqlite_baseline.h"
#include "builtins/appl_script_host.h"
#include "builtins/register_builtins.h"
#include "core/config/erp_switches.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/table_event_dispatch.h"
#include "script/engine.h"
#include "services/form_data_save.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/session_transaction.h"
#include "tests/erp/posting_books.h"

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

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
        server->ServerContext = std::make_unique<TZThread>();
        app.MainContext = server->ServerContext.get();
        pool = std::make_unique<TSessionPool>(app);
        session =
            pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"), server->ServerContext.get());
        schema = std::make_shared<TRdb>();
        test::LayOutPostingBooks(*session, *schema, erp::Schema::A);
        server->Schema = schema;
        server->HostedHere = true;
        server->State<ErpSwitches>().UseVudovud = true;
        server->State<ErpSwitches>().UseGeneralAccounting = 1;
        host = std::make_unique<TApplScriptHost>(app);
        engine = std::make_unique<ScriptEngine>(host.get());
        RegisterLibraryBuiltins(*engine);
        RegisterTableEventDispatch(*server, *engine);
        agent = std::make_unique<TAgent>(*engine);
        TSessionTransaction fill(session);
        // A cheque received from the customer onto account 500 (kind 3: the company holds
        // it) and a payment by its bank that covers it, both paid by the cheque method.
        ExecuteStatement(session, QStringLiteral("INSERT INTO OV_ACCOUNT (OV_ACCOUNT, CODE, DESCR, MOVE_FLAG) VALUES "
                                                 "('500', '500', 'Cheques in hand', 1)"));
        ExecuteStatement(session, QStringLiteral("INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE, DESCR, KEVENT1, KA_KAT, "
                                                 "KL8_N, KL8_LOG) VALUES (21, 'CHR', 'Cheque received', 3, '2', 'D', "
                                                 "'500')"));
        ExecuteStatement(session, QStringLiteral("INSERT INTO OV_T_EVENT (OV_T_EVENT, CODE, DESCR, KEVENT1, KA_KAT) "
                                                 "VALUES (23, 'CHP', 'Cheque paid', 3, '3')"));
        ExecuteStatement(session, QStringLiteral("INSERT INTO OV_T_PAYMENT (OV_T_PAYMENT, DESCR, OV_T_SECUR) VALUES "
                                                 "(7, 'Cheque', 1)"));
        for (int i = 0; i < ledgerRows; ++i)
            ExecuteStatement(session,
                             QStringLiteral("INSERT INTO OV_K_ACCOUNT (OV_ACCOUNT, OV_EVENT, OV_COMPANY, OV_ECOMP, "
                                            "DEBIT, GREDIT) VALUES ('70.00', 999999, 1, 999999, 0, 1)"));
        fill.Commit();
        bare.emplace(RawHandle(*session->Connection));
    }
    ~PostingWorld()
    {
        bare.reset();
        UnregisterTableEventDispatch(*server);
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

    bool postGoodsInvoice(int lines)
    {
        QStringList parameters = EncodeFormSaveRequest(test::GoodsInvoiceRequest(
            erp::Schema::A, 2, QString(), test::Invoice(), QList<test::GoodsLine>(lines, test::GoodsLine())));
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

    // A cheque of 100 received from customer 200 and then covered by its bank: two saves.
    bool postCheque()
    {
        const auto save = [this](const QString& type, const QString& to, const QString& security,
                                 const QString& maturity) {
            test::Invoice invoice;
            invoice.type = type;
            invoice.customer = to;
            invoice.net = QStringLiteral("100");
            invoice.vat = QStringLiteral("0");
            FormSaveRequest request = test::InvoiceRequest(erp::Schema::A, 2, QString(), invoice);
            request.tables[0].fields << QStringLiteral("BUSINESS_FROM") << QStringLiteral("OV_T_PAYMENT");
            request.tables[0].rows[0] << QStringLiteral("200") << QStringLiteral("7");
            request.tables << FormSaveTable{QStringLiteral("OV_KE_SECUR"),
                                            QStringLiteral("OV_EVENT"),
                                            {"OV_KE_SECUR", "OV_SECUR", "FINAL_DATE", "AMOUNT"},
                                            {{QString(), security, maturity, QStringLiteral("100")}}};
            QStringList parameters = EncodeFormSaveRequest(request);
            TActionCall call{*agent,
                             QStringLiteral("bench;127.0.0.1"),
                             QStringLiteral("SaveFormData"),
                             parameters,
                             nullptr,
                             session,
                             nullptr,
                             nullptr};
            return ReadFormSaveReply(ServerSaveFormData(call).get()).ok;
        };
        if (!save(QStringLiteral("21"), QStringLiteral("100"), QString(), QStringLiteral("45366")))
            return false;
        const QString security = QueryValue(session, QStringLiteral("SELECT MAX(OV_SECUR) FROM OV_SECUR"));
        return save(QStringLiteral("23"), QStringLiteral("201"), security, QString());
    }

    // The rows the cheque's two saves write, by prepared bound statements: each event with
    // its currency line and update log, the security, its goods item, its lines and
    // movements, and the record's covered amount and status written once per save. Each
    // save is a transaction of its own, as the two posted saves are (the receipt and,
    // later, the bank's payment).
    void insertChequeBare()
    {
        BareStatements& b = *bare;
        const auto event = [&b](std::int64_t type, std::int64_t to, std::string_view toName) {
            b.run("INSERT INTO OV_EVENT (OV_T_EVENT, [DATE], BUSINESS_FROM, BUSINESS_TO, FROM_NAME, TO_NAME, REASON1, "
                  "REASON2, OV_CURRENCY, OV_T_PAYMENT, NET_AMOUNT, VAT_AMOUNT, TOTAL_AMOUNT, CLS) VALUES (?1, 45292, "
                  "200, ?2, 'Alpha Ltd', ?3, ?3, 'Alpha Ltd', 1, 7, 100, 0, 100, 0)",
                  {type, to, toName});
            const std::int64_t key = b.lastKey();
            b.run("INSERT INTO OV_EVENT_CUR (OV_EVENT, OV_CURRENCY, AMOUNTC, CUR_RATE, AMOUNT) VALUES (?1, 1, 100, 1, "
                  "100)",
                  {key});
            b.run("INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UMODE) VALUES (?1, 'OV_EVENT', 'append')", {key});
            return key;
        };
        const auto movement = [&b](std::int64_t security, std::int64_t eventKey, std::int64_t line,
                                   std::string_view status, std::string_view debit, std::int64_t covered,
                                   BareValue holder) {
            b.run("INSERT INTO OV_K_SECUR (OV_SECUR, [DATE], DOCUM, OV_CURRENCY, REASON, OV_SECUR_STATUS, "
                  "ACCOUNT_DEBIT, ACCOUNT_GREDIT, TYPE, CREAT, OV_EVENT, COVER_AM, COWNER) VALUES (?1, 45292, 'CHR', "
                  "1, 'Alpha Ltd', ?2, ?3, '0', '1', ?4, ?5, ?6, ?7)",
                  {security, status, debit, line, eventKey, covered, holder});
            b.run("UPDATE OV_SECUR SET GREDIT = ?1, OV_SECUR_STATUS = ?2, COWNER = 100 WHERE OV_SECUR = ?3",
                  {covered, status, security});
        };
        b.begin();
        const std::int64_t received = event(21, 100, "Our Company");
        b.run("INSERT INTO OV_ECOMP (OV_COMPANY, OV_EVENT, HDATE, HMER) VALUES (1, ?1, 45292, 0)", {received});
        b.run("INSERT INTO OV_SECUR (AMOUNT, OV_T_SECUR, FINAL_DATE, BUSINESS1, BUSINESS1_NAME, BUSINESS2, "
              "BUSINESS2_NAME, GREDIT) VALUES (100, 1, 45366, 100, 'Our Company', 200, 'Alpha Ltd', 0)");
        const std::int64_t security = b.lastKey();
        b.run("INSERT INTO OV_KE_SECUR (OV_EVENT, OV_SECUR, NUMBER, FINAL_DATE, AMOUNT, COWNER) VALUES (?1, ?2, ?2, "
              "45366, 100, 100)",
              {received, security});
        const std::int64_t line = b.lastKey();
        b.run("UPDATE OV_SECUR SET NUMBER = ?1, OV_KE_SECUR = ?2 WHERE OV_SECUR = ?1", {security, line});
        const std::string title = "Security No " + std::to_string(security);
        b.run("INSERT INTO OV_GOOD (CODE, DESCR, TITLE, GTYPE, OV_SECUR, IS_ITEMIZED, ITEM_SERIAL_NO) VALUES (?1, ?2, "
              "?2, 'Good / Security', ?1, '1', ?1)",
              {security, std::string_view(title)});
        movement(security, received, line, "2", "500", 0, std::int64_t(100));
        b.commit();

        b.begin();
        const std::int64_t paid = event(23, 201, "Beta SA");
        b.run("INSERT INTO OV_KE_SECUR (OV_EVENT, OV_SECUR, AMOUNT) VALUES (?1, ?2, 100)", {paid, security});
        movement(security, paid, b.lastKey(), "3", "0", 100, nullptr);
        b.commit();
    }

    // The rows a goods invoice of `lines` lines of 100 + 24 writes, by prepared bound
    // statements in one transaction.
    void insertGoodsBare(int lines)
    {
        BareStatements& b = *bare;
        const std::int64_t net = 100 * lines, vat = 24 * lines, total = 124 * lines;
        b.begin();
        b.run("INSERT INTO OV_EVENT (OV_T_EVENT, [DATE], BUSINESS_FROM, BUSINESS_TO, FROM_NAME, TO_NAME, REASON1, "
              "REASON2, OV_CURRENCY, NET_AMOUNT, VAT_AMOUNT, TOTAL_AMOUNT, CLS, CONN_ACCOUNT1, CONN_ACCOUNT2) VALUES "
              "(11, 45292, 100, 200, 'Our Company', 'Alpha Ltd', 'Alpha Ltd', 'Our Company', 1, ?1, ?2, ?3, 0, "
              "'38.00.01', '30.00.200')",
              {net, vat, total});
        const std::int64_t event = b.lastKey();
        b.run("INSERT INTO OV_ECOMP (OV_COMPANY, OV_EVENT, HDATE, HMER) VALUES (1, ?1, 45292, 0)", {event});
        const std::int64_t entry = b.lastKey();
        b.run("INSERT INTO OV_EVENT_CUR (OV_EVENT, OV_CURRENCY, AMOUNTC, CUR_RATE, AMOUNT) VALUES (?1, 1, ?2, 1, ?2)",
              {event, total});
        for (int i = 0; i < lines; ++i) {
            b.run("INSERT INTO OV_KE_GOOD (OV_EVENT, OV_GOOD, QUANT, AMOUNT, VAT, WAREHOUSE, OV_UNITMEAS, AMOUNT1, "
                  "VAT1, TK_GOOD1, TK_GOOD2) VALUES (?1, 1, 1, 100, 24, 1, 1, 100, 24, 1, 2)",
                  {event});
            b.run("INSERT INTO OV_K_GOOD (WAREHOUSE, OV_GOOD, [DATE], DOCUM, REASON, GREDIT, GREDIT_Q, GREDIT_L, UNIT, "
                  "TYPE, CREAT, OV_EVENT, OV_CURRENCY, LOG_EMP, LOG_FPA) VALUES (1, 1, 45292, 'GIN', 'Alpha Ltd', 100, "
                  "1, 100, 0, '1', ?1, ?2, 1, '70.00', '54.00')",
                  {b.lastKey(), event});
        }
        for (const auto& [account, debit, credit, type] :
             {std::tuple<std::string_view, std::int64_t, std::int64_t, std::string_view>{"30.00.200", total, 0, ""},
              {"70.00", 0, net, "500"},
              {"54.00", 0, vat, "500"},
              {"30.00.200", 0, 0, "600"}})
            b.run("INSERT INTO OV_K_ACCOUNT (OV_ACCOUNT, [DATE], OV_EVENT, OV_COMPANY, OV_ECOMP, OV_CURRENCY, ARTH_NO, "
                  "REASON, DEBIT, GREDIT, TYPE) VALUES (?1, 45292, ?2, 1, ?3, 1, ?2, 'Alpha Ltd', ?4, ?5, ?6)",
                  {account, event, entry, debit, credit, type});
        b.run("INSERT INTO OV_K_BUSINESS (OV_BUSINESS, OV_COMPANY, OV_CURRENCY, DDATE, REASON, TYPE, OV_EVENT, DEBIT, "
              "GREDIT) VALUES (200, 1, 1, 45292, 'Our Company', '1', ?1, ?2, 0)",
              {event, total});
        addToBalance(total);
        b.run("INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UMODE) VALUES (?1, 'OV_EVENT', 'append')", {event});
        b.commit();
    }

    // The same rows the posting writes, by prepared bound statements in one transaction,
    // keys taken after each insert as the posting takes them.
    void insertBare()
    {
        BareStatements& b = *bare;
        b.begin();
        b.run("INSERT INTO OV_EVENT (OV_T_EVENT, [DATE], BUSINESS_FROM, BUSINESS_TO, FROM_NAME, TO_NAME, REASON1, "
              "REASON2, OV_CURRENCY, NET_AMOUNT, VAT_AMOUNT, TOTAL_AMOUNT, CLS) VALUES (1, 45292, 100, 200, 'Our "
              "Company', 'Alpha Ltd', 'Alpha Ltd', 'Our Company', 1, 100, 24, 124, 0)");
        const std::int64_t event = b.lastKey();
        b.run("INSERT INTO OV_ECOMP (OV_COMPANY, OV_EVENT, HDATE, HMER) VALUES (1, ?1, 45292, 0)", {event});
        const std::int64_t entry = b.lastKey();
        b.run("INSERT INTO OV_EVENT_CUR (OV_EVENT, OV_CURRENCY, AMOUNTC, CUR_RATE, AMOUNT) VALUES (?1, 1, 124, 1, 124)",
              {event});
        for (const auto& [account, debit, credit] :
             {std::tuple<std::string_view, std::int64_t, std::int64_t>{"30.00.200", 124, 0},
              {"70.00", 0, 100},
              {"54.00", 0, 24}})
            b.run("INSERT INTO OV_K_ACCOUNT (OV_ACCOUNT, [DATE], OV_EVENT, OV_COMPANY, OV_ECOMP, OV_CURRENCY, ARTH_NO, "
                  "REASON, DEBIT, GREDIT) VALUES (?1, 45292, ?2, 1, ?3, 1, ?2, 'Alpha Ltd', ?4, ?5)",
                  {account, event, entry, debit, credit});
        b.run("INSERT INTO OV_K_BUSINESS (OV_BUSINESS, OV_COMPANY, OV_CURRENCY, DDATE, REASON, TYPE, OV_EVENT, DEBIT, "
              "GREDIT) VALUES (200, 1, 1, 45292, 'Our Company', '1', ?1, 124, 0)",
              {event});
        addToBalance(124);
        b.run("INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UMODE) VALUES (?1, 'OV_EVENT', 'append')", {event});
        b.commit();
    }

    // How many rows each table of the books holds: both sides must have written the same.
    QString footprint()
    {
        QStringList counts;
        for (const char* table :
             {"OV_EVENT", "OV_ECOMP", "OV_EVENT_CUR", "OV_K_ACCOUNT", "OV_K_BUSINESS", "OV_BUSINESS1",
              "OV_DATAUPDATE_LOG", "OV_KE_GOOD", "OV_K_GOOD", "OV_SECUR", "OV_KE_SECUR", "OV_K_SECUR", "OV_GOOD"})
            counts << QueryValue(session, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        return counts.join(u',');
    }

private:
    // The customer's balance: made by its first row, updated by every later one.
    void addToBalance(std::int64_t amount)
    {
        bare->run("UPDATE OV_BUSINESS1 SET DEBIT = DEBIT + ?1, DEBIT_Y = DEBIT_Y + ?1 WHERE OV_COMPANY = 1 AND "
                  "OV_BUSINESS = 200 AND OV_CURRENCY = 1",
                  {amount});
        if (bare->changes() == 0)
            bare->run("INSERT INTO OV_BUSINESS1 (OV_COMPANY, OV_BUSINESS, OV_CURRENCY, DEBIT, DEBIT_Y) VALUES (1, 200, "
                      "1, ?1, ?1)",
                      {amount});
    }

    QTemporaryDir dir;
    TDAppl app;
    TZServer* server = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* session = nullptr;
    std::shared_ptr<TRdb> schema;
    std::unique_ptr<TApplScriptHost> host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<TAgent> agent;
    std::optional<BareStatements> bare;  // on the session's own connection
};

// One world per ledger size, side and goods lines (0: the plain invoice, -1: the cheque),
// so that each side grows its own ledger alike. Dropped by main() before it returns: their
// connections must close while the database layer's own state still stands.
std::map<std::tuple<int, bool, int>, std::unique_ptr<PostingWorld>>& worlds()
{
    static std::map<std::tuple<int, bool, int>, std::unique_ptr<PostingWorld>> all;
    return all;
}

PostingWorld& world(int ledgerRows, bool bare, int goodsLines = 0)
{
    auto& slot = worlds()[{ledgerRows, bare, goodsLines}];
    if (!slot)
        slot = std::make_unique<PostingWorld>(ledgerRows);
    return *slot;
}

bool g_allPosted = true;

// Prints "<label>: <wall-clock ratio> (CPU time <ratio>)", documents per second posted over
// those inserted bare.
void printRatio(RatioReporter& reporter, const std::string& posted, const std::string& bare, const char* label)
{
    const double postedTime = reporter.times[posted], bareTime = reporter.times[bare];
    const double postedCpu = reporter.leastCpuTimes[posted], bareCpu = reporter.leastCpuTimes[bare];
    if (postedTime > 0 && bareTime > 0 && postedCpu > 0 && bareCpu > 0)
        std::printf("%s: %.3f (CPU time %.3f, aim by CPU time >= 0.25)\n", label, bareTime / postedTime,
                    bareCpu / postedCpu);
}
constexpr int kLedgerSizes[] = {1000, 10000};
constexpr int kGoodsLines[] = {1, 10, 100};
constexpr int kGoodsLedger = 1000;
constexpr int kCheque = -1;

std::string name(const char* side, int count)
{
    return std::string(side) + (std::string(side).find("Goods") != std::string::npos ? "_lines" : "_ledger")
           + std::to_string(count);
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
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BareInserts", rows).c_str(),
                                     [rows](benchmark::State& state) {
                                         PostingWorld& w = world(rows, true);
                                         for (auto _ : state)
                                             w.insertBare();
                                     })
            ->Iterations(40)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    }
    for (const int lines : kGoodsLines) {
        const int iterations = lines >= 100 ? 10 : 40;
        benchmark::RegisterBenchmark(name("PostGoodsInvoice", lines).c_str(),
                                     [lines](benchmark::State& state) {
                                         PostingWorld& w = world(kGoodsLedger, false, lines);
                                         for (auto _ : state)
                                             g_allPosted = w.postGoodsInvoice(lines) && g_allPosted;
                                     })
            ->Iterations(iterations)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BareGoodsInserts", lines).c_str(),
                                     [lines](benchmark::State& state) {
                                         PostingWorld& w = world(kGoodsLedger, true, lines);
                                         for (auto _ : state)
                                             w.insertGoodsBare(lines);
                                     })
            ->Iterations(iterations)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("PostCheque",
                                 [](benchmark::State& state) {
                                     PostingWorld& w = world(kGoodsLedger, false, kCheque);
                                     for (auto _ : state)
                                         g_allPosted = w.postCheque() && g_allPosted;
                                 })
        ->Iterations(40)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BareChequeInserts",
                                 [](benchmark::State& state) {
                                     PostingWorld& w = world(kGoodsLedger, true, kCheque);
                                     for (auto _ : state)
                                         w.insertChequeBare();
                                 })
        ->Iterations(40)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace zentra::bench

namespace zentra::bench {
namespace {

int runAndReport(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!g_allPosted) {
        std::printf("a posting was refused: no ratio\n");
        return 1;
    }
    for (const int rows : kLedgerSizes) {
        if (world(rows, false).footprint() != world(rows, true).footprint()) {
            std::printf("the posting and the bare inserts wrote different rows: no ratio\n");
            return 1;
        }
        const std::string label =
            "invoices posted per second / bare inserts per second, ledger of " + std::to_string(rows) + " rows";
        printRatio(reporter, name("PostInvoice", rows), name("BareInserts", rows), label.c_str());
    }
    for (const int lines : kGoodsLines) {
        if (world(kGoodsLedger, false, lines).footprint() != world(kGoodsLedger, true, lines).footprint()) {
            std::printf("the goods posting and its bare inserts wrote different rows: no ratio\n");
            return 1;
        }
        const std::string label =
            "goods invoices of " + std::to_string(lines) + " lines posted per second / bare inserts per second";
        printRatio(reporter, name("PostGoodsInvoice", lines), name("BareGoodsInserts", lines), label.c_str());
    }
    const QString postedRows = world(kGoodsLedger, false, kCheque).footprint();
    const QString bareRows = world(kGoodsLedger, true, kCheque).footprint();
    if (postedRows != bareRows) {
        std::printf("the cheque's posting and its bare inserts wrote different rows (%s against %s): no ratio\n",
                    qPrintable(postedRows), qPrintable(bareRows));
        return 1;
    }
    printRatio(reporter, "PostCheque", "BareChequeInserts",
               "cheques received and covered per second / bare inserts per second");
    benchmark::Shutdown();
    return 0;
}

}  // namespace
}  // namespace zentra::bench

int main(int argc, char** argv)
{
    const int status = zentra::bench::runAndReport(argc, argv);
    zentra::bench::worlds().clear();
    return status;
}
