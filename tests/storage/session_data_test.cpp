// The data layer of a session on real database files: tables created from the
// dictionary through queries, the statement builder, seeks, the table events of schema
// tables, nested transactions, and how opening and executing report their failures.
// Each test runs on the SQLite provider and through the ODBC provider with the SQLite
// ODBC driver.

#include "core/config/parameters.h"
#include "platform/base/exception.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "storage/query/zquery_pages.h"
#include "storage/query/zquery_services.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/sql/db_connection.h"
#include "storage/storage_ports.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/ztable.h"
#include "tests/storage/schema_fixture.h"
#include "tests/storage/session_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace zentra::test {
namespace {

// The bool parameter picks the provider: false is SQLite, true is ODBC. The helpers each make
// their own query on ctx, so they also see work of a transaction the session still has open, which
// countOutside, on a connection of its own, does not.
class SessionData : public SessionFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // The flag has to be set before the base SetUp, which chooses the connection string, the
        // SQL flavour and the table creation by it.
        odbc = GetParam();
        SessionFixture::SetUp();
    }

    // CUST_ID is left out, so the database counts it: the first row of a test gets 1, the second
    // 2, and the tests seek and update by these numbers. The amount goes in as text, and an empty
    // one ends up as NULL.
    void insertCust(const QString& code, const QString& name, const QString& amount)
    {
        TZQuery q(ctx);
        q.Builder().StartTable(QStringLiteral("CUST"));
        q.Builder().MarkInsert();
        q.Builder().AddValue("CODE", code);
        q.Builder().AddValue("NAME", name);
        q.Builder().AddValue("AMOUNT", amount);
        q.Execute();
    }

    // The parts of sql are the lines of one statement, not several statements. A failed open is
    // recorded as a test failure with the query's own error, but the test goes on.
    QStringList column(const QStringList& sql, int column = 0)
    {
        TZQuery q(ctx);
        q.SQL = sql;
        q.Activate(true);
        EXPECT_TRUE(q.IsOpen()) << q.LastError.toStdString();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Field(column).asString();
        return out;
    }

    // Every row of a query, its values joined by ":".
    QStringList rowsOf(const QString& sql)
    {
        // A NULL reads as an empty text here, so a row that ends in ":" has an empty or NULL last
        // column. Where the two must be told apart, rowsOutside does it.
        TZQuery q(ctx);
        q.SQL = QStringList{sql};
        q.Activate(true);
        EXPECT_TRUE(q.IsOpen()) << q.LastError.toStdString();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.Field(i).asString();
            out << values.join(u':');
        }
        return out;
    }

    // A schema table entry bound to a table dataset of the session, hooks on.
    std::unique_ptr<TSessionTable> openTable(const QString& name)
    {
        // The new entry takes its definition from the schema's table before the dataset gets its
        // name and is opened. The caller has to keep the returned object for as long as it uses
        // the Entry() reference. The name must exist in the schema, since the result of FindTable
        // is dereferenced at once.
        auto made = NewTable(*schema, 0, ctx);
        TSTable& t = made->Entry();
        t.CopyDictionaryAttributes(*schema->FindTable(name));
        made->Table()->SetTableName(name);
        rows::SetEventHooks(t, true);
        rows::Activate(t, true);
        EXPECT_TRUE(rows::IsOpen(t));
        return made;
    }
};

TEST_P(SessionData, BuilderInsertsValuesAsTheyAre)
{
    // The quote, the ampersand, the brackets and the # could each be taken for syntax, "007" would
    // lose its zeros as a number, and the amount has a decimal comma.
    insertCust("007", "O'Brien & [Sons] #1", "1234,5");
    // Through the ODBC provider a literal outside Latin-1 in the statement text does not
    // survive (bound values do); the ODBC provider has to pass statements as wide text.
    insertCust("010", odbc ? "Alpha" : "Άλφα", "");
    EXPECT_EQ(column({"SELECT CODE FROM CUST ORDER BY CUST_ID"}), (QStringList{"007", "010"}));
    EXPECT_EQ(column({"SELECT NAME FROM CUST ORDER BY CUST_ID"}),
              (QStringList{"O'Brien & [Sons] #1", odbc ? QStringLiteral("Alpha") : QString::fromUtf8("Άλφα")}));
    // Just the second row counts, so the empty amount was stored as NULL and not as 0, while
    // "1234,5" gave a value.
    EXPECT_EQ(column({"SELECT COUNT(*) FROM CUST WHERE AMOUNT IS NULL"}), QStringList{"1"});
}

TEST_P(SessionData, BuilderUpdatesByTheFirstKeyCondition)
{
    insertCust("001", "one", "1");
    TZQuery q(ctx);
    q.Builder().StartTable(QStringLiteral("CUST"));
    q.Builder().MarkUpdate();
    // "1" is the counter value of the single row inserted above. The key goes into the condition
    // and AddValue into the changed columns.
    q.Builder().AddKey("CUST_ID", "1");
    q.Builder().AddValue("NAME", "uno");
    q.Execute();
    // Executing uses up the collected values, but the builder stays in update mode until it is
    // told otherwise.
    EXPECT_FALSE(q.Builder().HasPending());
    EXPECT_TRUE(q.Builder().Updating());
    EXPECT_EQ(column({"SELECT NAME FROM CUST"}), QStringList{"uno"});
}

