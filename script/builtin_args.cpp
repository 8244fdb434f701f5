/*
 * Turns a script call's argument texts into values and writes results back as text with a type
 * code. The converters hold no state; text that fits no value gives a default or raises a script
 * error, so a built-in should convert its arguments before it changes anything.
 */
#include "script/builtin_args.h"

#include "script/script_error.h"

#include <cmath>

namespace zentra {

void CheckTextSize(qint64 characters)
{
    if (characters > kMaxBuiltText)
        throw ERangeError(QStringLiteral("Range check error: a text of %1 characters is longer than %2")
                              .arg(characters)
                              .arg(kMaxBuiltText));
}

qint32 IntArg(const QString& text, qint32 def)
{
    const qint64 v = StrToInt64Safe(text, def);
    if (v < INT32_MIN || v > INT32_MAX)
        throw ERangeError();
    return static_cast<qint32>(v);
}

double RoundHalfEven(double value)
{
    // std::round takes halves away from zero, so an exact half is halved, rounded and doubled
    // instead: 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
    const double r = std::round(value);
    return std::fabs(value - std::trunc(value)) == 0.5 ? 2.0 * std::round(value / 2.0) : r;
}

qint64 AmountArg(const QString& text, const FormatSettings& fs)
{
    const double scaled = RoundHalfEven(StrToFloatApp(text, 0, fs) * 10000.0);
    // The limit lies just under 2^63, so the cast below cannot overflow; the negated test also
    // rejects NaN, which fails every comparison.
    if (!(std::fabs(scaled) < 9.2e18))
        throw ERangeError();
    return static_cast<qint64>(scaled);
}

QChar CharArg(const QString& text)
{
    if (text.isEmpty())
        throw ERangeError();
    return text.at(0);
}

qint64 StrictInt(const QString& text, const QString& builtin, int position)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(
            QStringLiteral("%1, argument %2: '%3' is not a valid integer value").arg(builtin).arg(position).arg(text));
    return v;
}

void SetNumberResult(FunctionCall& call, double value)
{
    call.result = FloatToStrApp(value, call.engine.format());
    call.typeCode = 6;
}

void SetWholeResult(FunctionCall& call, qint64 value, int typeCode)
{
    call.result = QString::number(value);
    call.typeCode = typeCode;
}

void SetFlagResult(FunctionCall& call, bool value)
{
    call.result = value ? QStringLiteral("1") : QStringLiteral("0");
    call.typeCode = 1;
}

}  // namespace zentra
