// The cube over 1,000,000 facts with two dimensions (the customer's country, the month of
// the order date) and two measures (the sum and the count of order values) against a
// plain C++ loop that keeps the same facts in vectors and sums them into a map by country
// and month, in the same run. Both sides are timed from the facts' load (the same source
// rows, made once beforehand) to their totals, so the figure is the cube's load and build over
// the loop's; the bytes the facts and the cells take per fact row are printed beside it.
// Both sides' totals per country and month are compared first, and no ratio is printed
// when they differ.

#include "bench/support/ratio_reporter.h"
#include "cube/cube.h"
#include "platform/base/day_number.h"

#include <QDate>
#include <QHash>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace zentra::cube {
namespace {

constexpr int kFacts = 1'000'000;
constexpr int kCountries = 40;

// The source rows both sides load, made once before any timing: a country's name, a day
// number and an order value.
struct SourceRow {
    QString country;
    double day;
    double total;
};

const std::vector<SourceRow>& sourceRows()
{
    static const std::vector<SourceRow> rows = [] {
        std::vector<SourceRow> made;
        made.reserve(kFacts);
        std::mt19937 random(41);
        const double first = daynum::fromDate(QDate(2024, 1, 1));
        for (int i = 0; i < kFacts; ++i) {
            const int country = int(random() % kCountries);
            const double day = first + double(random() % 1096);
            const double total = double(random() % 100000) / 100;
            made.push_back({QStringLiteral("Country %1").arg(country), day, total});
        }
        return made;
    }();
    return rows;
}

template <typename Take>
void generateFacts(Take take)
{
    for (const SourceRow& row : sourceRows())
        take(row.country, row.day, row.total);
}

struct Loaded {
    FactTable facts;
    std::unique_ptr<Cube> cube;
};

std::unique_ptr<Loaded> loadAndBuildCube()
{
    auto loaded = std::make_unique<Loaded>();
    FactColumn& country = loaded->facts.addColumn("COUNTRY", FactKind::Text);
    FactColumn& date = loaded->facts.addColumn("ODATE", FactKind::Date);
    FactColumn& value = loaded->facts.addColumn("TOTAL", FactKind::Number);
    for (FactColumn* c : {&country, &date, &value})
        c->reserve(kFacts);
    generateFacts([&](const QString& name, double day, double total) {
        country.appendText(name);
        date.appendNumber(day);
        value.appendNumber(total);
    });
    loaded->cube =
        std::make_unique<Cube>(loaded->facts,
                               std::vector<DimensionSpec>{DimensionFromOptions("COUNTRY", "type=row"),
                                                          DimensionFromOptions("ODATE", "type=column;wrapto=months")},
                               std::vector<MeasureSpec>{MeasureFromOptions("TOTAL", "calctype=summa"),
                                                        MeasureFromOptions("TOTAL", "calctype=count")});
    loaded->cube->Build();
    return loaded;
}

using Totals = std::map<std::pair<QString, int>, std::pair<double, qint64>>;

// The baseline: the facts kept in plain vectors, then one pass that sums each into its
// country's and month's cell.
Totals plainLoop()
{
    std::vector<QString> countries;
    std::vector<double> days, totals;
    for (auto* v : {&days, &totals})
        v->reserve(kFacts);
    countries.reserve(kFacts);
    generateFacts([&](const QString& name, double day, double total) {
        countries.push_back(name);
        days.push_back(day);
        totals.push_back(total);
    });
    QHash<QString, int> countryIndex;
    std::vector<std::pair<double, qint64>> cells;
    for (size_t i = 0; i < countries.size(); ++i) {
        const auto found = countryIndex.constFind(countries[i]);
        const int c = found != countryIndex.cend() ? *found : int(countryIndex.size());
        if (found == countryIndex.cend()) {
            countryIndex.insert(countries[i], c);
            cells.resize(cells.size() + 12);
        }
        auto& cell = cells[size_t(c) * 12 + size_t(daynum::toDate(days[i]).month() - 1)];
        cell.first += totals[i];
        ++cell.second;
    }
    Totals result;
    for (auto it = countryIndex.cbegin(); it != countryIndex.cend(); ++it)
        for (int m = 0; m < 12; ++m)
            if (const auto& cell = cells[size_t(it.value()) * 12 + size_t(m)]; cell.second > 0)
                result[{it.key(), m + 1}] = cell;
    return result;
}

void LoadAndBuildCube(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(loadAndBuildCube());
}
BENCHMARK(LoadAndBuildCube)->Unit(benchmark::kMillisecond)->Iterations(3);

void PlainLoop(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plainLoop());
}
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// Whether the cube's cells hold what the GROUP BY gave, and the cube's bytes per row.
bool sameTotals(qsizetype& cubeBytes, qsizetype& factBytes)
{
    const std::unique_ptr<Loaded> loaded = loadAndBuildCube();
    const Cube* cube = loaded->cube.get();
    cubeBytes = cube->Bytes();
    factBytes = loaded->facts.bytes();
    const Totals totals = plainLoop();
    if (qsizetype(totals.size()) != cube->CellCount())
        return false;
    for (const auto& [key, expected] : totals) {
        const int country = cube->ItemIndex(0, key.first);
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
    qsizetype cubeBytes = 0, factBytes = 0;
    const bool comparable = sameTotals(cubeBytes, factBytes);
    std::printf("facts: %d rows, %.1f bytes per row held by column; cells: %.3f bytes per row\n", kFacts,
                double(factBytes) / kFacts, double(cubeBytes) / kFacts);
    if (!comparable)
        std::printf("the cube's cells differ from the plain loop's totals: no ratio\n");
    return zentra::bench::RunAndPrintRatio(argc, argv, "LoadAndBuildCube", "PlainLoop",
                                           "cube load and build / plain C++ loop (aim <= 2.00)", comparable);
}
