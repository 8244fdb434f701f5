// The embedded provider on real database files: what an Access database did for the
// platform's own SQL must hold here too.

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_dataset.h"

#include <QFile>
#include <QTemporaryDir>

#include "tests/platform/db/qt_printers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zentra::db {
namespace {

// Day-first dates and a decimal comma, as the application's Greek users have them.
FormatSettings greek()
{
    // Only the separators change here. The day-first order already comes from the invariant
    // settings, so 12.5 reads as "12,5" and 2 January as "02/01/2027".
    FormatSettings f = FormatSettings::invariant();
    f.decimalSeparator = u',';
    f.thousandSeparator = u'.';
    return f;
}

// Each test gets a fresh directory with one database file, open on db and holding an empty table
// T. Tests write through db.execute and read back through column() and scalar(), which format
// values with the connection's settings; a test that needs a second session calls connect() on
// another Connection.
class SqliteProvider : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        connect(db);
        db.execute("CREATE TABLE [T] (\n[ID] AUTOINCREMENT,\n[CODE] STRING(10),\n[NAME] STRING(40),\n"
                   "[AMOUNT] DOUBLE,\n[D] DATETIME,\n[NOTE] TEXT)");
    }

    void connect(Connection& c, const FormatSettings& settings = greek())
    {
        // The file name is fixed, so every Connection passed here opens the same database,
        // whatever format settings it brings.
        c.setFormatSettings(settings);
        c.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("data.mdb")
                              + ";Persist Security Info=False");
        c.open();
    }

    // Gives one field of every row as text, in the order of the result, and an empty list when no
    // row matches.
    QStringList column(const QString& sql, const QString& name = "NAME")
    {
        SqlDataset q(&db);
        q.setCommandText(sql);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(name).asString();
        return out;
    }

    // Reads the first field of the row the dataset stands on after opening, so the queries passed
    // here are ones that yield a row.
    QString scalar(const QString& sql)
    {
        SqlDataset q(&db);
        q.setCommandText(sql);
        q.open();
        return q.field(0).asString();
    }

    // Members are destroyed in reverse order, so db is gone before the directory and its files are
    // removed. Keep dir declared first.
    QTemporaryDir dir;
    Connection db;
};

TEST_F(SqliteProvider, TheAccessProviderNameGivesTheAccessFlavour)
{
    EXPECT_EQ(db.provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(sqlFlavourOf(db.provider()), QStringLiteral("MSACCESS"));
    EXPECT_EQ(scalar("PRAGMA journal_mode"), QStringLiteral("wal"));
}

TEST_F(SqliteProvider, AccessDdlGivesFieldsOfTheRightTypes)
{
    SqlDataset t(&db);
    t.setTableName("T");
    t.open();
    ASSERT_EQ(t.fieldCount(), 6);
    // The table has no rows yet, so the type codes and the size can come only from the declared
    // column types, not from stored values.
    EXPECT_EQ(t.fieldByName("ID").typeCode(), 14);
    EXPECT_EQ(t.fieldByName("CODE").typeCode(), 24);
    EXPECT_EQ(t.fieldByName("NAME").size(), 40);
    EXPECT_EQ(t.fieldByName("AMOUNT").typeCode(), 6);
    EXPECT_EQ(t.fieldByName("D").typeCode(), 11);
    EXPECT_EQ(t.fieldByName("NOTE").typeCode(), 16);
    // Only T may be listed; tables the engine keeps for its own use must stay out.
    EXPECT_EQ(db.tableNames(), QStringList{"T"});
}

TEST_F(SqliteProvider, SmallIntegersAndBinaryValuesRoundTrip)
{
    db.execute("CREATE TABLE [B] ([ID] AUTOINCREMENT, [N] SMALLINT, [DATA] LONGBINARY)");
    SqlDataset t(&db);
    t.setTableName("B");
    t.open();
    EXPECT_EQ(t.fieldByName("N").typeCode(), 2);
    EXPECT_EQ(t.fieldByName("DATA").typeCode(), 15);
    // The length is given because the value starts with a zero byte: without it the array would
    // end there and be empty. The seven bytes are 0, 1, FF, "zip" and 0.
    const QByteArray bytes("\0\x01\xFFzip\0", 7);
    t.append();
    t.fieldByName("N").setAsInteger(-7);
    t.fieldByName("DATA").setValue(bytes);
    t.post();
    // Reading again from the database checks what was stored, not what the edited row still held,
    // and brings in the ID the database assigned.
    t.requery();
    EXPECT_EQ(t.fieldByName("N").asInteger(), -7);
    EXPECT_EQ(t.fieldByName("DATA").asBytes(), bytes);
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 1);
}

