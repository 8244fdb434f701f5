// The ODBC provider against a real SQL Server, when ZENTRA_TEST_MSSQL names a connection
// (an ADO-style "Provider=SQLOLEDB;Data Source=...;Initial Catalog=...;User ID=...;
// Password=..." or an ODBC string); skipped otherwise.

#include "platform/db/connection.h"
#include "platform/db/sql_dataset.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace zentra::db {
namespace {

TEST(MssqlProvider, CreatesInsertsReadsAndEdits)
{
    const QString cs = qEnvironmentVariable("ZENTRA_TEST_MSSQL");
    if (cs.isEmpty())
        GTEST_SKIP() << "ZENTRA_TEST_MSSQL names no SQL Server connection";
    Connection db;
    db.setConnectionString(cs);
    db.open();
    // Id128 text is 32 hex digits without braces or dashes, so its first 12 make a plain name, and
    // runs sharing a database get tables of their own.
    const QString table = "ZT_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    db.execute("CREATE TABLE [" + table
               + "] ([ID] INT IDENTITY (1,1) NOT NULL PRIMARY KEY, [NAME] NVARCHAR(40), [D] DATETIME)");
    // Drops the table on an early exit by exception too. Declared after db and before q, it is
    // destroyed once the dataset is gone and while the connection still exists.
    struct Drop {
        Connection& db;
        QString t;
        ~Drop() { db.execute("DROP TABLE [" + t + "]"); }
    } drop{db, table};
    Parameters p;
    p.refresh({"N", "D"});
    p.setValue("N", QStringLiteral("Αθήνα"));
    // A whole minute: DATETIME keeps steps of 1/300 second, so a finer time could come back
    // rounded and fail the equality below.
    p.setValue("D", QDateTime(QDate(2026, 12, 13), QTime(8, 30)));
    EXPECT_EQ(db.execute("INSERT INTO [" + table + "] (NAME, D) VALUES (:N, :D)", &p), 1);
    // IDENTITY (1,1) numbers the new table's first row 1.
    EXPECT_EQ(db.lastIdentity(), 1);
    SqlDataset q(&db);
    q.setTableName(table);
    q.open();
    EXPECT_EQ(q.fieldByName("ID").typeCode(), 14);
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("Αθήνα"));
    EXPECT_EQ(q.fieldByName("D").asDateTime(), QDateTime(QDate(2026, 12, 13), QTime(8, 30)));
    q.edit();
    q.fieldByName("NAME").setAsString("x");
    q.post();
    // Without this the check could pass on the dataset's own edited row, whatever the server
    // stored.
    q.requery();
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("x"));
}

}  // namespace
}  // namespace zentra::db
