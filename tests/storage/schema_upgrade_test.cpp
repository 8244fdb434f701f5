/*
 * Runs UpgradeTable and ReindexTable against a FakeTarget that records statements instead of
 * executing them, then compares the recorded SQL and the report lines. A table that cannot be
 * opened is created (cause 1), one that lacks columns is altered (cause 2), and a complete one is
 * left alone. Tests choose the starting state through columns and indexNames, and the failures
 * through failing and throwing. Recorded statements do not change that state.
 */
#include "storage/schema/schema_upgrade.h"
#include "tests/storage/schema_fixture.h"

#include "platform/base/exception.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace zentra;
using namespace zentra::test;

namespace {

// A database as the upgrade sees it: which tables exist with which columns and indexes,
// and every statement run.
class FakeTarget : public TSchemaDdlTarget {
public:
    // A table exists if it has a key here; without one, opening it or asking for its indexes
    // throws.
    QMap<QString, QStringList> columns;  // existing tables
    QMap<QString, QStringList> indexNames;
    QMap<QString, QStringList> missingDocs;  // list -> file names
    // Both failure lists are matched against the whole statement with its lines joined by single
    // spaces, so a multi-line CREATE INDEX is written here as one line.
    QStringList failing;                     // statements that fail with an error text
    QStringList throwing;                    // statements whose error escapes
    QList<QStringList> statements;
    QStringList closed;
    int memoClears = 0;

    QStringList OpenTable(TSTable& table) override { return TableColumns(table.name); }
    void CloseTable(TSTable& table) override { closed.append(table.name); }
    QStringList DatabaseIndexNames(const QString& table) override
    {
        // Called only for its exception when the table does not exist.
        TableColumns(table);
        return indexNames.value(table);
    }
    QStringList TableColumns(const QString& table) override
    {
        if (!columns.contains(table))
            throw Exception("no such table " + table);
        return columns.value(table);
    }
    QString ExecuteStatement(const QStringList& lines) override
    {
        // Recorded before the failure checks, so failed statements show up in the log too. An
        // empty result means success.
        statements.append(lines);
        const QString text = lines.join(' ');
        if (throwing.contains(text))
            throw Exception("escaped: " + text);
        return failing.contains(text) ? QStringLiteral("failed") : QString();
    }
    QStringList SelectFirstColumn(const QStringList& lines) override
    {
        statements.append(lines);
        // "SELECT OV_" is 10 characters long, so the next three name the list: "SELECT
        // OV_ZEN21.FILENAME" gives ZEN.
        return missingDocs.value(lines[0].mid(10, 3));  // "SELECT OV_XXX21..."
    }
    void ClearTraceMemo() override { ++memoClears; }
};

void buildT(TRdb& schema, bool roschema = false)
{
    BuildSchema(schema, {{"T",
                          "ID",
                          {{"ID", 3}, {"NAME", 1, 40}, {"AMOUNT", 6}, {"NOTE", 16}},
                          {{"X", "ID", "Asc;Un"}, {"Y", "NAME;AMOUNT", "Desc"}},
                          roschema}});
}

}  // namespace

TEST(SchemaUpgrade, MissingTableIsCreated)
{
    TRdb schema;
    buildT(schema);
    FakeTarget db;
    QStringList report;
    UpgradeTable(schema, "", true, db, report, "MSSQLSERVER");
    EXPECT_EQ(report, QStringList{"Table T is upgrading with cause (1)"});
    // The whole table is made by one statement, one column per line; the indexes X and Y are not
    // created here.
    ASSERT_EQ(db.statements.size(), 1);
    EXPECT_EQ(db.statements[0], (QStringList{"CREATE TABLE [T] (", "[ID] INT IDENTITY (1,1) NOT NULL,",
                                             "[NAME] NVARCHAR(40),", "[AMOUNT] FLOAT,", "[NOTE] NTEXT)"}));
    EXPECT_EQ(db.closed, QStringList{"T"});
    EXPECT_EQ(db.memoClears, 1);
}

TEST(SchemaUpgrade, TableLackingAColumnIsAltered)
{
    TRdb schema;
    buildT(schema);
    FakeTarget db;
    // "name" matches the schema's NAME despite its case, which leaves NOTE as the only missing
    // column.
    db.columns["T"] = {"ID", "name", "AMOUNT"};
    // Every index the database has is dropped before the ALTER, even OLD, which the schema does
    // not know.
    db.indexNames["T"] = {"X", "OLD"};
    // The escaped error is reported, and the upgrade still goes on to add the column.
    db.throwing = {"DROP INDEX [T].[OLD]"};
    QStringList report;
    UpgradeTable(schema, "T", true, db, report, "ORACLE");
    EXPECT_EQ(report, (QStringList{"Table T is upgrading with cause (2)", "escaped: DROP INDEX [T].[OLD]"}));
    EXPECT_EQ(db.statements, (QList<QStringList>{
                                 {"DROP INDEX [T].[X]"}, {"DROP INDEX [T].[OLD]"}, {"ALTER TABLE T ADD (NOTE LONG)"}}));
}