TEST_F(SqliteProvider, TextColumnsKeepLeadingZeros)
{
    // Access takes both quote marks for texts, while standard SQL reads a double-quoted word as a
    // name, so the two columns cover both forms.
    db.execute("INSERT INTO [T] ([CODE], [NAME]) SELECT '007', \"0042\"");
    SqlDataset q(&db);
    // SQLite gives a column declared STRING numeric affinity, which would turn '007' into 7. The
    // typeof result shows that the value is really held as text.
    q.setCommandText("SELECT CODE, NAME, typeof(CODE) AS K FROM T");
    q.open();
    EXPECT_EQ(q.fieldByName("CODE").asString(), QStringLiteral("007"));
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("0042"));
    EXPECT_EQ(q.fieldByName("K").asString(), QStringLiteral("text"));
}

TEST_F(SqliteProvider, AmpersandJoinsAsAccessDoes)
{
    // Null operands count as empty texts, and "&" binds looser than arithmetic.
    db.execute("INSERT INTO [T] ([CODE], [NAME]) VALUES ('7', NULL)");
    EXPECT_EQ(scalar("SELECT CODE & NAME & '!' FROM T"), QStringLiteral("7!"));
    // The product comes first: 7 * 2 is 14, then the unit is joined. Joined first, '2 pcs' would
    // count as the number 2 and the unit would be lost.
    EXPECT_EQ(scalar("SELECT CODE * 2 & ' pcs' FROM T"), QStringLiteral("14 pcs"));
    // When both operands are Null the result stays Null instead of becoming an empty text.
    EXPECT_EQ(scalar("SELECT IIF(NAME & NAME IS NULL, 'null', 'text') FROM T"), QStringLiteral("null"));
}

TEST_F(SqliteProvider, IdentityIsTheRowJustInserted)
{
    db.execute("INSERT INTO T (NAME) VALUES ('a')");
    db.execute("INSERT INTO T (NAME) VALUES ('b')");
    // Numbering starts at 1, so the second row is 2, both through the method and through the
    // Access variable in SQL.
    EXPECT_EQ(db.lastIdentity(), 2);
    EXPECT_EQ(scalar("SELECT @@IDENTITY"), QStringLiteral("2"));
}

TEST_F(SqliteProvider, TextComparesWithoutCaseGreekIncluded)
{
    for (const char* n : {"ΑΘΗΝΑ", "βόλος", "Άρτα", "athens", "ΣΕΡΡΕΣ"})
        db.execute(QStringLiteral("INSERT INTO T (NAME) VALUES ('%1')").arg(QString::fromUtf8(n)));
    EXPECT_EQ(column("SELECT NAME FROM T WHERE NAME = 'αθηνα'"), QStringList{"ΑΘΗΝΑ"});
    EXPECT_EQ(column("SELECT NAME FROM T WHERE NAME = 'ΒΌΛΟΣ'"), QStringList{"βόλος"});
    // The searched text ends in a final sigma (ς) and the stored one in a capital Σ; both must
    // fold to the same letter.
    EXPECT_EQ(column("SELECT NAME FROM T WHERE NAME = 'σερρες'"), QStringList{"ΣΕΡΡΕΣ"});
    EXPECT_EQ(column("SELECT NAME FROM T WHERE NAME LIKE 'άρ%'"), QStringList{"Άρτα"});
    EXPECT_EQ(column("SELECT NAME FROM T WHERE NAME = 'ATHENS'"), QStringList{"athens"});
    // Greek letters sort after Latin ones, so only "athens" comes before 'b'.
    EXPECT_EQ(column("SELECT NAME FROM T WHERE NAME < 'b' ORDER BY NAME"), QStringList{"athens"});
    db.execute("INSERT INTO T (NAME) VALUES ('Αθηνα')");
    // T now holds six rows, but two spellings of one name count as a single distinct value.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NAME) FROM T"), QStringLiteral("5"));
    // The name alone would also match the first row, so the identity narrows the delete to the row
    // just added. The duplicate has to go before the unique index below can be created.
    db.execute("DELETE FROM T WHERE NAME = 'Αθηνα' AND ID = @@IDENTITY");
    // A unique index over a text column refuses a value differing only in case.
    db.execute("CREATE UNIQUE INDEX [UN] ON [T] ([NAME])");
    EXPECT_THROW(db.execute("INSERT INTO T (NAME) VALUES ('αθηνα')"), EDatabaseError);
}

