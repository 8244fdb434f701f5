#pragma once
// Numbers to text and back, with explicit format settings. The writers follow the
// general and pattern formats the system's stored texts were written with; the readers
// accept exactly what those writers produce in the same settings.

#include "platform/format/format_settings.h"

#include <QString>

namespace zentra {

// General format with up to 15 significant digits: fixed notation while the value has at
// most 15 integer digits and is not below 0.0001, else "1.5E20" / "1E-5" (no "+", no
// padding). No thousands separators. NaN and infinities give "NAN", "INF", "-INF".
QString FloatToStr(double value, const FormatSettings& settings);

// Pattern format: "0" digit or zero, "#" digit or nothing, "." where the decimal
// separator goes, "," anywhere asks for thousands separators, "E+0"/"E-0" scientific
// notation (digits after the sign = minimum exponent digits), 'text' and "text"
// literal, up to three sections "positive;negative;zero". An empty pattern or positive
// section gives FloatToStr. Rounding is half away from zero.
QString FormatFloat(const QString& pattern, double value, const FormatSettings& settings);

inline QString IntToStr(qint64 value)
{
    return QString::number(value);
}

// Blanks before and after, an optional sign, digits with the settings' decimal separator
// (no thousands separators), an optional exponent "E"/"e" with optional sign. Overflow
// fails; underflow gives 0.
bool TryStrToFloat(const QString& text, double& value, const FormatSettings& settings);
// As TryStrToFloat; raises EConvertError "'text' is not a valid floating point value".
double StrToFloat(const QString& text, const FormatSettings& settings);
// The text read with the application's settings; the default on any failure. Never raises.
double StrToFloatApp(const QString& text, double defaultValue);

// Integer syntax: leading blanks, optional "-" or "+", decimal digits or hexadecimal
// digits after "$", "x", "X", "0x" or "0X"; nothing after (trailing blanks included).
// Decimal values must fit in 64 bits; up to 16 hexadecimal digits give the 64-bit
// pattern they spell.
bool TryStrToInt64(const QString& text, qint64& value);
// The default (a 32-bit value, sign-extended) on any failure. Never raises.
qint64 StrToInt64Safe(const QString& text, qint32 defaultValue);

}  // namespace zentra
