/*
 * Evaluates calls to the built-in functions as expression text and compares the text they return.
 * Arguments outside a function's range must surface as exceptions from eval, and results with
 * Greek letters are checked both as text and as code page bytes.
 */
#include "script_fixture.h"

#include "platform/base/codepage.h"
#include "script/script_error.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

TEST(Functions, TextNumberAndDateTable)
{
    ScriptFixture f;
    struct Case {
        const char* expr;
        const char* value;
    };
    // Round takes halves to the even neighbour (2.5 gives 2, 3.5 gives 4), while Round1 gives 3
    // for 2.5. LeftPad adds its fill on the right and RightPad on the left. RandomRange(5, 6) can
    // be checked because its upper bound is excluded. formattime takes hours: 1.05 is 1:03, and
    // 1.9999 rounds up into the next hour as 2:00. RGBToColor(1, 2, 3) is 1 + 2 * 256 + 3 * 65536
    // = 197121.
    const Case cases[] = {
        {"iif(\"1.0\", \"a\", \"b\")", "b"},
        {"iif(1, \"a\", \"b\")", "a"},
        {"strcat()", ""},
        {"strcat(\"a\", 1, \"b\")", "a1b"},
        {"Char(\"abc\", 3)", "c"},
        {"Left(\"abc\", 5)", "abc"},
        {"Copy(\"abcdef\", 2, 3)", "bcd"},
        {"Pos(\"c\", \"abc\")", "3"},
        {"Escape(72, 105, -1, 33)", "Hi"},
        {"format(\"%.2f\", 2.345)", "2.35"},
        {"format(\"%s\", \"x y\")", "x y"},
        {"format(\"%5d\", 42)", "   42"},
        {"Round(2.5)", "2"},
        {"Round(3.5)", "4"},
        {"Round1(2.5)", "3"},
        {"RandomRange(5, 6)", "5"},
        {"Mod(7, 3)", "1"},
        {"Div(-7, 2)", "-3"},
        {"SimpleRoundTo(2.345, -2)", "2.35"},
        {"Int(-2.7)", "-2"},
        {"Max(2, 9)", "9"},
        {"Trim(\"a b c\", \" \")", "abc"},
        {"LeftPad(\"ab\", \"*\", 4)", "ab**"},
        {"RightPad(\"ab\", \"*\", 4)", "**ab"},
        {"RepeatChar(\"ab\", 3)", "ababab"},
        {"GetStrArgumentNo(\"a;b;c\", \";\", 2)", "b"},
        {"StringToHex(\"A\")", "0041"},
        {"RGBToColor(1, 2, 3)", "197121"},
        {"replace_in_code(\"AB###\", 7)", "AB007"},
        {"MatchPattern1(\"12-3\", \"##-#\")", "1"},
        {"AddDays(\"30/12/2023\", 3)", "02/01/2024"},
        {"DateToNum(\"01/01/1900\")", "2"},
        {"DayOfWeek(\"07/01/2024\")", "1"},
        {"YearOf(\"07/01/2024\")", "2024"},
        {"formattime(2.25)", "2:15"},
        {"formattime(10)", "10:00"},
        {"formattime(1.05)", "1:03"},
        {"formattime(1.9999)", "2:00"},
        {"formattime(-0.5)", "-0:30"},
        {"formatdate(\"yyyy-mm-dd\", \"07/01/2024\")", "2024-01-07"},
        {"DayOfWeekStr(\"08/01/2024\", \"2\")", "Monday"},
        {"eval(\"1 + 2\")", "3"},
        {"sum(1, 2)", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.eval(QString::fromUtf8(c.expr)), QString::fromUtf8(c.value)) << c.expr;
    // The fraction repeats without end, so just the first eight characters are compared.
    EXPECT_EQ(f.eval(QStringLiteral("SubtHrs(\"22:00\", \"01:00\")")).left(8), QStringLiteral("-0.83333"));
}

TEST(Functions, RangeFaults)
{
    ScriptFixture f;
    // Positions count from 1, so 4 is one past the end of "abc"; Left, by contrast, accepts a
    // length beyond the text.
    EXPECT_THROW(f.eval(QStringLiteral("Char(\"abc\", 4)")), ERangeError);
    EXPECT_THROW(f.eval(QStringLiteral("RGBToColor(256, 0, 0)")), ERangeError);
    EXPECT_THROW(f.eval(QStringLiteral("Mod(1, 0)")), EDivByZero);
}

TEST(Functions, AnsiToOemGivesCodePage737Bytes)
{
    ScriptFixture f;
    const QString r = f.eval(QString::fromUtf8("AnsiToOem(\"Αβγ€\")"));
    // Encoding turns the returned characters back into bytes; the euro sign has no place in code
    // page 737 and becomes a question mark.
    EXPECT_EQ(cp1253::encode(r), QByteArray("\x80\x99\x9a?"));
}

TEST(Functions, GreekNames)
{
    ScriptFixture f;
    EXPECT_EQ(f.eval(QStringLiteral("DayOfWeekStr(\"07/01/2024\", \"1\")")), QString::fromUtf8("Κυριακή"));
    // The selector "2" gives the short Greek month here, whereas DayOfWeekStr answers "2" with the
    // English name.
    EXPECT_EQ(f.eval(QStringLiteral("MonthStr(\"07/01/2024\", \"2\")")), QString::fromUtf8("Ιαν"));
}

}  // namespace
}  // namespace zentra