// What a user types into a search is a bound value: "πάτρα" finds the city however its
// rows write it.
TEST_F(SqliteProvider, ABoundSearchFindsGreekWhateverItsCaseAndAccents)
{
    // "Πάρος" differs in a letter and "Patra" is in Latin script, so neither may turn up in the
    // result.
    for (const char* n : {"ΠΑΤΡΑ", "Πάτρα", "πάτρα", "Πάρος", "Patra"})
        db.execute(QStringLiteral("INSERT INTO T (NAME) VALUES ('%1')").arg(QString::fromUtf8(n)));
    SqlDataset q(&db);
    q.setCommandText("SELECT NAME FROM T WHERE NAME LIKE :WANTED ORDER BY ID");
    // The value never stands in the SQL text, so ignoring case and accents has to happen in the
    // comparison itself, not by rewriting the statement. The "%" is part of the bound value.
    q.parameters().setValue("WANTED", QStringLiteral("πάτρα%"));
    q.open();
    QStringList found;
    for (; !q.eof(); q.next())
        found << q.fieldByName("NAME").asString();
    EXPECT_EQ(found, (QStringList{"ΠΑΤΡΑ", "Πάτρα", "πάτρα"}));
}

TEST_F(SqliteProvider, DatesAreStoredAsIsoAndCompareAsDates)
{
    // Quoted dates follow the connection's day-first format, so this is 2 January 2027. The #
    // literal further down is month first whatever the format: #11/30/2026# is 30 November.
    db.execute("INSERT INTO [T] ([NAME], [D]) SELECT 'late', '02/01/2027'");
    db.execute("INSERT INTO [T] ([NAME], [D]) SELECT 'mid', '13/12/2026 08:30:00'");
    db.execute("INSERT INTO T (NAME, D) VALUES ('early', #11/30/2026#)");
    db.execute("UPDATE [T] SET [NOTE]='01/02/2020' WHERE [NAME]='mid'");
    // Sorted as the day-first texts that were written, the order would be late (02), mid (13),
    // early (30). Only a year-first stored form gives early, mid, late.
    EXPECT_EQ(column("SELECT NAME FROM T ORDER BY D"), (QStringList{"early", "mid", "late"}));
    // A quoted date compared with a date column is converted too: it means 1 December, which
    // leaves out the row of 30 November.
    EXPECT_EQ(column("SELECT NAME FROM T WHERE D > '01/12/2026' ORDER BY D"), (QStringList{"mid", "late"}));
    EXPECT_EQ(column("SELECT NAME FROM T WHERE (D <= CDATE(\"31/12/2026\")) ORDER BY D"),
              (QStringList{"early", "mid"}));
    EXPECT_EQ(column("SELECT NAME FROM T WHERE D >= #1/1/2027#"), QStringList{"late"});
    // A value at midnight is shown as a date alone; the next check shows that a time of day is
    // kept and printed.
    EXPECT_EQ(column("SELECT D FROM T WHERE NAME = 'late'", "D"), QStringList{"02/01/2027"});
    EXPECT_EQ(column("SELECT D FROM T WHERE NAME = 'mid'", "D"), QStringList{"13/12/2026 08:30:00"});
    // A text column keeps a date-like text as written.
    EXPECT_EQ(column("SELECT NOTE FROM T WHERE NAME = 'mid'", "NOTE"), QStringList{"01/02/2020"});
    // The same kind of literal stays a text when the column it is compared with is a text column.
    EXPECT_EQ(column("SELECT NAME FROM T WHERE NOTE = '01/02/2020'"), QStringList{"mid"});
    EXPECT_EQ(scalar("SELECT D FROM T WHERE NAME = 'early'"), QStringLiteral("30/11/2026"));
    EXPECT_EQ(scalar("SELECT Month(D) & '/' & Year(D) FROM T WHERE NAME = 'mid'"), QStringLiteral("12/2026"));
}

