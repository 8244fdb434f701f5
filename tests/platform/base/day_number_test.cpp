/*
 * Checks day numbers against QDateTime, in both directions for a table of values and one way for a
 * time that needs rounding.
 */
#include "platform/base/day_number.h"

#include <gtest/gtest.h>

using namespace zentra;

TEST(DayNumber, KnownDatesAndTimes)
{
    // In -1.25 the whole part picks the day and the .25 still counts forward from midnight, hence
    // 06:00.
    struct Case {
        double day;
        QDateTime when;
    } cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},     {2.0, QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {40242.5, QDateTime(QDate(2010, 3, 5), QTime(12, 0))},  {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {36526.75, QDateTime(QDate(2000, 1, 1), QTime(18, 0))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(daynum::toDateTime(c.day), c.when) << c.day;
        EXPECT_DOUBLE_EQ(daynum::fromDateTime(c.when), c.day) << c.day;
    }
}

TEST(DayNumber, AValueJustBeforeMidnightRoundsIntoTheNextDay)
{
    // Only 0.2 ms short of midnight, so rounding to whole milliseconds must carry into the date.
    const double almost = 40242.0 + (daynum::kMsecsPerDay - 0.2) / daynum::kMsecsPerDay;
    EXPECT_EQ(daynum::toDateTime(almost), QDateTime(QDate(2010, 3, 6), QTime(0, 0)));
}
