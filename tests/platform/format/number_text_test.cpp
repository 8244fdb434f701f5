/*
 * Pins how floating-point numbers and integers are written to text and read from it. FloatToStr
 * and FormatFloat are compared with exact strings, the first in a general format of fifteen
 * digits, the second by pattern. TryStrToFloat supplies the strict reading, with StrToFloat
 * raising and StrToFloatApp defaulting on bad text. The settings decide the separators throughout,
 * and the integer reader takes a default instead of settings.
 */
#include "platform/format/convert_error.h"
#include "platform/format/number_text.h"
#include "tests/platform/format/settings_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zentra {
namespace {

using namespace Qt::StringLiterals;

const FormatSettings kPoint = FormatSettings::invariant();
const FormatSettings kComma = test::commaDayFirst();

struct FloatCase {
    double value;
    const char* expected;
};

TEST(FloatToStr, GeneralFormatWithFifteenDigits)
{
    // The rows mark the switches between forms. Plain digits run from 0.0001 to below 1E15, and
    // outside that range an exponent appears. Rounding to fifteen digits comes first:
    // 999999999999999.9 carries over to 1E15, and 0.1 + 0.2, slightly above 0.3 as a double,
    // prints as 0.3. Negative zero loses its sign.
    const FloatCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {100.0, "100"},
        {-1.5, "-1.5"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {999999999999999.9, "1E15"},
        {1e20, "1E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {-123456789012345678.0, "-1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {1e-5, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {-0.0009999999999999998, "-0.001"},  // the carry moves the point
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value, kPoint), QString::fromUtf8(c.expected)) << c.value;
}

TEST(FloatToStr, UsesTheSettingsDecimalSeparatorOnly)
{
    // No thousands separators are written, although these settings define one.
    EXPECT_EQ(FloatToStr(1234567.25, kComma), u"1234567,25"_s);
    EXPECT_EQ(FloatToStr(1.5e-7, kComma), u"1,5E-7"_s);
}

struct PatternCase {
    const char* pattern;
    double value;
    const char* expected;
};

TEST(FormatFloat, Patterns)
{
    // Sections split at semicolons into positive, negative and zero, and the choice is made after
    // rounding: -0.001 under "0.00" rounds to zero, so it takes the zero section or prints without
    // a minus. A semicolon inside quotes does not split. In "00.0E+0" the two leading zeros ask
    // for two integer digits, so 1 becomes 10.0E-1. At 1e20 the pattern is dropped for the general
    // form.
    const PatternCase cases[] = {
        {"0.00", 1234.567, "1234.57"},
        {"0.00", 0.125, "0.13"},  // half away from zero
        {"0.00", 2.675, "2.67"},  // the double is just below 2.675
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.000", 1.5, "1.500"},
        {"0.###", 1.5, "1.5"},
        {"#.##", 0.5, ".5"},
        {".00", 12.5, "12.50"},
        {"#,##0.00", 0.5, "0.50"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"#,##0", 999, "999"},
        {"#,##0", 1000, "1,000"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -1234567, "-1,234,567"},
        {"0,000", 5, "0,005"},
        {"00-00", 1234, "12-34"},
        {"'$'#,##0.00", 1234.5, "$1,234.50"},
        {"0.00 \"kg\"", 3, "3.00 kg"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"00.0E+0", 1, "10.0E-1"},
        {"0.0E+0", 0, "0.0E+0"},
        {"0.00;(0.00)", -5.5, "(5.50)"},
        {"0.00;(0.00)", 5.5, "5.50"},
        {"0.00;;'zero'", 0, "zero"},
        {"0.00;(0.00);'zero'", -0.001, "zero"},  // rounds to zero
        {"0.00", -0.001, "0.00"},
        {"0.00;", -1, "-1.00"},  // empty negative section: positive one with a sign
        {"'a;b'0", 1, "a;b1"},
        {"", 1.5, "1.5"},
        {";0", 1.5, "1.5"},
        {"0.00", 1e20, "1E20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value, kPoint), QString::fromUtf8(c.expected))
            << c.pattern << " " << c.value;
}

TEST(FormatFloat, WritesTheSettingsSeparators)
{
    EXPECT_EQ(FormatFloat(u"#,##0.00"_s, 1234567.891, kComma), u"1.234.567,89"_s);
    EXPECT_EQ(FormatFloat(u"0.0E+00"_s, 1234, kComma), u"1,2E+03"_s);
}

struct ReadCase {
    const char* text;
    bool ok;
    // Not looked at when ok is false.
    double value;
};

TEST(TryStrToFloat, PointSettings)
{
    // Spaces around the number are accepted, a tab is not. Too small an exponent reads as zero,
    // while too large a one is refused, except that a zero mantissa stays zero whatever the
    // exponent.
    const ReadCase cases[] = {
        {"1.5", true, 1.5},     {"  -1.5e3  ", true, -1500},
        {"+.5", true, 0.5},     {"5.", true, 5},
        {"1E+2", true, 100},    {"007", true, 7},
        {"1e-400", true, 0},                          // underflow reads as zero
        {"0.000e999", true, 0}, {"1e400", false, 0},  // overflow
        {"1,5", false, 0},      {"1,000", false, 0},  // no thousands separators
        {"", false, 0},         {" ", false, 0},
        {".", false, 0},        {"-", false, 0},
        {"1e", false, 0},       {"e5", false, 0},
        {"1.5x", false, 0},     {"--1", false, 0},
        {"\t1", false, 0},      {"1 5", false, 0},
        {"INF", false, 0},      {"NAN", false, 0},
    };
    for (const auto& c : cases) {
        double value = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), value, kPoint), c.ok) << c.text;
        // The starting value -99 must survive a refusal, so callers can preset a default before
        // the call.
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
}

TEST(TryStrToFloat, CommaSettingsRefuseThePoint)
{
    double value = 0;
    EXPECT_TRUE(TryStrToFloat(u"1,5"_s, value, kComma));
    EXPECT_EQ(value, 1.5);
    // The point is the thousands separator of these settings, yet it is refused and not skipped;
    // skipping it would turn "1.5" into 15.
    EXPECT_FALSE(TryStrToFloat(u"1.5"_s, value, kComma));
}

TEST(StrToFloat, RaisesOnBadText)
{
    EXPECT_EQ(StrToFloat(u"2.25"_s, kPoint), 2.25);
    try {
        StrToFloat(u"abc"_s, kPoint);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), u"'abc' is not a valid floating point value"_s);
    }
}

