#pragma once
// Dates as day numbers: days since 1899-12-30, the fraction being the time of day.
// This is how the system stores and sends every date and time. Before the origin the
// whole part counts days backwards while the fraction still counts forward from midnight
// (-1.25 is 1899-12-29 06:00), as stored values from older databases expect.

#include <QDate>
#include <QDateTime>

namespace zentra::daynum {

inline constexpr int kMsecsPerDay = 86'400'000;
QDate origin();  // 1899-12-30

double fromDate(const QDate& date);
double fromDateTime(const QDateTime& dateTime);
double fromTime(const QTime& time);  // the fraction of the day alone

// Rounded to the millisecond; a value that rounds up to midnight belongs to the next day.
QDateTime toDateTime(double dayNumber);
QDate toDate(double dayNumber);
QTime toTime(double dayNumber);

}  // namespace zentra::daynum
