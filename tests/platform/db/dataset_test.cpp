// The dataset's behaviour through each provider: the embedded SQLite provider and the
// ODBC provider talking to a real ODBC driver (the SQLite ODBC driver).

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_dataset.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/platform/db/qt_printers.h"

#include <gtest/gtest.h>

namespace zentra::db {
namespace {

// Returns the first of the usual install paths that exists, or an empty string, which SetUp turns
// into a failed test rather than a skipped one.
QString sqliteOdbcDriver()
{
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
          "/usr/lib/odbc/libsqlite3odbc.so", "/usr/local/lib/libsqlite3odbc.so"})
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

// One run of the suite: odbc picks the branch in SetUp, and name becomes the suffix of the test
// names, so it must hold only characters that gtest allows there.
struct ProviderCase {
    const char* name;
    bool odbc;
};

// Gives each test a fresh database file with the same five customers, reached through the provider
// under test, so that one set of expectations holds for both.
class DatasetTest : public ::testing::TestWithParam<ProviderCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("data.db");
        // Comma for decimals and point for thousands: texts such as "1,25" in the tests below are
        // read as 1.25 only because of this.
        FormatSettings greek = FormatSettings::invariant();
        greek.decimalSeparator = u',';
        greek.thousandSeparator = u'.';
        db.setFormatSettings(greek);
        if (GetParam().odbc) {
            const QString driver = sqliteOdbcDriver();
            ASSERT_FALSE(driver.isEmpty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed";
            db.setConnectionString("DRIVER=" + driver + ";Database=" + file);
            db.open();
            db.execute("CREATE TABLE CUST (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODE VARCHAR(10), NAME VARCHAR(40), "
                       "AMOUNT DOUBLE, BORN TIMESTAMP, NOTE TEXT)");
        } else {
            db.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file);
            db.open();
            // This provider takes Access SQL, so the table is declared with AUTOINCREMENT and
            // STRING, while the ODBC branch uses types the driver's own SQLite understands. Both
            // must yield the same six columns.
            db.execute("CREATE TABLE [CUST] ([ID] AUTOINCREMENT, [CODE] STRING(10), [NAME] STRING(40), "
                       "[AMOUNT] DOUBLE, [BORN] DATETIME, [NOTE] TEXT)");
        }
        Parameters p;
        p.refresh({"CODE", "NAME", "AMOUNT", "BORN"});
        const char* names[] = {"Άλφα", "beta", "ΓΆΜΜΑ", "delta", "Έψιλον"};
        // Row i + 1 gets the code "001" to "005", the amount 10.5 * (i + 1) and a birth date one
        // year and one month after the row before. Row 2 is thus "002", 21.0 and 10/02/2001; the
        // tests below count on these values.
        for (int i = 0; i < 5; ++i) {
            p.setValue("CODE", QStringLiteral("%1").arg(i + 1, 3, 10, QChar(u'0')));
            p.setValue("NAME", QString::fromUtf8(names[i]));
            p.setValue("AMOUNT", 10.5 * (i + 1));
            p.setValue("BORN", QDateTime(QDate(2000 + i, 1 + i, 10), QTime(0, 0)));
            db.execute("INSERT INTO CUST (CODE, NAME, AMOUNT, BORN) VALUES (:CODE, :NAME, :AMOUNT, :BORN)", &p);
        }
    }

    // Ordering by ID makes the record number equal the ID as long as the five rows are untouched.
    void openAll(SqlDataset& q) const
    {
        q.setCommandText("SELECT * FROM CUST ORDER BY ID");
        q.open();
    }

    // Reads through a dataset of its own, so the result shows what reached the database and not
    // what the dataset under test holds in memory.
    QStringList names(const QString& sql = "SELECT * FROM CUST ORDER BY ID")
    {
        SqlDataset q(&db);
        q.setCommandText(sql);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName("NAME").asString();
        return out;
    }

    QTemporaryDir dir;
    // Declared after dir so that it is destroyed first, before the folder with its file is
    // removed.
    Connection db;
};