TEST(StrToFloatApp, UsesTheApplicationSettingsAndNeverRaises)
{
    test::AppSettingsGuard guard(kComma);
    EXPECT_EQ(StrToFloatApp(u"1,5"_s, 0), 1.5);
    // Zero is the default coming back, not a reading of the text.
    EXPECT_EQ(StrToFloatApp(u"1.5"_s, 0), 0);
    EXPECT_EQ(StrToFloatApp(u""_s, -7), -7);
    // Overflow counts as bad text, so the default is returned and not infinity.
    EXPECT_EQ(StrToFloatApp(u"1e999"_s, 3), 3);
}

TEST(FloatText, WrittenNumbersReadBackUnchanged)
{
    // 1.0 / 3.0 is written with fifteen digits, which is not enough to restore the same double.
    const double values[] = {0.1, -2.5, 1.0 / 3.0, 1e15, 1e-5, 123456789012345.0, 6.02214076e23};
    for (const FormatSettings* s : {&kPoint, &kComma}) {
        for (double v : values) {
            double back = 0;
            ASSERT_TRUE(TryStrToFloat(FloatToStr(v, *s), back, *s)) << v;
            // For that reason the two texts are compared and not the doubles: what must hold is
            // that writing, reading and writing again gives the same text.
            EXPECT_EQ(FloatToStr(back, *s), FloatToStr(v, *s));
        }
    }
}

struct IntCase {
    const char* text;
    // The default is 32 bits wide while results have 64, which is why widening has a test of its
    // own.
    qint32 defaultValue;
    qint64 expected;
};

TEST(StrToInt64Safe, IntegerSyntaxAndDefaults)
{
    // Hexadecimal is marked by $, 0x or X. Sixteen F digits fill all 64 bits and read as -1; a
    // seventeenth digit overflows and gives the default. In decimal, one past the largest value
    // also gives the default. A leading space is accepted, a trailing one is not.
    const IntCase cases[] = {
        {"", 1, 1},
        {" 42", 0, 42},
        {"42 ", 7, 7},
        {"+5", 0, 5},
        {"-17", 0, -17},
        {"$1F", 0, 31},
        {"0x1f", 0, 31},
        {"X10", 0, 16},
        {"-$10", 0, -16},
        {"$FFFFFFFFFFFFFFFF", 0, -1},
        {"$10000000000000000", 5, 5},
        {"9223372036854775807", 0, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", 0, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", -1, -1},
        {"3000000000", 0, 3000000000LL},
        {"12a", 3, 3},
        {"1.5", 4, 4},
        {"-", 9, 9},
        {"$", 9, 9},
        {"0x", 9, 9},
        {"1 2", 9, 9},
        {"\t1", 9, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt64Safe(QString::fromUtf8(c.text), c.defaultValue), c.expected) << c.text;
}

TEST(StrToInt64Safe, DefaultIsSignExtended)
{
    // -1 must widen to -1. Without sign extension it would arrive as 4294967295.
    EXPECT_EQ(StrToInt64Safe(u"x"_s, -1), qint64(-1));
    EXPECT_EQ(StrToInt64Safe(u"x"_s, std::numeric_limits<qint32>::min()), qint64(std::numeric_limits<qint32>::min()));
}

}  // namespace
}  // namespace zentra
