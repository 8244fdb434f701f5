// The server agent's query services on a real SQLite database: the reply layouts of the
// three actions, pages at and beyond the end, the error texts, and malformed requests.

#include "agents/agent_lookup.h"
#include "query_fixture.h"

#include "comm/command.h"

namespace zentra::test {
namespace {

// Calls the query services with hand-built parameter lists on the server's own session and
// compares the replies text by text. request() puts the common head before a test's tail and fills
// up the rest, and body() drops the random message number so that replies can be compared whole.
// The expected values follow from the fixture's 250 generated ITEMS rows. One test also goes
// through the server agent, to show what becomes of an exception there.
class QueryServices : public QueryFixture {
protected:
    // The action's 1001 parameters: caller, action, "synch", user, address, then `tail`.
    static QStringList request(const QString& action, const QStringList& tail)
    {
        QStringList parameters{"maria;10.0.0.9", action, "synch", "Maria", "10.0.0.9"};
        parameters << tail;
        // The list is filled up to its full length with empty texts, so a tail needs to state just
        // the leading parameters a test cares about.
        while (parameters.size() < kActionParameterCount)
            parameters << QString();
        return parameters;
    }

    // The reply's parameters from 2 on (1 is the random message number).
    static QStringList body(const CommandReply& reply)
    {
        QStringList values;
        // A null reply becomes an empty list, so the caller's comparison or size check fails
        // instead of a null pointer being read.
        if (!reply)
            return values;
        EXPECT_GE(GetCommandString(*reply, 1).toInt(), 1000);
        // Command strings are counted from 1 and count is the last index, hence the inclusive
        // bound.
        for (int i = 2; i <= reply->count; ++i)
            values << GetCommandString(*reply, i);
        return values;
    }
};

TEST_F(QueryServices, ExecuteQueryAnswersColumnsCountAndOnePage)
{
    // Two lines joined with a blank before each; one bound parameter.
    const CommandReply reply =
        ExecuteQuery(request("ExecuteQuery", {"2", "SELECT ID, CODE, PRICE, DT FROM ITEMS",
                                              "WHERE ID <= :TOP ORDER BY ID", "1", "3", "2", "2"}),
                     *db);
    // A column takes three texts, a type number, its name and its size: 3/ID/0, 24/CODE/10,
    // 6/PRICE/0, 11/DT/0. The request binds 3 to :TOP, so three rows match, and page size 2 from
    // row 2 gives rows 2 and 3. Decimal points travel as "_ds_", so 2.25 is sent as 2_ds_25.
    EXPECT_EQ(body(reply),
              (QStringList{"ok", "4",  // columns
                           "3",  "ID",   "0",       "24",           "CODE", "10", "6", "PRICE", "0", "11", "DT", "0",
                           "3",                                          // rows of the result
                           "2",  "3",                                    // first and last of the page
                           "2",  "C002", "2_ds_25", "46025",             // row 2: a date alone
                           "3",  "C003", "3_ds_25", "46026_ds_4375"}));  // row 3: 10:30 is 0.4375
}

TEST_F(QueryServices, PageBoundsFollowTheRowCount)
{
    struct Case {
        int first, pageSize;
        int last, valueRows;
    };
    // The last row is first + pageSize - 1, capped at the row count: 201 + 100 - 1 = 300 becomes
    // 250, leaving 50 rows. A page starting at 300 lies past the end; it keeps first 300 and last
    // 250 and carries no values.
    for (const Case& c : {Case{1, 100, 100, 100}, Case{201, 100, 250, 50}, Case{300, 100, 250, 0}, Case{250, 1, 250, 1},
                          Case{101, 100, 200, 100}}) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " page " << c.pageSize);
        const QStringList values =
            body(ExecuteQuery(request("ExecuteQuery", {"1", "SELECT CODE FROM ITEMS ORDER BY ID", "0",
                                                       QString::number(c.pageSize), QString::number(c.first)}),
                              *db));
        ASSERT_GE(values.size(), 8);
        EXPECT_EQ(values.mid(0, 8), (QStringList{"ok", "1", "24", "CODE", "10", "250", QString::number(c.first),
                                                 QString::number(c.last)}));
        // Eight texts come before the values: ok, the column count, three for the one column, the
        // row count, first and last. With a single column, each remaining text is one row.
        EXPECT_EQ(values.size() - 8, c.valueRows);
        if (c.valueRows > 0) {
            EXPECT_EQ(values[8], QString("C%1").arg(c.first, 3, 10, QLatin1Char('0')));
        }
    }
}

TEST_F(QueryServices, RowsBeforeTheFirstCannotBeReached)
{
    // Rows are counted from 1, so a first row of 0 is an error, while a first row past the end is
    // answered with an empty page.
    const QStringList values =
        body(ExecuteQuery(request("ExecuteQuery", {"1", "SELECT CODE FROM ITEMS", "0", "100", "0"}), *db));
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0], "error");
    EXPECT_EQ(values[1], "Row 0 of the result cannot be reached");
}

