// The service statements a session runs row after row go through one query it keeps per
// statement text: each run must read the rows of its own values and the columns the table
// has now, and leave no statement open behind it.

#include "platform/db/connection.h"
#include "platform/db/sqlite_driver.h"
#include "session_fixture.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"

#include <sqlite3.h>

namespace zentra::test {
namespace {

using ServiceQueries = SessionFixture;

TEST_F(ServiceQueries, AStatementRunAgainReadsItsNewValuesAndTheTableAsItIsNow)
{
    for (const QStringList& customer : {QStringList{"C1", "Anna"}, {"C2", "Boris"}, {"C3", "Chen"}})
        ExecuteStatement(ctx, "INSERT INTO CUST (CODE, NAME) VALUES (:C, :N)", customer);
    const QString byCode = "SELECT NAME FROM CUST WHERE CODE = :C";
    EXPECT_EQ(QueryValue(ctx, byCode, {"C2"}), "Boris");
    EXPECT_EQ(QueryValue(ctx, byCode, {"C1"}), "Anna");
    EXPECT_EQ(QueryValue(ctx, byCode, {"C9"}), "");
    EXPECT_EQ(QueryRows(ctx, byCode, {"C3"}), (QList<ServiceRow>{{{"NAME", "Chen"}}}));

    const QString everything = "SELECT * FROM ITEM";
    ExecuteStatement(ctx, "INSERT INTO ITEM (ICODE, DESCR) VALUES ('I1', 'Bolt')");
    EXPECT_EQ(QueryFirstRow(ctx, everything), (ServiceRow{{"ICODE", "I1"}, {"DESCR", "Bolt"}}));
    ExecuteStatement(ctx, "ALTER TABLE ITEM ADD COLUMN PRICE VARCHAR(10)");
    ExecuteStatement(ctx, "UPDATE ITEM SET PRICE = '2.5', DESCR = 'Nut'");
    EXPECT_EQ(QueryFirstRow(ctx, everything), (ServiceRow{{"ICODE", "I1"}, {"DESCR", "Nut"}, {"PRICE", "2.5"}}));

    // A read that stopped at its first row of three holds the table no longer.
    EXPECT_EQ(QueryValue(ctx, "SELECT CODE FROM CUST ORDER BY CODE"), "C1");
    EXPECT_NO_THROW(ExecuteStatement(ctx, "DROP TABLE CUST"));
    EXPECT_EQ(countOutside("ITEM"), 1);
}

// Each read gives its query back, however it ends (rows read, none, the database refusing
// the statement); a session reading by ever new texts keeps the latest 256 at most.
TEST_F(ServiceQueries, EveryReadGivesItsQueryBack)
{
    const auto use = [this] {
        const ServiceQueryUse u = ServiceQueriesOf(ctx);
        return QStringLiteral("%1 kept, %2 lent").arg(u.kept).arg(u.lent).toStdString();
    };
    ASSERT_EQ(use(), "0 kept, 0 lent");
    ExecuteStatement(ctx, "INSERT INTO CUST (CODE, NAME) VALUES (:C, :N)", {"C1", "Anna"});
    EXPECT_EQ(use(), "1 kept, 0 lent");
    EXPECT_EQ(QueryRows(ctx, "SELECT NAME FROM CUST").size(), 1);
    EXPECT_EQ(use(), "2 kept, 0 lent");
    EXPECT_EQ(QueryFirstRow(ctx, "SELECT CODE FROM CUST WHERE CODE = :C", {"C9"}), ServiceRow());
    EXPECT_EQ(use(), "3 kept, 0 lent");
    EXPECT_EQ(QueryValue(ctx, "SELECT NAME FROM CUST WHERE CODE = :C", {"C1"}), "Anna");
    EXPECT_EQ(QueryValue(ctx, "SELECT NAME FROM CUST WHERE CODE = :C", {"C1"}), "Anna");
    EXPECT_EQ(use(), "4 kept, 0 lent");
    EXPECT_ANY_THROW(QueryValue(ctx, "SELECT NO_SUCH_COLUMN FROM CUST"));
    EXPECT_EQ(use(), "5 kept, 0 lent");
    EXPECT_ANY_THROW(ExecuteStatement(ctx, "INSERT INTO NO_SUCH_TABLE VALUES (1)"));
    EXPECT_ANY_THROW(ExecuteStatement(ctx, "INSERT INTO NO_SUCH_TABLE VALUES (1)"));
    EXPECT_EQ(use(), "6 kept, 0 lent");
    // At the 257th text the 256 kept are let go.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(QueryValue(ctx, QStringLiteral("SELECT %1").arg(i)), QString::number(i));
    EXPECT_EQ(use(), "50 kept, 0 lent");
}

// What the session reads while a read is under way, called by the database for each row
// of the outer read: the count of lent queries, and a read of the very text of the outer
// one (which must take a query of its own).
TZThread* g_session = nullptr;
int g_depth = 0;

void readInsideARead(sqlite3_context* context, int, sqlite3_value** argv)
{
    const QString code = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    QString result = code;
    if (g_depth++ == 0)
        result = QStringLiteral("%1 lent, inner %2, outer %3")
                     .arg(ServiceQueriesOf(g_session).lent)
                     .arg(QueryValue(g_session, "SELECT TEST_INNER(CODE) FROM CUST ORDER BY CODE"), code);
    --g_depth;
    sqlite3_result_text(context, result.toUtf8().constData(), -1, SQLITE_TRANSIENT);
}

TEST_F(ServiceQueries, AReadInsideAReadOfTheSameTextTakesAQueryOfItsOwn)
{
    if (odbc)
        GTEST_SKIP();
    auto* sqlite = dynamic_cast<db::SqliteDriver*>(&ctx->Connection->driver());
    ASSERT_NE(sqlite, nullptr);
    ASSERT_EQ(sqlite3_create_function(sqlite->handle(), "TEST_INNER", 1, SQLITE_UTF8, nullptr, readInsideARead, nullptr,
                                      nullptr),
              SQLITE_OK);
    g_session = ctx;
    for (const QStringList& customer : {QStringList{"C1", "Anna"}, {"C2", "Boris"}})
        ExecuteStatement(ctx, "INSERT INTO CUST (CODE, NAME) VALUES (:C, :N)", customer);
    QStringList read;
    for (const ServiceRow& row : QueryRows(ctx, "SELECT TEST_INNER(CODE) FROM CUST ORDER BY CODE"))
        read << row.begin().value();
    EXPECT_EQ(read, (QStringList{"1 lent, inner C1, outer C1", "1 lent, inner C1, outer C2"}));
    EXPECT_EQ(ServiceQueriesOf(ctx).lent, 0);
}

// A read that meets the cap of kept texts while another read is under way lets go of the
// queries not lent only: the outer read goes on with its own and gives it back after.
void readANewTextInsideARead(sqlite3_context* context, int, sqlite3_value** argv)
{
    const QString code = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    const QString inner = QueryValue(g_session, QStringLiteral("SELECT 'inner %1'").arg(code));
    const ServiceQueryUse use = ServiceQueriesOf(g_session);
    const QString result = QStringLiteral("%1, %2 kept, %3 lent").arg(inner).arg(use.kept).arg(use.lent);
    sqlite3_result_text(context, result.toUtf8().constData(), -1, SQLITE_TRANSIENT);
}

TEST_F(ServiceQueries, TheCapLetsGoOfTheQueriesNotLentOnly)
{
    if (odbc)
        GTEST_SKIP();
    auto* sqlite = dynamic_cast<db::SqliteDriver*>(&ctx->Connection->driver());
    ASSERT_NE(sqlite, nullptr);
    ASSERT_EQ(sqlite3_create_function(sqlite->handle(), "TEST_NEW_TEXT", 1, SQLITE_UTF8, nullptr,
                                      readANewTextInsideARead, nullptr, nullptr),
              SQLITE_OK);
    g_session = ctx;
    for (const QStringList& customer : {QStringList{"C1", "Anna"}, {"C2", "Boris"}})
        ExecuteStatement(ctx, "INSERT INTO CUST (CODE, NAME) VALUES (:C, :N)", customer);
    // With the insert and the outer read, 256 texts are kept when the first inner read comes.
    for (int i = 0; i < 254; ++i)
        ASSERT_EQ(QueryValue(ctx, QStringLiteral("SELECT %1").arg(i)), QString::number(i));
    QStringList read;
    for (const ServiceRow& row : QueryRows(ctx, "SELECT TEST_NEW_TEXT(CODE) FROM CUST ORDER BY CODE"))
        read << row.begin().value();
    EXPECT_EQ(read, (QStringList{"inner C1, 2 kept, 1 lent", "inner C2, 3 kept, 1 lent"}));
    EXPECT_EQ(ServiceQueriesOf(ctx).kept, 3);
    EXPECT_EQ(ServiceQueriesOf(ctx).lent, 0);
}

// A kept query is the one of its exact text in the session's dialect: texts that differ
// only in case are two statements, and a session that changes its dialect reads by the
// rewriting of its new one. Columns are named in capitals, however the statement spells them.
TEST_F(ServiceQueries, AKeptQueryIsTheOneOfItsExactTextAndDialect)
{
    ExecuteStatement(ctx, "INSERT INTO CUST (CODE, NAME) VALUES ('C1', 'Anna')");
    ctx->SqlFlavour = "MSACCESS";
    const struct {
        const char* flavour;
        const char* sql;
        ServiceRow row;
    } cases[] = {
        {"MSACCESS", "SELECT 'a' AS V", {{"V", "a"}}},
        {"MSACCESS", "SELECT 'A' AS V", {{"V", "A"}}},
        {"MSACCESS", "select 'a' as v", {{"V", "a"}}},
        {"MSACCESS", "SELECT NAME AS Name_Of, code FROM CUST", {{"NAME_OF", "Anna"}, {"CODE", "C1"}}},
        // "%%" is written "%" for SQL Server only.
        {"MSACCESS", "SELECT '50%%' AS V", {{"V", "50%%"}}},
        {"MSSQLSERVER", "SELECT '50%%' AS V", {{"V", "50%"}}},
        {"MSACCESS", "SELECT '50%%' AS V", {{"V", "50%%"}}},
    };
    for (const auto& c : cases) {
        ctx->SqlFlavour = c.flavour;
        EXPECT_EQ(QueryFirstRow(ctx, c.sql), c.row) << c.flavour << ": " << c.sql;
    }
}

// A query the caller keeps opens anew on each call: the rows of its new values, the table
// as it is now.
TEST_F(ServiceQueries, FirstRowOfReadsTheTableAsItIsNow)
{
    for (const QStringList& customer : {QStringList{"C1", "Anna"}, {"C2", "Boris"}})
        ExecuteStatement(ctx, "INSERT INTO CUST (CODE, NAME) VALUES (:C, :N)", customer);
    TZQuery query(ctx);
    query.SQL = QStringList{"SELECT NAME FROM CUST WHERE CODE = :C"};
    EXPECT_EQ(FirstRowOf(query, {"C2"}), (ServiceRow{{"NAME", "Boris"}}));
    EXPECT_EQ(FirstRowOf(query, {"C1"}), (ServiceRow{{"NAME", "Anna"}}));
    ExecuteStatement(ctx, "UPDATE CUST SET NAME = 'Ann' WHERE CODE = 'C1'");
    EXPECT_EQ(FirstRowOf(query, {"C1"}), (ServiceRow{{"NAME", "Ann"}}));
    ExecuteStatement(ctx, "DELETE FROM CUST WHERE CODE = 'C1'");
    EXPECT_EQ(FirstRowOf(query, {"C1"}), ServiceRow());
    EXPECT_EQ(FirstRowOf(query, {"C2"}), (ServiceRow{{"NAME", "Boris"}}));
}

}  // namespace
}  // namespace zentra::test
