/*
 * Pins how date and time text becomes a day number and how day numbers become text: whole days in
 * the integer part, the time of day in the fraction. Tables feed text to the Try functions and
 * compare the result with numbers built straight from QDate and QTime, so expected values do not
 * pass through the parser. Other tests cover the raising and the defaulting variants, the pattern
 * letters and round trips. Settings go in as arguments, except for the App variants, which read
 * the application's settings and therefore run under a guard.
 */
#include "platform/base/day_number.h"
#include "platform/format/convert_error.h"
#include "platform/format/date_text.h"
#include "tests/platform/format/settings_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zentra {
namespace {

using namespace Qt::StringLiterals;

const FormatSettings kDayFirst = FormatSettings::invariant();  // dd/mm/yyyy
const FormatSettings kMonthFirst = test::monthFirst();         // m/d/yyyy

double day(int y, int m, int d)
{
    return daynum::fromDate(QDate(y, m, d));
}
// A time of day as a fraction of one day: clock(12, 0) is 0.5 and clock(6, 0) is 0.25. Added to a
// day number from the origin onwards, it gives a moment on that day.
double clock(int h, int n, int s = 0, int ms = 0)
{
    return daynum::fromTime(QTime(h, n, s, ms));
}

struct DateCase {
    const char* text;
    // The marker works because no accepted row has the value zero. Midnight is 0 as well, so it
    // cannot stand in a table and is checked on its own.
    double expected;  // 0 = not a date
};

TEST(TryStrToDate, DayFirstOrder)
{
    const int thisYear = QDate::currentDate().year();
    const DateCase cases[] = {
        {"25/12/2026", day(2026, 12, 25)},
        {"1/2/2003", day(2003, 2, 1)},
        {" 25 / 12 / 2026 ", day(2026, 12, 25)},
        {"25/12/2026/", day(2026, 12, 25)},
        {"29/2/2024", day(2024, 2, 29)},
        {"1/1/0001", day(1, 1, 1)},
        {"1/2/03", day(2003, 2, 1)},  // two-digit years fall in the 50-year window
        {"1/2/99", day(1999, 2, 1)},
        {"25/12", day(thisYear, 12, 25)},  // no year: this year
        {"29/2/2023", 0},
        {"31/4/2026", 0},
        {"0/1/2000", 0},
        {"1/13/2000", 0},
        {"1/1/0000", 0},
        {"25-12-2026", 0},
        {"25/12/2026 10:00", 0},  // a time after the date is not a date
        {"25/12/2026x", 0},
        {"25/", 0},
        {"25", 0},
        {"", 0},
        {"abc", 0},
        {"12/25/2026", 0},
    };
    for (const auto& c : cases) {
        double value = -1;
        const bool ok = TryStrToDate(QString::fromUtf8(c.text), value, kDayFirst);
        // The expected value doubles as the expected return: nonzero means the text must be
        // accepted. The number is compared only after success, since a refused row has no value to
        // compare.
        EXPECT_EQ(ok, c.expected != 0) << c.text;
        if (ok) {
            EXPECT_EQ(value, c.expected) << c.text;
        }
    }
}

TEST(TryStrToDate, OrderFollowsTheShortDateFormat)
{
    double value = 0;
    ASSERT_TRUE(TryStrToDate(u"12/25/2026"_s, value, kMonthFirst));
    EXPECT_EQ(value, day(2026, 12, 25));
    // 25 cannot be a month, and the reader does not swap the fields to rescue the text.
    EXPECT_FALSE(TryStrToDate(u"25/12/2026"_s, value, kMonthFirst));

    FormatSettings ymd;
    // The slash in the pattern stands for the separator of the settings, not for itself. With '-'
    // set, "2026-12-25" is read and "2026/12/25" is refused, although the latter looks like the
    // pattern.
    ymd.shortDateFormat = u"yyyy/mm/dd"_s;
    ymd.dateSeparator = u'-';
    ASSERT_TRUE(TryStrToDate(u"2026-12-25"_s, value, ymd));
    EXPECT_EQ(value, day(2026, 12, 25));
    EXPECT_FALSE(TryStrToDate(u"2026/12/25"_s, value, ymd));
}

TEST(TryStrToDate, CenturyWindow)
{
    // With window 0 a two-digit year is in the current century.
    FormatSettings s;
    s.twoDigitYearCenturyWindow = 0;
    // Integer division drops the last two digits: 2026 / 100 * 100 is 2000, so "99" is expected to
    // be 2099.
    const int century = QDate::currentDate().year() / 100 * 100;
    double value = 0;
    ASSERT_TRUE(TryStrToDate(u"1/1/99"_s, value, s));
    EXPECT_EQ(value, day(century + 99, 1, 1));
    // Three digits are a year as written.
    ASSERT_TRUE(TryStrToDate(u"1/1/999"_s, value, s));
    EXPECT_EQ(value, day(999, 1, 1));
}

TEST(TryStrToTime, Cases)
{
    const FormatSettings s = kDayFirst;
    // The rows with AM or PM show that a marker limits the hour to 1 to 12: "12:30 AM" is half
    // past midnight, while "0:30 AM" and "13:00 PM" are refused. A lone "10" is an hour, but a
    // separator with nothing after it makes the text invalid.
    const DateCase cases[] = {
        {"10:30", clock(10, 30)},
        {"10:30:15", clock(10, 30, 15)},
        {"10:30:15.250", clock(10, 30, 15, 250)},
        {" 10 : 30 ", clock(10, 30)},
        {"10", clock(10, 0)},
        {"12:30 AM", clock(0, 30)},
        {"12:30 pm", clock(12, 30)},
        {"PM 1:05", clock(13, 5)},
        {"1 pm", clock(13, 0)},
        {"00012:00", clock(12, 0)},  // leading zeros keep the value small
        {"23:59:59.999", clock(23, 59, 59, 999)},
        {"13:00 PM", 0},
        {"0:30 AM", 0},
        {"10:", 0},
        {"10:30:", 0},
        {"10:30:15.", 0},
        {"10000", 0},  // the scan stops after 1000 hours
        {"24:00", 0},
        {"10:60", 0},
        {"10:30 x", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        double value = -1;
        const bool ok = TryStrToTime(QString::fromUtf8(c.text), value, s);
        EXPECT_EQ(ok, c.expected != 0) << c.text;
        if (ok) {
            // Fractions such as 10:30:15 have no exact binary form, so a few units in the last
            // place are allowed. Whole day numbers are exact and use EXPECT_EQ.
            EXPECT_DOUBLE_EQ(value, c.expected) << c.text;
        }
    }
    double midnight = -1;
    ASSERT_TRUE(TryStrToTime(u"0:00"_s, midnight, s));
    EXPECT_EQ(midnight, 0);
}

TEST(TryStrToTime, SettingsMarkersAndSeparators)
{
    const FormatSettings s = test::commaDayFirst();  // "." between fields, "," before ms
    double value = 0;
    // The digits after the comma count milliseconds and are not a decimal fraction: ",5" is 5 ms,
    // not half a second.
    ASSERT_TRUE(TryStrToTime(u"1.05.30,5 μμ"_s, value, s));
    EXPECT_DOUBLE_EQ(value, clock(13, 5, 30, 5));
    ASSERT_TRUE(TryStrToTime(u"11.00 ΠΜ"_s, value, s));  // any letter case
    EXPECT_DOUBLE_EQ(value, clock(11, 0));
    EXPECT_FALSE(TryStrToTime(u"10:30"_s, value, s));
}

TEST(TryStrToDateTime, DateTimeOrTimeAlone)
{
    double value = 0;
    ASSERT_TRUE(TryStrToDateTime(u"25/12/2026 10:30"_s, value, kDayFirst));
    EXPECT_DOUBLE_EQ(value, day(2026, 12, 25) + clock(10, 30));
    ASSERT_TRUE(TryStrToDateTime(u"25/12/2026"_s, value, kDayFirst));
    EXPECT_EQ(value, day(2026, 12, 25));
    // Without a date the whole part stays 0, so the result is the bare fraction.
    ASSERT_TRUE(TryStrToDateTime(u"10:30"_s, value, kDayFirst));
    EXPECT_DOUBLE_EQ(value, clock(10, 30));
    // Before the origin the time still counts forward from midnight.
    ASSERT_TRUE(TryStrToDateTime(u"29/12/1899 06:00"_s, value, kDayFirst));
    // The day is -1 and six hours are 0.25; the fraction is subtracted, giving -1.25 and not
    // -0.75. Both parts are exact in binary, so plain equality holds.
    EXPECT_EQ(value, -1.25);
    EXPECT_FALSE(TryStrToDateTime(u"25/12/2026 x"_s, value, kDayFirst));
    EXPECT_FALSE(TryStrToDateTime(u"25/12/2026 10:30 x"_s, value, kDayFirst));
}

TEST(StrToDateTime, RaisesWithTheText)
{
    // A try block is used because EXPECT_THROW cannot look at the message, which must quote the
    // text as it was given. FAIL is reached only when nothing was thrown.
    try {
        StrToDate(u"31/02/2026"_s, kDayFirst);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), u"'31/02/2026' is not a valid date"_s);
    }
    EXPECT_THROW(StrToTime(u"25:00"_s, kDayFirst), EConvertError);
    EXPECT_THROW(StrToDateTime(u"x"_s, kDayFirst), EConvertError);
}