// The platform writes a time of day alone as its time literal (the chat's and the steps'
// *_TIME columns): in a date column it is that time on day 0, as Access keeps it; a text
// column keeps the text, and a time in a condition stays a text to compare.
TEST_F(SqliteProvider, ATimeOfDayInADateColumnIsKeptAsThatTime)
{
    // The same literal goes to both columns, and the type of the target column decides whether it
    // is converted.
    db.execute("INSERT INTO [T] ([NAME], [D], [NOTE]) VALUES ('at', '10:30:05', '10:30:05')");
    db.execute("INSERT INTO [T] ([NAME], [D]) VALUES ('short', '7:05')");
    // SET must convert a time as VALUES does; the new time replaces the one written without
    // seconds.
    db.execute("UPDATE [T] SET [D] = '23:59:59' WHERE [NAME] = 'short'");
    EXPECT_EQ(column("SELECT D FROM T ORDER BY ID", "D"), (QStringList{"30/12/1899 10:30:05", "30/12/1899 23:59:59"}));
    EXPECT_EQ(scalar("SELECT NOTE FROM T WHERE NAME = 'at'"), QStringLiteral("10:30:05"));
    // Both rows lie after this moment on day 0: 10:30:05 by five seconds and 23:59:59 by hours.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T WHERE D > '1899-12-30 10:30:00'"), QStringLiteral("2"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T WHERE NOTE = '10:30:05'"), QStringLiteral("1"));
    SqlDataset q(&db);
    q.setCommandText("SELECT D FROM T WHERE NAME = 'at'");
    q.open();
    // As a number, a time on day 0 is the part of the day gone by: 37805 of 86400 seconds, about
    // 0.4376.
    EXPECT_DOUBLE_EQ(q.field(0).asFloat(), (10 * 3600 + 30 * 60 + 5) / 86400.0);
}

TEST_F(SqliteProvider, DateLiteralsFollowTheApplicationsFormat)
{
    Connection us;
    FormatSettings f = FormatSettings::invariant();
    f.shortDateFormat = "m/d/yyyy";
    // A second session on the same file, but with the month first. What it writes as 12/31/2026 is
    // read by the Greek session as 31/12/2026, because the stored form depends on neither format.
    connect(us, f);
    us.execute("INSERT INTO [T] ([NAME], [D]) SELECT 'x', '12/31/2026'");
    EXPECT_EQ(scalar("SELECT D FROM T"), QStringLiteral("31/12/2026"));
}

TEST_F(SqliteProvider, AccessFunctionsAreThere)
{
    db.execute("INSERT INTO T (CODE, NAME, AMOUNT) VALUES ('12.5abc', 'x', NULL)");
    // VAL reads the leading number with a decimal point whatever the settings and stops at the
    // first letter. The comma appears only when the result is turned into text.
    EXPECT_EQ(scalar("SELECT VAL(CODE) FROM T"), QStringLiteral("12,5"));
    // Blanks between digits are skipped, &H marks a hexadecimal number, and a text without a
    // number gives 0: 123 + 31 + 0 = 154.
    EXPECT_EQ(scalar("SELECT VAL(' 1 2 3') + VAL('&H1F') + VAL('x')"), QStringLiteral("154"));
    EXPECT_EQ(scalar("SELECT IIF(AMOUNT IS NULL, 0, AMOUNT) FROM T"), QStringLiteral("0"));
    EXPECT_EQ(scalar("SELECT NZ(AMOUNT, -1) FROM T"), QStringLiteral("-1"));
    // The false branch gives 'b', and NZ without a second argument adds nothing to a joined text.
    EXPECT_EQ(scalar("SELECT IIF(1>2, 'a', 'b') & NZ(NULL) & 'c'"), QStringLiteral("bc"));
    // A text that is no date raises an error instead of quietly giving Null.
    EXPECT_THROW(scalar("SELECT CDATE('not a date')"), EDatabaseError);
}

TEST_F(SqliteProvider, SelectItemsUseEarlierAliases)
{
    db.execute("INSERT INTO T (CODE, AMOUNT) VALUES ('a', 10)");
    db.execute("INSERT INTO T (CODE, AMOUNT) VALUES ('a', 5)");
    db.execute("INSERT INTO T (CODE, AMOUNT) VALUES ('b', 1)");
    // SQLite does not let one select item use the alias of another, so [S] and [N] have to be
    // resolved before the statement runs. For 'a' that is 15 / 2 = 7.5, shown with the decimal
    // comma.
    EXPECT_EQ(column("SELECT CODE, Sum(AMOUNT) AS S, Count(*) AS N, [S]/[N] AS AVERAGE FROM T GROUP BY CODE "
                     "HAVING CODE = 'a'",
                     "AVERAGE"),
              QStringList{"7,5"});
}