TEST_P(DatasetTest, NavigatesLikeTheFrameworksDatasets)
{
    SqlDataset q(&db);
    openAll(q);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_EQ(q.recNo(), 1);
    int seen = 0;
    for (q.first(); !q.eof(); q.next())
        ++seen;
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(q.recNo(), 5);  // Next past the last row stays on it
    q.last();
    EXPECT_TRUE(q.eof());
    EXPECT_FALSE(q.bof());
    q.prior();
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.fieldByName("CODE").asString(), QStringLiteral("004"));
    // From row 4 only three steps back are possible: moveBy returns the steps really made, with
    // their sign, and sets bof.
    EXPECT_EQ(q.moveBy(-10), -3);
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.moveBy(2), 2);
    EXPECT_EQ(q.recNo(), 3);
    q.setRecNo(5);
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("Έψιλον"));

    SqlDataset none(&db);
    none.setCommandText("SELECT * FROM CUST WHERE ID < 0");
    none.open();
    EXPECT_TRUE(none.bof());
    EXPECT_TRUE(none.eof());
    EXPECT_TRUE(none.isEmpty());
    // With no current row a field still answers, as empty and null, instead of raising.
    EXPECT_EQ(none.fieldByName("NAME").asString(), QString());
    EXPECT_TRUE(none.fieldByName("NAME").isNull());
}

TEST_P(DatasetTest, FieldsCarryTypeCodesAndValues)
{
    SqlDataset q(&db);
    openAll(q);
    EXPECT_EQ(q.fieldCount(), 6);
    EXPECT_EQ(q.fieldByName("id").typeCode(), 14);
    // Either code is accepted, so the test does not fix which one a provider reports for a text
    // column.
    EXPECT_TRUE(q.fieldByName("NAME").typeCode() == 1 || q.fieldByName("NAME").typeCode() == 24);
    EXPECT_EQ(q.fieldByName("NAME").size(), 40);
    EXPECT_EQ(q.fieldByName("AMOUNT").typeCode(), 6);
    EXPECT_EQ(q.fieldByName("BORN").typeCode(), 11);
    q.setRecNo(2);
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 2);
    EXPECT_EQ(q.fieldByName("CODE").asString(), QStringLiteral("002"));
    EXPECT_DOUBLE_EQ(q.fieldByName("AMOUNT").asFloat(), 21.0);
    EXPECT_EQ(q.fieldByName("AMOUNT").asString(), QStringLiteral("21"));
    EXPECT_EQ(q.fieldByName("BORN").asDateTime(), QDateTime(QDate(2001, 2, 10), QTime(0, 0)));
    // A time of midnight is left out of the text.
    EXPECT_EQ(q.fieldByName("BORN").asString(), QStringLiteral("10/02/2001"));
    // As a number a date counts the days since 30/12/1899: 1/1/2001 is 36892, and 40 days later
    // gives 36932.
    EXPECT_DOUBLE_EQ(q.fieldByName("BORN").asFloat(), 36932.0);
    EXPECT_TRUE(q.fieldByName("NOTE").isNull());
    EXPECT_THROW(q.fieldByName("NOPE"), EDatabaseError);
    // Six fields have the indexes 0 to 5, so 6 is the first one out of range.
    EXPECT_THROW(q.field(6), EDatabaseError);
    EXPECT_THROW(q.fieldByName("NAME").asInteger(), EDatabaseError);
}

TEST_P(DatasetTest, EditPostAndCancel)
{
    SqlDataset q(&db);
    openAll(q);
    q.setRecNo(2);
    EXPECT_THROW(q.fieldByName("NAME").setAsString("x"), EDatabaseError);  // not editing
    q.edit();
    q.fieldByName("NAME").setAsString("Βήτα");
    q.fieldByName("AMOUNT").setAsString("1,25");
    q.fieldByName("BORN").setAsString("31/12/2020 10:15:00");
    // Between edit and post the field already reads back the pending value.
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("Βήτα"));
    q.post();
    EXPECT_EQ(q.state(), Dataset::State::Browse);
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("Βήτα"));
    q.edit();
    q.fieldByName("NAME").setAsString("discarded");
    q.cancel();
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("Βήτα"));
}

