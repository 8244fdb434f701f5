// What a connection keeps from one transaction to the next (prepared reads, the tables'
// structure) and the write stamps by which callers keep rows they read: nothing kept may
// outlive the schema or the rows it was learnt from.

#include "platform/db/connection.h"
#include "platform/db/sql_dataset.h"

#include <QTemporaryDir>

#include "tests/platform/db/qt_printers.h"

#include <gtest/gtest.h>

namespace zentra::db {
namespace {

class KeptStructure : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        connect(db);
        db.execute("CREATE TABLE [T] ([ID] AUTOINCREMENT, [NAME] STRING(40))");
        db.execute("CREATE TABLE [U] ([ID] AUTOINCREMENT, [NAME] STRING(40))");
        db.execute("INSERT INTO T (NAME) VALUES ('one')");
    }

    void connect(Connection& c)
    {
        c.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("data.mdb"));
        c.open();
    }

    // The columns `SELECT *` gives, read in a transaction of its own.
    QStringList columnsInTransaction()
    {
        db.beginTrans();
        SqlDataset q(&db);
        q.setCommandText("SELECT * FROM T");
        q.open();
        QStringList names;
        for (int i = 0; i < q.fieldCount(); ++i)
            names << q.field(i).fieldName();
        q.close();
        db.commitTrans();
        return names;
    }

    QTemporaryDir dir;
    Connection db;
};

// Another session swaps a column for another: as many columns as before, named otherwise.
TEST_F(KeptStructure, AReadKeptAcrossTransactionsSeesAnotherSessionsColumns)
{
    EXPECT_EQ(columnsInTransaction(), (QStringList{"ID", "NAME"}));
    Connection other;
    connect(other);
    other.execute("ALTER TABLE T DROP COLUMN NAME");
    other.execute("ALTER TABLE T ADD COLUMN ZIP STRING(5)");
    EXPECT_EQ(columnsInTransaction(), (QStringList{"ID", "ZIP"}));
}

// Outside a transaction the reads are kept too, while the schema's stamp stays.
TEST_F(KeptStructure, AReadKeptOutsideTransactionsSeesAnotherSessionsColumns)
{
    const auto columns = [&] {
        SqlDataset q(&db);
        q.setCommandText("SELECT * FROM T");
        q.open();
        QStringList names;
        for (int i = 0; i < q.fieldCount(); ++i)
            names << q.field(i).fieldName();
        return names;
    };
    EXPECT_EQ(columns(), (QStringList{"ID", "NAME"}));
    EXPECT_EQ(columns(), (QStringList{"ID", "NAME"}));
    Connection other;
    connect(other);
    other.execute("ALTER TABLE T DROP COLUMN NAME");
    other.execute("ALTER TABLE T ADD COLUMN ZIP STRING(5)");
    EXPECT_EQ(columns(), (QStringList{"ID", "ZIP"}));
    // And a change made on the connection itself.
    db.execute("ALTER TABLE T RENAME COLUMN ZIP TO CODE");
    EXPECT_EQ(columns(), (QStringList{"ID", "CODE"}));
}

TEST_F(KeptStructure, AColumnAddedAndRolledBackIsForgotten)
{
    EXPECT_EQ(columnsInTransaction(), (QStringList{"ID", "NAME"}));
    db.beginTrans();
    db.execute("ALTER TABLE T ADD COLUMN ZIP STRING(5)");
    SqlDataset q(&db);
    q.setCommandText("SELECT * FROM T");
    q.open();
    EXPECT_EQ(q.fieldCount(), 3);
    q.close();
    db.rollbackTrans();
    // The schema is back as it was, and so is its stamp: what the rolled-back transaction
    // learnt must not come back with it.
    EXPECT_EQ(columnsInTransaction(), (QStringList{"ID", "NAME"}));
}

TEST_F(KeptStructure, WriteStampsMoveForTheirTableAndAtTransactionBounds)
{
    const auto moves = [&](auto write, const QString& table) {
        const quint64 before = db.writeStamp(table);
        write();
        return db.writeStamp(table) != before;
    };
    db.beginTrans();
    // A bound statement moves the stamp of the table it writes, and only that one.
    EXPECT_TRUE(moves([&] { db.execute("INSERT INTO [T] (NAME) VALUES ('two')"); }, "t"));
    EXPECT_FALSE(moves([&] { db.execute("UPDATE U SET NAME = 'x'"); }, "T"));
    EXPECT_TRUE(moves([&] { db.execute("delete from t where ID = 1"); }, "T"));
    EXPECT_FALSE(moves([&] { db.execute("SELECT COUNT(*) FROM T"); }, "T"));
    // A dataset's own post and delete move it too.
    SqlDataset table(&db);
    table.setTableName("T");
    table.open();
    EXPECT_TRUE(moves(
        [&] {
            table.append();
            table.fieldByName("NAME").setAsString("three");
            table.post();
        },
        "T"));
    EXPECT_TRUE(moves([&] { table.deleteRecord(); }, "T"));
    table.close();
    EXPECT_TRUE(moves([&] { db.commitTrans(); }, "U"));
    EXPECT_TRUE(moves([&] { db.beginTrans(); }, "U"));
    EXPECT_TRUE(moves([&] { db.rollbackTrans(); }, "U"));
}

// A table opened again and again in one transaction (as a keyed table is after each row
// it appends) finds its index and its key once; a schema change in between makes both
// found anew.
TEST_F(KeptStructure, AReopenedTableFindsItsIndexAndKeyAnewAfterASchemaChange)
{
    db.beginTrans();
    db.execute("CREATE TABLE [V] ([A] INTEGER PRIMARY KEY, [B] INTEGER)");
    db.execute("CREATE INDEX [IX] ON [V] ([A])");
    db.execute("INSERT INTO V (A, B) VALUES (1, 20)");
    db.execute("INSERT INTO V (A, B) VALUES (2, 10)");
    SqlDataset table(&db);
    table.setTableName("V");
    const auto firstOnIndex = [&] {
        table.close();
        table.open();
        table.setIndexName("IX");
        table.first();
        return table.fieldByName("A").asInteger();
    };
    EXPECT_EQ(firstOnIndex(), 1);
    EXPECT_EQ(firstOnIndex(), 1);
    table.edit();  // the key is found here: A
    table.fieldByName("B").setAsInteger(21);
    table.post();

    db.execute("DROP INDEX [IX] ON [V]");
    db.execute("CREATE INDEX [IX] ON [V] ([B])");
    EXPECT_EQ(firstOnIndex(), 2);

    // The key moves from A to B: an edit must find its row by B now. Were A still taken
    // as the key, the row with A = 2 would be matched by a value it no longer has.
    db.execute("DROP TABLE [V]");
    db.execute("CREATE TABLE [V] ([A] INTEGER, [B] INTEGER PRIMARY KEY)");
    db.execute("CREATE INDEX [IX] ON [V] ([B])");
    db.execute("INSERT INTO V (A, B) VALUES (7, 10)");
    db.execute("INSERT INTO V (A, B) VALUES (7, 20)");
    EXPECT_EQ(firstOnIndex(), 7);
    table.edit();
    table.fieldByName("A").setAsInteger(8);
    table.post();
    table.close();
    SqlDataset check(&db);
    check.setCommandText("SELECT A FROM V ORDER BY B");
    check.open();
    EXPECT_EQ(check.fieldByName("A").asInteger(), 8);
    check.next();
    EXPECT_EQ(check.fieldByName("A").asInteger(), 7);
    db.rollbackTrans();
}

}  // namespace
}  // namespace zentra::db
