#include "platform/base/day_number.h"

#include <cmath>

namespace zentra::daynum {

QDate origin()
{
    return QDate(1899, 12, 30);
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

QDate toDate(double dayNumber)
{
    return toDateTime(dayNumber).date();
}
QTime toTime(double dayNumber)
{
    return toDateTime(dayNumber).time();
}

}  // namespace zentra::daynum
