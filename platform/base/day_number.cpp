#include "platform/base/day_number.h"

#include <cmath>

namespace zentra::daynum {

QDate origin()
{
    // Made once: every date read or written counts its days from it.
    static const QDate day(1899, 12, 30);
    return day;
}

double fromTime(const QTime& time)
{
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / kMsecsPerDay : 0.0;
}

double fromDate(const QDate& date)
{
    return date.isValid() ? double(origin().daysTo(date)) : 0.0;
}

double fromDateTime(const QDateTime& dateTime)
{
    const double days = fromDate(dateTime.date());
    const double fraction = fromTime(dateTime.time());
    return days >= 0 ? days + fraction : days - fraction;
}

namespace {

// Splits a day number into whole days and milliseconds since midnight.
void split(double dayNumber, qint64& days, qint64& msecs)
{
    days = qint64(std::trunc(dayNumber));
    msecs = std::llround(std::fabs(dayNumber - double(days)) * kMsecsPerDay);
    if (msecs >= kMsecsPerDay) {
        msecs -= kMsecsPerDay;
        days += dayNumber >= 0 ? 1 : -1;
    }
}

}  // namespace

QDateTime toDateTime(double dayNumber)
{
    qint64 days, msecs;
    split(dayNumber, days, msecs);
    return QDateTime(origin().addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

// A day number is a wall-clock value without a time zone: its date and time come from
// the number alone, not through a local QDateTime, whose making asks the C library for
// the zone (a stat of its file) on every call; formatting rows of dates did little else.
QDate toDate(double dayNumber)
{
    qint64 days, msecs;
    split(dayNumber, days, msecs);
    return origin().addDays(days);
}
QTime toTime(double dayNumber)
{
    qint64 days, msecs;
    split(dayNumber, days, msecs);
    return QTime::fromMSecsSinceStartOfDay(int(msecs));
}

}  // namespace zentra::daynum
