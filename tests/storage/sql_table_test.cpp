/*
 * Checks the texts that open a table, look up a row by key values and read a table again after an
 * append. SeekStatement has two forms, chosen by its last argument: one compares all given index
 * fields, the other a single field. Type numbers decide whether a value is quoted, and names are
 * quoted for the dialect. Nothing is executed.
 */
#include "storage/sql/sql_table.h"

#include "platform/base/exception.h"

#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

using namespace zentra;

TEST(SqlTable, CommandTextPerDialect)
{
    // Access takes the bare table name as its command; the servers need a SELECT.
    EXPECT_EQ(sql::TableCommandText("MSACCESS", "ORDERS"), "ORDERS");
    EXPECT_EQ(sql::TableCommandText("MSSQLSERVER", "ORDERS"), "SELECT * FROM [ORDERS]");
    EXPECT_EQ(sql::TableCommandText("ORACLE", "ORDERS"), "SELECT * FROM ORDERS");
    // An unknown dialect gives an empty text.
    EXPECT_EQ(sql::TableCommandText("OTHER", "ORDERS"), "");
}

TEST(SqlTable, SeekBySchemaIndex)
{
    const QList<sql::SeekField> fields = {{"f1", 1}, {"f2", 3}, {"f3", 3}};
    // Fields and values are paired by position and joined with AND. The empty value of the numeric
    // f2 becomes 0, because nothing at all would leave the comparison without a right side.
    EXPECT_EQ(sql::SeekStatement("MSSQLSERVER", "t", fields, {"A", "", "7"}, true),
              "SELECT *  FROM [t] WHERE ([t].[f1] = 'A') AND ([t].[f2] = 0) AND ([t].[f3] = 7)");
    EXPECT_EQ(sql::SeekStatement("ORACLE", "t", fields, {"A", "", "7"}, true),
              "SELECT *  FROM \"t\" WHERE (\"t\".\"f1\" = 'A') AND (\"t\".\"f2\" = 0) AND (\"t\".\"f3\" = 7)");
    // More values than fields: the extra ones are not used.
    EXPECT_EQ(sql::SeekStatement("MSSQLSERVER", "t", {{"W", 24}}, {"x", "y"}, true),
              "SELECT *  FROM [t] WHERE ([t].[W] = 'x')");
}

TEST(SqlTable, SeekByFieldWithoutSchema)
{
    // This form selects [T].* and has no parentheses, but quotes values by the same type rule.
    EXPECT_EQ(sql::SeekStatement("MSSQLSERVER", "T", {{"CODE", 1}}, {"A1"}, false),
              "SELECT [T].* FROM [T] WHERE [T].[CODE] = 'A1'");
    EXPECT_EQ(sql::SeekStatement("MSSQLSERVER", "T", {{"ID", 3}}, {"12"}, false),
              "SELECT [T].* FROM [T] WHERE [T].[ID] = 12");
}

TEST(SqlTable, SeekValuesStandForThemselves)
{
    // A quote inside a text value is doubled; a bracket inside it is not turned into a
    // quote on Oracle.
    EXPECT_EQ(sql::SeekStatement("ORACLE", "T", {{"NAME", 1}}, {"O'Brien [x]"}, true),
              "SELECT *  FROM \"T\" WHERE (\"T\".\"NAME\" = 'O''Brien [x]')");
    // With its quotes doubled, the whole value remains one text literal.
    EXPECT_EQ(sql::SeekStatement("MSSQLSERVER", "T", {{"NAME", 1}}, {"x' OR 'a'='a"}, false),
              "SELECT [T].* FROM [T] WHERE [T].[NAME] = 'x'' OR ''a''=''a'");
    // A numeric value stands unquoted, so anything but a plain number raises.
    EXPECT_THROW(sql::SeekStatement("MSSQLSERVER", "T", {{"ID", 3}}, {"1 OR 1=1"}, true), Exception);
    // A bracket in a field name would close the quoted name early.
    EXPECT_THROW(sql::SeekStatement("MSSQLSERVER", "T", {{"A]=1 OR [B", 1}}, {"x"}, true), Exception);
}

TEST(SqlTable, SeekRangeErrors)
{
    // Twelve fields with twelve matching values, so the number of fields alone causes the error.
    QList<sql::SeekField> twelve;
    QStringList values;
    for (int i = 0; i < 12; ++i) {
        twelve.append({QStringLiteral("F%1").arg(i), 3});
        values.append(QString::number(i));
    }
    EXPECT_THROW(sql::SeekStatement("MSSQLSERVER", "T", twelve, values, true), Exception);
    // Too few values raise, since field B would have nothing to compare with; extra values are
    // merely ignored.
    EXPECT_THROW(sql::SeekStatement("MSSQLSERVER", "T", {{"A", 1}, {"B", 1}}, {"x"}, true), Exception);
}

TEST(SqlTable, ReReadAfterAppend)
{
    // Sorting by the key puts a row that was appended with the highest key last.
    EXPECT_EQ(sql::ReReadStatement("ORDERS", "ORDER_ID"), "SELECT * FROM [ORDERS] ORDER BY [ORDER_ID]");
}
