// The translation pass as a table: Access SQL in, the SQLite SQL it must become.

#include "platform/db/access_translator.h"
#include "platform/db/db_error.h"

#include "tests/platform/db/qt_printers.h"

#include <gtest/gtest.h>

namespace zentra::db {
namespace {

struct Case {
    const char* access;
    const char* sqlite;
};

class AccessTranslatorTest : public ::testing::TestWithParam<Case> {};

TranslationContext greekContext()
{
    TranslationContext ctx;
    ctx.format = FormatSettings::invariant();  // dd/mm/yyyy, "/" and ":"
    ctx.columnsOf = [](const QString& table) -> QList<QPair<QString, bool>> {
        if (table.compare(u"T", Qt::CaseInsensitive) == 0)
            return {{"ID", false}, {"NAME", false}, {"D", true}};
        return {};
    };
    return ctx;
}

TEST_P(AccessTranslatorTest, Translates)
{
    const Case& c = GetParam();
    EXPECT_EQ(translateAccessSql(QString::fromUtf8(c.access), greekContext()), QString::fromUtf8(c.sqlite));
}

const Case kCases[] = {
    // Texts, concatenation and identity.
    {R"(SELECT * FROM T WHERE NAME = "ab'c")", R"(SELECT * FROM T WHERE NAME = 'ab''c')"},
    {R"(SELECT "say ""hi""" AS X)", R"(SELECT 'say "hi"' AS X)"},
    {"SELECT [NAME] & ' - ' & CODE FROM [T]", "SELECT ZCONCAT([NAME] , ' - ' , CODE) FROM [T]"},
    // "&" binds looser than arithmetic and tighter than comparisons, in every clause.
    {"SELECT [QTY] * 2 & ' pcs' AS L FROM T", "SELECT ZCONCAT([QTY] * 2 , ' pcs') AS L FROM T"},
    {"SELECT A FROM T WHERE B & C = 'xy' AND D = 1", "SELECT A FROM T WHERE ZCONCAT(B , C) = 'xy' AND D = 1"},
    {"SELECT Left(A, 2) & (B & C), D FROM T", "SELECT ZCONCAT(Left(A, 2) , (ZCONCAT(B , C))), D FROM T"},
    {"SELECT 'a & b' FROM T", "SELECT 'a & b' FROM T"},
    // ... and ends before AND and OR, which bind looser still.
    {"SELECT * FROM T WHERE A & B OR C", "SELECT * FROM T WHERE ZCONCAT(A , B) OR C"},
    {"SELECT * FROM T WHERE A & B AND C", "SELECT * FROM T WHERE ZCONCAT(A , B) AND C"},
    {"SELECT * FROM T WHERE X OR A & B & C AND D", "SELECT * FROM T WHERE X OR ZCONCAT(A , B , C) AND D"},
    {"SELECT @@IDENTITY", "SELECT last_insert_rowid()"},
    {"SELECT DISTINCTROW A FROM T", "SELECT DISTINCT A FROM T"},
    // TOP becomes LIMIT at the end of its own SELECT.
    {"SELECT TOP 1 STAT FROM S WHERE (U = 'x') ORDER BY S DESC",
     "SELECT STAT FROM S WHERE (U = 'x') ORDER BY S DESC LIMIT 1"},
    {"SELECT A FROM T WHERE B IN (SELECT TOP 3 B FROM U ORDER BY B) ORDER BY A;",
     "SELECT A FROM T WHERE B IN (SELECT B FROM U ORDER BY B LIMIT 3) ORDER BY A;"},
    // Dates: "#" literals as Access reads them, short-date texts as dates.
    {"SELECT * FROM T WHERE D >= #12/31/2026#", "SELECT * FROM T WHERE D >= '2026-12-31'"},
    {"SELECT * FROM T WHERE D >= #2026-12-31 10:30:00#", "SELECT * FROM T WHERE D >= '2026-12-31 10:30:00'"},
    // Between "#" the month comes first, whatever the application's format; day first
    // only where that cannot be a date.
    {"SELECT * FROM T WHERE D = #01/02/2020#", "SELECT * FROM T WHERE D = '2020-01-02'"},
    {"SELECT * FROM T WHERE D = #13/02/2020#", "SELECT * FROM T WHERE D = '2020-02-13'"},
    {"SELECT * FROM T WHERE (D <= '13/12/2026') AND (D > CDATE('01/12/2026'))",
     "SELECT * FROM T WHERE (D <= '2026-12-13') AND (D > CDATE('2026-12-01'))"},
    {R"(SELECT X FROM Y WHERE (D1 <= CDATE("13/12/2026")))", "SELECT X FROM Y WHERE (D1 <= CDATE('2026-12-13'))"},
    {"SELECT * FROM T WHERE NAME LIKE '13/12/2026'", "SELECT * FROM T WHERE NAME LIKE '13/12/2026'"},
    {"SELECT * FROM T WHERE CODE = '13/13/2026'", "SELECT * FROM T WHERE CODE = '13/13/2026'"},
    // INSERT and UPDATE turn short dates into dates only for date columns.
    {"INSERT INTO [T] ([NAME], [D]) SELECT '01/02/2020', '13/12/2026 08:05:00' ",
     "INSERT INTO [T] ([NAME], [D]) SELECT '01/02/2020', '2026-12-13 08:05:00' "},
    {"INSERT INTO T VALUES (1, '01/02/2020', '01/02/2020')", "INSERT INTO T VALUES (1, '01/02/2020', '2020-02-01')"},
    {"UPDATE [T] SET [NAME]='01/02/2020', [D]='01/02/2020' WHERE [ID] =7",
     "UPDATE [T] SET [NAME]='01/02/2020', [D]='2020-02-01' WHERE [ID] =7"},
    {"UPDATE T SET NAME = 'x' WHERE D = '01/02/2020'", "UPDATE T SET NAME = 'x' WHERE D = '2020-02-01'"},
    // Compared with a text column of the statement's tables a short date stays a text.
    {"SELECT * FROM [T] WHERE ([T].[NAME] = '01/02/2020') OR ('01/02/2020' < D)",
     "SELECT * FROM [T] WHERE ([T].[NAME] = '01/02/2020') OR ('2020-02-01' < D)"},
    {"SELECT * FROM U, T WHERE '01/02/2020' = T.NAME", "SELECT * FROM U, T WHERE '01/02/2020' = T.NAME"},
    {"SELECT * FROM U WHERE NAME = '01/02/2020'", "SELECT * FROM U WHERE NAME = '2020-02-01'"},
    // DDL: Access types, counters, per-table index names.
    {"CREATE TABLE [T] (\n[ID] AUTOINCREMENT,\n[NAME] STRING(40),\n[AMOUNT] DOUBLE)",
     "CREATE TABLE [T] (\n[ID] INTEGER PRIMARY KEY AUTOINCREMENT,\n[NAME] NVARCHAR(40) COLLATE ZNOCASE,\n[AMOUNT] "
     "DOUBLE)"},
    {"CREATE TABLE X ([N] INTEGER, [D] DATETIME, [B] LONGBINARY, [M] TEXT, [C] TEXT(10), [V] VARCHAR, [S] SMALLINT)",
     "CREATE TABLE X ([N] INTEGER, [D] DATETIME, [B] BLOB, [M] TEXT COLLATE ZNOCASE, [C] NVARCHAR(10) COLLATE ZNOCASE, "
     "[V] NVARCHAR(255) COLLATE ZNOCASE, [S] SMALLINT)"},
    {"CREATE TABLE X (ID COUNTER PRIMARY KEY, A CURRENCY NOT NULL, CONSTRAINT PK UNIQUE (A))",
     "CREATE TABLE X (ID INTEGER PRIMARY KEY AUTOINCREMENT, A DOUBLE NOT NULL, CONSTRAINT PK UNIQUE (A))"},
    {"ALTER TABLE T ADD COLUMN NOTE TEXT", "ALTER TABLE T ADD COLUMN NOTE TEXT COLLATE ZNOCASE"},
    {"ALTER TABLE T ADD COLUMN NAME2 STRING(20)", "ALTER TABLE T ADD COLUMN NAME2 NVARCHAR(20) COLLATE ZNOCASE"},
    {"ALTER TABLE T ADD COLUMN D2 DATETIME", "ALTER TABLE T ADD COLUMN D2 DATETIME"},
    {"CREATE UNIQUE INDEX  [X] ON [T] (\n[A] ASC);", "CREATE UNIQUE INDEX  [T$X] ON [T] (\n[A] ASC);"},
    {"CREATE INDEX  [Y] ON [T] (\n[A] DESC,\n[B] DESC);", "CREATE INDEX  [T$Y] ON [T] (\n[A] DESC,\n[B] DESC);"},
    {"DROP INDEX [X] ON [T]", "DROP INDEX [T$X]"},
    // A select item may use the alias of an item before it.
    {"SELECT K.ELINK, Sum(K.X) AS A, Sum(K.P) AS B, [A]-[B] AS YP FROM K GROUP BY K.ELINK",
     "SELECT K.ELINK, Sum(K.X) AS A, Sum(K.P) AS B, (Sum(K.X))-(Sum(K.P)) AS YP FROM K GROUP BY K.ELINK"},
    {"SELECT Sum(S.X) AS X, Sum(S.XA) AS XA, X+XA AS YP, S.X FROM S",
     "SELECT Sum(S.X) AS X, Sum(S.XA) AS XA, (Sum(S.X))+(Sum(S.XA)) AS YP, S.X FROM S"},
    {"SELECT A AS B, (SELECT B FROM U) AS C FROM T", "SELECT A AS B, (SELECT B FROM U) AS C FROM T"},
    // Where an alias would name the item's own alias (circular), the name is the column.
    {"SELECT NAME AS CITY, CITY AS NAME FROM T", "SELECT NAME AS CITY, CITY AS NAME FROM T"},
    {"SELECT A AS B, B + 1 AS A, B * 2 AS C FROM T", "SELECT A AS B, B + 1 AS A, (A) * 2 AS C FROM T"},
    // The name an item gives is no use of an earlier alias: two columns may bear one name,
    // in any letter case.
    {"SELECT AMOUNT AS amt, CODE AS AMT FROM CUST", "SELECT AMOUNT AS amt, CODE AS AMT FROM CUST"},
    {"SELECT Sum(X) AS A, [A] * 2 AS [a] FROM T", "SELECT Sum(X) AS A, (Sum(X)) * 2 AS [a] FROM T"},
    // Parameters, comments and brackets pass unchanged.
    {"SELECT * FROM [My Table] WHERE A = ? -- \"x\" & y", "SELECT * FROM [My Table] WHERE A = ? -- \"x\" & y"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AccessTranslatorTest, ::testing::ValuesIn(kCases));

TEST(AccessTranslator, FollowsTheApplicationsDateFormat)
{
    TranslationContext ctx;
    ctx.format = FormatSettings::invariant();
    ctx.format.shortDateFormat = QStringLiteral("m/d/yyyy");
    ctx.format.dateSeparator = u'-';
    EXPECT_EQ(translateAccessSql(u"SELECT * FROM T WHERE D = '12-31-2026'", ctx),
              QStringLiteral("SELECT * FROM T WHERE D = '2026-12-31'"));
    EXPECT_EQ(translateAccessSql(u"SELECT * FROM T WHERE D = '31/12/2026'", ctx),
              QStringLiteral("SELECT * FROM T WHERE D = '31/12/2026'"));
}

TEST(AccessTranslator, AliasesBuiltOnAliasesCannotExplode)
{
    // Each alias doubles the one before it: thirty steps would expand to gigabytes.
    QString sql = QStringLiteral("SELECT X AS A0");
    for (int i = 1; i < 30; ++i)
        sql += QStringLiteral(", [A%1]+[A%1] AS A%2").arg(i - 1).arg(i);
    sql += QStringLiteral(" FROM T");
    EXPECT_THROW(translateAccessSql(sql, greekContext()), EDatabaseError);

    // A few levels, as real queries use them, still expand.
    EXPECT_EQ(translateAccessSql(u"SELECT X AS A, [A]+[A] AS B, [B]*2 AS C FROM T", greekContext()),
              QStringLiteral("SELECT X AS A, (X)+(X) AS B, ((X)+(X))*2 AS C FROM T"));
}

TEST(AccessTranslator, TopPercentIsRefusedWhole)
{
    // SQLite has no LIMIT by share of the rows: the statement is refused, never left with
    // "TOP 10 PERCENT" cut in half.
    for (const char* sql : {"SELECT TOP 10 PERCENT A FROM T ORDER BY A", "SELECT DISTINCT TOP 5 percent A FROM T",
                            "SELECT A FROM T WHERE B IN (SELECT TOP 50 PERCENT B FROM U)"})
        EXPECT_THROW(translateAccessSql(QString::fromUtf8(sql), greekContext()), EDatabaseError) << sql;
}

TEST(AccessTranslator, IndexStorageNamesReadBack)
{
    EXPECT_EQ(indexNameFromStorage("T", indexStorageName("T", "PrimaryKey")), QStringLiteral("PrimaryKey"));
    EXPECT_EQ(indexNameFromStorage("T", QStringLiteral("other")), QStringLiteral("other"));
}

}  // namespace
}  // namespace zentra::db