TEST(SchemaUpgrade, CompleteTableIsLeftAlone)
{
    TRdb schema;
    buildT(schema);
    FakeTarget db;
    // EXTRA is unknown to the schema, but a surplus column is no cause for an upgrade.
    db.columns["T"] = {"ID", "NAME", "AMOUNT", "NOTE", "EXTRA"};
    QStringList report;
    UpgradeTable(schema, "", true, db, report, "MSACCESS");
    UpgradeTable(schema, "OTHER", true, db, report, "MSACCESS");
    EXPECT_TRUE(report.isEmpty());
    EXPECT_TRUE(db.statements.isEmpty());
    EXPECT_TRUE(db.closed.isEmpty());
}

TEST(SchemaUpgrade, ReadOnlySchemaIsNeverTouched)
{
    TRdb schema;
    buildT(schema, true);
    FakeTarget db;
    QStringList report;
    // The database has no T, so the cause is found and reported before the read-only flag stops
    // the work.
    UpgradeTable(schema, "", true, db, report, "MSACCESS");
    ReindexTable(schema, "", "MSACCESS", db, false, report);
    EXPECT_EQ(report, (QStringList{"Table T is upgrading with cause (1)", "Table T is forbidden to upgrade!",
                                   "Table T is forbidden to reindex!"}));
    EXPECT_TRUE(db.statements.isEmpty());
}

TEST(SchemaUpgrade, MissingBlobColumnIsReportedAndAdded)
{
    TRdb schema;
    BuildSchema(schema, {{"T", "", {{"A"}, {"PIC", 15}}, {}}});
    FakeTarget db;
    db.columns["T"] = {"A"};
    db.throwing = {"ALTER TABLE T ADD COLUMN PIC LONGBINARY"};
    QStringList report;
    UpgradeTable(schema, "", true, db, report, "MSACCESS");
    // The missing column of type 15 gets a line of its own and the ALTER is still tried. Its error
    // follows a banner, unlike the error of a failed DROP INDEX.
    EXPECT_EQ(report, (QStringList{"Table T is upgrading with cause (2)", "BLOB INDEX!!!",
                                   "============================= ERROR ==============================",
                                   "escaped: ALTER TABLE T ADD COLUMN PIC LONGBINARY"}));
}

TEST(SchemaUpgrade, DocumentListsAreSynchronised)
{
    TRdb schema;
    FakeTarget db;
    db.missingDocs["ZEN"] = {"ORDERS", "O'HARA"};
    QStringList report;
    // The schema has no tables, so the only work is the document lists, which the false argument
    // turns on.
    UpgradeTable(schema, "", false, db, report, "MSACCESS");
    EXPECT_EQ(report,
              (QStringList{"- Synchronize OV_SYS_DOC", "- Synchronize OV_ZEN_DOC", "- Synchronize OV_LOC_DOC"}));
    // One SELECT for each of the three lists plus two INSERTs for ZEN, which directly follow its
    // SELECT at positions 2 and 3.
    ASSERT_EQ(db.statements.size(), 5);
    EXPECT_EQ(db.statements[1],
              (QStringList{"SELECT OV_ZEN21.FILENAME",
                           "FROM OV_ZEN21 LEFT JOIN OV_ZEN_DOC ON OV_ZEN21.FILENAME = OV_ZEN_DOC.FILENAME",
                           "WHERE (((OV_ZEN_DOC.FILENAME) Is Null))"}));
    EXPECT_EQ(db.statements[2], QStringList{"INSERT INTO OV_ZEN_DOC ([FILENAME]) SELECT 'ORDERS'  "});
    // The quote in O'HARA is doubled so that it stays inside the SQL literal.
    EXPECT_EQ(db.statements[3], QStringList{"INSERT INTO OV_ZEN_DOC ([FILENAME]) SELECT 'O''HARA'  "});
}

TEST(SchemaUpgrade, ReindexDropsAndCreatesEveryIndex)
{
    TRdb schema;
    buildT(schema);
    FakeTarget db;
    db.throwing = {"DROP INDEX [Y] ON [T]"};
    db.failing = {"CREATE INDEX  [Y] ON [T] ( [NAME] DESC, [AMOUNT] DESC);"};
    QStringList report;
    ReindexTable(schema, "", "MSACCESS", db, false, report);
    // All drops run before the first create, and the failed drop of Y does not keep Y from being
    // created.
    EXPECT_EQ(db.statements, (QList<QStringList>{{"DROP INDEX [X] ON [T]"},
                                                 {"DROP INDEX [Y] ON [T]"},
                                                 {"CREATE UNIQUE INDEX  [X] ON [T] (", "[ID] ASC);"},
                                                 {"CREATE INDEX  [Y] ON [T] (", "[NAME] DESC,", "[AMOUNT] DESC);"}}));
    // The two kinds of failure are reported in different forms: the first line is the exception
    // from the drop, the second the error text returned by the create.
    EXPECT_EQ(report, (QStringList{"(DROP INDEX): Table :T Index :Y, escaped: DROP INDEX [Y] ON [T]",
                                   "Table T, Index Y :failed"}));

    db.statements.clear();
    ReindexTable(schema, "T", "MSACCESS", db, true, report);
    // The create of Y still fails here, but it counts because statements are recorded before they
    // fail.
    EXPECT_EQ(db.statements.size(), 2);  // kept: created only
}