TEST_F(QueryServices, EmptyResultKeepsItsColumns)
{
    // After the two columns come row count 0, first 1 and last 0; a last below the first is how an
    // empty page looks.
    EXPECT_EQ(body(ExecuteQuery(
                  request("ExecuteQuery", {"1", "SELECT ID, NAME FROM ITEMS WHERE ID < 0", "0", "100", "1"}), *db)),
              (QStringList{"ok", "2", "3", "ID", "0", "24", "NAME", "40", "0", "1", "0"}));
}

TEST_F(QueryServices, AFailedStatementAnswersTheReasonWithoutTheStatementOrItsValues)
{
    const QStringList values = body(ExecuteQuery(
        request("ExecuteQuery", {"2", "SELECT *", "FROM NO_SUCH_TABLE WHERE A = :A", "1", "x'y", "100", "1"}), *db));
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0], "error");
    // The database's reason alone: the statement and its values go to the server's log.
    EXPECT_EQ(values[1], "The statement could not be run: no such table: NO_SUCH_TABLE");
}

TEST_F(QueryServices, ExecSqlRunsTheStatementOrAnswersItsError)
{
    // Values are bound in the order of the names in the statement, :N then :ID. The quote in
    // O'Brien needs no doubling because it arrives as a parameter, and the query below reads it
    // back unchanged.
    EXPECT_EQ(
        body(ExecuteExecSQL(
            request("ExecuteExecSQL", {"1", "UPDATE ITEMS SET NAME = :N WHERE ID = :ID", "2", "O'Brien", "7"}), *db)),
        QStringList{"ok"});
    TZQuery check(db);
    check.SQL = QStringList{"SELECT NAME FROM ITEMS WHERE ID = 7"};
    check.Activate(true);
    EXPECT_EQ(check.Field(0).asString(), "O'Brien");

    const QStringList failed =
        body(ExecuteExecSQL(request("ExecuteExecSQL", {"1", "DELETE FROM NO_SUCH_TABLE", "0"}), *db));
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0], "error");
    EXPECT_EQ(failed[1], "The statement could not be run: no such table: NO_SUCH_TABLE");
}

TEST_F(QueryServices, ArrayOfQueriesAnswersEveryResultOrOnlyTheError)
{
    // A block holds the line count, the lines, the parameter count and values, the page size, the
    // first row and a closing "0". Block 1 matches IDs 248, 249 and 250, and two rows from row 2
    // are 249 and 250.
    const QStringList values = body(ExecuteArrayOfQueries(
        request("ExecuteArrayOfQueries",
                {"2",                                                                                        // queries
                 "1", "SELECT ID, PRICE FROM ITEMS WHERE ID > :MIN ORDER BY ID", "1", "247", "2", "2", "0",  // block 1
                 "1", "SELECT CODE FROM ITEMS WHERE ID = 1", "0", "10", "1", "0"}),                          // block 2
        *db));
    // The layout differs from ExecuteQuery: columns have names only, and a row is one text in
    // which each value ends with "&@$".
    EXPECT_EQ(values, (QStringList{"ok", "2", "ID", "PRICE", "3", "2", "3", "249&@$249_ds_25&@$", "250&@$250_ds_25&@$",
                                   "1", "CODE", "1", "1", "1", "C001&@$"}));

    // The first query would succeed, yet its result is not sent: one failing block turns the reply
    // into two texts, "error" and the reason.
    const QStringList failed = body(ExecuteArrayOfQueries(
        request("ExecuteArrayOfQueries", {"2", "1", "SELECT ID FROM ITEMS", "0", "10", "1", "0", "1",
                                          "SELECT * FROM NO_SUCH_TABLE", "0", "10", "1", "0"}),
        *db));
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0], "error");
    EXPECT_TRUE(failed[1].contains("NO_SUCH_TABLE"));
}

TEST_F(QueryServices, MalformedCountsRaiseAndTheDispatcherAnswersError)
{
    // "two" and the parameter count "x" are no numbers, while -1 and 996 are numbers but out of
    // range, so both the conversion and the range of a count are covered.
    for (const QStringList& tail :
         {QStringList{"two", "SELECT 1"}, QStringList{"1", "SELECT 1", "x"}, QStringList{"-1"}, QStringList{"996"}}) {
        SCOPED_TRACE(tail.join(" | ").toStdString());
        // A bad count raises out of the service, whereas a statement the database rejects is
        // answered as an error reply. Code that calls these functions directly has to expect both.
        EXPECT_THROW(ExecuteQuery(request("ExecuteQuery", tail), *db), Exception);
        EXPECT_THROW(ExecuteExecSQL(request("ExecuteExecSQL", tail), *db), Exception);
    }
    // Through the server agent: the failure is answered, not swallowed.
    const CommandReply reply = AgentExecute(*application->State<AgentDirectory>().ServerAgent, "maria;h",
                                            "ExecuteQuery", request("ExecuteQuery", {"x"}), nullptr, db);
    // The check is fatal because the next line dereferences the reply.
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 2), "error");
    // A page size that is no number ends in the error reply of the statement.
    EXPECT_EQ(
        body(ExecuteQuery(request("ExecuteQuery", {"1", "SELECT ID FROM ITEMS", "0", "many", "1"}), *db)).value(0),
        "error");
}

}  // namespace
}  // namespace zentra::test
