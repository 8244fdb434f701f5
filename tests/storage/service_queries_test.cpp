// The service statements a session runs row after row go through one query it keeps per
// statement text: each run must read the rows of its own values and the columns the table
// has now, and leave no statement open behind it.

#include "session_fixture.h"
#include "storage/query/service_queries.h"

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

}  // namespace
}  // namespace zentra::test