TEST_P(DatasetTest, EditsReachTheDatabase)
{
    SqlDataset q(&db);
    openAll(q);
    q.setRecNo(2);
    q.edit();
    q.fieldByName("NAME").setAsString("Βήτα");
    q.fieldByName("AMOUNT").setAsString("1,25");
    q.fieldByName("BORN").setAsString("31/12/2020 10:15:00");
    q.next();  // moving on posts the edit
    SqlDataset r(&db);
    r.setCommandText("SELECT * FROM CUST WHERE ID = 2");
    r.open();
    EXPECT_EQ(r.fieldByName("NAME").asString(), QStringLiteral("Βήτα"));
    EXPECT_DOUBLE_EQ(r.fieldByName("AMOUNT").asFloat(), 1.25);
    EXPECT_EQ(r.fieldByName("BORN").asDateTime(), QDateTime(QDate(2020, 12, 31), QTime(10, 15)));
    EXPECT_THROW(q.fieldByName("AMOUNT").setAsString("x"), EDatabaseError);
}

TEST_P(DatasetTest, AppendInsertAndDelete)
{
    SqlDataset q(&db);
    openAll(q);
    q.append();
    EXPECT_EQ(q.state(), Dataset::State::Insert);
    q.fieldByName("CODE").setAsString("006");
    q.fieldByName("NAME").setAsString("zeta");
    q.post();
    EXPECT_EQ(q.recordCount(), 6);
    EXPECT_EQ(q.recNo(), 6);
    // The ID was not set here: after the post the dataset must show the one the database assigned.
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 6);
    EXPECT_EQ(db.lastIdentity(), 6);

    q.setRecNo(2);
    // The new row goes in before the current one, so it becomes row 2 and "beta" moves to row 3.
    q.insert();
    q.fieldByName("NAME").setAsString("inserted");
    q.post();
    EXPECT_EQ(q.recNo(), 2);
    q.next();
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("beta"));

    q.setRecNo(1);
    q.deleteRecord();
    EXPECT_EQ(q.recordCount(), 6);
    // After a delete the following row moves up into the place of the deleted one and becomes
    // current.
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("inserted"));
    q.append();
    q.cancel();
    EXPECT_EQ(q.recordCount(), 6);
    // By ID the inserted row comes last, since it got ID 7 whatever its place in the dataset; the
    // first customer is gone and the cancelled append left nothing.
    EXPECT_EQ(names(), (QStringList{"beta", "ΓΆΜΜΑ", "delta", "Έψιλον", "zeta", "inserted"}));
}

TEST_P(DatasetTest, RepeatedPostsReuseTheirStatement)
{
    SqlDataset t(&db);
    t.setTableName("CUST");
    t.open();
    for (int i = 0; i < 3; ++i) {
        t.append();
        t.fieldByName("NAME").setAsString(QStringLiteral("loop %1").arg(i));
        t.post();
        // Edits the row just appended, so the update has to find a row whose ID only the database
        // chose.
        t.edit();
        t.fieldByName("CODE").setAsString(QStringLiteral("L%1").arg(i));
        t.post();
    }
    // The codes of the fixture's rows begin with a digit, so the pattern picks only the three rows
    // of the loop.
    EXPECT_EQ(names("SELECT NAME FROM CUST WHERE CODE LIKE 'L%' ORDER BY CODE"),
              (QStringList{"loop 0", "loop 1", "loop 2"}));
}

