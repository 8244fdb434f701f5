// Reading through the dialect-aware query and posting through the table dataset of a
// session, against bare SQLite calls on the same file in the same run: each figure is
// the session layer's rate as a share of the bare rate.

#include "bench/support/sqlite_baseline.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/sql/db_connection.h"
#include "storage/tables/ztable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace zentra {
namespace {

using bench::Clock;
using bench::kInsertRows;
using bench::kReadRows;
using bench::kSelect;
using bench::seconds;

// Both benchmarks share one Fixture: a session with an open connection to a database file in a
// temporary folder, filled once. queryRead and tablePost work through that session, while the bare
// side uses the SQLite handle that raw() takes from the same connection. Each returns rows per
// second, and CompareToBare receives the two sides as callables. dir is declared before session,
// so the folder outlives the connection.
struct Fixture {
    QTemporaryDir dir;
    TZThread session;

    Fixture()
    {
        session.Connection = std::make_unique<db::Connection>();
        db::Connection& db = *session.Connection;
        db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("bench.mdb"));
        db.open();
        session.SqlFlavour = db::sqlFlavourOf(db.provider());
        bench::FillBenchDatabase(db);
    }

    sqlite3* raw() { return bench::RawHandle(*session.Connection); }
};

Fixture& fixture()
{
    // Built on the first call, so filling the database falls outside the clocks started in
    // queryRead and tablePost.
    static Fixture f;
    return f;
}

// The clock covers opening the query as well as walking it, but not its destruction, which follows
// the computing of the result. The rate divides the constant kReadRows, not a counted number, so
// it holds only if that many rows came back; ReadRowsThroughQuery checks this first.
double queryRead(TZThread& session, bench::ReadTotals* totals = nullptr)
{
    const auto start = Clock::now();
    TZQuery q(&session);
    q.SQL = QStringList{QString::fromLatin1(kSelect)};
    q.Activate(true);
    // Taken by position, so these five must follow the column order of kSelect.
    db::Field& id = q.Field(0);
    db::Field& code = q.Field(1);
    db::Field& name = q.Field(2);
    db::Field& amount = q.Field(3);
    db::Field& date = q.Field(4);
    int64_t sum = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        sum += id.asInteger();
        sum += code.asString().size();
        sum += name.asString().size();
        sum += int64_t(amount.asFloat());
        sum += int64_t(date.asFloat());
        if (totals)
            totals->add(id.asInteger(), amount.asFloat());
    }
    benchmark::DoNotOptimize(sum);
    return kReadRows / seconds(start);
}

void ReadRowsThroughQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    bench::ReadTotals bareSaw, ownSaw;
    bench::BareRead(f.raw(), &bareSaw);
    queryRead(f.session, &ownSaw);
    // The row count is tested too, since two empty reads would agree with each other.
    if (!(bareSaw == ownSaw) || bareSaw.rows != kReadRows) {
        state.SkipWithError("the two reads saw other rows: not compared");
        return;
    }
    bench::CompareToBare(
        state, "query_rows_per_s", [&] { return bench::BareRead(f.raw()); }, [&] { return queryRead(f.session); });
}
BENCHMARK(ReadRowsThroughQuery)->Unit(benchmark::kMillisecond)->Iterations(5);

double tablePost(TZThread& session)
{
    const auto start = Clock::now();
    // One transaction spans all the rows and its commit is timed; otherwise SQLite would commit
    // each insert separately.
    SessionBeginTrans(&session);
    TZTable t(&session);
    t.SetTableName("W");
    t.Activate(true);
    db::Field& code = t.FieldByName("CODE");
    db::Field& name = t.FieldByName("NAME");
    db::Field& amount = t.FieldByName("AMOUNT");
    for (int i = 0; i < kInsertRows; ++i) {
        t.Append();
        // For i = 3 the row gets CODE "3" and AMOUNT 1.5, with a non-ASCII NAME ending in 3.
        code.setAsString(QString::number(i));
        name.setAsString(QStringLiteral("Όνομα %1").arg(i));
        amount.setAsFloat(i * 0.5);
        t.Post();
    }
    SessionCommitTrans(&session);
    return kInsertRows / seconds(start);
}

void PostRowsThroughTable(benchmark::State& state)
{
    Fixture& f = fixture();
    // Each side starts from an empty W.
    const auto bare = [&] {
        f.session.Connection->execute("DELETE FROM W");
        return bench::BareInsert(f.raw());
    };
    const auto own = [&] {
        // Runs before tablePost starts its clock, so the delete does not lower the measured rate.
        f.session.Connection->execute("DELETE FROM W");
        return tablePost(f.session);
    };
    bench::CompareToBare(state, "table_rows_per_s", bare, own);
}
BENCHMARK(PostRowsThroughTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zentra

BENCHMARK_MAIN();
