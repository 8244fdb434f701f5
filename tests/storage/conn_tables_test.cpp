// Persisted recordsets and the tables of connections a script opens itself, on the
// session fixture's database and a second SQLite database file.

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "storage/query/persisted_datasets.h"
#include "storage/query/zquery.h"
#include "storage/sql/conn_tables.h"
#include "storage/sql/db_connection.h"
#include "storage/storage_ports.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_field.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"
#include "tests/storage/session_fixture.h"

#include <QFile>
#include <cstring>
#include <functional>

namespace zentra::test {
namespace {

// Each TEST_P here runs twice, once for each value of the bool parameter, which SetUp hands on to
// the session fixture as odbc. User messages are collected rather than shown, so a test can count
// them and can also check that a successful call stays silent. The tests work through text
// handles: an Open call returns one, storage_handles::Find turns it back into an object of the
// expected type, and after the matching Close call the handle is no longer found.
class ConnTables : public SessionFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, because a later assignment would miss whatever the base
        // prepares from it.
        odbc = GetParam();
        SessionFixture::SetUp();
        // A failed ASSERT or a skip in the base SetUp returns only from that function. Without
        // this check the inserts below would run on a session that was never completed.
        if (HasFatalFailure() || IsSkipped())
            return;
        // A message is kept as its key, a colon and the arguments joined by commas. The failure
        // test depends on this form when it looks for the key at the start and for text after it.
        app.State<StoragePorts>().ShowUserMessage = [this](const QString& key, const QStringList& args) {
            messages << key + QStringLiteral(": ") + args.join(u',');
        };
        // The doubled quote is SQL's way to write one quote, so the stored name is O'Neil. The
        // second row gives no AMOUNT, which leaves a NULL that has to survive the trip through the
        // file.
        for (const char* line : {"INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('A1', 'O''Neil', 5.5)",
                                 "INSERT INTO CUST (CODE, NAME) VALUES ('B2', 'Bob')"})
            ExecuteSQL(QString::fromLatin1(line), ctx);
    }

    // A second database with one table, reached through OpenDBConnection.
    QString openOtherDatabase()
    {
        const QString handle = OpenDBConnectionHandle(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                                                      + dir.filePath(QStringLiteral("other.mdb")));
        // The handle is returned whether or not the connection opened, so a test that depends on
        // the connection has to check the handle itself. NOTES is created only on an open
        // connection.
        const auto connection = storage_handles::Find<TDBConnection>(handle);
        if (connection && connection->Connection->isConnected())
            connection->Connection->execute(
                QStringLiteral("CREATE TABLE NOTES (NOTE_ID INTEGER PRIMARY KEY, TXT VARCHAR(20))"));
        return handle;
    }

    QStringList messages;
};

