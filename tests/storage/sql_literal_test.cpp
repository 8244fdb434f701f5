/*
 * Checks how day numbers are written as date and time texts for each dialect, how such texts are
 * read back, and how a stored time is shown. A day number is a double whose whole part counts days
 * from 30/12/1899 and whose fraction is the time of day. Separators come from the settings passed
 * in or are fixed by the dialect, which the tests tell apart by passing different settings.
 */
#include "storage/sql/sql_literal.h"
#include "storage/sql/stored_time.h"
#include "tests/storage/schema_fixture.h"

#include "platform/base/day_number.h"
#include "platform/format/convert_error.h"

#include <gtest/gtest.h>

using namespace zentra;

namespace {

// Day number of a calendar moment; without a time it is midnight, a whole number.
double at(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0)
{
    return daynum::fromDateTime(QDateTime(QDate(y, m, d), QTime(hh, nn, ss)));
}

// Separators unlike the invariant "/" and ":", so the expected text reveals which settings were
// used, or that none were.
FormatSettings dotted()
{
    FormatSettings settings = FormatSettings::invariant();
    settings.dateSeparator = u'.';
    settings.timeSeparator = u'-';
    return settings;
}

}  // namespace

TEST(SqlLiteral, DatesPerDialect)
{
    const FormatSettings app = FormatSettings::invariant();
    const double date = at(2024, 1, 31);
    EXPECT_EQ(sql::SqlDateLiteral("MSACCESS", date, app, app), "31/01/2024");
    EXPECT_EQ(sql::SqlDateLiteral("MSACCESS", date, dotted(), app), "31.01.2024");
    // The server's year-first date uses the process's separator.
    EXPECT_EQ(sql::SqlDateLiteral("MSSQLSERVER", date, app, app), "2024/01/31");
    EXPECT_EQ(sql::SqlDateLiteral("MSSQLSERVER", date, app, dotted()), "2024.01.31");
    // Day 0 has a fixed text on SQL Server, with slashes even though the process settings use
    // dots.
    EXPECT_EQ(sql::SqlDateLiteral("MSSQLSERVER", 0, app, dotted()), "1900/01/01");
    // Oracle's form is fixed: dashes, although both settings use dots.
    EXPECT_EQ(sql::SqlDateLiteral("ORACLE", date, dotted(), dotted()), "2024-01-31");
    // An unknown dialect gives an empty text and doesn't raise.
    EXPECT_EQ(sql::SqlDateLiteral("OTHER", date, app, app), "");
}

TEST(SqlLiteral, TimesAndDateTimesPerDialect)
{
    const FormatSettings app = FormatSettings::invariant();
    const double moment = at(2024, 1, 31, 13, 5, 9);
    EXPECT_EQ(sql::SqlTimeLiteral("MSACCESS", moment, app), "13:05:09");
    EXPECT_EQ(sql::SqlTimeLiteral("MSSQLSERVER", moment, dotted()), "13-05-09");
    EXPECT_EQ(sql::SqlTimeLiteral("ORACLE", moment, dotted()), "13:05:09");
    EXPECT_EQ(sql::SqlTimeLiteral("OTHER", moment, app), "");

    EXPECT_EQ(sql::SqlDateTimeLiteral("MSACCESS", moment, app), "31/01/2024 13:05:09");
    EXPECT_EQ(sql::SqlDateTimeLiteral("MSACCESS", at(2024, 1, 31), app), "31/01/2024");  // midnight: date alone
    EXPECT_EQ(sql::SqlDateTimeLiteral("MSSQLSERVER", moment, dotted()), "2024.01.31 13-05-09");
    // Unlike Access above, SQL Server keeps the time part at midnight.
    EXPECT_EQ(sql::SqlDateTimeLiteral("MSSQLSERVER", 0, app), "1900/01/01 00:00:00");
    EXPECT_EQ(sql::SqlDateTimeLiteral("ORACLE", moment, dotted()), "2024-01-31 13:05:09");
    EXPECT_EQ(sql::SqlDateTimeLiteral("OTHER", moment, app), "");
}

TEST(SqlLiteral, Readers)
{
    const FormatSettings app = FormatSettings::invariant();
    // For SQL Server this text stands for day 0, though counted as a calendar date it would be day
    // 2.
    EXPECT_EQ(sql::SqlTextToDate("1900/01/01", "MSSQLSERVER", app), 0);
    EXPECT_EQ(sql::SqlTextToDate("31/01/2024", "MSSQLSERVER", app), at(2024, 1, 31));
    EXPECT_EQ(sql::SqlTextToDate("31/01/2024", "MSACCESS", app), at(2024, 1, 31));
    // Access has no such special text, and year first doesn't fit the day-first format.
    EXPECT_THROW(sql::SqlTextToDate("1900/01/01", "MSACCESS", app), EConvertError);
    EXPECT_THROW(sql::SqlTextToDate("soon", "MSACCESS", app), EConvertError);
    // Oracle texts aren't read: the result is 0 even for a valid date.
    EXPECT_EQ(sql::SqlTextToDate("31/01/2024", "ORACLE", app), 0);

    // A time is placed on day 0, so the number is just the fraction; 06:00 gives 0.25.
    EXPECT_DOUBLE_EQ(sql::SqlTextToTime("13:05:09", "MSACCESS", app), at(1899, 12, 30, 13, 5, 9));
    EXPECT_DOUBLE_EQ(sql::SqlTextToTime("06:00", "ORACLE", app), 0.25);
    // Unlike a bad date, a bad time doesn't raise. It gives 0, the same number as midnight.
    EXPECT_EQ(sql::SqlTextToTime("late", "MSSQLSERVER", app), 0);
    EXPECT_EQ(sql::SqlTextToTime("06:00", "OTHER", app), 0);
}

TEST(SqlLiteral, MsSqlServerRoundTripsTheEmptyDate)
{
    // Writing turns 0 into 1900/01/01 and reading turns that back into 0; changing only one side
    // would break the empty date.
    const double back = sql::SqlTextToDate(sql::SqlDateLiteral("MSSQLSERVER", 0), "MSSQLSERVER");
    EXPECT_EQ(back, 0);
}

TEST(SqlLiteral, AStoredTimeOfDayShowsWithoutTheDayItSitsOn)
{
    // Only a leading date may be cut. "10:30:05 PM" also contains a blank, so cutting at the first
    // blank would lose the time itself.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"30/12/1899 10:30:05", "10:30:05"},  // the embedded database's day 0
        {"1900-01-01 07:05:00", "07:05:00"},  // SQL Server's
        {"10:30:05", "10:30:05"},             // a time already
        {"10:30:05 PM", "10:30:05 PM"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql::StoredTimeOfDay(c.stored), c.shown) << c.stored;
}
