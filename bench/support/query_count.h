#pragma once
// Counts the queries a SQLite connection runs and the rows they give, so that a benchmark
// can check that its baseline did the same work as the code it measures before it prints
// their ratio.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>

namespace zentra::bench {

struct QueryCount {
    int queries = 0;  // statements that gave rows or were SELECTs
    std::int64_t rows = 0;
    bool operator==(const QueryCount&) const = default;
};

// Counts while it lives; the connection must outlive it.
class QueryCounter {
public:
    explicit QueryCounter(sqlite3* db) : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &QueryCounter::onEvent, this);
    }
    ~QueryCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    QueryCounter(const QueryCounter&) = delete;
    QueryCounter& operator=(const QueryCounter&) = delete;

    QueryCount count;

private:
    static int onEvent(unsigned event, void* self, void* statement, void*)
    {
        QueryCount& count = static_cast<QueryCounter*>(self)->count;
        if (event == SQLITE_TRACE_ROW)
            ++count.rows;
        else if (sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(statement))
                 && sqlite3_column_count(static_cast<sqlite3_stmt*>(statement)) > 0)
            ++count.queries;
        return 0;
    }

    sqlite3* m_db;
};

// Prints what both sides ran, or why a ratio is left out when they did not do the same
// work; returns whether they did.
inline bool SameQueries(const char* what, const QueryCount& measured, const QueryCount& baseline)
{
    if (measured == baseline) {
        std::printf("%s: %d queries giving %lld rows, the same on both sides\n", what, measured.queries,
                    static_cast<long long>(measured.rows));
        return true;
    }
    std::printf("%s: not compared, the baseline ran %d queries giving %lld rows where the measured side ran %d "
                "giving %lld\n",
                what, baseline.queries, static_cast<long long>(baseline.rows), measured.queries,
                static_cast<long long>(measured.rows));
    return false;
}

}  // namespace zentra::bench