TEST_P(DatasetTest, BookmarksSurviveInsertsAndKnowDeletedRows)
{
    SqlDataset q(&db);
    openAll(q);
    q.setRecNo(3);
    const auto mark = q.bookmark();
    q.first();
    // Inserting in front shifts the marked row from 3 to 4: a bookmark follows its row, not the
    // position.
    q.insert();
    q.fieldByName("NAME").setAsString("new");
    q.post();
    q.last();
    ASSERT_TRUE(q.bookmarkValid(mark));
    q.gotoBookmark(mark);
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("ΓΆΜΜΑ"));
    EXPECT_EQ(q.recNo(), 4);
    q.deleteRecord();
    EXPECT_FALSE(q.bookmarkValid(mark));
    EXPECT_THROW(q.gotoBookmark(mark), EDatabaseError);
    EXPECT_FALSE(q.bookmarkValid(-1));
}

TEST_P(DatasetTest, LocateFindsRowsByValues)
{
    SqlDataset q(&db);
    openAll(q);
    EXPECT_TRUE(q.locate("NAME", {QStringLiteral("γάμμα")}, Dataset::CaseInsensitive));
    EXPECT_EQ(q.recNo(), 3);
    // Without the option letter case counts, and the stored name is in capitals.
    EXPECT_FALSE(q.locate("NAME", {QStringLiteral("γάμμα")}, 0));
    EXPECT_EQ(q.recNo(), 3);  // not found: the cursor stays
    // PartialKey lets the value match the beginning of the field.
    EXPECT_TRUE(q.locate("NAME", {QStringLiteral("έψ")}, Dataset::CaseInsensitive | Dataset::PartialKey));
    EXPECT_EQ(q.recNo(), 5);
    // Field names are separated by semicolons and the values follow in the same order; the integer
    // 21 matches the stored 21.0.
    EXPECT_TRUE(q.locate("CODE;AMOUNT", {QStringLiteral("002"), 21}, 0));
    EXPECT_EQ(q.recNo(), 2);
    // The text is read as a date, day first, so this is 10 April 2003, the fourth row.
    EXPECT_TRUE(q.locate("BORN", {QStringLiteral("10/04/2003")}, 0));
    EXPECT_EQ(q.recNo(), 4);
    // A value that cannot be converted to the field's type finds nothing rather than raising.
    EXPECT_FALSE(q.locate("AMOUNT", {QStringLiteral("not a number")}, 0));
    // A null value matches a null field, and NOTE was never filled.
    EXPECT_TRUE(q.locate("NOTE", {QVariant()}, 0));
    EXPECT_THROW(q.locate("NAME;CODE", {QStringLiteral("x")}, 0), EDatabaseError);
}

TEST_P(DatasetTest, IndexOrdersTheRowsAndSeekFindsThem)
{
    db.execute("CREATE INDEX IX_NAME ON CUST (NAME)");
    db.execute("CREATE INDEX IX_CODE ON CUST (CODE DESC)");
    SqlDataset t(&db);
    t.setTableName("CUST");
    t.open();
    t.setIndexName("ix_name");
    QStringList order;
    for (t.first(); !t.eof(); t.next())
        order << t.fieldByName("NAME").asString();
    // Letter case and accents do not disturb the alphabet: by code points Έ (U+0388) would come
    // before Γ (U+0393).
    EXPECT_EQ(order, (QStringList{"beta", "delta", "Άλφα", "ΓΆΜΜΑ", "Έψιλον"}));
    EXPECT_TRUE(t.seek({QStringLiteral("γάμμα")}));
    EXPECT_EQ(t.fieldByName("CODE").asString(), QStringLiteral("003"));
    EXPECT_FALSE(t.seek({QStringLiteral("omega")}));
    // Unlike locate, a seek that fails does not keep the cursor where it was but leaves it at the
    // end.
    EXPECT_TRUE(t.eof());
    t.setIndexName("IX_CODE");
    EXPECT_TRUE(t.seek({QStringLiteral("002")}));
    if (!GetParam().odbc) {  // the SQLite ODBC driver reports every index as ascending
        t.first();
        EXPECT_EQ(t.fieldByName("CODE").asString(), QStringLiteral("005"));
        EXPECT_TRUE(t.seek({QStringLiteral("002")}));
        // Descending, the codes run 005, 004, 003, 002, which puts "002" in row 4.
        EXPECT_EQ(t.recNo(), 4);
    }
    EXPECT_THROW(t.setIndexName("NOPE"), EDatabaseError);
}