TEST_P(SessionData, OpeningNeverRaisesAndKeepsTheError)
{
    TZQuery q(ctx);
    // Two lines show how the statement is put into the error: provider message, a colon, then the
    // lines joined by a line feed.
    q.SQL = QStringList{"SELECT * FROM NO_SUCH_TABLE", "WHERE X = 1"};
    EXPECT_NO_THROW(q.Activate(true));
    EXPECT_FALSE(q.IsOpen());
    EXPECT_TRUE(q.LastError.endsWith(":SELECT * FROM NO_SUCH_TABLE\nWHERE X = 1")) << q.LastError.toStdString();
    // A position above 0 means that there is message text before the colon and not the statement
    // alone.
    EXPECT_GT(q.LastError.indexOf(':'), 0);
    // The list must hold the first line as an entry of its own, so this fails if the statement is
    // traced only as one joined text.
    EXPECT_TRUE(traces.contains("SELECT * FROM NO_SUCH_TABLE"));
    // A failed open stays with the query. The session's LastError is set by a failed Execute, as
    // ExecutingRaisesAfterClosingTheQuery checks.
    EXPECT_TRUE(ctx->LastError.isEmpty());

    // The same query object is used again, so a successful open has to clear the error left by the
    // failed one.
    q.SQL = QStringList{"SELECT CODE FROM CUST"};
    q.Activate(true);
    EXPECT_TRUE(q.IsOpen());
    EXPECT_TRUE(q.LastError.isEmpty());
}

TEST_P(SessionData, AQueryWithoutASessionIsRefusedNotRunOnTheMainSession)
{
    // These checks make sure that a connected main session exists. Without them the refusal below
    // could merely mean that there was nothing to fall back on.
    ASSERT_NE(app.MainContext, nullptr);
    ASSERT_TRUE(app.MainContext->Connection);
    EXPECT_THROW(TZQuery{nullptr}, Exception);
}

TEST_P(SessionData, ExecutingRaisesAfterClosingTheQuery)
{
    TZQuery q(ctx);
    q.SQL = QStringList{"INSERT INTO NO_SUCH_TABLE (A) VALUES (1)"};
    EXPECT_THROW(q.Execute(), Exception);
    EXPECT_FALSE(q.IsOpen());
    EXPECT_FALSE(q.LastError.isEmpty());
    // Unlike a failed open, a failed execution leaves the same text in the query and in the
    // session.
    EXPECT_EQ(ctx->LastError, q.LastError);

    // ExecuteStatement(false) is the form that does not raise: the caller has to look at
    // LastError, which has the same "message:statement" form as after a failed open.
    TZQuery quiet(ctx);
    quiet.SQL = q.SQL;
    EXPECT_NO_THROW(quiet.ExecuteStatement(false));
    EXPECT_TRUE(quiet.LastError.endsWith(":INSERT INTO NO_SUCH_TABLE (A) VALUES (1)"));
}

TEST_P(SessionData, ParametersAreBoundByPosition)
{
    insertCust("001", "one", "1");
    insertCust("002", "two", "2");
    TZQuery q(ctx);
    q.SQL = QStringList{"SELECT NAME FROM CUST WHERE CODE = :CODE"};
    // ParseParams makes one entry in ParamValues for the :CODE in the text, so it must run before
    // entry 0 is assigned. Two rows are inserted so that a lost condition or a wrong value would
    // show as "one".
    q.ParseParams();
    ASSERT_EQ(q.ParamValues.size(), 1);
    q.ParamValues[0] = QStringLiteral("002");
    q.Activate(true);
    ASSERT_TRUE(q.IsOpen()) << q.LastError.toStdString();
    EXPECT_EQ(q.FieldByName("NAME").asString(), "two");
}

TEST_P(SessionData, ClauseChangesRebuildAndReopen)
{
    insertCust("001", "one", "1");
    insertCust("002", "two", "2");
    TZQuery q(ctx);
    q.SQL = QStringList{"SELECT CODE, NAME", "FROM CUST", "WHERE CODE='001'"};
    // The statement is normalized before its clauses are changed. The condition on '001' then
    // leaves one of the two rows.
    q.NormalizeSQL();
    q.Activate(true);
    ASSERT_EQ(q.RecordCount(), 1);
    // Empty brackets remove the condition: the count goes from 1 to 2 without another Activate, so
    // the change itself reopens the query.
    q.SetWhere(QStringLiteral("()"));
    EXPECT_TRUE(q.IsOpen());
    EXPECT_EQ(q.RecordCount(), 2);
    q.AddCondition(QStringLiteral("NAME"), QStringLiteral("two"), 1);
    // The new condition is put in brackets with its value quoted, and it takes the last line of
    // SQL, leading space included.
    EXPECT_EQ(q.SQL.last(), " WHERE (NAME='two')");
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("CODE").asString(), "002");
}

// Fields are found in the result the query opened last, letter case ignored.
TEST_P(SessionData, AQueryFindsItsFieldsInTheResultItOpenedLast)
{
    insertCust("001", "one", "7");
    TZQuery q(ctx);
    q.SQL = QStringList{"SELECT CODE, NAME AS Label FROM CUST"};
    q.Activate(true);
    ASSERT_TRUE(q.IsOpen()) << q.LastError.toStdString();
    // The addresses are compared, so the lookup by name has to return the very field object that
    // Field(1) returns, not a copy.
    EXPECT_EQ(q.FindField("LABEL"), &q.Field(1));
    q.Close();
    // Both results have two columns, and CODE moves from position 0 to position 1. A lookup that
    // remembered the positions of the first result would return the wrong field for "code" and
    // still find "LABEL".
    q.SQL = QStringList{"SELECT AMOUNT AS Amt, CODE FROM CUST"};
    q.Activate(true);
    ASSERT_TRUE(q.IsOpen()) << q.LastError.toStdString();
    EXPECT_EQ(q.FindField("Amt"), &q.Field(0));
    EXPECT_DOUBLE_EQ(q.FieldByName("AMT").asFloat(), 7);
    EXPECT_EQ(q.FindField("code"), &q.Field(1));
    EXPECT_EQ(q.FindField("LABEL"), nullptr);
}