TEST_F(SqliteProvider, IndexNamesAreUniquePerTable)
{
    db.execute("CREATE TABLE [U] ([A] INTEGER, [B] STRING(5))");
    // SQLite wants index names unique in the whole database, Access only within a table. Both
    // tables get an IX here, and each must still be listed and dropped under that name.
    db.execute("CREATE INDEX  [IX] ON [T] (\n[NAME] ASC);");
    db.execute("CREATE UNIQUE INDEX  [IX] ON [U] (\n[A] DESC,\n[B] DESC);");
    const auto u = db.indexes("U");
    ASSERT_EQ(u.size(), 1);
    EXPECT_EQ(u[0].name, QStringLiteral("IX"));
    EXPECT_EQ(u[0].fields, (QStringList{"A", "B"}));
    EXPECT_TRUE(u[0].unique);
    EXPECT_TRUE(u[0].descending);
    // The name sorts before IX, so finding it second below rules out a list ordered by name.
    db.execute("CREATE INDEX [A_LATER] ON [U] ([B])");
    EXPECT_EQ(db.indexes("U").at(1).name, QStringLiteral("A_LATER"));  // in order of creation
    // The table in the statement picks which IX goes: T loses its only index and U keeps both of
    // its own.
    db.execute("DROP INDEX [IX] ON [T]");
    EXPECT_TRUE(db.indexes("T").isEmpty());
    EXPECT_EQ(db.indexes("U").size(), 2);
}

TEST_F(SqliteProvider, AlterTableAddsTypedColumns)
{
    // A column added later needs the same type handling as one from CREATE TABLE, or the zeros of
    // '00123' would be lost.
    db.execute("ALTER TABLE T ADD COLUMN ZIP STRING(5)");
    db.execute("INSERT INTO T (ZIP) VALUES ('00123')");
    EXPECT_EQ(scalar("SELECT ZIP FROM T"), QStringLiteral("00123"));
}

TEST_F(SqliteProvider, RepeatedStatementsRunWithTheirNewValues)
{
    Parameters p;
    // refresh() sets up the parameter names before setValue() fills one in.
    p.refresh({"N"});
    for (int i = 0; i < 3; ++i) {
        p.setValue("N", QStringLiteral("n%1").arg(i));
        // The SQL text is the same each time round, so a statement kept for reuse must take the
        // new value and not repeat the old one. The call returns the number of rows changed.
        EXPECT_EQ(db.execute("INSERT INTO T (NAME) VALUES (:N)", &p), 1);
    }
    EXPECT_EQ(column("SELECT NAME FROM T ORDER BY ID"), (QStringList{"n0", "n1", "n2"}));
    // A query run for its effect keeps nothing open: the table can be dropped at once.
    db.execute("SELECT * FROM T");
    // SQLite refuses to drop a table while a statement is still reading it, so this would fail if
    // the SELECT above had been left open.
    db.execute("DROP TABLE T");
    EXPECT_TRUE(db.tableNames().isEmpty());
}

TEST_F(SqliteProvider, TopBecomesALimit)
{
    for (int i = 1; i <= 5; ++i)
        db.execute(QStringLiteral("INSERT INTO T (NAME) VALUES ('n%1')").arg(i));
    // TOP stands at the front, but a LIMIT has to follow ORDER BY: the rows are sorted first and
    // then cut, giving n5 and n4 rather than the first two inserted.
    EXPECT_EQ(column("SELECT TOP 2 NAME FROM T ORDER BY NAME DESC"), (QStringList{"n5", "n4"}));
}

TEST_F(SqliteProvider, TwoSessionsShareTheFile)
{
    Connection other;
    connect(other);
    db.beginTrans();
    db.execute("INSERT INTO T (NAME) VALUES ('pending')");
    SqlDataset q(&other);
    q.setCommandText("SELECT COUNT(*) AS N FROM T");
    q.open();  // a reader is not blocked by the writer, and does not see its work
    EXPECT_EQ(q.field(0).asInteger(), 0);
    db.commitTrans();
    // The open dataset keeps the count it has read; only a new query sees the committed row.
    q.requery();
    EXPECT_EQ(q.field(0).asInteger(), 1);
}

