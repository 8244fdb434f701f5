// A script that walks 100,000 rows of a query with TFirst, TNext and TGetFld and sums a
// column, against the same loop in C++ over the TZQuery, in the same run. Prints
// "script data loop / C++ loop: <ratio>" (aim: at most 3), by wall clock and by CPU time.

#include "bench/support/ratio_reporter.h"
#include "bench/support/sqlite_baseline.h"
#include "builtins/register_builtins.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/query/zquery.h"
#include "storage/tables/table_builtins.h"

#include <QTemporaryDir>

namespace zentra {
namespace {

const char* const kScript = R"(n = TRecordCount(q)
sum = 0
call TFirst(q)
for i = 1 to n
sum = sum + TGetFld(q, "AMOUNT")
call TNext(q)
next)";

struct Fixture {
    QTemporaryDir dir;
    TZThread session;
    std::shared_ptr<TZQuery> query;
    QString handle;
    ScriptEngine engine;
    TProcedure procedure{engine};

    Fixture()
    {
        session.Connection = std::make_unique<db::Connection>();
        db::Connection& db = *session.Connection;
        db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("bench.mdb"));
        db.open();
        session.SqlFlavour = db::sqlFlavourOf(db.provider());
        bench::FillBenchDatabase(db);
        query = std::make_shared<TZQuery>(&session);
        query->SQL = QStringList{QString::fromLatin1(bench::kSelect)};
        query->Activate(true);
        // Both loops start on a query whose rows are read: the first of them to run would
        // otherwise pay for reading them on its own. (Counting them does not read them: the
        // database counts a result not yet read.)
        query->last();
        query->first();
        handle = storage_handles::Put(query);
        RegisterLibraryBuiltins(engine);
        procedure.SetSource(QString::fromLatin1(kScript).split(u'\n'));
        procedure.Compile(&session);
    }
    ~Fixture() { storage_handles::Release(handle); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void ScriptDataLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.procedure.SetVar(QStringLiteral("q"), f.handle, 6, 0);
        f.procedure.ExecLine(&f.session);
    }
    QString sum;
    int type = 0;
    f.procedure.GetVar(QStringLiteral("sum"), sum, type, 0);
    state.counters["rows"] = f.query->recordCount();
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(ScriptDataLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void CppDataLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        TZQuery& q = *f.query;
        // As a program written by hand would: the column is found once, not at every row.
        const db::Field& amount = q.fieldByName(QStringLiteral("AMOUNT"));
        double sum = 0;
        for (q.first(); !q.eof(); q.next())
            sum += amount.asFloat();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(CppDataLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    // The wall-clock ratio, and the ratio of the least CPU times (what a busy machine
    // leaves steady; ask for repetitions to get several runs of each side).
    benchmark::Initialize(&argc, argv);
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [](std::map<std::string, double>& times) {
        const double script = times["ScriptDataLoop"];
        const double cpp = times["CppDataLoop"];
        return script > 0 && cpp > 0 ? script / cpp : 0.0;
    };
    std::printf("script data loop / C++ loop (aim <= 3): %.2f\n", ratio(reporter.times));
    std::printf("script data loop / C++ loop, CPU time (aim <= 3): %.2f\n", ratio(reporter.leastCpuTimes));
    benchmark::Shutdown();
    return 0;
}
