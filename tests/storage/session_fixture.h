#pragma once
// An application object with one installed application on a real SQLite database file
// (or, for the ODBC runs, the SQLite ODBC driver), its main session context taken from
// the pool, and a dictionary of two tables created in the database through queries:
//   CUST (CUST_ID counter key, CODE, NAME, AMOUNT), indexes CUST_KEY and CUST_CODE;
//   ITEM (ICODE text key, DESCR), index ITEM_KEY.

#include "application/appl.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/schema/schema_model.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {

// The SQLite ODBC driver's library, or empty when it is not installed.
QString SqliteOdbcDriver();

class SessionFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the connection string of the application (for checks from outside).
    QString connectionString() const { return server->DbConnection; }
    // Rows of a query on a second, independent connection.
    int countOutside(const QString& table);
    // The rows of a query on a second connection, "|" between values, "<null>" for NULL.
    QStringList rowsOutside(const QString& sql);

    bool odbc = false;  // set by subclasses before SetUp
    QTemporaryDir dir;
    TDAppl app;
    TZServer* server = nullptr;
    std::unique_ptr<TSessionPool> pool;
    TZThread* ctx = nullptr;  // the main context, taken from the pool
    std::shared_ptr<TRdb> schema;
    QStringList traces;
};

}  // namespace zentra::test
