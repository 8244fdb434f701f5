#pragma once
// The number, date and time conversions the engine uses, with the application's format
// settings (the formatting layer's routines, taking the settings the host gives). Every
// script value that is a number or a date is written and read through these routines.

#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"

#include <QString>

#include <cmath>
#include <limits>

namespace zentra {

using ScriptFormatSettings = FormatSettings;

// Whole numbers below 1E15 are written as their digits whatever the settings, so they
// take a short way; every other value goes through FloatToStr.
QString FloatToStrApp(double value, const FormatSettings& fs);
// Sets target to the digits of a whole number, reusing target's storage when no one else
// holds it (a loop counter counts without allocating).
void AssignWholeText(QString& target, qint64 value);
bool TryStrToFloatApp(const QString& text, double& value, const FormatSettings& fs);
// The number of a text of at most 15 decimal digits with an optional leading minus, in the
// form FloatToStrApp writes it (no leading zero, no "-0"): what TryStrToFloatApp reads
// from it whatever the settings. NaN for any other text.
double PlainWholeNumber(const QString& text);
// A script's number literal ("0.24": a point before its decimals, whatever the settings)
// as the settings write numbers, so that arithmetic, which reads numbers through the
// settings, reads it as written: with a decimal comma "0.24" would read as 0. Any other
// literal is returned as it stands.
QString LiteralNumberText(const QString& literal, const FormatSettings& fs);
// Whole numbers below 1E15 in magnitude: FloatToStrApp writes them as plain digits.
inline bool IsShortWhole(double value)
{
    // Converted to qint64 only once the value is known to fit (NaN fails both tests).
    return std::fabs(value) < 1e15 && static_cast<double>(static_cast<qint64>(value)) == value;
}
// The number FloatToStrApp's text for value reads back as when that text is plain digits
// (a whole number below 1E15), or NaN: the text of any other value depends on the settings.
inline double KnownWholeNumber(double value)
{
    // Through qint64, as the digits are written: -0 is written "0", which reads as +0.
    return IsShortWhole(value) ? static_cast<double>(static_cast<qint64>(value))
                               : std::numeric_limits<double>::quiet_NaN();
}
// The number FloatToStrApp's text for value reads back as (the value rounded to 15
// significant digits), found without writing the text; NaN where it cannot be found so
// (no finite value, too large or too small for the short way, or too near a rounding
// tie). Nothing but a separator of the settings goes into that text, so the text can be
// written later from the number and the separator alone (DecimalText).
double ShortDecimalNumber(double value);
// The text FloatToStrApp writes, with that decimal separator, for a number that
// ShortDecimalNumber gave: the same text as for the value it was given.
QString DecimalText(double number, QChar separator);
// The number a text holds, or def when it holds none. Never raises.
double StrToFloatApp(const QString& text, double def, const FormatSettings& fs);
// Up to 18 decimal digits with an optional leading minus and nothing else: the short way
// for element indexes; any other text goes to the general readers, which accept more.
bool ReadPlainWhole(const QString& text, qint64& value);
// A whole decimal number, or EConvertError naming the text.
qint64 StrToInt64Strict(const QString& text);
// A date text in the short date format as a day number (time part 0), or def.
double StrToDateApp(const QString& text, double def, const FormatSettings& fs);
// A time text as a fraction of a day, or def.
double StrToTimeApp(const QString& text, double def, const FormatSettings& fs);
inline QString FormatDateTimeApp(const QString& pattern, double dayNumber, const FormatSettings& fs)
{
    return FormatDateTime(pattern, dayNumber, fs);
}
inline QString DateToStrApp(double dayNumber, const FormatSettings& fs)
{
    return DateToStr(dayNumber, fs);
}
inline QString FormatFloatApp(const QString& pattern, double value, const FormatSettings& fs)
{
    return FormatFloat(pattern, value, fs);
}

}  // namespace zentra