TEST_P(SessionData, SchemaTableSeeksByKeyAndIndex)
{
    insertCust("001", "one", "1");
    insertCust("002", "two", "2");
    insertCust("003", "it's", "3");
    auto cust = openTable("CUST");
    TSTable& t = cust->Entry();
    EXPECT_EQ(rows::RecordCount(t), 3);
    // The key is passed as text although CUST_ID is a counter. A successful seek moves the table
    // to the record, so the fields read next are those of row 2.
    ASSERT_TRUE(rows::SeekKey(t, "2"));
    EXPECT_EQ(rows::FieldByName(t, "NAME")->asString(), "two");
    // The row with a quote in its name is reached through the index on CODE, which also becomes
    // the current index.
    ASSERT_TRUE(rows::SeekIndex(t, "CUST_CODE", {"003"}));
    EXPECT_EQ(rows::FieldByName(t, "NAME")->asString(), "it's");
    EXPECT_EQ(rows::CurrentIndex(t), "CUST_CODE");
    EXPECT_FALSE(rows::SeekIndex(t, "CUST_CODE", {"999"}));
    // CUST_CODE has a single field. More values than the index has fields give false, just like a
    // value that is not there, and raise nothing.
    EXPECT_FALSE(rows::SeekIndex(t, "CUST_CODE", {"1", "2", "3", "4", "5", "6"}));
}

TEST_P(SessionData, TableEventsComeInTheirOrder)
{
    QList<std::pair<int, QString>> events;
    // Bind returns the handler that was set before. It is put back at the end, because this one
    // holds references to local variables of the test.
    auto previous = server->State<TableEvents>().Bind([&](int code, TSTable* table, TZThread* session) {
        EXPECT_EQ(session, ctx);
        QString key;
        // The key and the operation are recorded for AfterPost only, which is why the other events
        // are expected with an empty text.
        if (code == table_event::AfterPost)
            key = table->TableData->LastKeyText + u'/' + table->TableData->OperationMarker;
        events.append({code, key});
        return true;
    });
    auto cust = openTable("CUST");
    TSTable& t = cust->Entry();

    rows::Append(t);
    rows::FieldByName(t, "CODE")->setAsString("001");
    rows::FieldByName(t, "NAME")->setAsString("first");
    rows::Post(t);
    rows::Append(t);
    rows::FieldByName(t, "CODE")->setAsString("002");
    rows::Post(t);
    // The appended record is re-read: the table stands on it with its counter key.
    EXPECT_EQ(rows::FieldByName(t, "CODE")->asString(), "002");
    // Each append gives 2001, and its post gives 2004 and then 2005. By 2005 the new counter value
    // is already known: "1/append" for the first record, "2/append" for the second.
    EXPECT_EQ((QList<std::pair<int, QString>>{
                  {2001, ""}, {2004, ""}, {2005, "1/append"}, {2001, ""}, {2004, ""}, {2005, "2/append"}}),
              events);

    events.clear();
    // After the edit is posted the table still stands on record 1, so the Delete that follows
    // removes that record and "002" is what remains.
    ASSERT_TRUE(rows::SeekKey(t, "1"));
    rows::Edit(t);
    rows::FieldByName(t, "NAME")->setAsString("edited");
    rows::Post(t);
    rows::Delete(t);
    // An edit starts with 2002 where an append has 2001. The delete gives 2003 alone, without the
    // two post events.
    EXPECT_EQ((QList<std::pair<int, QString>>{{2002, ""}, {2004, ""}, {2005, "1/edit"}, {2003, ""}}), events);
    EXPECT_EQ(column({"SELECT CODE FROM CUST"}), QStringList{"002"});

    events.clear();
    // With the hooks off, appending and posting go through as before but the handler hears
    // nothing.
    rows::SetEventHooks(t, false);
    rows::Append(t);
    rows::FieldByName(t, "CODE")->setAsString("003");
    rows::Post(t);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(t.hooksOn);
    server->State<TableEvents>().Bind(previous);
}

// The key of ITEM is a text that the caller supplies, so after a post the record cannot be found
// again through a counter value.
TEST_P(SessionData, TextKeyIsReReadByItsValue)
{
    QStringList keys;
    auto previous = server->State<TableEvents>().Bind([&](int code, TSTable* table, TZThread*) {
        if (code == table_event::AfterPost)
            keys << table->TableData->LastKeyText;
        return true;
    });
    auto item = openTable("ITEM");
    TSTable& t = item->Entry();
    // The order B, A, C is not sorted on purpose: after "A" is posted the highest key is still
    // "B", so a table that went to the last or highest record would show "item B" in the check
    // below.
    for (const char* code : {"B", "A", "C"}) {
        rows::Append(t);
        rows::FieldByName(t, "ICODE")->setAsString(QString::fromLatin1(code));
        rows::FieldByName(t, "DESCR")->setAsString(QStringLiteral("item ") + QString::fromLatin1(code));
        rows::Post(t);
        EXPECT_EQ(rows::FieldByName(t, "DESCR")->asString(), QStringLiteral("item ") + QString::fromLatin1(code));
    }
    EXPECT_EQ(keys, (QStringList{"B", "A", "C"}));
    server->State<TableEvents>().Bind(previous);
}

TEST_P(SessionData, FailedPostRaisesTheTableAndMessageAndCancels)
{
    auto item = openTable("ITEM");
    TSTable& t = item->Entry();
    rows::Append(t);
    rows::FieldByName(t, "ICODE")->setAsString("A");
    rows::Post(t);
    rows::Append(t);
    // ICODE is the key of ITEM and has a unique index, so the database refuses the second "A".
    rows::FieldByName(t, "ICODE")->setAsString("A");
    try {
        rows::Post(t);
        FAIL() << "a duplicate key was posted";
    } catch (const Exception& error) {
        // The error has the form "ITEM: message" with a space at the end, and the session keeps
        // exactly the text that was raised.
        EXPECT_TRUE(error.message().startsWith("ITEM: ")) << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith(' '));
        EXPECT_EQ(ctx->LastError, error.message());
    }
    // The failed post also drops the pending append, so the table is back to browsing and can be
    // used at once. The first "A" stays, as the count of 1 shows.
    EXPECT_EQ(item->Table()->Data().state(), db::Dataset::State::Browse);
    EXPECT_EQ(countOutside("ITEM"), 1);
}