TEST_P(ConnTables, SavedRowsOpenBackAsAClientTable)
{
    auto query = std::make_shared<TZQuery>(ctx);
    query->SQL = QStringList{"SELECT CUST_ID, CODE, NAME, AMOUNT FROM CUST ORDER BY CUST_ID"};
    query->Activate(true);
    ASSERT_TRUE(query->IsOpen());
    const QString queryHandle = storage_handles::Put(query);
    const QString file = dir.filePath("cust.dat");
    TSaveToFile(queryHandle, file, ctx);

    const QString handle = OpenClientTable(file, ctx);
    const auto table = storage_handles::Find<TZFlatTable>(handle);
    ASSERT_TRUE(table);
    // These are assertions that end the test, since the field reads below make no sense without an
    // open table of four columns and two rows.
    ASSERT_TRUE(table->isActive());
    ASSERT_EQ(table->fieldCount(), 4);
    ASSERT_EQ(table->recordCount(), 2);
    EXPECT_EQ(table->fieldByName("CODE").asString(), "A1");
    EXPECT_EQ(table->fieldByName("NAME").asString(), "O'Neil");
    EXPECT_DOUBLE_EQ(table->fieldByName("AMOUNT").value().toDouble(), 5.5);
    // The reads above needed no first(), because the opened table already stands on the first
    // saved row. This step moves to B2, whose missing amount must come back as null and not as 0.
    table->next();
    EXPECT_EQ(table->fieldByName("NAME").asString(), "Bob");
    EXPECT_TRUE(table->fieldByName("AMOUNT").isNull());
    CloseClientTable(handle, ctx);
    EXPECT_FALSE(storage_handles::Find<TZFlatTable>(handle));

    // A table dataset saves the same way, over the old file.
    TZTable cust(ctx);
    cust.SetTableName("CUST");
    cust.Activate(true);
    ASSERT_TRUE(cust.IsActive());
    // Written over the file of the first part. Two rows on reading back, and not four, show that
    // the old content was replaced.
    SaveToFile(cust, file);
    TZFlatTable again;
    again.loadFromFile(file);
    again.open();
    EXPECT_EQ(again.recordCount(), 2);
    EXPECT_EQ(again.fieldByName("CUST_ID").asString(), "1");

    // Computed columns have no declared type: they keep their values.
    TZQuery computed(ctx);
    computed.SQL = QStringList{"SELECT CODE, CUST_ID * 10 AS TENS FROM CUST ORDER BY CUST_ID"};
    computed.Activate(true);
    ASSERT_TRUE(computed.IsOpen());
    SaveToFile(computed, file);
    TZFlatTable tens;
    tens.loadFromFile(file);
    tens.open();
    // The last row is B2 with CUST_ID 2, so TENS is 2 * 10 and reads as "20".
    tens.last();
    EXPECT_EQ(tens.fieldByName("TENS").asString(), "20");
    storage_handles::Release(queryHandle);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(ConnTables, ConnTableWritesToTheOtherDatabase)
{
    const QString connection = openOtherDatabase();
    ASSERT_TRUE(storage_handles::Find<TDBConnection>(connection));

    // The bracketed name reaches the same table as the plain NOTES used for reading back further
    // down.
    const QString handle = OpenConnTable(connection, "[NOTES]", ctx);
    const auto table = storage_handles::Find<db::Dataset>(handle);
    ASSERT_TRUE(table) << messages.join('\n').toStdString();
    EXPECT_EQ(table->recordCount(), 0);
    table->append();
    table->fieldByName("NOTE_ID").setAsString("7");
    // Greek letters show that text outside ASCII survives both the write and the later read.
    table->fieldByName("TXT").setAsString(QString::fromUtf8("σημείωση"));
    table->post();
    CloseConnTable(handle, ctx);
    EXPECT_FALSE(storage_handles::Find<db::Dataset>(handle));

    // Read back on a new table; the connection's handle may go first.
    const QString reread = OpenConnTable(connection, "NOTES", ctx);
    // The table opened just above is still in use here. The reads that follow succeed only if it
    // does not depend on the connection's handle still being registered.
    CloseDBConnection(connection);
    EXPECT_FALSE(storage_handles::Find<TDBConnection>(connection));
    const auto table2 = storage_handles::Find<db::Dataset>(reread);
    ASSERT_TRUE(table2);
    ASSERT_EQ(table2->recordCount(), 1);
    EXPECT_EQ(table2->fieldByName("TXT").asString(), QString::fromUtf8("σημείωση"));
    EXPECT_EQ(countOutside("CUST"), 2);  // the session's own database is untouched
    CloseConnTable(reread, ctx);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(ConnTables, FailuresGiveEmptyAndOneUserMessage)
{
    const QString connection = openOtherDatabase();
    // This query is never opened. It only provides a handle that is valid but belongs to an object
    // of the wrong kind.
    auto query = std::make_shared<TZQuery>(ctx);
    const QString queryHandle = storage_handles::Put(query);
    struct Case {
        const char* what;
        // A function and not a ready result, so that the call happens inside the loop, after the
        // messages of the previous case were cleared.
        std::function<QString()> open;
    };
    // The cases go from unusable handles, through names that must be refused before they reach a
    // statement, to tables and files that cannot be opened.
    const Case cases[] = {
        {"no handle", [&] { return OpenConnTable("0", "NOTES", ctx); }},
        {"not a number", [&] { return OpenConnTable("abc", "NOTES", ctx); }},
        {"a query, no connection", [&] { return OpenConnTable(queryHandle, "NOTES", ctx); }},
        {"name with a statement", [&] { return OpenConnTable(connection, "NOTES; DROP TABLE NOTES", ctx); }},
        {"bracket left open", [&] { return OpenConnTable(connection, "[NOTES", ctx); }},
        {"dot in brackets", [&] { return OpenConnTable(connection, "[a].[b]", ctx); }},
        {"no such table", [&] { return OpenConnTable(connection, "MISSING", ctx); }},
        {"missing file", [&] { return OpenClientTable(dir.filePath("missing.dat"), ctx); }},
        {"not a table file", [&] { return OpenClientTable(dir.filePath("data.mdb"), ctx); }},
    };
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(c.open(), "") << c.what;
        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_TRUE(messages.first().startsWith("A_USERS_MESSAGE: ")) << c.what;
        // The key with its colon and blank takes 17 characters, so a size of at least 18 proves
        // that the message carries some text for the user.
        EXPECT_GT(messages.first().size(), int(strlen("A_USERS_MESSAGE: "))) << c.what;
    }

    // Closing handles of another kind does nothing and tells nobody.
    messages.clear();
    CloseConnTable(queryHandle, ctx);
    CloseClientTable(queryHandle, ctx);
    CloseConnTable("0", ctx);
    CloseClientTable("nope", ctx);
    // The query is still registered after both Close calls were given its handle, so a Close call
    // releases only an object of its own kind.
    EXPECT_TRUE(storage_handles::Find<TZQuery>(queryHandle));
    EXPECT_TRUE(messages.isEmpty());
    storage_handles::Release(queryHandle);
    CloseDBConnection(connection);
}

TEST(ConnTableNames, PlainDottedOrBracketed)
{
    // Accepted are letters of other alphabets, underscores, plain parts separated by dots, and a
    // blank as long as it stands inside brackets.
    for (const char* name : {"NOTES", "SALES.DBO.ORDERS", "[Order Details]", "e_PARAMET", "ΠΕΛΑΤΕΣ"})
        EXPECT_TRUE(IsCheckedTableName(QString::fromUtf8(name))) << name;
    // Refused are an empty name or part, a leading digit, a blank or punctuation outside brackets,
    // and brackets that hold nothing but a blank or that contain a dot, a quote or another closing
    // bracket.
    for (const char* name : {"", "A B", "A;B", "1ST", "A..B", "[]", "[ ]", "[a]b]", "[a.b]", "A'", "A--", "[x\"]"})
        EXPECT_FALSE(IsCheckedTableName(QString::fromUtf8(name))) << name;
}

// The function turns the parameter into the last part of the test name, Sqlite for false and Odbc
// for true.
INSTANTIATE_TEST_SUITE_P(Providers, ConnTables, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Odbc" : "Sqlite"; });

}  // namespace
}  // namespace zentra::test