TEST_F(SqliteProvider, AWriterWaitsForAnotherSessionsTransaction)
{
    db.beginTrans();
    db.execute("INSERT INTO T (NAME) VALUES ('first')");
    // Tells whether the second session really waited: it reads the flag as soon as its beginTrans
    // returns, and by then the first session must have set it.
    std::atomic<bool> committed = false;
    QString error;
    bool sawFirst = false;
    std::thread other([&] {
        Connection session;  // a pooled session on its own connection
        connect(session);
        try {
            session.beginTrans();  // waits for the first session instead of failing
            sawFirst = committed.load();
            session.execute("INSERT INTO T (NAME) VALUES ('second')");
            session.commitTrans();
        } catch (const EDatabaseError& e) {
            // An exception leaving a thread would end the whole program, so its text is kept and
            // checked after the join.
            error = e.message();
        }
    });
    // Gives the other thread time to reach beginTrans and wait there. If it arrives later, the
    // flag is already set and the checks still hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The flag is set before the commit because the waiting session may go on the moment the
    // commit is done; set afterwards, it could still be read as false.
    committed = true;
    db.commitTrans();
    // After the join the other thread is finished, so error and sawFirst can be read without a
    // lock.
    other.join();
    EXPECT_EQ(error, QString());
    EXPECT_TRUE(sawFirst);
    EXPECT_EQ(column("SELECT NAME FROM T ORDER BY ID"), (QStringList{"first", "second"}));
}

TEST_F(SqliteProvider, BadConnectionsRaiseClearErrors)
{
    // Returns the error text of one attempt on a fresh connection, or "opened", so that an
    // unexpected success fails the comparison too.
    auto message = [](const QString& cs) {
        Connection c;
        // This call stands outside the try, so even a malformed string has to be reported by
        // open().
        c.setConnectionString(cs);
        try {
            c.open();
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(c.isConnected());
            return e.message();
        }
        return QStringLiteral("opened");
    };
    EXPECT_EQ(message("Provider=Nobody.1;Data Source=x"),
              QStringLiteral("Provider cannot be found. It may not be properly installed."));
    EXPECT_EQ(message("Data Source=x"), QStringLiteral("Provider cannot be found. It may not be properly installed."));
    EXPECT_TRUE(message("Provider=Microsoft.Jet.OLEDB.4.0").contains("Data Source"));
    EXPECT_TRUE(message("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("no/such/dir/x.mdb"))
                    .startsWith("Could not open the database"));
    // The file exists and can be read but has no SQLite header. SQLite itself looks at the content
    // only when it first reads the file, so open() has to read something to refuse it here.
    QFile junk(dir.filePath("junk.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_TRUE(message("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + junk.fileName()).contains("not a database"));
    // SQL Server and ODBC sources that cannot be reached name the cause.
    const QString sqlServer =
        message("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=x;User ID=u;Password=secret-pw");
    // The connection string points at a local port where no server is expected, so the attempt
    // fails in the client library, and the message has to name that library.
    EXPECT_TRUE(sqlServer.contains("FreeTDS")) << sqlServer.toStdString();
    EXPECT_FALSE(sqlServer.contains("secret-pw"));  // connection strings never reach a message
    EXPECT_TRUE(message("DRIVER=/no/such/driver.so;Database=x").contains("/no/such/driver.so"));
    EXPECT_EQ(message("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"x"),
              QStringLiteral("Invalid connection string: unterminated quote in \"Data Source\""));
}

TEST_F(SqliteProvider, FailedStatementsRaiseTheProvidersText)
{
    try {
        db.execute("SELECT * FROM NOWHERE");
        FAIL();
    } catch (const EDatabaseError& e) {
        // The engine's own text comes through unchanged, with nothing put before or after it.
        EXPECT_EQ(e.message(), QStringLiteral("no such table: NOWHERE"));
    }
    EXPECT_THROW(db.execute("SELEC 1"), EDatabaseError);
    // One call runs one statement: a second one after the semicolon is refused, and so is an empty
    // text.
    EXPECT_THROW(db.execute("SELECT 1; SELECT 2"), EDatabaseError);
    EXPECT_THROW(db.execute(""), EDatabaseError);
    // This connection was never opened; running a statement on it must raise the same type of
    // error as the others.
    Connection closed;
    EXPECT_THROW(closed.execute("SELECT 1"), EDatabaseError);
}

}  // namespace
}  // namespace zentra::db
