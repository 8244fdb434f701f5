#pragma once
// The same file read and written with bare sqlite3 calls: the baseline every data-layer
// benchmark divides its own rate by, measured in the same run.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

namespace zentra::db {
class Connection;
}

namespace zentra::bench {

inline constexpr int kReadRows = 100'000;
inline constexpr int kInsertRows = 10'000;
// The rows every reader reads: ID, CODE, NAME, AMOUNT, D of table T.
inline constexpr const char* kSelect = "SELECT ID, CODE, NAME, AMOUNT, D FROM T";

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point since);

// Creates T with kReadRows rows (Greek names, dates) and the empty insert target W on an
// open connection of the embedded provider.
void FillBenchDatabase(db::Connection& db);
sqlite3* RawHandle(db::Connection& db);

// Rows per second of the bare loops: reading kSelect, and inserting kInsertRows rows into W
// in one transaction with a prepared statement.
double BareRead(sqlite3* db);
double BareInsert(sqlite3* db);

// The body of a benchmark that measures a layer's rate (`own`, rows per second) against the
// bare rate of the same work (`bare`), both in every iteration; reports both rates and the
// last ratio (aim: at least 0.5).
template <typename Bare, typename Own>
void CompareToBare(benchmark::State& state, const char* ownCounter, Bare bare, Own own)
{
    double ratio = 0;
    for (auto _ : state) {
        const double bareRate = bare();
        const double ownRate = own();
        ratio = ownRate / bareRate;
        state.counters["bare_rows_per_s"] = bareRate;
        state.counters[ownCounter] = ownRate;
    }
    state.counters["ratio_to_bare"] = ratio;
}

}  // namespace zentra::bench