TEST_P(SessionData, OnlyTheOutermostTransactionReachesTheDatabase)
{
    // The level goes 1, 2 with the two begins. The first commit lowers it to 1 and the database
    // transaction stays open; the second lowers it to 0 and commits.
    SessionBeginTrans(ctx);
    SessionBeginTrans(ctx);
    EXPECT_EQ(ctx->TransLevel, 2);
    insertCust("001", "one", "1");
    SessionCommitTrans(ctx);
    EXPECT_TRUE(ctx->Connection->inTransaction());
    // The count comes from a second connection that sees committed rows only, hence 0 here and 1
    // after the outer commit.
    EXPECT_EQ(countOutside("CUST"), 0);
    SessionCommitTrans(ctx);
    EXPECT_FALSE(ctx->Connection->inTransaction());
    EXPECT_EQ(countOutside("CUST"), 1);

    // An inner rollback is only counted: the outer commit keeps all the work.
    SessionBeginTrans(ctx);
    SessionBeginTrans(ctx);
    insertCust("002", "two", "2");
    SessionRollbackTrans(ctx);
    SessionCommitTrans(ctx);
    EXPECT_EQ(countOutside("CUST"), 2);

    // Here there is just one level, so the rollback is the outermost end and does reach the
    // database: "003" is gone and the count stays at 2.
    SessionBeginTrans(ctx);
    insertCust("003", "three", "3");
    SessionRollbackTrans(ctx);
    EXPECT_EQ(ctx->TransLevel, 0);
    EXPECT_EQ(countOutside("CUST"), 2);

    // Statements run without a word about their fate.
    EXPECT_NO_THROW(ExecSQLNoRows("DELETE FROM NO_SUCH_TABLE", ctx));
    ExecSQLNoRows("DELETE FROM CUST", ctx);
    EXPECT_EQ(countOutside("CUST"), 0);
    EXPECT_NO_THROW(ExecSQLNoRows("DELETE FROM CUST", nullptr));

    traces.clear();
    // Without a session there is no transaction to begin. All that happens is this trace, with
    // thr=0 and nothing after "lev=", as there is no session to take a level from.
    SessionBeginTrans(nullptr);
    EXPECT_EQ(traces, QStringList{"ERROR : THREAD NOT FOUND IN NESTED BEGINTRANS thr=0 lev="});
}

// A subsystem that keeps work for the end of a transaction hears only the outermost end,
// once the database has it: the inner ones decide nothing.
TEST_P(SessionData, CommitAndRollbackHooksRunAtTheOutermostEndOnly)
{
    QStringList heard;
    // The hook notes whether the connection is still in a transaction. The 0 expected below means
    // that it runs after the database has committed.
    ctx->Slots().AddHook(SessionEvent::Commit, [&](TZThread& session) {
        heard << QStringLiteral("commit in transaction=%1").arg(session.Connection->inTransaction());
    });
    ctx->Slots().AddHook(SessionEvent::Rollback, [&](TZThread&) { heard << QStringLiteral("rollback"); });

    // The inner rollback is not announced, and the outer commit decides: one "commit".
    SessionBeginTrans(ctx);
    SessionBeginTrans(ctx);
    SessionRollbackTrans(ctx);
    SessionCommitTrans(ctx);
    // The reverse case: the inner commit is not announced and the outer rollback gives one
    // "rollback". Five ends are called in this test and two are heard.
    SessionBeginTrans(ctx);
    SessionBeginTrans(ctx);
    SessionCommitTrans(ctx);
    SessionRollbackTrans(ctx);
    SessionCommitTrans(nullptr);  // no session: nothing to tell
    EXPECT_EQ(heard, (QStringList{"commit in transaction=0", "rollback"}));
}

TEST_P(SessionData, DdlTargetAndDictionarySourceReadTheDatabase)
{
    insertCust("001", "one", "1");
    TZQueryDdlTarget target(ctx);
    // The columns are expected in the order in which the table was created.
    EXPECT_EQ(target.TableColumns("CUST"), (QStringList{"CUST_ID", "CODE", "NAME", "AMOUNT"}));
    QStringList indexes = target.DatabaseIndexNames("CUST");
    EXPECT_TRUE(indexes.contains("CUST_CODE", Qt::CaseInsensitive)) << indexes.join(',').toStdString();
    EXPECT_EQ(target.SelectFirstColumn({"SELECT NAME FROM CUST"}), QStringList{"one"});
    // The target reports a failed statement by returning its error text, where an empty result
    // would mean success. The dictionary source below raises instead.
    EXPECT_FALSE(target.ExecuteStatement({"DROP TABLE NO_SUCH_TABLE"}).isEmpty());

    TZQuerySysDictSource source(ctx);
    const TSysRows rows = source.TableRows("CUST");
    ASSERT_EQ(rows.rows.size(), 1);
    // The column is looked up in lower case though the table names it CODE. The position found is
    // then used in each row.
    EXPECT_EQ(rows.rows[0][rows.Column("code")], "001");
    EXPECT_THROW(source.QueryRows({"SELECT * FROM NO_SUCH_TABLE"}), Exception);
}

TEST_P(SessionData, RowSourceHandsRowsAsTexts)
{
    insertCust("001", "one", "");
    TZQueryRowSource source(ctx);
    QStringList seen;
    // The two lines run as one statement and the callback gets each row. The amount was stored as
    // NULL and arrives as an empty text, hence "001|".
    source.Run({"SELECT CODE, AMOUNT", "FROM CUST"},
               [&](const TextRow& row) { seen << row.Value("code") + u'|' + row.Value("AMOUNT"); });
    EXPECT_EQ(seen, QStringList{"001|"});
    EXPECT_THROW(source.Run({"SELECT * FROM NO_SUCH_TABLE"}, [](const TextRow&) {}), Exception);
}

