// Bounded statements through each provider: a statement that would run for ever is stopped
// at its time limit or by another thread, a result beyond its rows or bytes is refused as
// it grows, and the connection serves the next statement as before.

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_dataset.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zentra::db {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts without end: one row that is never reached, or rows without end.
const QString kEndlessCount =
    QStringLiteral("WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT MAX(X) AS M FROM C");
const QString kEndlessRows =
    QStringLiteral("WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT X FROM C");

struct ProviderCase {
    const char* name;
    bool odbc;
};

class StatementBoundsTest : public ::testing::TestWithParam<ProviderCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("data.db");
        if (GetParam().odbc) {
            const char* driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
            if (!QFileInfo::exists(QString::fromLatin1(driver)))
                GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
            db.setConnectionString(QStringLiteral("DRIVER=%1;Database=%2").arg(QString::fromLatin1(driver), file));
        } else {
            db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file);
        }
        db.open();
        db.execute("CREATE TABLE T (ID INTEGER, NAME VARCHAR(40))");
        for (int i = 1; i <= 20; ++i)
            db.execute(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (%1, 'name %1')").arg(i));
    }

    // The failure of opening `sql`, empty when it opened.
    QString openFailure(const QString& sql)
    {
        SqlDataset query(&db);
        query.setCommandText(sql);
        try {
            query.open();
        } catch (const EDatabaseError& e) {
            return e.message();
        }
        return {};
    }

    int count()
    {
        SqlDataset query(&db);
        query.setCommandText("SELECT COUNT(*) AS N FROM T");
        query.open();
        return query.fieldByName("N").asInteger();
    }

    QTemporaryDir dir;
    Connection db;
};

TEST_P(StatementBoundsTest, AnEndlessStatementStopsAtItsTimeLimit)
{
    if (GetParam().odbc)
        GTEST_SKIP() << "the SQLite ODBC driver reads a whole result at its execute and keeps no query time-out";
    db.setStatementBounds({300, 0, 0});
    // Rows without end, and one row never reached.
    for (const QString& sql : {kEndlessRows, kEndlessCount}) {
        SCOPED_TRACE(sql.toStdString());
        const Clock::time_point started = Clock::now();
        const QString failure = openFailure(sql);
        EXPECT_TRUE(failure.contains("time limit")) << failure.toStdString();
        // A hundred times the limit: ample for a loaded machine, short of a limit taken in
        // seconds rather than milliseconds.
        EXPECT_LT(Clock::now() - started, 30s);
    }
    EXPECT_EQ(count(), 20) << "the connection serves the next statement";
    db.setStatementBounds({});
    EXPECT_EQ(count(), 20);
}

// Past its limit a statement delivers no more rows, whichever provider runs it (the ODBC
// one also hands the limit to the database as the statement's query time-out).
TEST_P(StatementBoundsTest, AStatementPastItsTimeLimitDeliversNoMoreRows)
{
    db.setStatementBounds({100, 0, 0});
    const Clock::time_point started = Clock::now();
    const QString failure = openFailure("SELECT A.ID, (SELECT COUNT(*) FROM T AS B, T AS C, T AS D, T AS E, T AS F "
                                        "WHERE B.ID >= A.ID) AS N FROM T AS A");
    if (failure.isEmpty() && Clock::now() - started < 100ms)
        GTEST_SKIP() << "the statement ran faster than its limit";
    EXPECT_TRUE(failure.contains("time limit")) << failure.toStdString();
}

// New bounds replace the old ones whole: a bound of 0 is none, not "keep the old one".
TEST_P(StatementBoundsTest, ABoundOfNoneClearsTheOldOne)
{
    const QString counting = QStringLiteral(
        "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 300000) SELECT MAX(X) AS M FROM C");
    if (!GetParam().odbc) {
        db.setStatementBounds({1, 0, 0});
        EXPECT_TRUE(openFailure(counting).contains("time limit"));
        db.setStatementBounds({0, 0, 0});
        EXPECT_EQ(openFailure(counting), QString());
    }
    db.setStatementBounds({0, 5, 0});
    EXPECT_FALSE(openFailure("SELECT * FROM T").isEmpty());
    db.setStatementBounds({0, 0, 0});
    EXPECT_EQ(openFailure("SELECT * FROM T"), QString());
    db.setStatementBounds({0, 0, 1000});
    EXPECT_FALSE(openFailure("SELECT ID, ZEROBLOB(10000) AS B FROM T").isEmpty());
    db.setStatementBounds({0, 0, 0});
    EXPECT_EQ(openFailure("SELECT ID, ZEROBLOB(10000) AS B FROM T"), QString());
}

TEST_P(StatementBoundsTest, AStatementStopsWhenAnotherThreadAsks)
{
    if (GetParam().odbc)
        GTEST_SKIP() << "the SQLite ODBC driver does not cancel a running statement";
    std::thread stopper([this] {
        std::this_thread::sleep_for(200ms);
        db.interrupt();
    });
    const Clock::time_point started = Clock::now();
    const QString failure = openFailure(kEndlessCount);
    stopper.join();
    EXPECT_TRUE(failure.contains("abandoned")) << failure.toStdString();
    EXPECT_LT(Clock::now() - started, 30s);
    EXPECT_FALSE(openFailure("SELECT * FROM T").isEmpty()) << "a stopped connection runs nothing more";
    db.resume();
    EXPECT_EQ(count(), 20);
}

TEST_P(StatementBoundsTest, AResultBeyondItsRowsOrBytesIsRefused)
{
    const struct {
        const char* name;
        StatementBounds bounds;
        const char* sql;
        const char* refusal;  // none: it opens
    } cases[] = {
        {"at the row limit", {0, 20, 0}, "SELECT * FROM T", nullptr},
        {"beyond the row limit", {0, 19, 0}, "SELECT * FROM T", "more than 19 rows"},
        {"endless rows",
         {0, 1000, 0},
         "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT X FROM C",
         "more than 1000 rows"},
        {"within the bytes", {0, 0, 64 * 1024}, "SELECT * FROM T", nullptr},
        {"beyond the bytes", {0, 0, 64 * 1024}, "SELECT ID, ZEROBLOB(10000) AS B FROM T", "more than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (GetParam().odbc && QByteArray(c.name) == "endless rows")
            continue;  // the SQLite ODBC driver would read them all at its execute
        db.setStatementBounds(c.bounds);
        const QString failure = openFailure(c.sql);
        if (c.refusal)
            EXPECT_TRUE(failure.contains(c.refusal)) << failure.toStdString();
        else
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Providers, StatementBoundsTest,
                         ::testing::Values(ProviderCase{"Sqlite", false}, ProviderCase{"OdbcSqliteDriver", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zentra::db
