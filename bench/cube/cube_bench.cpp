// The cube over 1,000,000 facts with two dimensions (the customer's country, the month of
// the order date) and two measures (the sum and the count of order values) against one
// GROUP BY of the same rows in an in-memory SQLite database, in the same run. The figure
// is the cube's build time over the query's; the bytes the facts and the cells take per
// fact row are printed beside it. Both sides' totals per country and month are compared
// first, and no ratio is printed when they differ.

#include "bench/support/ratio_reporter.h"
#include "cube/cube.h"
#include "platform/base/day_number.h"

#include <QDate>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace zentra::cube {
namespace {

constexpr int kFacts = 1'000'000;
constexpr int kCountries = 40;

struct Fixture {
    FactTable facts;
    sqlite3* db = nullptr;

    Fixture()
    {
        FactColumn& country = facts.addColumn("COUNTRY", FactKind::Text);
        FactColumn& date = facts.addColumn("ODATE", FactKind::Date);
        FactColumn& value = facts.addColumn("TOTAL", FactKind::Number);
        for (FactColumn* c : {&country, &date, &value})
            c->reserve(kFacts);
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE FACTS (COUNTRY TEXT, ODATE REAL, TOTAL REAL); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO FACTS VALUES (?, ?, ?)", -1, &insert, nullptr);
        std::mt19937 random(41);
        const double first = daynum::fromDate(QDate(2024, 1, 1));
        for (int i = 0; i < kFacts; ++i) {
            const QByteArray name = "Country " + QByteArray::number(int(random() % kCountries));
            const double day = first + double(random() % 1096);
            const double total = double(random() % 100000) / 100;
            country.appendText(QString::fromLatin1(name));
            date.appendNumber(day);
            value.appendNumber(total);
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 2, day);
            sqlite3_bind_double(insert, 3, total);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Fixture() { sqlite3_close(db); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::unique_ptr<Cube> buildCube()
{
    auto cube =
        std::make_unique<Cube>(fixture().facts,
                               std::vector<DimensionSpec>{DimensionFromOptions("COUNTRY", "type=row"),
                                                          DimensionFromOptions("ODATE", "type=column;wrapto=months")},
                               std::vector<MeasureSpec>{MeasureFromOptions("TOTAL", "calctype=summa"),
                                                        MeasureFromOptions("TOTAL", "calctype=count")});
    cube->Build();
    return cube;
}

// Country and month (the day numbers count from 1899-12-30, Julian day 2415018.5).
const char* const kGroupBy =
    "SELECT COUNTRY, CAST(strftime('%m', ODATE + 2415018.5) AS INTEGER) AS M, SUM(TOTAL), COUNT(TOTAL) "
    "FROM FACTS GROUP BY COUNTRY, M";

using Totals = std::map<std::pair<std::string, int>, std::pair<double, qint64>>;

Totals groupBy()
{
    Totals totals;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(fixture().db, kGroupBy, -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW)
        totals[{reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), sqlite3_column_int(query, 1)}] = {
            sqlite3_column_double(query, 2), sqlite3_column_int64(query, 3)};
    sqlite3_finalize(query);
    return totals;
}

void BuildCube(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(buildCube());
}
BENCHMARK(BuildCube)->Unit(benchmark::kMillisecond)->Iterations(3);

void SqliteGroupBy(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(groupBy());
}
BENCHMARK(SqliteGroupBy)->Unit(benchmark::kMillisecond)->Iterations(3);

// Whether the cube's cells hold what the GROUP BY gave, and the cube's bytes per row.
bool sameTotals(qsizetype& cubeBytes)
{
    const std::unique_ptr<Cube> cube = buildCube();
    cubeBytes = cube->Bytes();
    const Totals totals = groupBy();
    if (qsizetype(totals.size()) != cube->CellCount())
        return false;
    for (const auto& [key, expected] : totals) {
        const int country = cube->ItemIndex(0, QString::fromStdString(key.first));
        const int month = key.second - 1;  // the month items run January to December, all present
        const std::optional<double> sum = cube->Value(0, {country, month});
        const std::optional<double> count = cube->Value(1, {country, month});
        if (country < 0 || !sum || !count || std::abs(*sum - expected.first) > 1e-6 * std::abs(expected.first)
            || qint64(*count) != expected.second)
            return false;
    }
    return true;
}

}  // namespace
}  // namespace zentra::cube

int main(int argc, char** argv)
{
    using namespace zentra::cube;
    qsizetype cubeBytes = 0;
    const bool comparable = sameTotals(cubeBytes);
    std::printf("facts: %d rows, %.1f bytes per row held by column; cells: %.3f bytes per row\n", kFacts,
                double(fixture().facts.bytes()) / kFacts, double(cubeBytes) / kFacts);
    if (!comparable)
        std::printf("the cube's cells differ from the GROUP BY's rows: no ratio\n");
    return zentra::bench::RunAndPrintRatio(argc, argv, "BuildCube", "SqliteGroupBy", "cube_build_vs_group_by",
                                           comparable);
}