TEST_P(DatasetTest, ParametersAreBoundByName)
{
    SqlDataset q(&db);
    q.setCommandText("SELECT NAME FROM CUST WHERE CODE = :C OR NAME = :N OR CODE = :C ORDER BY ID");
    // A name used twice is one parameter, so a single value fills both places.
    ASSERT_EQ(q.parameters().count(), 2);
    q.parameters().setValue("c", QStringLiteral("003"));
    // Bound as a value, the quotes are plain text and match no name; pasted into the statement
    // they would select every row.
    q.parameters().setValue("N", QStringLiteral("x' OR '1'='1"));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("NAME").asString(), QStringLiteral("ΓΆΜΜΑ"));
    EXPECT_THROW(q.parameters().byName("NOPE"), EDatabaseError);
    q.setCommandText("SELECT NAME FROM CUST WHERE CODE = :C");
    EXPECT_EQ(q.parameters().byName("C").value.toString(), QStringLiteral("003"));  // kept by name
    Parameters p;
    p.refresh({"V"});
    p.setValue("V", 100);
    // The amounts above 30 are 31.5, 42 and 52.5, so three rows are changed and execute returns
    // that count.
    EXPECT_EQ(db.execute("UPDATE CUST SET AMOUNT = :V WHERE AMOUNT > 30", &p), 3);
    EXPECT_THROW(db.execute("UPDATE CUST SET AMOUNT = :MISSING"), EDatabaseError);
}

TEST_P(DatasetTest, TransactionsCommitAndRollBack)
{
    EXPECT_FALSE(db.inTransaction());
    db.beginTrans();
    EXPECT_TRUE(db.inTransaction());
    db.execute("DELETE FROM CUST WHERE ID > 2");
    // names reads through the same connection and therefore sees the deletion before any commit.
    EXPECT_EQ(names().size(), 2);
    db.rollbackTrans();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(names().size(), 5);
    db.beginTrans();
    SqlDataset q(&db);
    openAll(q);
    q.deleteRecord();
    db.commitTrans();
    EXPECT_EQ(names().size(), 4);
    // The transaction has ended, and without an open one both calls raise.
    EXPECT_THROW(db.commitTrans(), EDatabaseError);
    EXPECT_THROW(db.rollbackTrans(), EDatabaseError);
}

TEST_P(DatasetTest, FailuresLeaveTheDatasetClosed)
{
    SqlDataset q(&db);
    q.setCommandText("SELECT * FROM NO_SUCH_TABLE");
    try {
        q.open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("NO_SUCH_TABLE")) << e.message().toStdString();
    }
    EXPECT_FALSE(q.isActive());
    // A failed open leaves no rows behind, so navigation raises as on a dataset never opened.
    EXPECT_THROW(q.first(), EDatabaseError);
    SqlDataset noConnection;
    noConnection.setCommandText("SELECT 1");
    EXPECT_THROW(noConnection.open(), EDatabaseError);
}

