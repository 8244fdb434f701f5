/*
 * Checks the neutral text form in which numbers, dates and times pass between places with
 * different settings: "_ds_" marks the decimal separator and "_ts_" the thousands separator. Text
 * is marked under one application setting and unmarked under another, which is why the tests
 * install settings through guards. Dates and times go through the same number form as day numbers
 * and fractions of a day.
 */
#include "platform/base/day_number.h"
#include "platform/format/marked_number.h"
#include "tests/platform/format/settings_fixtures.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace Qt::StringLiterals;

TEST(MarkedNumber, TravelsBetweenDifferentSettings)
{
    // Declared outside the block so that the text outlives the sender's settings, which are
    // restored before the receiver's are installed.
    QString onTheWire;
    {
        test::AppSettingsGuard sender(test::commaDayFirst());
        onTheWire = MarkedNumberText(1234.5);
        EXPECT_EQ(MarkNumberText(u"1.234,5"_s), u"1_ts_234_ds_5"_s);
    }
    EXPECT_EQ(onTheWire, u"1234_ds_5"_s);
    test::AppSettingsGuard receiver(FormatSettings::invariant());
    EXPECT_EQ(MarkedTextToFloat(onTheWire), 1234.5);
    // The marks are recognised in any letter case and become the receiver's own separators.
    EXPECT_EQ(UnmarkNumberText(u"1_TS_234_Ds_5"_s), u"1,234.5"_s);
    EXPECT_EQ(MarkedTextToFloat(u"1_DS_5"_s), 1.5);
    EXPECT_EQ(MarkedTextToFloat(u"abc"_s), 0);
    EXPECT_EQ(MarkedNumberText(1e-5), u"1E-5"_s);
}

TEST(MarkedNumber, DatesTravelAsDayNumbers)
{
    test::AppSettingsGuard guard(FormatSettings::invariant());
    const double christmas = daynum::fromDate(QDate(2026, 12, 25));
    const QString marked = DateTextToMarked(u"25/12/2026"_s);
    EXPECT_EQ(MarkedTextToFloat(marked), christmas);
    EXPECT_EQ(MarkedToDateText(marked), u"25/12/2026"_s);

    // Empty, impossible or overlong text all become "0", and "0" turns back into empty text, so
    // day zero serves as "no date" here.
    EXPECT_EQ(DateTextToMarked(u""_s), u"0"_s);
    EXPECT_EQ(DateTextToMarked(u"31/02/2026"_s), u"0"_s);
    EXPECT_EQ(DateTextToMarked(u"25/12/2026 10:00"_s), u"0"_s);
    EXPECT_EQ(MarkedToDateText(u"0"_s), u""_s);
    EXPECT_EQ(MarkedToDateText(u""_s), u""_s);
}

TEST(MarkedNumber, TimesTravelAsFractionsOfADay)
{
    test::AppSettingsGuard guard(test::commaDayFirst());
    EXPECT_EQ(TimeTextToMarked(u"12.00"_s), u"0_ds_5"_s);
    EXPECT_EQ(TimeTextToMarked(u""_s), u"0"_s);
    EXPECT_EQ(TimeTextToMarked(u"noon"_s), u"0"_s);
    EXPECT_EQ(MarkedToTimeText(u"0_ds_75"_s), u"18.00.00"_s);
    // Unlike a date, a zero time is not blank: unreadable text counts as 0 and prints as midnight.
    EXPECT_EQ(MarkedToTimeText(u"abc"_s), u"0.00.00"_s);
}

TEST(TimeTextToValue, ZeroWhenNotACompleteTime)
{
    const FormatSettings s = FormatSettings::invariant();
    EXPECT_DOUBLE_EQ(TimeTextToValue(u"12:30 AM"_s, s), 0.5 / 24);
    EXPECT_DOUBLE_EQ(TimeTextToValue(u"PM 1:05"_s, s), (13 + 5.0 / 60) / 24);
    EXPECT_EQ(TimeTextToValue(u"13:00 PM"_s, s), 0);
    EXPECT_EQ(TimeTextToValue(u"10:"_s, s), 0);
    double value = -1;
    EXPECT_FALSE(TryTimeTextToValue(u"10000"_s, s, value));
    // A refused text leaves the caller's variable as it was.
    EXPECT_EQ(value, -1);
}

}  // namespace
}  // namespace zentra
