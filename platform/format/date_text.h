#pragma once
// Dates and times to text and back, with explicit format settings. Values are day
// numbers (platform/base/day_number.h): days since 1899-12-30, the fraction the time.

#include "platform/format/format_settings.h"

#include <QString>

namespace zentra {

// A date of two or three numbers separated by the date separator, in the order of the
// short date format (day-month-year, month-day-year or year-month-day). A year of one or
// two digits falls in the century window; without a year it is the current year. Blanks
// may stand around the numbers and one date separator may follow. Nothing else may
// follow: a time after the date is refused.
bool TryStrToDate(const QString& text, double& value, const FormatSettings& settings);

// Hours[:minutes[:seconds[<decimal separator>milliseconds]]] with an optional AM or PM
// marker (the settings' texts or "AM"/"PM", any letter case) before or after. With a
// marker the hours must be 1 to 12. The whole text must be the time.
bool TryStrToTime(const QString& text, double& value, const FormatSettings& settings);

// A date optionally followed by a time, or a time alone (on day 0).
bool TryStrToDateTime(const QString& text, double& value, const FormatSettings& settings);

// As the Try forms; raise EConvertError "'text' is not a valid date" (time, date and time).
double StrToDate(const QString& text, const FormatSettings& settings);
double StrToTime(const QString& text, const FormatSettings& settings);
double StrToDateTime(const QString& text, const FormatSettings& settings);

// With the application's settings; the default on any failure. Never raise.
double StrToDateApp(const QString& text, double defaultValue);
double StrToTimeApp(const QString& text, double defaultValue);

// Pattern letters (any case unless noted): d dd (day), ddd dddd (day names), ddddd
// (short date format), dddddd (long date format), m mm (month; minutes right after an h
// token), mmm mmmm (month names), yy yyyy, h hh (12-hour when an am/pm marker follows),
// n nn (minutes), s ss, z zzz (milliseconds), t (short time format), tt (long time
// format), am/pm a/p (marker as written in the pattern), ampm (the settings' marker),
// c (short date, then the long time unless midnight), / and : (the separators),
// 'text' and "text" literal. Anything else is copied. An empty pattern is "c".
QString FormatDateTime(const QString& pattern, double dayNumber, const FormatSettings& settings);

QString DateToStr(double dayNumber, const FormatSettings& settings);      // short date format
QString TimeToStr(double dayNumber, const FormatSettings& settings);      // long time format
QString DateTimeToStr(double dayNumber, const FormatSettings& settings);  // "c"

}  // namespace zentra