TEST_P(SessionData, LoadTableSchemaDescribesATableOfTheConnection)
{
    // On the ODBC run the flavour is MSSQLSERVER, for which the indexes are asked for with a
    // procedure that the SQLite driver does not have.
    if (odbc)
        GTEST_SKIP() << "sp_helpindex is SQL Server's own";
    // These are the tables that receive the description: TL for the table, FL for its columns, XL
    // for its indexes. TL gets a row beforehand, because the description is written into the row
    // it stands on. OV_DATATYPE names type 14 only.
    for (const char* line :
         {"CREATE TABLE TL ([DESCR] STRING(40), [FILENAME] STRING(40), [UFIELD] STRING(40), "
          "[READ_ONLY_DATA_FLAG] STRING(1), [READ_ONLY_SCHEMA_FLAG] STRING(1))",
          "INSERT INTO TL ([DESCR]) VALUES ('x')",
          "CREATE TABLE FL ([_order] INTEGER, [TABLE] STRING(40), [DESCR] STRING(40), [FLDNAME] STRING(40), "
          "[DTYPE] INTEGER, [F_DTYPE_DESCR] STRING(40), [LEN] INTEGER)",
          "CREATE TABLE XL ([TABLE] STRING(40), [INDEXNAME] STRING(40), [FIELDS] STRING(80), [PROP] STRING(10))",
          "CREATE TABLE OV_DATATYPE ([OV_DATATYPE] INTEGER, [DESCR] STRING(40))",
          "INSERT INTO OV_DATATYPE VALUES (14, 'Counter')"})
        ctx->Connection->execute(QString::fromLatin1(line));
    TZTable tl(ctx), fl(ctx), xl(ctx);
    for (auto [table, name] : {std::pair{&tl, "TL"}, {&fl, "FL"}, {&xl, "XL"}}) {
        table->SetTableName(QString::fromLatin1(name));
        table->Activate(true);
        ASSERT_TRUE(table->IsActive());
    }
    // The table has to stand on its one row before the call. Afterwards TL still has a single row,
    // with "x" replaced by "CUST".
    tl.First();
    TDatasetRowWriter t(tl.Data()), f(fl.Data()), x(xl.Data());
    LoadTableSchema("CUST", t, f, x, ctx);

    // Text columns read as wide strings (24) on this provider.
    EXPECT_EQ(
        rowsOf("SELECT [_order], [TABLE], FLDNAME, DTYPE, F_DTYPE_DESCR, LEN FROM FL ORDER BY [_order]"),
        (QStringList{"1:CUST:CUST_ID:14:Counter:", "2:CUST:CODE:24::10", "3:CUST:NAME:24::40", "4:CUST:AMOUNT:6::"}));
    EXPECT_EQ(rowsOf("SELECT INDEXNAME, FIELDS, PROP FROM XL WHERE INDEXNAME='CUST_CODE'"),
              QStringList{"CUST_CODE:CODE:Asc"});
    // The first index depends on the order in which the database lists them, so its name is read
    // from XL instead of being fixed here.
    const QString firstIndex = column({"SELECT INDEXNAME FROM XL"}).value(0);
    EXPECT_EQ(rowsOf("SELECT DESCR, FILENAME, UFIELD, READ_ONLY_DATA_FLAG, READ_ONLY_SCHEMA_FLAG FROM TL"),
              QStringList{"CUST:CUST:" + firstIndex + ":1:1"});

    // A name that is more than a plain table name raises.
    EXPECT_THROW(LoadTableSchema("CUST; DROP TABLE CUST", t, f, x, ctx), Exception);
    // For this flavour the call returns without writing, so FL still has the 4 lines of the first
    // call.
    ctx->SqlFlavour = QStringLiteral("ORACLE");
    LoadTableSchema("CUST", t, f, x, ctx);  // changes nothing
    EXPECT_EQ(column({"SELECT COUNT(*) FROM FL"}), QStringList{"4"});
}