TEST_P(DatasetTest, ClosingTheConnectionClosesItsDatasets)
{
    SqlDataset a(&db), b(&db);
    openAll(a);
    a.edit();  // holds a prepared statement after the post
    a.fieldByName("NAME").setAsString("x");
    a.post();
    openAll(b);
    db.close();
    EXPECT_FALSE(a.isActive());
    EXPECT_FALSE(b.isActive());
    // A dataset does not reopen its closed connection; that is up to the caller.
    EXPECT_THROW(a.open(), EDatabaseError);
    db.open();
    // The command text outlives the closing, so once the connection is open again the dataset
    // needs nothing more.
    a.open();
    EXPECT_EQ(a.fieldByName("NAME").asString(), QStringLiteral("x"));
    {
        // A connection that is destroyed must also detach its datasets: b ends closed with a null
        // connection, not with a pointer to an object that is gone.
        Connection shortLived;
        shortLived.setConnectionString(db.connectionString());
        shortLived.open();
        b.setConnection(&shortLived);
        b.setCommandText("SELECT * FROM CUST");
        b.open();
    }
    EXPECT_FALSE(b.isActive());
    EXPECT_EQ(b.connection(), nullptr);
    EXPECT_THROW(b.open(), EDatabaseError);
}

TEST_P(DatasetTest, PostOfARowChangedElsewhereRaises)
{
    SqlDataset q(&db);
    openAll(q);
    // Removes the row behind the back of q, which still shows it; the update then finds no row to
    // change, and post must report that.
    db.execute("DELETE FROM CUST WHERE ID = 1");
    q.edit();
    q.fieldByName("NAME").setAsString("x");
    EXPECT_THROW(q.post(), EDatabaseError);
    EXPECT_EQ(q.state(), Dataset::State::Edit);  // the edit is kept for the caller
    q.cancel();
    SqlDataset counted(&db);  // rows of no table cannot be written back
    counted.setCommandText("SELECT COUNT(*) AS N FROM CUST");
    counted.open();
    // Editing a computed column is allowed in memory; only writing it back or deleting the row
    // raises.
    counted.edit();
    counted.field(0).setAsInteger(7);
    EXPECT_THROW(counted.post(), EDatabaseError);
    EXPECT_THROW(counted.deleteRecord(), EDatabaseError);
}

TEST_P(DatasetTest, TableModeWritesWithoutAKeyInTheQuery)
{
    SqlDataset q(&db);
    q.setCommandText("SELECT NAME, CODE FROM CUST ORDER BY CODE");  // no key column read
    q.open();
    // Row 4 by code is also the fourth by ID, which is why names()[3] below is the same customer.
    q.setRecNo(4);
    q.edit();
    q.fieldByName("NAME").setAsString("by values");
    q.post();
    EXPECT_EQ(names()[3], QStringLiteral("by values"));
    SqlDataset qualified(&db);  // a table named with its database
    // "main" is SQLite's own name for the database opened first, so the qualified name means the
    // same table.
    qualified.setTableName("main.CUST");
    qualified.open();
    EXPECT_EQ(qualified.recordCount(), 5);
    qualified.edit();
    qualified.fieldByName("NOTE").setAsString("qualified");
    qualified.post();
    EXPECT_EQ(names("SELECT NAME FROM CUST WHERE NOTE = 'qualified'").size(), 1);
}

// Inside a transaction a read is kept prepared with its columns: a column renamed by the
// transaction itself must still come back under its new name when the read runs again.
TEST_P(DatasetTest, AKeptReadSeesTheSchemaChangedInItsTransaction)
{
    db.beginTrans();
    SqlDataset q;
    q.setConnection(&db);
    q.setCommandText("SELECT * FROM CUST WHERE ID = 1");
    q.open();
    ASSERT_NE(q.findField("NOTE"), nullptr);
    q.close();
    // The same command text runs again after this, so a read that reused its old column list would
    // still offer NOTE.
    db.execute("ALTER TABLE CUST RENAME COLUMN NOTE TO REMARK");
    q.open();
    EXPECT_EQ(q.findField("NOTE"), nullptr);
    EXPECT_NE(q.findField("REMARK"), nullptr);
    q.close();
    db.rollbackTrans();
}

// The last argument names each run after its provider instead of a bare index, so a failure shows
// at once which one it concerns.
INSTANTIATE_TEST_SUITE_P(Providers, DatasetTest,
                         ::testing::Values(ProviderCase{"Sqlite", false}, ProviderCase{"OdbcSqliteDriver", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zentra::db
