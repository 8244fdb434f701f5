// A database dataset over more rows than its first read takes: moves read on as far as
// they go, whatever needs every row reads the rest, and the rows stay those of the moment
// the dataset was opened whatever is written on its connection or by another session.

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_dataset.h"

#include <QTemporaryDir>

#include "tests/platform/db/qt_printers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

namespace zentra::db {
namespace {

constexpr int kRows = 900;  // more than the first read and two batches read on after it

class PartReadDataset : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        open(db);
        db.execute("CREATE TABLE [T] ([N] INTEGER PRIMARY KEY, [NAME] STRING(20))");
        fill();
    }

    void fill()
    {
        db.beginTrans();
        db.execute("DELETE FROM T");
        Parameters p;
        p.refresh({"N", "NAME"});
        for (int n = 1; n <= kRows; ++n) {
            p.setValue("N", n);
            p.setValue("NAME", QStringLiteral("row %1").arg(n));
            db.execute("INSERT INTO T (N, NAME) VALUES (:N, :NAME)", &p);
        }
        db.commitTrans();
    }

    void open(Connection& c) const
    {
        c.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("data.mdb"));
        c.open();
    }

    // The rows walked from the first: their count and the sum of N, and the names of
    // the first and last.
    static QString walk(SqlDataset& q)
    {
        int count = 0;
        qint64 sum = 0;
        QString first, last;
        for (q.first(); !q.eof(); q.next()) {
            ++count;
            sum += q.fieldByName("N").asInteger();
            last = q.fieldByName("NAME").asString();
            if (first.isEmpty())
                first = last;
        }
        return QStringLiteral("%1 rows, sum %2, %3 .. %4").arg(count).arg(sum).arg(first, last);
    }

    QTemporaryDir dir;
    Connection db;
    const QString whole = QStringLiteral("%1 rows, sum %2, row 1 .. row %1").arg(kRows).arg(kRows * (kRows + 1) / 2);
};

TEST_F(PartReadDataset, EveryQuestionAboutTheWholeResultSeesEveryRow)
{
    struct Case {
        const char* what;
        std::function<QString(SqlDataset&)> ask;
        QString expected;
    } cases[] = {
        {"a walk", [](SqlDataset& q) { return walk(q); }, whole},
        {"the count, from the first row",
         [](SqlDataset& q) { return QStringLiteral("%1 at %2").arg(q.recordCount()).arg(q.recNo()); },
         QStringLiteral("%1 at 1").arg(kRows)},
        {"the last row",
         [](SqlDataset& q) {
             q.last();
             return QStringLiteral("%1 at %2").arg(q.fieldByName("N").asInteger()).arg(q.recNo());
         },
         QStringLiteral("%1 at %1").arg(kRows)},
        {"a move past the end",
         [](SqlDataset& q) {
             const int moved = q.moveBy(kRows + 50);
             return QStringLiteral("moved %1, eof %2").arg(moved).arg(q.eof());
         },
         QStringLiteral("moved %1, eof 1").arg(kRows - 1)},
        {"a move to the last row exactly",
         [](SqlDataset& q) {
             q.moveBy(kRows - 1);
             return QStringLiteral("%1, eof %2").arg(q.fieldByName("N").asInteger()).arg(q.eof());
         },
         QStringLiteral("%1, eof 0").arg(kRows)},
        {"a row number",
         [](SqlDataset& q) {
             q.setRecNo(240);
             return QStringLiteral("%1").arg(q.fieldByName("N").asInteger());
         },
         QStringLiteral("240")},
        {"a locate",
         [](SqlDataset& q) { return QStringLiteral("%1 at %2").arg(q.locate("NAME", {"row 245"})).arg(q.recNo()); },
         QStringLiteral("1 at 245")},
    };
    for (const Case& c : cases) {
        SqlDataset q(&db);
        q.setCommandText("SELECT N, NAME FROM T ORDER BY N");
        q.open();
        EXPECT_EQ(c.ask(q), c.expected) << c.what;
    }
}

TEST_F(PartReadDataset, WritesOnItsConnectionLeaveAnOpenResultAsItWas)
{
    const std::function<void()> writes[] = {
        [this] { db.execute("UPDATE T SET NAME = 'changed'"); },
        [this] { db.execute("DELETE FROM T WHERE N > 120"); },
        [this] { db.execute("INSERT INTO T (N, NAME) VALUES (1000, 'new')"); },
        [this] {
            db.execute("DELETE FROM T WHERE N > 10");
            db.commitTrans();
        },
        [this] { db.rollbackTrans(); },  // of a transaction begun before the dataset opened
    };
    for (const auto& write : writes) {
        db.beginTrans();
        SqlDataset q(&db);
        q.setCommandText("SELECT N, NAME FROM T ORDER BY N");
        q.open();
        write();
        EXPECT_EQ(walk(q), whole);
        if (db.inTransaction())
            db.rollbackTrans();
        fill();
    }
}

