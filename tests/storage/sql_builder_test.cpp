/*
 * Compares, as exact strings, the INSERT and UPDATE statements built from column names, type
 * numbers and value texts. TypedStatement gets its types from the caller; the table-handle and
 * built-in forms look them up in a TRdb, so those tests fill one first. The dialect decides
 * quoting of names and, on Oracle, the FROM DUAL of an insert without a source. Names and values
 * that don't fit raise before any text is returned. No database is opened.
 */
#include "storage/sql/sql_builder.h"
#include "tests/storage/schema_fixture.h"

#include "platform/format/convert_error.h"

#include <gtest/gtest.h>

using namespace zentra;
using sql::TypedValue;

namespace {

// Point decimals and day-first dates with slashes: "12.5" and "31/01/2024" are read as they stand.
const FormatSettings kApp = FormatSettings::invariant();

// Swaps the two number separators, so "1.234,5" has to be read as 1234.5. The SQL text keeps the
// point whatever the settings say.
FormatSettings commaDecimal()
{
    FormatSettings settings = FormatSettings::invariant();
    settings.decimalSeparator = u',';
    settings.thousandSeparator = u'.';
    return settings;
}

// Defines ORDERS with the key ORDER_ID. The tests rely on the mix of types: ORDER_ID and AMOUNT
// values stand bare in the SQL, while NAME and CODE values are quoted.
void buildOrders(TRdb& schema)
{
    test::BuildSchema(schema,
                      {{"ORDERS",
                        "ORDER_ID",
                        {{"ORDER_ID", 14}, {"NAME", 1, 40}, {"AMOUNT", 6}, {"ORDERED", 9}, {"CODE", 1, 5}, {"PIC", 15}},
                        {{"BY_ID", "ORDER_ID"}}}});
}

}  // namespace

// The type number picks the literal: type 1 is quoted with inner quotes doubled, types 3 and 6
// stand bare, and the empty texts of types 16 and 2 become NULL. The two closing blanks are the
// separators before the second and third statement lines, which stay even when those lines are
// absent.
TEST(SqlBuilder, InsertFromTypedValues)
{
    const QList<TypedValue> values = {{"NAME", 1, "O'Brien"}, {"AMOUNT", 6, "1.234,5"},
                                      {"QTY", 3, "-7"},       {"ORDERED", 11, "31/01/2024 10:30"},
                                      {"NOTE", 16, ""},       {"N", 2, ""}};
    // An insert reads the date with its time and writes the date alone.
    EXPECT_EQ(sql::TypedStatement("MSACCESS", {"INSERT INTO [T]"}, values, commaDecimal()),
              "INSERT INTO [T] ([NAME], [AMOUNT], [QTY], [ORDERED], [NOTE], [N]) "
              "SELECT 'O''Brien', 1234.5, -7, '31/01/2024', NULL, NULL  ");
}

TEST(SqlBuilder, UpdateReadsDatesWithoutTime)
{
    // The SET list goes between the first line and the rest, so the caller's FROM and WHERE follow
    // it.
    const QStringList lines = {"UPDATE [T]", "FROM X", "WHERE [ID] = 5"};
    EXPECT_EQ(sql::TypedStatement("MSACCESS", lines, {{"D", 9, "31/01/2024"}, {"A", 1, "x"}}, kApp),
              "UPDATE [T] SET [D]='31/01/2024', [A]='x' FROM X WHERE [ID] = 5");
    // An update reads this text as a date alone, so the time makes it raise. The insert below
    // accepts the same pair and drops the time.
    EXPECT_THROW(sql::TypedStatement("MSACCESS", lines, {{"D", 11, "31/01/2024 10:30"}}, kApp), EConvertError);
    EXPECT_EQ(sql::TypedStatement("MSACCESS", {"INSERT INTO [T]"}, {{"D", 11, "31/01/2024 10:30"}}, kApp),
              "INSERT INTO [T] ([D]) SELECT '31/01/2024'  ");
}

TEST(SqlBuilder, OnlyInsertsAndUpdatesAreBuilt)
{
    // Any other statement gives an empty text, not an exception, so a caller has to check for it.
    EXPECT_EQ(sql::TypedStatement("MSACCESS", {"DELETE FROM T"}, {{"A", 1, "x"}}, kApp), "");
    // The keyword test is case-sensitive: a lower-case insert isn't recognized either.
    EXPECT_EQ(sql::TypedStatement("MSACCESS", {"insert into T"}, {{"A", 1, "x"}}, kApp), "");
}

