/*
 * Checks the SQL text produced from dictionary entries for the three dialect names MSACCESS,
 * MSSQLSERVER and ORACLE. Nothing is sent to a database: the functions under test turn tables,
 * fields and indexes into strings, which are compared exactly, blanks and brackets included. Tests
 * for whole tables and indexes need a built schema, because the text depends on the resolved key;
 * tests for single columns fill in a TSField by hand.
 */
#include "storage/schema/schema_ddl.h"
#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

using namespace zentra;
using namespace zentra::test;

namespace {

// T: ID (integer key), NAME (string 40), AMOUNT (float); X unique ascending on ID (the
// key index), Y descending over ID and NAME.
void buildT(TRdb& schema)
{
    // A number after the type is the length. It is given only for NAME because only text columns
    // print one here.
    BuildSchema(
        schema,
        {{"T", "ID", {{"ID", 3}, {"NAME", 1, 40}, {"AMOUNT", 6}}, {{"X", "ID", "Asc;Un"}, {"Y", "ID;NAME", "Desc"}}}});
}

}  // namespace

TEST(SchemaDdl, CreateTablePerDialect)
{
    TRdb schema;
    buildT(schema);
    const TSTable& t = *schema.Table(0);
    // The result has one string for the opening line and one per column; each column ends in a
    // comma except the last, which closes the bracket. The third argument names the key field, and
    // that is what turns ID into an identity column.
    EXPECT_EQ(ddl::CreateTableLines("MSSQLSERVER", t, "ID"),
              (QStringList{"CREATE TABLE [T] (", "[ID] INT IDENTITY (1,1) NOT NULL,", "[NAME] NVARCHAR(40),",
                           "[AMOUNT] FLOAT)"}));
    EXPECT_EQ(ddl::CreateTableLines("MSACCESS", t, "ID"),
              (QStringList{"CREATE TABLE [T] (", "[ID] AUTOINCREMENT,", "[NAME] STRING(40),", "[AMOUNT] DOUBLE)"}));
    EXPECT_EQ(ddl::CreateTableLines("ORACLE", t, "ID"),
              (QStringList{"CREATE TABLE [T] (", "ID NUMBER,", "NAME VARCHAR2(40),", "AMOUNT NUMBER)"}));
    // Without the key field's name the key is an ordinary integer column.
    EXPECT_EQ(ddl::CreateTableLines("MSACCESS", t, "")[1], "[ID] INTEGER,");
}

TEST(SchemaDdl, ColumnDefinitionsByType)
{
    struct Case {
        int dtype;
        const char* access;
        const char* mssql;
        const char* oracle;
    };
    // Each row holds one type code and its column text in the three dialects. Integer codes 2 and
    // 3 become FLOAT for MSSQLSERVER; only a key gets INT there, as the loop after this one shows.
    const Case cases[] = {
        {1, "[F] STRING(12)", "[F] NVARCHAR(12)", "F VARCHAR2(12)"},
        {2, "[F] INTEGER", "[F] FLOAT", "F NUMBER"},
        {3, "[F] INTEGER", "[F] FLOAT", "F NUMBER"},
        {6, "[F] DOUBLE", "[F] FLOAT", "F NUMBER"},
        {9, "[F] DATETIME", "[F] SMALLDATETIME", "F DATE"},
        {15, "[F] LONGBINARY", "[F] VARBINARY(MAX)", "F BLOB"},
        {16, "[F] TEXT", "[F] NTEXT", "F LONG"},
        // Types without a column type of their own.
        {14, "[F] INTEGER", "[F] FLOAT", "F NUMBER"},
        {11, "[F] DATETIME", "[F] SMALLDATETIME", "F DATE"},
        {24, "[F] STRING(12)", "[F] NVARCHAR(12)", "F VARCHAR2(12)"},
        {5, "[F] TEXT", "[F] NTEXT", "F LONG"},
    };
    for (const Case& c : cases) {
        TSField field;
        field.name = "F";
        field.dtype = c.dtype;
        // Only the text types print the width, so 12 must appear in their rows and in no others.
        field.width = 12;
        // The last argument says whether the field is the table's key. The streamed type code
        // tells which row of the list failed.
        EXPECT_EQ(ddl::ColumnDefinition("MSACCESS", field, false), c.access) << c.dtype;
        EXPECT_EQ(ddl::ColumnDefinition("MSSQLSERVER", field, false), c.mssql) << c.dtype;
        EXPECT_EQ(ddl::ColumnDefinition("ORACLE", field, false), c.oracle) << c.dtype;
    }
    TSField key;
    key.name = "K";
    // All four numeric codes, even the floating-point 6, give the same automatic number when the
    // field is the key. For ORACLE the column stays a plain NUMBER.
    for (int dtype : {2, 3, 6, 14}) {
        key.dtype = dtype;
        EXPECT_EQ(ddl::ColumnDefinition("MSACCESS", key, true), "[K] AUTOINCREMENT");
        EXPECT_EQ(ddl::ColumnDefinition("MSSQLSERVER", key, true), "[K] INT IDENTITY (1,1) NOT NULL");
        EXPECT_EQ(ddl::ColumnDefinition("ORACLE", key, true), "K NUMBER");
    }
    key.dtype = 1;  // a text key is an ordinary column
    // The width of `key` was never set, so the 0 of a new TSField shows up as the size.
    EXPECT_EQ(ddl::ColumnDefinition("MSACCESS", key, true), "[K] STRING(0)");
}

