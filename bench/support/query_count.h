#pragma once
// Counts the queries a SQLite connection runs and the rows they give, so that a benchmark
// can check that its baseline did the same work as the code it measures before it prints
// their ratio.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// Records the text of each query a SQLite connection runs (those QueryCounter counts), with
// its bound values written in, so that a baseline can run the very same statements bare.
class QueryRecorder {
public:
    explicit QueryRecorder(sqlite3* db) : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &QueryRecorder::onEvent, this);
    }
    ~QueryRecorder() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    QueryRecorder(const QueryRecorder&) = delete;
    QueryRecorder& operator=(const QueryRecorder&) = delete;

    std::vector<std::string> queries;

private:
    static int onEvent(unsigned, void* self, void* statement, void* text)
    {
        auto* st = static_cast<sqlite3_stmt*>(statement);
        // A trigger's statement is reported by a comment line: not a query of its own.
        if (static_cast<const char*>(text)[0] == '-' || !sqlite3_stmt_readonly(st) || sqlite3_column_count(st) == 0)
            return 0;
        char* expanded = sqlite3_expanded_sql(st);
        static_cast<QueryRecorder*>(self)->queries.emplace_back(expanded ? expanded : sqlite3_sql(st));
        sqlite3_free(expanded);
        return 0;
    }

    sqlite3* m_db;
};

// Runs each query bare, in a transaction of its own, reading every value of every row;
// returns the rows read.
inline std::int64_t RunBare(sqlite3* db, const std::vector<std::string>& queries)
{
    std::int64_t rows = 0;
    for (const std::string& sql : queries) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr) == SQLITE_OK) {
            const int columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < columns; ++c)
                    sqlite3_column_text(st, c);
            }
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    return rows;
}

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