TEST(SqlBuilder, RewritingLeavesValuesAlone)
{
    // The value holds characters that the dialect rewrite changes elsewhere. On Oracle the
    // caller's own lines are rewritten, even inside quotes ('a&b' becomes 'a+b'), but the value's
    // &, brackets, # and %% must arrive unchanged. That only works if values are kept out of the
    // rewrite.
    const QList<TypedValue> values = {{"NAME", 1, "A&B [x] #1 50%%"}};
    EXPECT_EQ(sql::TypedStatement("ORACLE", {"INSERT INTO [T]", "FROM [S] WHERE [K] = 'a&b'"}, values, kApp),
              "INSERT INTO \"T\" (\"NAME\") SELECT 'A&B [x] #1 50%%' FROM \"S\" WHERE \"K\" = 'a+b' ");
    EXPECT_EQ(sql::TypedStatement("MSSQLSERVER", {"UPDATE [T]"}, values, kApp),
              "UPDATE [T] SET [NAME]='A&B [x] #1 50%%'  ");
}

TEST(SqlBuilder, UnsafeValuesAndNamesRaise)
{
    // A numeric value stands unquoted, so the whole text must be a number.
    EXPECT_THROW(sql::TypedStatement("MSACCESS", {"UPDATE [T]"}, {{"QTY", 3, "1; DELETE FROM T"}}, kApp), Exception);
    // A closing bracket in a name would end the quoted name early and turn the rest into SQL.
    EXPECT_THROW(sql::TypedStatement("MSACCESS", {"UPDATE [T]"}, {{"A]=1,[B", 1, "x"}}, kApp), Exception);
    EXPECT_THROW(sql::TypedStatement("MSACCESS", {"UPDATE [T]"}, {{"PIC", 15, "xx"}}, kApp), Exception);
}

// A known name has its type and value replaced in place, so A stays at position 0 with type 16.
// Since "a" differs from "A" it is appended, which makes three entries: A, B, a.
TEST(SqlBuilder, SetFieldValueReplacesByExactName)
{
    QList<TypedValue> values;
    sql::SetFieldValue(values, "A", 1, "x");
    sql::SetFieldValue(values, "B", 3, "1");
    sql::SetFieldValue(values, "A", 16, "y");
    sql::SetFieldValue(values, "a", 1, "z");
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0].type, 16);
    EXPECT_EQ(values[0].value, "y");
}

TEST(SqlBuilder, TableHandleInsert)
{
    TRdb schema;
    buildOrders(schema);
    sql::TBuilderRequest request;
    request.table = "ORDERS";
    request.insert = true;
    // NAME comes twice: the later value O'Hara wins but keeps the first position, so the column is
    // listed once, before AMOUNT.
    request.pairNames = {"NAME", "AMOUNT", "NAME"};
    request.pairValues = {"x", "12.5", "O'Hara"};
    EXPECT_EQ(sql::BuilderStatement("MSSQLSERVER", schema, request, kApp),
              "INSERT INTO [ORDERS] ([NAME], [AMOUNT]) SELECT 'O''Hara', 12.5  ");
    // Same request on Oracle: DUAL, its one-row table, gives the SELECT a source.
    EXPECT_EQ(sql::BuilderStatement("ORACLE", schema, request, kApp),
              "INSERT INTO \"ORDERS\" (\"NAME\", \"AMOUNT\") SELECT 'O''Hara', 12.5 FROM DUAL ");
}

TEST(SqlBuilder, TableHandleUpdate)
{
    TRdb schema;
    buildOrders(schema);
    sql::TBuilderRequest request;
    request.table = "ORDERS";
    request.update = true;
    request.pairNames = {"NAME"};
    request.pairValues = {"y"};
    request.keyNames = {"ORDER_ID"};
    request.keyValues = {"7"};
    // The pairs form the SET list and the keys the WHERE line. The double blank before WHERE marks
    // the empty middle line.
    EXPECT_EQ(sql::BuilderStatement("MSACCESS", schema, request, kApp),
              "UPDATE [ORDERS] SET [NAME]='y'  WHERE [ORDER_ID] =7");

    // CODE is a text column in the schema, so its key value is quoted and the inner quote doubled.
    request.keyNames = {"CODE"};
    request.keyValues = {"A'1"};
    EXPECT_EQ(sql::BuilderStatement("ORACLE", schema, request, kApp),
              "UPDATE \"ORDERS\" SET \"NAME\"='y'  WHERE \"CODE\" ='A''1'");

    // ORDER_ID is numeric, so its key must be a plain number.
    request.keyNames = {"ORDER_ID"};
    request.keyValues = {"7 OR 1=1"};
    EXPECT_THROW(sql::BuilderStatement("MSACCESS", schema, request, kApp), Exception);
    // Without key names it raises; an UPDATE lacking a WHERE would change every row.
    request.keyNames.clear();
    EXPECT_THROW(sql::BuilderStatement("MSACCESS", schema, request, kApp), Exception);
}