TEST(SchemaDdl, AddColumnByType)
{
    struct Case {
        int dtype;
        const char* access;
        const char* mssql;
        const char* oracle;
    };
    // Unlike the column text inside CREATE TABLE, these statements put no brackets around names.
    // MSACCESS alone uses the word COLUMN, and ORACLE wraps the definition in parentheses.
    const Case cases[] = {
        {1, "ALTER TABLE T ADD COLUMN F STRING(8)", "ALTER TABLE T ADD F NVARCHAR(8)",
         "ALTER TABLE T ADD (F VARCHAR2(8))"},
        {3, "ALTER TABLE T ADD COLUMN F INTEGER", "ALTER TABLE T ADD F FLOAT", "ALTER TABLE T ADD (F NUMBER)"},
        {6, "ALTER TABLE T ADD COLUMN F DOUBLE", "ALTER TABLE T ADD F FLOAT", "ALTER TABLE T ADD (F NUMBER)"},
        {9, "ALTER TABLE T ADD COLUMN F DATETIME", "ALTER TABLE T ADD F SMALLDATETIME", "ALTER TABLE T ADD (F DATE)"},
        {16, "ALTER TABLE T ADD COLUMN F TEXT", "ALTER TABLE T ADD F NTEXT", "ALTER TABLE T ADD (F LONG)"},
        {15, "ALTER TABLE T ADD COLUMN F LONGBINARY", "ALTER TABLE T ADD F VARBINARY(MAX)",
         "ALTER TABLE T ADD (F BLOB)"},
    };
    for (const Case& c : cases) {
        TSField field;
        field.name = "F";
        field.dtype = c.dtype;
        field.width = 8;
        // There is no key argument here, so an added integer column is always an ordinary one, for
        // example F INTEGER and not AUTOINCREMENT.
        EXPECT_EQ(ddl::AddColumnStatement("MSACCESS", "T", field), c.access);
        EXPECT_EQ(ddl::AddColumnStatement("MSSQLSERVER", "T", field), c.mssql);
        EXPECT_EQ(ddl::AddColumnStatement("ORACLE", "T", field), c.oracle);
    }
}

TEST(SchemaDdl, DropIndex)
{
    // MSACCESS names the table after ON; the other two dialects share the form with the table as a
    // prefix, brackets included.
    EXPECT_EQ(ddl::DropIndexStatement("MSACCESS", "T", "X"), "DROP INDEX [X] ON [T]");
    EXPECT_EQ(ddl::DropIndexStatement("MSSQLSERVER", "T", "X"), "DROP INDEX [T].[X]");
    EXPECT_EQ(ddl::DropIndexStatement("ORACLE", "T", "X"), "DROP INDEX [T].[X]");
}

TEST(SchemaDdl, CreateIndexPerDialect)
{
    TRdb schema;
    buildT(schema);
    const TSTable& t = *schema.Table(0);
    const TSIndex& x = *schema.Index(0);
    const TSIndex& y = *schema.Index(1);
    // The next expectation depends on X being the key index, so the test stops here if the keys
    // were not resolved that way.
    ASSERT_EQ(t.keyIndex, &x);

    // CLUSTERED appears only for MSSQLSERVER and only for the key index; the same X is merely
    // UNIQUE in the other two dialects.
    EXPECT_EQ(ddl::CreateIndexLines("MSSQLSERVER", t, x),
              (QStringList{"CREATE UNIQUE CLUSTERED INDEX [X] ON [T] (", "[ID] ASC);"}));
    // The direction belongs to the index as a whole, so DESC is repeated after every column. The
    // two blanks after INDEX are part of the expected text.
    EXPECT_EQ(ddl::CreateIndexLines("MSACCESS", t, y),
              (QStringList{"CREATE INDEX  [Y] ON [T] (", "[ID] DESC,", "[NAME] DESC);"}));
    EXPECT_EQ(ddl::CreateIndexLines("MSACCESS", t, x),
              (QStringList{"CREATE UNIQUE INDEX  [X] ON [T] (", "[ID] ASC);"}));
    EXPECT_EQ(ddl::CreateIndexLines("MSSQLSERVER", t, y),
              (QStringList{"CREATE INDEX  [Y] ON [T] (", "[ID] DESC,", "[NAME] DESC);"}));
    EXPECT_EQ(ddl::CreateIndexLines("ORACLE", t, x), (QStringList{"CREATE UNIQUE INDEX  X ON T (", "ID ASC);"}));
    EXPECT_EQ(ddl::CreateIndexLines("ORACLE", t, y),
              (QStringList{"CREATE INDEX  Y ON T (", "ID DESC,", "NAME DESC);"}));

    // A unique index that is not the key index.
    TRdb other;
    // K covers the key field ID and is therefore the key index, which leaves U unique but not
    // clustered.
    BuildSchema(other, {{"T", "ID", {{"ID", 3}, {"CODE"}}, {{"K", "ID"}, {"U", "CODE", "Asc;Un"}}}});
    EXPECT_EQ(ddl::CreateIndexLines("MSSQLSERVER", *other.Table(0), *other.Index(1)),
              (QStringList{"CREATE UNIQUE INDEX [U] ON [T] (", "[CODE] ASC);"}));
}
