/*
 * Checks how SQL in Access style is turned into each server's dialect, line by line and as plain
 * text. RewriteForOpen serves queries and RewriteForExecute serves statements, and their rules
 * differ in places. Access text passes through both unchanged.
 */
#include "storage/sql/sql_rewrite.h"

#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

using namespace zentra;

TEST(SqlRewrite, OpeningPerDialect)
{
    const QStringList access = {"SELECT [NAME] & \"x\", CDATE(D), CDate(E), VAL(F) FROM [T];",
                                "WHERE C LIKE 'A%%' AND H=#1#"};
    EXPECT_EQ(sql::RewriteForOpen("MSACCESS", access, true), access);
    // SQL Server turns & into +, double quotes into single ones, # into _ and %% into %. It drops
    // the conversion names but keeps their parentheses, and removes the semicolon.
    EXPECT_EQ(sql::RewriteForOpen("MSSQLSERVER", access, true),
              (QStringList{"SELECT [NAME] + 'x', (D), (E), (F) FROM [T]", "WHERE C LIKE 'A%' AND H=_1_"}));
    // Oracle, when opening, removes only the upper-case CDATE: CDate and VAL stay.
    EXPECT_EQ(
        sql::RewriteForOpen("ORACLE", access, true),
        (QStringList{"SELECT \"NAME\" + \"x\", (D), CDate(E), VAL(F) FROM \"T\"", "WHERE C LIKE 'A%' AND H=_1_"}));
    // SQL that must run as written is not prepared for Oracle.
    EXPECT_EQ(sql::RewriteForOpen("ORACLE", access, false), access);
    EXPECT_EQ(sql::RewriteForOpen("SQLITE", access, true), access);
}

TEST(SqlRewrite, ServerNamesFlaggedTablesWithoutBrackets)
{
    const QStringList lines = {"SELECT [NAME] & 'x' FROM [NAME], [OTHER]"};
    // A flagged name loses its brackets wherever it occurs, here also as a column.
    EXPECT_EQ(sql::RewriteForOpen("MSSQLSERVER", lines, true, {"NAME"}),
              QStringList{"SELECT NAME + 'x' FROM NAME, [OTHER]"});
    // Oracle doesn't use the list; brackets become double quotes as usual.
    EXPECT_EQ(sql::RewriteForOpen("ORACLE", {"[NAME]"}, true, {"NAME"}), QStringList{"\"NAME\""});
    EXPECT_EQ(sql::StripTableBrackets("SELECT * FROM [T] WHERE [T].[A]=1", "T"), "SELECT * FROM T WHERE T.[A]=1");
}

TEST(SqlRewrite, StatementsPerDialect)
{
    const QStringList lines = {"UPDATE [T] SET [A]=VAL(B) & 'c%%';", "WHERE D=CDATE('x') OR E=CDate('y') OR F=#2#"};
    EXPECT_EQ(sql::RewriteForExecute("MSACCESS", lines), lines);
    // Unlike opening, executing keeps the semicolon and, on SQL Server, the # signs.
    EXPECT_EQ(sql::RewriteForExecute("MSSQLSERVER", lines),
              (QStringList{"UPDATE [T] SET [A]=(B) + 'c%';", "WHERE D=('x') OR E=('y') OR F=#2#"}));
    // Here Oracle drops VAL and both spellings of CDATE, but still turns # into _.
    EXPECT_EQ(sql::RewriteForExecute("ORACLE", lines),
              (QStringList{"UPDATE \"T\" SET \"A\"=(B) + 'c%';", "WHERE D=('x') OR E=('y') OR F=_2_"}));
}
