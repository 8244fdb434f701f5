// Filling a field's drop-down list with 10,000 rows of its lookup table (the search query
// opened with its bound pattern, every row's shown columns read and the list's lines
// set), against opening the same SELECT as a bare query and reading the same columns, in
// the same run: the figure is the list's time over the bare query's.

#include "bench/support/ratio_reporter.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "forms/field_lookup_list.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_build.h"
#include "storage/sql/db_connection.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace zentra {
namespace {

// Both benchmarks share one fixture, built on first use before either timed loop starts: a scratch
// database with a filled table, a schema describing it, and a session joining the two. The
// baseline walks a TZQuery row by row, while the measured side has FieldLookupRows search the same
// table through the same session and passes the lines to a list box. Each side compares its count
// with kRows, so a run over fewer rows is reported as an error and not as a fast time. The ratio
// is then taken by benchmark name, so the strings in main must match the function names.
constexpr int kRows = 10'000;

struct Fixture {
    // Members are destroyed in reverse order, so the session and its connection go before the
    // application it points to, and the folder with the database file goes last.
    QTemporaryDir dir;
    TZServer application{QStringLiteral("BENCH")};
    TZThread session;
    const TSTable* items = nullptr;

    Fixture()
    {
        application.Local = true;
        application.Schema = std::make_shared<TRdb>();
        QStringList report;
        TSchemaBuilder builder(*application.Schema, report, [](const QString&) {});
        builder.BeginTable({QStringLiteral("ITEM"), QStringLiteral("Items"), QStringLiteral("ITEM_ID")}, SysList::Zen);
        // The schema is described apart from the real table, so these tuples must agree with the
        // CREATE TABLE below: DESCR has length 40 here and TEXT(40) there.
        for (const auto& [name, type, length] :
             {std::tuple{"ITEM_ID", 3, 0}, std::tuple{"DESCR", 1, 40}, std::tuple{"CODE", 1, 10}}) {
            TSysFieldRow field;
            field.fldname = QString::fromLatin1(name);
            field.dtype = type;
            field.len = length;
            builder.AddField(field);
        }
        builder.AddIndex({QStringLiteral("ITEM_KEY"), QString(), QStringLiteral("ITEM_ID"), QStringLiteral("Asc;Un")});
        builder.AddIndex({QStringLiteral("ITEM_DESCR"), QString(), QStringLiteral("DESCR"), QStringLiteral("Asc")});
        builder.EndTable();
        builder.Finish();
        application.Schema->ResolveKeys(QStringList());
        items = application.Schema->FindTable(QStringLiteral("ITEM"));

        session.Application = &application;
        session.Connection = std::make_unique<db::Connection>();
        session.Connection->setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                                + dir.filePath("bench.mdb"));
        session.Connection->open();
        // Read from the open connection, and set before run() sends the first statement on this
        // session.
        session.SqlFlavour = db::sqlFlavourOf(session.Connection->provider());
        run({QStringLiteral("CREATE TABLE ITEM (ITEM_ID INTEGER PRIMARY KEY, DESCR TEXT(40), CODE TEXT(10))")});
        // One statement makes all the rows: N starts at 1 and adds 1 while I < 10000, so 9999
        // yields 10000 and the recursion stops. Row 1 is 'Item 1' with 'C1'.
        run({QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                            "INSERT INTO ITEM SELECT I, 'Item ' || I, 'C' || I FROM N")
                 .arg(kRows)});
    }

    void run(const QStringList& sql)
    {
        TZQuery statement(&session);
        statement.SQL = sql;
        statement.Execute();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_BareQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        TZQuery query(&f.session);
        // The pattern % matches every DESCR, as none is null. The order is that of text, so 'Item
        // 10' comes before 'Item 2'.
        query.SQL = QStringList{"SELECT [ITEM_ID], [DESCR], [CODE]", "FROM [ITEM]", "WHERE [DESCR] LIKE :SEARCH",
                                "ORDER BY [DESCR]"};
        query.ParamValues = QStringList{QStringLiteral("%")};
        query.Activate(true);
        int seen = 0;
        for (query.First(); !query.Eof(); query.Next()) {
            // DoNotOptimize keeps the compiler from dropping reads whose results are otherwise
            // unused.
            benchmark::DoNotOptimize(query.FieldByName(QStringLiteral("DESCR")).asString());
            benchmark::DoNotOptimize(query.FieldByName(QStringLiteral("CODE")).asString());
            ++seen;
        }
        if (seen != kRows)
            state.SkipWithError("the bare query did not see every row");
    }
}
BENCHMARK(BM_BareQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FillDropDown(benchmark::State& state)
{
    Fixture& f = fixture();
    // One list serves all iterations, so SetList must replace the old lines: if it added to them,
    // the second pass would count 20,000 and fail the check.
    TListBox list(nullptr);
    for (auto _ : state) {
        auto rows = FieldLookupRows::ForTable(*f.items, QStringLiteral("DESCR"), {QStringLiteral("CODE")}, &f.session);
        rows->Search(QStringLiteral("%"));
        list.Items()->SetList(LookupListLines(*rows));
        if (list.Items()->Count() != kRows)
            state.SkipWithError("the list did not get every row");
    }
}
BENCHMARK(BM_FillDropDown)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    return zentra::bench::RunAndPrintRatio(argc, argv, "BM_FillDropDown", "BM_BareQuery",
                                           "filling a drop-down list with 10,000 lookup rows / the bare query");
}