TEST_P(SessionData, TracesOfQueriesHooksAndTransactions)
{
    // The parameters read through the session's own query.
    ctx->Connection->execute("CREATE TABLE OV_PARAM (PCODE VARCHAR(40), PVAL VARCHAR(40), PVAL2 VARCHAR(40))");
    ctx->Connection->execute("INSERT INTO OV_PARAM VALUES ('OV_DEBUGTRACETRANS', 'TRUE', '')");
    TZQueryRowSource source(ctx);
    // The parameter query gives the one row inserted above, read through the same source that
    // Reload uses next.
    source.Run(TZParameters::ParameterQueryLines(),
               [&](const TextRow& row) { EXPECT_EQ(row.Value("PCODE"), "OV_DEBUGTRACETRANS"); });
    server->Parameters.Reload(source, "nobody");  // the override query fails: what was read stays
    ASSERT_EQ(GetAppParam(server, "OV_DEBUGTRACETRANS"), "TRUE");

    traces.clear();
    SessionBeginTrans(ctx);
    SessionBeginTrans(ctx);
    SessionCommitTrans(ctx);
    SessionCommitTrans(ctx);
    // The trace shows the address of the session object as a decimal number, so it has to be
    // worked out at run time.
    const QString thr = QString::number(quintptr(ctx));
    // A begin traces the level before raising it, 0 and then 1, and a commit traces it after
    // lowering it, 1 and then 0. Matching begins and commits therefore show the same number.
    EXPECT_EQ(traces,
              (QStringList{"BEGINTRANS thr=" + thr + " lev=0", "SKIPPED : NESTED BEGINTRANS thr=" + thr + " lev=1",
                           "SKIPPED : NESTED COMMITTRANS thr=" + thr + " lev=1", "COMMITTRANS thr=" + thr + " lev=0"}));

    traces.clear();
    column({"SELECT CODE FROM CUST"});
    ASSERT_EQ(traces.size(), 1);
    EXPECT_TRUE(traces[0].startsWith("q msec : ") && traces[0].endsWith(" SELECT CODE FROM CUST"));

    auto cust = openTable("CUST");
    TSTable& t = cust->Entry();
    // The flag is global, so it is cleared first: an earlier post may have switched it on. While
    // it is 0 the append leaves no trace of its event.
    PostTraceFlag = 0;
    rows::Append(t);
    EXPECT_TRUE(traces.filter("beforeinsert").isEmpty());
    rows::FieldByName(t, "CODE")->setAsString("001");
    rows::Post(t);  // every post switches the trace on
    // The first post has its own traces, and they are dropped so that the list below holds the
    // edit and its post alone.
    traces.clear();
    rows::Edit(t);
    rows::Post(t);
    // Each event is traced twice, with 1 and with 2, followed by the table name. Other traces,
    // such as those of queries, are filtered out.
    EXPECT_EQ(traces.filter(QRegularExpression("^(before|after)")),
              (QStringList{"beforeedit 1 CUST", "beforeedit 2 CUST", "beforepost 1 CUST", "beforepost 2 CUST",
                           "afterpost 1 CUST", "afterpost 2 CUST"}));
    // The flag outlives the test, so it is put back for those that follow.
    PostTraceFlag = 0;
}

TEST_P(SessionData, ClientModeFailsClearlyWithoutTheRemoteService)
{
    TZQuery here(ctx);
    here.UseClientMode();  // hosted here: rows come from the session's own connection
    EXPECT_FALSE(here.InClientMode());

    // A client-mode request takes effect only when the server is not local. The query above asked
    // for it too and stayed on its own connection.
    server->Local = false;
    TZQuery q(ctx);
    q.UseClientMode();
    ASSERT_TRUE(q.InClientMode() && q.Pages());
    EXPECT_TRUE(q.Pages()->ColumnsPending());
    EXPECT_EQ(q.Pages()->FirstRow() + q.Pages()->LastRow(), 2);
    q.SQL = QStringList{"SELECT CODE FROM CUST"};
    // A missing service is treated like any other failure: opening keeps the error in LastError
    // and Execute raises.
    EXPECT_NO_THROW(q.Activate(true));
    EXPECT_FALSE(q.IsOpen());
    EXPECT_TRUE(q.LastError.contains("remote service")) << q.LastError.toStdString();
    EXPECT_THROW(q.Execute(), Exception);

    // Once the application has its link to the server agent, client-mode queries go
    // through it: the statement lines of each request are what the server is sent.
    QStringList sent;
    // Entry 5 of a request is the number of statement lines, and the lines start at entry 6. With
    // "1" at entry 5, mid(6, 1) gives the one line of SQL. The action name decides which reply is
    // returned.
    server->State<ServerAgentLink>().Send = [&](TZThread&, const QString& action, const QStringList& request) {
        sent << request.mid(6, request.value(5).toInt());
        if (action == u"ExecuteExecSQL")
            return QStringList{"1", "ok"};
        return QStringList{"1", "ok", "1", "1", "CODE", "10", "1", "1", "1", "001"};
    };
    q.Activate(true);
    EXPECT_TRUE(q.IsOpen());
    q.Close();
    EXPECT_FALSE(q.IsOpen());
    // Closing the query also drops the rows it had fetched, so the next opening has to ask the
    // server again.
    EXPECT_FALSE(q.Pages()->CacheReady());
    q.SQL = QStringList{"DELETE FROM CUST WHERE NAME & 'x' = 'x'"};
    q.Execute();
    // The function holds a reference to the local list, so it must not stay in the server's state
    // after the test.
    server->State<ServerAgentLink>().Send = nullptr;
    // The statement is adapted to the session's flavour before it is sent: on the ODBC run, which
    // stands in for SQL Server, & between texts becomes +. On the SQLite run it goes out
    // unchanged.
    EXPECT_EQ(sent, (QStringList{"SELECT CODE FROM CUST", odbc ? "DELETE FROM CUST WHERE NAME + 'x' = 'x'"
                                                               : "DELETE FROM CUST WHERE NAME & 'x' = 'x'"}));
    server->Local = true;
}

TEST_P(SessionData, SessionServicesAnswerFromTheSessionsConnection)
{
    insertCust("001", "one", "");
    // The lines form one statement, and each row gives its values by column name. The NULL amount
    // comes back as an empty text.
    const QList<ResultRow> rows = SelectRows(*ctx, {"SELECT CODE, AMOUNT", "FROM CUST"});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("CODE"), "001");
    EXPECT_EQ(rows[0].value("AMOUNT"), "");
    EXPECT_THROW(SelectRows(*ctx, {"SELECT * FROM NO_SUCH_TABLE"}), Exception);

    // A failed statement closes the application's schema tables before it raises.
    int closed = 0;
    // The comparison adds 1 only when the call names this server, so a total of 1 means one call
    // for the right application.
    app.State<StoragePorts>().CloseSchemaTables = [&](TZServer& application) { closed += &application == server; };
    TZQuery q(ctx);
    q.SQL = QStringList{"DELETE FROM NO_SUCH_TABLE"};
    EXPECT_THROW(q.Execute(), Exception);
    EXPECT_EQ(closed, 1);
}

