#pragma once
// The same file read and written with bare sqlite3 calls: the baseline every data-layer
// benchmark divides its own rate by, measured in the same run.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace zentra::db {
class Connection;
}

namespace zentra::bench {

inline constexpr int kReadRows = 100'000;
inline constexpr int kInsertRows = 10'000;
// The rows every reader reads: ID, CODE, NAME, AMOUNT, D of table T.
inline constexpr const char* kSelect = "SELECT ID, CODE, NAME, AMOUNT, D FROM T";

// The calling thread's CPU time: the rates of both sides stay comparable on a machine
// other work shares, where the wall time of either side swings with the load.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
    }
};
double seconds(Clock::time_point since);

// What a read of kSelect saw, for checking that two readers read the same rows.
struct ReadTotals {
    std::int64_t rows = 0, ids = 0, amounts = 0;
    void add(std::int64_t id, double amount)
    {
        ++rows;
        ids += id;
        amounts += std::int64_t(amount);
    }
    bool operator==(const ReadTotals&) const = default;
};

// Creates T with kReadRows rows (Greek names, dates) and the empty insert target W on an
// open connection of the embedded provider.
void FillBenchDatabase(db::Connection& db);
sqlite3* RawHandle(db::Connection& db);

// Rows per second of the bare loops: reading kSelect (what it saw into `totals`), and
// inserting kInsertRows rows into W in one transaction with a prepared statement.
double BareRead(sqlite3* db, ReadTotals* totals = nullptr);
double BareInsert(sqlite3* db);

// The body of a benchmark that measures a layer's rate (`own`, rows per second) against the
// bare rate of the same work (`bare`), both in every iteration; reports the best rate of
// each side and their ratio (aim: at least 0.5).
template <typename Bare, typename Own>
void CompareToBare(benchmark::State& state, const char* ownCounter, Bare bare, Own own)
{
    double bestBare = 0, bestOwn = 0;
    for (auto _ : state) {
        bestBare = std::max(bestBare, double(bare()));
        bestOwn = std::max(bestOwn, double(own()));
    }
    state.counters["bare_rows_per_s"] = bestBare;
    state.counters[ownCounter] = bestOwn;
    state.counters["ratio_to_bare"] = bestBare > 0 ? bestOwn / bestBare : 0;
    state.SetLabel("aim: ratio_to_bare >= 0.50");
}

}  // namespace zentra::bench
