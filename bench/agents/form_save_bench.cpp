// "SaveFormData" of a form with one master row and 50 child rows: sent by a client over
// loopback, against the same save run in process on the server's own session. The figure
// is the ratio of the two times: what a client whose server runs elsewhere pays for a save.

#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "bench/support/loopback_server.h"
#include "bench/support/ratio_reporter.h"
#include "services/form_data_save.h"
#include "storage/schema/schema_build.h"

#include <benchmark/benchmark.h>

using namespace zentra;

namespace {

// The label printed by main spells out 50 as text, so a change here needs one there too.
constexpr int kLines = 50;

struct FormServer : bench::LoopbackServer {
    FormServer()
    {
        // These are the real SQLite tables. The schema built below describes ORDERS and LINES
        // again for the application, so a column added to one of them here must be added there as
        // well.
        for (const char* sql : {
                 "CREATE TABLE ORDERS (ORD_ID INTEGER PRIMARY KEY, CODE TEXT(20), AMOUNT FLOAT, ODATE DATETIME)",
                 "CREATE UNIQUE INDEX ORDERS_KEY ON ORDERS (ORD_ID)",
                 "CREATE TABLE LINES (LINE_ID INTEGER PRIMARY KEY, ORD_ID INTEGER, ITEM TEXT(40), QTY FLOAT)",
                 "CREATE UNIQUE INDEX LINES_KEY ON LINES (LINE_ID)",
                 "CREATE TABLE OV_DATAUPDATE_LOG (OV_DATAUPDATE_LOG INTEGER PRIMARY KEY, REC_ID TEXT(20), REC_NAME "
                 "TEXT(30), UTIME DATETIME, UDATE DATETIME, DURATION_MIN FLOAT, KEY1 INTEGER, KEY2 INTEGER, KEY3 "
                 "INTEGER, OV_PROCESS TEXT(20), UMODE TEXT(20), OV_USER TEXT(20), HOST TEXT(60))",
             })
            execute(QString::fromLatin1(sql));
        auto schema = std::make_shared<TRdb>();
        QStringList report;
        TSchemaBuilder builder(*schema, report, [](const QString&) {});
        // Describes one table in the order the builder is driven: begin, fields, index, end. Each
        // field gets length 40, whatever the SQL above declares, as with CODE, which is TEXT(20)
        // there.
        const auto table = [&](const char* name, const char* key,
                               std::initializer_list<std::pair<const char*, int>> fields) {
            TSysTableRow row;
            row.filename = QString::fromLatin1(name);
            row.ufield = QString::fromLatin1(key);
            builder.BeginTable(row, SysList::Zen);
            for (const auto& [field, type] : fields) {
                TSysFieldRow f;
                f.fldname = QString::fromLatin1(field);
                f.dtype = type;
                f.len = 40;
                builder.AddField(f);
            }
            // The name is put together to match the index created in SQL: "ORDERS" gives
            // "ORDERS_KEY".
            builder.AddIndex({QString::fromLatin1(name) + QStringLiteral("_KEY"), QString(), QString::fromLatin1(key),
                              QStringLiteral("Asc;Un")});
            builder.EndTable();
        };
        table("ORDERS", "ORD_ID", {{"ORD_ID", 14}, {"CODE", 1}, {"AMOUNT", 6}, {"ODATE", 9}});
        table("LINES", "LINE_ID", {{"LINE_ID", 14}, {"ORD_ID", 3}, {"ITEM", 1}, {"QTY", 6}});
        builder.Finish();
        // The keys are resolved after Finish() and before the application gets the schema, so no
        // save sees it half built.
        schema->ResolveKeys(QStringList());
        application->Schema = schema;
    }

    // Keeps the tables as small as a fresh form's: what the save itself costs is measured.
    void empty()
    {
        execute(QStringLiteral("DELETE FROM LINES"));
        execute(QStringLiteral("DELETE FROM ORDERS"));
    }
};

FormServer& server()
{
    // One server, database and client serve both benchmarks, so the two times differ by the way
    // the save is called and not by the data behind it.
    static FormServer instance;
    return instance;
}

FormSaveRequest form()
{
    FormSaveRequest request;
    request.caller = QStringLiteral("maria;127.0.0.1");
    request.mode = 2;
    request.formFile = QStringLiteral("ORDERS.FM");
    // Values are matched to columns by position. The master row carries no ORD_ID, and neither do
    // the child rows: LINES only names it as the field beside its table name, so the request
    // itself holds no key value that joins them.
    request.tables << FormSaveTable{
        QStringLiteral("ORDERS"), QString(), {"CODE", "AMOUNT", "ODATE"}, {{"B-1", "1250_ds_5", "46000"}}};
    FormSaveTable lines{QStringLiteral("LINES"),
                        QStringLiteral("ORD_ID"),
                        {"LINE_ID", "ITEM", "QTY", "_delkey", "xxEdited", "_order"},
                        {}};
    // Each row must have six values in the order of the columns above. For i = 3 they are an empty
    // LINE_ID, "item 3", "3_ds_5", "0", "1" and "3", so _order counts from 1.
    for (int i = 1; i <= kLines; ++i)
        lines.rows << QStringList{
            QString(),         QStringLiteral("item %1").arg(i), QStringLiteral("%1_ds_5").arg(i), "0", "1",
            QString::number(i)};
    request.tables << lines;
    return request;
}

void InProcess(benchmark::State& state)
{
    FormServer& s = server();
    // Encoded once before the loop, so the in-process time covers running the command and reading
    // its reply but not building the parameters.
    const QStringList parameters = EncodeFormSaveRequest(form());
    for (auto _ : state) {
        // The clean-up is left out of the time. Without it every round would add another order and
        // 50 lines, and later saves would run on larger tables than earlier ones.
        state.PauseTiming();
        s.empty();
        state.ResumeTiming();
        // Calls the command directly on the server's agent and session, with the same caller name
        // as in the request, so no network is involved.
        const CommandReply reply =
            AgentExecute(*s.application->State<AgentDirectory>().ServerAgent, QStringLiteral("maria;127.0.0.1"),
                         QStringLiteral("SaveFormData"), parameters, nullptr, s.server);
        if (!ReadFormSaveReply(reply.get()).ok)
            state.SkipWithError("the save failed");
    }
}

void OverLoopback(benchmark::State& state)
{
    FormServer& s = server();
    const FormSaveRequest request = form();
    for (auto _ : state) {
        state.PauseTiming();
        s.empty();
        state.ResumeTiming();
        // Takes the request unencoded, so whatever SendFormData does to prepare and send it, and
        // to read the answer, falls within the time.
        if (!SendFormData(s.client, request).ok)
            state.SkipWithError("the save failed");
    }
}

// The iteration count is left to the library, which repeats a save until the time is long enough
// to measure.
BENCHMARK(InProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(OverLoopback)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The two names must stay those of the registered functions, as the results are looked up by
    // them. The first is divided by the second: 3 ms over loopback and 2 ms in process make 1.5.
    return bench::RunAndPrintRatio(argc, argv, "OverLoopback", "InProcess",
                                   "time of a form save of 1 master + 50 child rows, over loopback / in process");
}