TEST_P(SessionData, DebugSwitchSavesTheSqlOfEveryQuery)
{
    ctx->Connection->execute("CREATE TABLE OV_PARAM (PCODE VARCHAR(40), PVAL VARCHAR(40), PVAL2 VARCHAR(40))");
    ctx->Connection->execute("INSERT INTO OV_PARAM VALUES ('OV_DBG_WRITESQLTEXT', 'TRUE', '')");
    TZQueryRowSource source(ctx);
    // The switch counts once the parameters are reloaded. No query before this point leaves a
    // file, so the one opened next gives exactly one.
    server->Parameters.Reload(source, "nobody");
    column({"SELECT CODE", "FROM CUST"});
    const QStringList files = QDir(dir.filePath("TEMP")).entryList({"SQL*.SQL"});
    ASSERT_EQ(files.size(), 1);
    QFile file(dir.filePath("TEMP/" + files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The lines are joined by CR and LF, with none after the last line.
    EXPECT_EQ(file.readAll(), "SELECT CODE\r\nFROM CUST");
}

TEST_P(SessionData, TypedValuesMakeTheStatementOfTheirLines)
{
    // SQL holds just the start of the statement. Execute adds the columns and values collected by
    // SetFieldValue, whose number is the column's type code: 1 for the texts and 6 for the amount,
    // as in the fixture's schema.
    TZQuery insert(ctx);
    insert.SQL = QStringList{"INSERT INTO [CUST]"};
    insert.SetFieldValue("CODE", 1, "001");
    insert.SetFieldValue("NAME", 1, "it's");
    insert.SetFieldValue("AMOUNT", 6, "");
    insert.SetFieldValue("NAME", 1, "it's mine");  // the same name replaces the value
    insert.Execute();

    TZQuery update(ctx);
    // The new values belong between these two lines, so the WHERE line has to stay behind them for
    // the update to hit row '001'.
    update.SQL = QStringList{"UPDATE [CUST]", "WHERE CODE = '001'"};
    update.SetFieldValue("AMOUNT", 6, "12");
    update.Execute();
    EXPECT_EQ(rowsOf("SELECT CODE, NAME, AMOUNT FROM CUST"), QStringList{"001:it's mine:12"});

    // Lines that are neither INSERT nor UPDATE run nothing.
    TZQuery other(ctx);
    // The row is still there afterwards, so even a complete DELETE is not run once typed values
    // have been set.
    other.SQL = QStringList{"DELETE FROM CUST"};
    other.SetFieldValue("CODE", 1, "x");
    other.Execute();
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM CUST"), QStringList{"1"});
}

TEST_P(SessionData, OfflineCopyKeepsItsOwnRowsAndOrder)
{
    int events = 0;
    auto previous = server->State<TableEvents>().Bind([&](int, TSTable*, TZThread*) { return ++events, true; });
    auto cust = openTable("CUST");
    TSTable& t = cust->Entry();
    TZTable& data = *cust->Table();
    // The copy takes the four columns of the table, then the extra field asked for, then three
    // fields of its own for the edit mark, the order and the deletion key.
    data.SetOffline("CUST_ID", true, {"EXTRA"});
    ASSERT_TRUE(data.OfflineCopy);
    EXPECT_TRUE(t.offline);
    // The reference points into the table's own copy and must not be used after
    // SetOffline(QString(), false) has dropped it.
    TZFlatTable& copy = *data.OfflineCopy;
    QStringList columns;
    for (int i = 0; i < copy.fieldCount(); ++i)
        columns << copy.field(i).fieldName();
    EXPECT_EQ(columns, (QStringList{"CUST_ID", "CODE", "NAME", "AMOUNT", "EXTRA", "xxEdited", "_order", "_delkey"}));
    EXPECT_EQ(copy.field(0).typeCode(), 3);  // the counter becomes an integer

    // A row appended through the schema table is marked edited and raises no event.
    ASSERT_TRUE(data.AppendOffline());
    rows::FieldByName(t, "CODE")->setAsString("one");
    rows::Post(t);
    rows::Edit(t);
    rows::Post(t);
    // The field is read from the copy but was written through the schema table, so both stand on
    // the same record.
    EXPECT_EQ(copy.fieldByName("xxEdited").asInteger(), 1);
    EXPECT_EQ(events, 0);

    // Inserting before the only row: a blank first row, the former row second.
    copy.first();
    ASSERT_TRUE(data.InsertOffline());
    // Sorting by _order makes the walk follow the numbering. The new row took number 1 and the
    // former one moved from 1 to 2.
    copy.setIndexFieldNames("_order");
    QStringList rowsSeen;
    for (copy.first(); !copy.eof(); copy.next())
        rowsSeen << copy.fieldByName("_order").asString() + u'=' + copy.fieldByName("CODE").asString();
    EXPECT_EQ(rowsSeen, (QStringList{"1=", "2=one"}));

    // At either end a move has nowhere to go and returns false. From the last row, moving up swaps
    // the numbers: "one" gets 1 and the blank row 2.
    copy.first();
    EXPECT_FALSE(data.MoveOfflineUp());
    copy.last();
    EXPECT_FALSE(data.MoveOfflineDown());
    EXPECT_TRUE(data.MoveOfflineUp());
    copy.first();
    EXPECT_EQ(copy.fieldByName("CODE").asString(), "one");
    EXPECT_EQ(copy.fieldByName("_order").asInteger(), 1);

    // Deleting logs positive keys only.
    copy.edit();
    copy.fieldByName("CUST_ID").setAsInteger(5);
    copy.post();
    rows::Delete(t);
    rows::Delete(t);  // the blank row, key empty
    rows::Delete(t);  // an empty copy: nothing
    EXPECT_EQ(data.DeletedKeys, QStringList{"5"});
    EXPECT_EQ(data.DeletedKeyCount, 1);
    EXPECT_EQ(rows::RecordCount(t), 0);

    // Going back online drops the copy and clears the offline mark of the schema entry as well.
    data.SetOffline(QString(), false);
    EXPECT_FALSE(t.offline);
    EXPECT_FALSE(data.OfflineCopy);
    server->State<TableEvents>().Bind(previous);
}

TEST_P(SessionData, QueryWrappingAFlatTableActsOnIt)
{
    auto flat = std::make_unique<TZFlatTable>();
    flat->addFieldDef("CODE", db::FieldType::String, 10);
    flat->open();
    for (const char* code : {"a", "b"}) {
        flat->append();
        flat->fieldByName("CODE").setAsString(QString::fromLatin1(code));
        flat->post();
    }
    // The rows are filled in first and survive the close. Activate on the wrapping query opens the
    // table again and finds both.
    flat->close();
    TZQuery q(ctx);
    // The query takes ownership here and flat is empty afterwards; from now on the table is
    // reached through q.Flat().
    q.WrapFlatTable(std::move(flat));
    // No such table exists, so the open could not succeed if this text were sent to the database.
    q.SQL = QStringList{"SELECT * FROM NOTHING_AT_ALL"};
    q.NormalizeSQL();
    q.Activate(true);
    EXPECT_TRUE(q.IsOpen());
    EXPECT_TRUE(q.LastError.isEmpty());
    EXPECT_EQ(q.RecordCount(), 2);
    q.Last();
    EXPECT_EQ(q.Flat()->fieldByName("CODE").asString(), "b");
    q.Close();
    EXPECT_FALSE(q.Flat()->isActive());
}

TEST_P(SessionData, SchemaIsBuiltFromTheSystemDictionaryTables)
{
    // The three layouts describe tables, fields and indexes. The names ending in 21, 22 and 23
    // share one layout each.
    const char* list = " ([FILENAME] VARCHAR(40), [DESCR] VARCHAR(40), [UFIELD] VARCHAR(40), [PUB] INTEGER, "
                       "[READ_ONLY_SCHEMA_FLAG] INTEGER)";
    const char* fields = " ([TABLE] VARCHAR(40), [DESCR] VARCHAR(40), [FLDNAME] VARCHAR(40), [LEN] INTEGER, "
                         "[DTYPE] INTEGER, [PUB] INTEGER, [WEB] INTEGER, [REQ] INTEGER, [RTABLE0] VARCHAR(40), "
                         "[RTABLE] VARCHAR(40), [RTABLE2] VARCHAR(40), [OV_DATAITEM] INTEGER)";
    const char* indexes = " ([TABLE] VARCHAR(40), [INDEXNAME] VARCHAR(40), [FIELDS] VARCHAR(80), [PROP] VARCHAR(10))";
    for (const char* name : {"OV_SYS21", "OV_ZEN21", "OV_LOC21"})
        ctx->Connection->execute(QStringLiteral("CREATE TABLE ") + QString::fromLatin1(name)
                                 + QString::fromLatin1(list));
    for (const char* name : {"OV_ZEN22", "OV_PRO22"})
        ctx->Connection->execute(QStringLiteral("CREATE TABLE ") + QString::fromLatin1(name)
                                 + QString::fromLatin1(fields));
    for (const char* name : {"OV_ZEN23", "OV_PRO23"})
        ctx->Connection->execute(QStringLiteral("CREATE TABLE ") + QString::fromLatin1(name)
                                 + QString::fromLatin1(indexes));
    // Every row goes into the OV_ZEN tables and the others stay empty, so the build also has to
    // cope with dictionary tables that have no rows.
    for (const char* line : {"INSERT INTO OV_ZEN21 VALUES ('A', 'Table A', 'A_ID', 1, 0)",
                             "INSERT INTO OV_ZEN21 VALUES ('B', 'Table B', 'B_ID', 0, 1)",
                             "INSERT INTO OV_ZEN22 VALUES ('A', 'A_ID caption', 'A_ID', 0, 3, 1, 0, 0, '', '', '', 5)",
                             "INSERT INTO OV_ZEN22 VALUES ('A', 'NAME caption', 'NAME', 0, 1, 1, 0, 0, '', '', '', 5)",
                             "INSERT INTO OV_ZEN22 VALUES ('B', 'B_ID caption', 'B_ID', 0, 14, 1, 0, 0, '', '', '', 5)",
                             "INSERT INTO OV_ZEN22 VALUES ('B', 'A_ID caption', 'A_ID', 0, 3, 1, 0, 0, '', 'A', '', 5)",
                             "INSERT INTO OV_ZEN23 VALUES ('A', 'A_KEY', 'A_ID', 'Asc;Un')",
                             "INSERT INTO OV_ZEN23 VALUES ('B', 'B_KEY', 'B_ID', 'Asc;Un')"})
        ctx->Connection->execute(QString::fromLatin1(line));

    TZQuerySysDictSource source(ctx);
    TRdb built;
    QStringList report, saved;
    // Saving is passed in as a function, so the test only notes the file name it is given and
    // writes nothing.
    SysDataToSchema(built, ctx->SqlFlavour, report, source, false,
                    [&](const TRdb&, const QString& file) { saved << file; });
    EXPECT_EQ(saved, QStringList{"data.db"});
    // Tables A and B with two fields and one index each make 2, 4 and 2.
    EXPECT_EQ((std::array{built.tablecount, built.fieldcount, built.indexcount, built.relatcount}),
              (std::array{2, 4, 2, 3}));
    EXPECT_EQ(built.Table(0)->caption, "Table A");
    // The last value in B's row is 1, which makes it read-only; the name in UFIELD becomes ufname.
    EXPECT_TRUE(built.Table(1)->roschema);
    EXPECT_EQ(built.Table(1)->ufname, "B_ID");
}

// Each test runs twice, and the generator turns the bool into a readable ending, Sqlite or Odbc.
INSTANTIATE_TEST_SUITE_P(Providers, SessionData, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Odbc" : "Sqlite"; });

}  // namespace
}  // namespace zentra::test