TEST_F(PartReadDataset, AnotherSessionWritesWhileAListIsOpenAndTheListKeepsItsRows)
{
    SqlDataset q(&db);
    q.setCommandText("SELECT N, NAME FROM T ORDER BY N");
    q.open();
    q.moveBy(10);
    Connection other;
    open(other);
    EXPECT_EQ(other.execute("DELETE FROM T WHERE N > 5"), kRows - 5);
    EXPECT_EQ(walk(q), whole);
    q.close();
    q.open();
    EXPECT_EQ(q.recordCount(), 5);
}

// A list open on a session's connection while another session writes (a scheduler's
// tick): the list's session still begins transactions and writes at once afterwards. The
// open result kept the file's older state, on which SQLite refuses any write with "database
// is locked" without waiting; every way of writing reads the result's rest first.
TEST_F(PartReadDataset, AListOpenWhileAnotherSessionWritesLeavesItsOwnSessionFreeToWrite)
{
    const std::function<void(SqlDataset&)> writes[] = {
        [this](SqlDataset&) {
            db.beginTrans();
            db.execute("INSERT INTO T (N, NAME) VALUES (1001, 'in a transaction')");
            db.commitTrans();
        },
        [this](SqlDataset&) { db.execute("UPDATE T SET NAME = 'by a statement' WHERE N = 1"); },
        [](SqlDataset& list) {
            list.edit();
            list.fieldByName("NAME").setAsString("by the list");
            list.post();
        },
        [this](SqlDataset&) {
            SqlDataset table(&db);
            table.setTableName("T");
            table.setRowFilter({"N"}, {2});
            table.open();
            table.edit();
            table.fieldByName("NAME").setAsString("by a table");
            table.post();
        },
    };
    for (const auto& write : writes) {
        SqlDataset list(&db);
        list.setCommandText("SELECT N, NAME FROM T ORDER BY N");
        list.open();
        Connection other;
        open(other);
        other.execute("UPDATE T SET NAME = 'by another session' WHERE N = 3");
        EXPECT_NO_THROW(write(list));
        EXPECT_TRUE(walk(list).startsWith(QStringLiteral("%1 rows, sum %2, ").arg(kRows).arg(kRows * (kRows + 1) / 2)));
        fill();
    }
}

// A read left open that no dataset owns is not read on for a write: the conflict it causes
// is reported with the read that holds it, not as a bare "database is locked".
TEST_F(PartReadDataset, AConflictThatRemainsNamesTheReadThatHoldsIt)
{
    std::unique_ptr<Statement> unfinished = db.driver().prepare("SELECT N FROM T");
    unfinished->execute();
    Connection other;
    open(other);
    other.execute("UPDATE T SET NAME = 'by another session' WHERE N = 3");
    try {
        db.beginTrans();
        ADD_FAILURE() << "a transaction began on a stale read";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "The database is busy: this session's unfinished read \"SELECT N FROM T\" began "
                               "before another session wrote");
    }
    unfinished->finish();
    EXPECT_NO_THROW(db.beginTrans());
    db.rollbackTrans();
}

// A write that finds another session holding the write side waits for it rather than
// failing at once.
TEST_F(PartReadDataset, ATransactionWaitsForAnotherSessionsWriteToEnd)
{
    Connection other;
    open(other);
    other.beginTrans();
    other.execute("UPDATE T SET NAME = 'held' WHERE N = 1");
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.commitTrans();
    });
    EXPECT_NO_THROW(db.beginTrans());
    EXPECT_NO_THROW(db.execute("UPDATE T SET NAME = 'after' WHERE N = 1"));
    ending.join();
    db.commitTrans();
}

