/*
 * Checks the helpers that put values and names into SQL text: quoting, the number test and
 * bracketing. Texts are made to fit by doubling quotes, whereas unfit numbers and names raise.
 */
#include "storage/sql/sql_text.h"

#include "platform/base/exception.h"

#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

using namespace zentra;

TEST(SqlText, QuoteDoublesInnerQuotes)
{
    EXPECT_EQ(sql::QuoteText("ABC"), "'ABC'");
    EXPECT_EQ(sql::QuoteText("O'Brien"), "'O''Brien'");
    EXPECT_EQ(sql::QuoteText("x' OR '1'='1"), "'x'' OR ''1''=''1'");
    EXPECT_EQ(sql::QuoteText(""), "''");
}

TEST(SqlText, NumbersAreCheckedBeforeTheyStandUnquoted)
{
    // A digit is needed on either side of the point, and an exponent needs digits too. Blanks and
    // decimal commas are refused.
    for (const char* good : {"0", "7", "-12", "+3", "1.5", ".5", "5.", "1e10", "2.5E-3"})
        EXPECT_TRUE(sql::IsNumber(good)) << good;
    for (const char* bad : {"", "-", ".", "1,5", "1 OR 1=1", "0x10", "1e", "12;DROP TABLE T", " 1"})
        EXPECT_FALSE(sql::IsNumber(bad)) << bad;
    EXPECT_EQ(sql::NumberText("42"), "42");
    EXPECT_THROW(sql::NumberText("1; DELETE FROM T"), Exception);
}

TEST(SqlText, BracketedRefusesNamesThatCloseTheBracket)
{
    EXPECT_EQ(sql::Bracketed("ORDERS"), "[ORDERS]");
    EXPECT_THROW(sql::Bracketed("A] ; DROP TABLE [B"), Exception);
    // An empty name raises as well, because [] names nothing.
    EXPECT_THROW(sql::Bracketed(""), Exception);
}
