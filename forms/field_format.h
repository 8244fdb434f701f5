#pragma once
// How a data-entry field writes and reads its value by the data type of its binding: the
// value text a number keeps, the display text the field shows, and the check of what the
// user typed. Pure functions over the application's format settings (never the C locale),
// so the field, its binding and the tests share one rule for each.

#include "platform/format/format_settings.h"

#include <QString>

#include <optional>

namespace zentra {

namespace field_type {
// The schema's data-type codes the field treats apart.
inline constexpr int String = 1, SmallInt = 2, Integer = 3, Float = 6, Date = 9, Time = 10, DateTime = 11, AutoInc = 14,
                     Binary = 15, Memo = 16, Graphic = 17, WideString = 24;
inline bool IsNumber(int code)
{
    return code == SmallInt || code == Integer || code == Float || code == AutoInc;
}
inline bool IsDateOrTime(int code)
{
    return code == Date || code == Time || code == DateTime;
}
}  // namespace field_type

// The format a stored display format stands for: the two named formats of amounts
// ("=GetActiveVadod(\"FORMAT_VAL2\")" is "%12.2f", "..._VAL1" is "%12.2n"), any other
// format itself.
QString EffectiveFieldFormat(const QString& displayFormat);

// The value text a float binding keeps for `value`: the number (thousand separators
// allowed) written by the effective format, or in fixed notation with `decimals`
// decimals without one; a text that is no number is kept as it is.
QString FloatValueText(const QString& value, const QString& displayFormat, int decimals, const FormatSettings& fs);

// The number a typed or stored text holds, thousand separators removed; nullopt for none.
std::optional<double> ReadFieldNumber(const QString& text, const FormatSettings& fs);

// What the field shows for a value (its display text), by the binding's type.
struct FieldDisplayInput {
    int fieldType = 0;
    QString displayFormat;    // as stored
    QString effectiveFormat;  // what it stands for
    int decimals = 2;
    int fieldSize = 0;       // the schema field's size, the width of a float without a format
    bool textEditor = true;  // false for memo and code editors, which keep their caption
};
struct FieldDisplay {
    QString caption;
    bool keepCaption = false;  // the caption stays as it was (memo values, memo editors)
    bool clearValue = false;   // the value itself is dropped (a formatted date that is no date)
};
FieldDisplay FormatFieldDisplay(const QString& value, const FieldDisplayInput& in, const FormatSettings& fs);

// A password field's caption: one star per character, at most 26.
QString PasswordStars(const QString& caption);

// Why a typed text cannot be stored: the application keeps its texts in code page 1253
// (Greek), which would turn any other character into "?". Names those characters; empty
// when the code page holds the whole text.
QString CodePageRefusal(const QString& typed);

// The check of a typed text: every character must be one the code page holds, a date or
// time type must read as one, a number type as a number (thousand separators allowed), a
// format with "%" formats the number; anything else is taken as typed. `reason` says why
// a text is refused.
struct TypedValue {
    bool accepted = true;
    QString text;    // the text to keep (formatted where a format says so)
    QString reason;  // why it was refused
};
TypedValue CheckTypedValue(const QString& typed, const QString& effectiveFormat, int fieldType,
                           const FormatSettings& fs);

}  // namespace zentra