// The count of a part-read result is the database's, asked without reading the rows, and
// it is that of the moment the result was opened: another session's writes after the
// opening change neither the count nor the rows, and the rows read agree with the count.
TEST_F(PartReadDataset, TheCountOfAnOpenResultIsThatOfItsOpeningWithoutReadingItsRows)
{
    struct Case {
        const char* sql;
        int low;  // the value of :LOW where the text names it
        int expected;
    } cases[] = {
        {"SELECT N, NAME FROM T ORDER BY N", 0, kRows},
        {"SELECT N, NAME FROM T ORDER BY N;  ", 0, kRows},
        {"SELECT N FROM T WHERE N > :LOW ORDER BY N", 20, kRows - 20},
        {"SELECT TOP 150 N FROM T ORDER BY N DESC", 0, 150},
        {"SELECT N FROM T WHERE N > :LOW ORDER BY N -- the last line's comment", 40, kRows - 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        SqlDataset q(&db);
        q.setCommandText(c.sql);
        if (q.parameters().find("LOW"))
            q.parameters().setValue("LOW", c.low);
        q.open();
        q.moveBy(5);
        Connection other;
        open(other);
        other.execute("DELETE FROM T WHERE N > 200");
        EXPECT_EQ(q.recordCount(), c.expected);
        EXPECT_EQ(q.recNo(), 6);  // counting moved nothing
        int walked = 0;
        for (q.first(); !q.eof(); q.next())
            ++walked;
        EXPECT_EQ(walked, c.expected);
        EXPECT_EQ(q.recordCount(), c.expected);
        q.close();
        fill();
    }
    // A table read whole counts as its query does.
    SqlDataset table(&db);
    table.setTableName("T");
    table.open();
    EXPECT_EQ(table.recordCount(), kRows);
    table.last();
    EXPECT_EQ(table.fieldByName("N").asInteger(), kRows);
}

// A result kept after its session's work (a server's paged result) lets go of the
// connection: it holds every row of its opening, reads on after the connection is gone,
// and refuses writes rather than reaching for it.
TEST_F(PartReadDataset, AResultThatLetGoOfItsConnectionKeepsEveryRow)
{
    SqlDataset q;
    {
        Connection own;
        open(own);
        q.setConnection(&own);
        q.setCommandText("SELECT N, NAME FROM T ORDER BY N");
        q.open();
        q.releaseConnection();
        own.execute("DELETE FROM T WHERE N > 10");
    }
    EXPECT_EQ(q.connection(), nullptr);
    EXPECT_EQ(q.recordCount(), kRows);
    EXPECT_EQ(walk(q), whole);
    q.setRecNo(450);
    EXPECT_EQ(q.storedText(1), std::optional<std::string_view>("row 450"));
    EXPECT_EQ(q.storedText(0), std::nullopt) << "a number is no stored text";
    q.edit();
    q.fieldByName("NAME").setAsString("changed");
    EXPECT_THROW(q.post(), EDatabaseError);
    q.cancel();
    EXPECT_EQ(q.fieldByName("NAME").asString(), "row 450");
}

TEST_F(PartReadDataset, EditsWriteTheRowAndKeepEveryRow)
{
    SqlDataset q(&db);
    q.setTableName("T");
    q.open();
    q.setRecNo(3);
    q.edit();
    q.fieldByName("NAME").setAsString("third");
    q.post();
    q.append();
    q.fieldByName("N").setAsInteger(kRows + 1);
    q.post();
    EXPECT_EQ(q.recordCount(), kRows + 1);
    q.setRecNo(3);
    EXPECT_EQ(q.fieldByName("NAME").asString(), "third");
    EXPECT_EQ(db.execute("UPDATE T SET NAME = NAME WHERE N = 3 AND NAME = 'third'"), 1);
}

// A result closed before its end gives its statement back for the next opening of the
// same text: that one starts at the first row, with its own values and the rows written
// since, while another dataset may read the same text at the same time.
TEST_F(PartReadDataset, AResultClosedPartReadOpensAgainFromItsFirstRowWithItsOwnValues)
{
    const QString text = QStringLiteral("SELECT N, NAME FROM T WHERE N > :FROM ORDER BY N");
    const auto opened = [&](SqlDataset& q, int from) {
        q.setCommandText(text);
        q.parameters().setValue("FROM", from);
        q.open();
    };
    SqlDataset q(&db);
    opened(q, 0);
    q.moveBy(100);
    EXPECT_EQ(q.fieldByName("N").asInteger(), 101);
    q.close();
    opened(q, 0);
    EXPECT_EQ(walk(q), whole);
    q.close();

    opened(q, 0);
    q.moveBy(10);
    SqlDataset alongside(&db);
    opened(alongside, kRows - 2);
    EXPECT_EQ(walk(alongside),
              QStringLiteral("2 rows, sum %1, row %2 .. row %3").arg(2 * kRows - 1).arg(kRows - 1).arg(kRows));
    EXPECT_EQ(q.fieldByName("N").asInteger(), 11);
    alongside.close();
    q.close();

    db.execute(QStringLiteral("INSERT INTO T (N, NAME) VALUES (%1, 'row %1')").arg(kRows + 1));
    opened(q, kRows / 2);
    EXPECT_EQ(walk(q), QStringLiteral("%1 rows, sum %2, row %3 .. row %4")
                           .arg(kRows / 2 + 1)
                           .arg(qint64(kRows + 1) * (kRows + 2) / 2 - qint64(kRows / 2) * (kRows / 2 + 1) / 2)
                           .arg(kRows / 2 + 1)
                           .arg(kRows + 1));
}

TEST_F(PartReadDataset, AnExpressionIsTypedByItsFirstValueWhereverItIs)
{
    SqlDataset q(&db);
    q.setCommandText("SELECT N, IIF(N > 220, N * 2, NULL) AS LATE FROM T ORDER BY N");
    q.open();
    EXPECT_EQ(q.fieldByName("LATE").dataType(), FieldType::Integer);
    q.setRecNo(230);
    EXPECT_EQ(q.fieldByName("LATE").asInteger(), 460);
}

}  // namespace
}  // namespace zentra::db