TEST(SqlBuilder, TableHandleNamesComeFromTheSchema)
{
    TRdb schema;
    buildOrders(schema);
    sql::TBuilderRequest request;
    request.table = "ORDERS";
    request.insert = true;
    // A pair name must equal a column of the schema, so text that merely contains one raises.
    request.pairNames = {"NAME] , [OTHER"};
    request.pairValues = {"x"};
    EXPECT_THROW(sql::BuilderStatement("MSACCESS", schema, request, kApp), Exception);
    request.pairNames = {"name"};  // names are compared exactly
    EXPECT_THROW(sql::BuilderStatement("MSACCESS", schema, request, kApp), Exception);
    request.table = "NOPE";
    EXPECT_THROW(sql::BuilderStatement("MSACCESS", schema, request, kApp), Exception);
    // With neither insert nor update set the result is empty, and even the unknown table no longer
    // raises.
    request.insert = false;
    EXPECT_EQ(sql::BuilderStatement("MSACCESS", schema, request, kApp), "");
}

// The arguments are one flat list that alternates names and values; types come from the schema.
TEST(SqlBuilder, InsertIntoBuiltIn)
{
    TRdb schema;
    buildOrders(schema);
    EXPECT_EQ(
        sql::InsertIntoStatement("MSACCESS", schema, "ORDERS", {"NAME", "abc", "AMOUNT", "1.234,5"}, commaDecimal()),
        "INSERT INTO [ORDERS] ([NAME], [AMOUNT]) SELECT 'abc', 1234.5  ");
    // An empty name ends the list: AMOUNT comes after it and isn't written.
    EXPECT_EQ(sql::InsertIntoStatement("ORACLE", schema, "ORDERS", {"NAME", "a'b", "", "x", "AMOUNT", "1"}, kApp),
              "INSERT INTO \"ORDERS\" (\"NAME\") SELECT 'a''b' FROM DUAL ");
    EXPECT_THROW(sql::InsertIntoStatement("MSACCESS", schema, "NOPE", {"NAME", "x"}, kApp), Exception);
    EXPECT_THROW(sql::InsertIntoStatement("MSACCESS", schema, "ORDERS", {"NOPE", "x"}, kApp), Exception);
    // The key column is taken from the schema, and both names stand without brackets.
    EXPECT_EQ(sql::SelectLastIdStatement(schema, "ORDERS"), "SELECT MAX(ORDER_ID) FROM ORDERS");
}

// The key value is matched against the table's key column from the schema. Table and key names
// stand bare, while the SET columns are quoted.
TEST(SqlBuilder, UpdateTableBuiltIn)
{
    TRdb schema;
    buildOrders(schema);
    EXPECT_EQ(sql::UpdateTableStatement("MSSQLSERVER", schema, "ORDERS", "7", {"NAME", "O'Hara"}, kApp),
              "UPDATE ORDERS SET [NAME]='O''Hara'  WHERE (ORDER_ID = 7)");
    // Without pairs the two lines stay as they are.
    EXPECT_EQ(sql::UpdateTableStatement("MSACCESS", schema, "ORDERS", "7", {"", "x"}, kApp),
              "UPDATE ORDERS\nWHERE (ORDER_ID = 7)");
    // The numeric key is checked in full, so it can't close the parenthesis and widen the
    // condition.
    EXPECT_THROW(sql::UpdateTableStatement("MSACCESS", schema, "ORDERS", "7) OR (1=1", {"NAME", "x"}, kApp), Exception);

    // A table with a text key, to show that the key value is then quoted: A'1 becomes 'A''1'.
    TRdb coded;
    test::BuildSchema(coded, {{"CODES", "CODE", {{"CODE", 1, 5}, {"TEXT", 1, 20}}, {{"BY_CODE", "CODE"}}}});
    EXPECT_EQ(sql::UpdateTableStatement("MSACCESS", coded, "CODES", "A'1", {"TEXT", "t"}, kApp),
              "UPDATE CODES SET [TEXT]='t'  WHERE (CODE = 'A''1')");

    // All 25 pairs name the same column with values 0 to 24. Each pair read replaces the one
    // before, so the surviving value shows where reading stopped: 20, the 21st pair.
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << "NAME" << QString::number(i);
    EXPECT_EQ(sql::UpdateTableStatement("MSACCESS", schema, "ORDERS", "1", many, kApp),
              "UPDATE ORDERS SET [NAME]='20'  WHERE (ORDER_ID = 1)");  // the first 21 pairs only
}
