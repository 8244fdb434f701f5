// Reading and inserting through the dataset against bare SQLite calls on the same file,
// and a list's first page of a large result against bare SQLite's, in the same run: each
// figure is the dataset's rate as a share of the bare rate.

#include "bench/support/sqlite_baseline.h"
#include "platform/db/connection.h"
#include "platform/db/sql_dataset.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace zentra::db {
namespace {

using bench::Clock;
using bench::kInsertRows;
using bench::kReadRows;
using bench::kSelect;
using bench::seconds;

// The connection is declared after the directory, so it is destroyed first and the database file
// is no longer held by it when the directory is removed.
struct Fixture {
    QTemporaryDir dir;
    Connection db;

    Fixture()
    {
        db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("bench.mdb"));
        db.open();
        bench::FillBenchDatabase(db);
    }

    sqlite3* raw() { return bench::RawHandle(db); }
};

// Built on the first call and then shared by the three benchmarks. Each of them calls it before
// its comparison, so filling the database stays out of the rates.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The clock covers making the dataset, opening it and looking up its fields as well as the row
// loop. The rate divides the constant kReadRows, not a count of rows seen, so it holds only when
// the query returns exactly that many. Pass totals only for a checking run, since the adding falls
// inside the timed span.
double datasetRead(Connection& db, bench::ReadTotals* totals = nullptr)
{
    const auto start = Clock::now();
    SqlDataset q(&db);
    q.setCommandText(QString::fromLatin1(kSelect));
    q.open();
    // The fields are looked up once, and the same references are read again after each next().
    Field& id = q.field(0);
    Field& code = q.field(1);
    Field& name = q.field(2);
    Field& amount = q.field(3);
    Field& date = q.field(4);
    int64_t sum = 0;
    for (q.first(); !q.eof(); q.next()) {
        sum += id.asInteger();
        sum += code.asString().size();
        sum += name.asString().size();
        sum += int64_t(amount.asFloat());
        sum += int64_t(date.asFloat());
        if (totals)
            totals->add(id.asInteger(), amount.asFloat());  // the day number, as the platform reads dates
    }
    // Keeps the sum in use, so the compiler cannot drop the reads that feed it.
    benchmark::DoNotOptimize(sum);
    return kReadRows / seconds(start);
}

void ReadRowsThroughDataset(benchmark::State& state)
{
    Fixture& f = fixture();
    bench::ReadTotals bareSaw, ownSaw;
    bench::BareRead(f.raw(), &bareSaw);
    datasetRead(f.db, &ownSaw);
    // Equal totals are not enough: two reads that both stopped early would also agree, so the row
    // count is checked too.
    if (!(bareSaw == ownSaw) || bareSaw.rows != kReadRows) {
        state.SkipWithError("the two reads saw other rows: not compared");
        return;
    }
    bench::CompareToBare(
        state, "dataset_rows_per_s", [&] { return bench::BareRead(f.raw()); }, [&] { return datasetRead(f.db); });
}
BENCHMARK(ReadRowsThroughDataset)->Unit(benchmark::kMillisecond)->Iterations(5);

// One transaction spans all the rows, and its commit is inside the timed span. Without it SQLite
// would commit each row on its own, and the commits would dominate the figure.
double datasetInsert(Connection& db)
{
    const auto start = Clock::now();
    db.beginTrans();
    SqlDataset t(&db);
    t.setTableName("W");
    t.open();
    Field& code = t.fieldByName("CODE");
    Field& name = t.fieldByName("NAME");
    Field& amount = t.fieldByName("AMOUNT");
    // Row 3, for example, gets CODE "3", NAME "Όνομα 3" and AMOUNT 1.5.
    for (int i = 0; i < kInsertRows; ++i) {
        t.append();
        code.setAsString(QString::number(i));
        name.setAsString(QStringLiteral("Όνομα %1").arg(i));
        amount.setAsFloat(i * 0.5);
        t.post();
    }
    db.commitTrans();
    return kInsertRows / seconds(start);
}

void InsertRowsThroughDataset(benchmark::State& state)
{
    Fixture& f = fixture();
    // Each side starts from an empty W.
    const auto bare = [&] {
        f.db.execute("DELETE FROM W");
        return bench::BareInsert(f.raw());
    };
    const auto own = [&] {
        // Runs before datasetInsert starts its clock, so emptying the table is not counted in the
        // dataset's rate.
        f.db.execute("DELETE FROM W");
        return datasetInsert(f.db);
    };
    bench::CompareToBare(state, "dataset_rows_per_s", bare, own);
}
BENCHMARK(InsertRowsThroughDataset)->Unit(benchmark::kMillisecond)->Iterations(3);

// A list opened over all kReadRows rows shows its first page: the dataset's open and
// first forty rows against bare SQLite's prepare and first forty steps of the same query.
constexpr int kPageRows = 40;
// One pass reads up to 200 × 40 = 8,000 rows, but the rate counts opens, not rows.
constexpr int kOpens = 200;

double bareFirstPages(sqlite3* db)
{
    const auto start = Clock::now();
    int64_t sum = 0;
    for (int i = 0; i < kOpens; ++i) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
        // The row limit is tested before the step, so no forty-first row is fetched.
        for (int r = 0; r < kPageRows && sqlite3_step(st) == SQLITE_ROW; ++r) {
            sum += sqlite3_column_int64(st, 0);
            sum += sqlite3_column_bytes(st, 1) + sqlite3_column_bytes(st, 2);
            sum += int64_t(sqlite3_column_double(st, 3));
            sum += sqlite3_column_bytes(st, 4);
        }
        // The statement is usually dropped with rows still unread; finalizing it each round frees
        // it and ends its read before the next prepare.
        sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(sum);
    return kOpens / seconds(start);
}

double datasetFirstPages(Connection& db)
{
    const auto start = Clock::now();
    int64_t sum = 0;
    for (int i = 0; i < kOpens; ++i) {
        // Made afresh in each round, so its construction and destruction are timed, as the prepare
        // and finalize are on the bare side.
        SqlDataset q(&db);
        q.setCommandText(QString::fromLatin1(kSelect));
        q.open();
        Field& id = q.field(0);
        Field& code = q.field(1);
        Field& name = q.field(2);
        Field& amount = q.field(3);
        Field& date = q.field(4);
        for (int r = 0; r < kPageRows && !q.eof(); ++r, q.next()) {
            sum += id.asInteger();
            sum += code.asString().size() + name.asString().size();
            sum += int64_t(amount.asFloat());
            sum += int64_t(date.asFloat());
        }
    }
    benchmark::DoNotOptimize(sum);
    return kOpens / seconds(start);
}

void OpenListFirstPage(benchmark::State& state)
{
    Fixture& f = fixture();
    bench::CompareToBare(
        state, "dataset_pages_per_s", [&] { return bareFirstPages(f.raw()); }, [&] { return datasetFirstPages(f.db); });
}
BENCHMARK(OpenListFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zentra::db

BENCHMARK_MAIN();