TEST(StrToDateApp, DefaultsInsteadOfRaising)
{
    // The App functions take no settings argument, so month-first order has to be installed first.
    // The guard puts the earlier settings back when the test ends.
    test::AppSettingsGuard guard(kMonthFirst);
    EXPECT_EQ(StrToDateApp(u"12/25/2026"_s, 0), day(2026, 12, 25));
    // The odd defaults -3, 7 and 0.5 show that the result on failure is the caller's argument and
    // not a fixed zero.
    EXPECT_EQ(StrToDateApp(u"25/12/2026"_s, -3), -3);
    EXPECT_EQ(StrToDateApp(u""_s, 7), 7);
    EXPECT_DOUBLE_EQ(StrToTimeApp(u"2:05 PM"_s, 0), clock(14, 5));
    EXPECT_EQ(StrToTimeApp(u"2:05 XM"_s, 0.5), 0.5);
}

struct PatternCase {
    const char* pattern;
    const char* expected;
};

TEST(FormatDateTime, PatternLetters)
{
    // The parts are chosen to tell patterns apart: hour 14 differs from its 12-hour form 2, and
    // the single digits 5, 9 and 7 show padding as 05, 09 and 007.
    const double when = day(2026, 12, 25) + clock(14, 5, 9, 7);  // a Friday
    // In "hh:mm dd/mm" the first mm follows an hour and gives 05, the second follows a day and
    // gives 12. Quoted text between h and mm does not break that link. The T of the ISO-like row
    // is quoted because a bare t is itself a pattern letter. An empty pattern acts like "c".
    const PatternCase cases[] = {
        {"dd/mm/yyyy", "25/12/2026"},
        {"d/m/yy", "25/12/26"},
        {"D/M/YYYY", "25/12/2026"},
        {"ddd dddd", "Fri Friday"},
        {"mmm mmmm", "Dec December"},
        {"hh:mm:ss", "14:05:09"},  // m after h is minutes
        {"hh:mm dd/mm", "14:05 25/12"},
        {"h \"o'clock\" mm", "14 o'clock 05"},
        {"hh:nn", "14:05"},
        {"h:nn am/pm", "2:05 pm"},
        {"h:nn AM/PM", "2:05 PM"},
        {"h:nn a/p", "2:05 p"},
        {"h:nn ampm", "2:05 PM"},
        {"z zzz", "7 007"},
        {"yyyy-mm-dd\"T\"hh:nn", "2026-12-25T14:05"},
        {"'mm' mm", "mm 12"},
        {"ddddd", "25/12/2026"},
        {"dddddd", "Friday, 25 December 2026"},
        {"t", "14:05"},
        {"tt", "14:05:09"},
        {"c", "25/12/2026 14:05:09"},
        {"", "25/12/2026 14:05:09"},
        {"x!", "x!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), when, kDayFirst), QString::fromUtf8(c.expected))
            << c.pattern;
}

TEST(FormatDateTime, TwelveHourClockEdgesAndSeparators)
{
    EXPECT_EQ(FormatDateTime(u"h am/pm"_s, day(2026, 1, 1), kDayFirst), u"12 am"_s);
    EXPECT_EQ(FormatDateTime(u"h am/pm"_s, day(2026, 1, 1) + 0.5, kDayFirst), u"12 pm"_s);
    // "c" leaves the time out when the fraction is zero, so midnight prints as a date alone.
    EXPECT_EQ(FormatDateTime(u"c"_s, day(2026, 1, 1), kDayFirst), u"01/01/2026"_s);
    const FormatSettings comma = test::commaDayFirst();
    // The colon in the pattern is replaced by the time separator of the settings, here a full
    // stop.
    EXPECT_EQ(FormatDateTime(u"dd/mm/yyyy hh:nn"_s, day(2026, 12, 25) + clock(9, 5), comma), u"25/12/2026 09.05"_s);
    EXPECT_EQ(FormatDateTime(u"ampm"_s, clock(9, 0), comma), u"πμ"_s);
}

TEST(FormatDateTime, ValuesOutsideTheCalendarShowZeros)
{
    // Neither value names a calendar day. Formatting must still return text, with zeros in each
    // field, rather than raise.
    EXPECT_EQ(DateToStr(std::numeric_limits<double>::quiet_NaN(), kDayFirst), u"00/00/0000"_s);
    EXPECT_EQ(DateToStr(1e12, kDayFirst), u"00/00/0000"_s);
}

TEST(DateText, RoundTripsInDayFirstAndMonthFirstSettings)
{
    // The dates include the origin 30/12/1899, which is 0, the day before it, and a leap day. 1925
    // needs the four-digit year that all three settings write, because a two-digit 25 would come
    // back as 2025.
    const double dates[] = {day(2026, 12, 25), day(1899, 12, 30), day(1900, 2, 28),
                            day(1925, 6, 1),   day(2000, 2, 29),  day(1899, 12, 29)};
    for (const FormatSettings& s : {kDayFirst, kMonthFirst, test::commaDayFirst()}) {
        for (double d : dates) {
            double back = -1;
            ASSERT_TRUE(TryStrToDate(DateToStr(d, s), back, s)) << DateToStr(d, s).toStdString();
            EXPECT_EQ(back, d);
            // Before the origin the time is subtracted, as the parser does: 29/12/1899 15:45:30 is
            // -1 - 0.6566, about -1.6566. Adding it would name a different moment.
            const double withTime = d >= 0 ? d + clock(15, 45, 30) : d - clock(15, 45, 30);
            ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(withTime, s), back, s))
                << DateTimeToStr(withTime, s).toStdString();
            EXPECT_DOUBLE_EQ(back, withTime);
            ASSERT_TRUE(TryStrToTime(TimeToStr(withTime, s), back, s));
            // TimeToStr drops the day, so the value read back is the positive fraction even when
            // withTime is negative.
            EXPECT_DOUBLE_EQ(back, clock(15, 45, 30));
        }
    }
}

}  // namespace
}  // namespace zentra
