// The guard a locked row's table carries, on a real SQLite connection: while a request runs
// with another session's locked rows, every statement that would write one of them (its old
// row or its new one) is refused with its holder's name, whatever case the lock or the
// statement spells the table in; every other row, and everything outside a request, passes.

#include "remote/locked_row_triggers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace zentra {
namespace {

class RecordLockGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        InstallLockedRowFunction(db);
        // As the request's scope sets it: a row a conflict removes fires the delete guard.
        ASSERT_EQ(run("PRAGMA recursive_triggers = 1"), "");
        // "ORDER" and "GROUP" are words of SQL: the guard must quote the names it is given.
        for (const char* sql :
             {"CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, NAME TEXT UNIQUE)",
              "INSERT INTO ITEMS VALUES (7, 'seven'), (8, 'eight')",
              "CREATE TABLE \"ORDER\" (\"GROUP\" TEXT PRIMARY KEY, NAME TEXT)",
              "INSERT INTO \"ORDER\" VALUES ('7', 'seven'), ('8', 'eight')",
              "CREATE TABLE OTHER (ID INTEGER PRIMARY KEY, NAME TEXT)", "INSERT INTO OTHER VALUES (7, 'seven')"})
            ASSERT_EQ(run(sql), "") << sql;
        for (const auto& [table, key] : {std::pair{"items", "ID"}, std::pair{"ORDER", "GROUP"}})
            for (const QString& sql : LockedTableGuard(table, key))
                ASSERT_EQ(run(sql.toUtf8().constData()), "") << sql.toStdString();
    }
    void TearDown() override { sqlite3_close(db); }

    // The error the statement met, empty when it ran.
    std::string run(const char* sql)
    {
        char* error = nullptr;
        sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const std::string text = error ? error : "";
        sqlite3_free(error);
        return text;
    }

    sqlite3* db = nullptr;
};

TEST_F(RecordLockGuard, RefusesEveryWriteOfALockedRowAndNoOther)
{
    const std::string items = "Record 7 of items is locked by user Maria";
    const std::string order = "Record 7 of ORDER is locked by user Nikos";
    const struct {
        const char* sql;
        std::string error;
    } cases[] = {
        {"UPDATE ITEMS SET NAME = 'x' WHERE ID = 7", items},
        {"update items set name = 'x' where id = 7", items},
        {"UPDATE main.\"Items\" SET NAME = 'x' WHERE ID = 7", items},
        {"DELETE FROM ITEMS WHERE ID = 7", items},
        {"INSERT OR REPLACE INTO ITEMS (ID, NAME) VALUES (7, 'x')", items},
        {"REPLACE INTO ITEMS (ID, NAME) VALUES (7, 'x')", items},
        // The locked row's key moved away (its old row) or another row moved onto it (the new).
        {"UPDATE ITEMS SET ID = 9 WHERE ID = 7", items},
        {"UPDATE OR REPLACE ITEMS SET ID = 7 WHERE ID = 8", items},
        // Another row taking the locked one's unique name removes it.
        {"INSERT OR REPLACE INTO ITEMS (ID, NAME) VALUES (9, 'seven')", items},
        {"UPDATE OR REPLACE ITEMS SET NAME = 'seven' WHERE ID = 8", items},
        // A locked key no row has yet: no row may take it.
        {"INSERT INTO ITEMS (ID, NAME) VALUES (12, 'twelve')", "Record 12 of ITEMS is locked by user Anna"},
        {"UPDATE ITEMS SET ID = 12 WHERE ID = 8", "Record 12 of ITEMS is locked by user Anna"},
        {"UPDATE \"ORDER\" SET NAME = 'x' WHERE \"GROUP\" = '7'", order},
        {"DELETE FROM \"ORDER\" WHERE \"GROUP\" = '7'", order},
        {"INSERT OR REPLACE INTO \"ORDER\" VALUES ('7', 'x')", order},
        {"UPDATE ITEMS SET NAME = 'x' WHERE ID = 8", ""},
        {"DELETE FROM ITEMS WHERE ID = 8", ""},
        {"INSERT INTO ITEMS (ID, NAME) VALUES (9, 'nine')", ""},
        {"UPDATE ITEMS SET ID = 10 WHERE ID = 8", ""},
        {"UPDATE \"ORDER\" SET NAME = 'x' WHERE \"GROUP\" = '8'", ""},
        // The same key in a table without a lock.
        {"UPDATE OTHER SET NAME = 'x' WHERE ID = 7", ""},
        {"DELETE FROM OTHER WHERE ID = 7", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        ASSERT_EQ(run("SAVEPOINT c"), "");
        {
            const LockedRowsScope scope(
                {{"items", "ID", "7", "Maria"}, {"ORDER", "GROUP", "7", "Nikos"}, {"ITEMS", "ID", "12", "Anna"}});
            EXPECT_EQ(run(c.sql), c.error);
        }
        // Outside the request the same statement passes.
        ASSERT_EQ(run("ROLLBACK TO c"), "");
        EXPECT_EQ(run(c.sql), "");
        ASSERT_EQ(run("ROLLBACK TO c"), "");
        ASSERT_EQ(run("RELEASE c"), "");
    }
}

// A scope within another gives the outer set back as it ends; the inner set is its own.
TEST_F(RecordLockGuard, AnInnerRequestsSetEndsWithIt)
{
    const LockedRowsScope outer({{"ITEMS", "ID", "7", "Maria"}});
    {
        const LockedRowsScope inner({{"ITEMS", "ID", "8", "Nikos"}});
        EXPECT_EQ(run("UPDATE ITEMS SET NAME = 'x' WHERE ID = 7"), "");
        EXPECT_EQ(run("UPDATE ITEMS SET NAME = 'y' WHERE ID = 8"), "Record 8 of ITEMS is locked by user Nikos");
    }
    EXPECT_EQ(run("UPDATE ITEMS SET NAME = 'z' WHERE ID = 7"), "Record 7 of ITEMS is locked by user Maria");
    EXPECT_EQ(run("UPDATE ITEMS SET NAME = 'y' WHERE ID = 8"), "");
}

TEST(RecordLockGuardNames, NamesThatAreNoPlainNamesMakeNoGuard)
{
    const struct {
        const char* table;
        const char* key;
        bool guarded;
    } cases[] = {
        {"ITEMS", "ID", true},
        {"_items2", "Id_1", true},
        {"ITEMS\" WHEN 1 BEGIN DELETE FROM ITEMS; END --", "ID", false},
        {"ITEMS", "ID) OR (1", false},
        {"", "ID", false},
        {"ITEMS", "", false},
        {"2ITEMS", "ID", false},
        {"ITEMS", "ID\"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LockedTableGuard(c.table, c.key).size(), c.guarded ? 3 : 0) << c.table << " / " << c.key;
    // The guard's name is the table's in any case.
    EXPECT_EQ(LockedTableGuardName("items"), LockedTableGuardName("ITEMS"));
}

}  // namespace
}  // namespace zentra
