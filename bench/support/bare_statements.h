#pragma once
// The least a hand-written program on SQLite does to write rows: each statement prepared
// once and kept, its values bound by their own types, the key of an insert taken from the
// connection, one BEGIN IMMEDIATE ... COMMIT where the system uses one transaction. The
// bare side of the benchmarks that write.

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace zentra::bench {

using BareValue = std::variant<std::int64_t, double, std::string_view, std::nullptr_t>;

class BareStatements {
public:
    explicit BareStatements(sqlite3* db) : m_db(db) {}
    ~BareStatements()
    {
        for (auto& [sql, statement] : m_statements)
            sqlite3_finalize(statement);
    }
    BareStatements(const BareStatements&) = delete;
    BareStatements& operator=(const BareStatements&) = delete;

    // Runs `sql` with `values` bound in order (?1, ?2 ... or :NAME in the order they
    // appear); false when SQLite refused it.
    bool run(const char* sql, std::initializer_list<BareValue> values = {})
    {
        sqlite3_stmt* statement = prepared(sql);
        if (!statement)
            return false;
        bind(statement, values);
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    // The first column of the first row as an integer (0 when none).
    std::int64_t integer(const char* sql, std::initializer_list<BareValue> values = {})
    {
        sqlite3_stmt* statement = prepared(sql);
        if (!statement)
            return 0;
        bind(statement, values);
        const std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
        sqlite3_reset(statement);
        return value;
    }
    std::int64_t lastKey() const { return sqlite3_last_insert_rowid(m_db); }
    // Rows the last write changed.
    int changes() const { return sqlite3_changes(m_db); }
    bool begin() { return run("BEGIN IMMEDIATE"); }
    bool commit() { return run("COMMIT"); }

private:
    sqlite3_stmt* prepared(const char* sql)
    {
        sqlite3_stmt*& statement = m_statements[sql];
        if (!statement
            && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
        return statement;
    }
    static void bind(sqlite3_stmt* statement, std::initializer_list<BareValue> values)
    {
        int index = 1;
        for (const BareValue& value : values) {
            if (const auto* integer = std::get_if<std::int64_t>(&value))
                sqlite3_bind_int64(statement, index, *integer);
            else if (const auto* real = std::get_if<double>(&value))
                sqlite3_bind_double(statement, index, *real);
            else if (const auto* text = std::get_if<std::string_view>(&value))
                sqlite3_bind_text(statement, index, text->data(), int(text->size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(statement, index);
            ++index;
        }
    }

    sqlite3* m_db;
    // By the text's address: each statement of a program is one literal.
    std::map<const char*, sqlite3_stmt*> m_statements;
};

}  // namespace zentra::bench
