#pragma once
// The calling contract of built-ins: how an argument text becomes the value a built-in
// takes, and how a function built-in writes its result. Every family of built-ins reads
// its arguments through these, so that the same text means the same value everywhere:
//
//   whole number  StrToInt64Safe with the built-in's default, narrowed to 32 bits (outside
//                 them a range error, and the built-in does not run)
//   handle        StrToInt64Safe with default 0 (64 bits, 0 = no object)
//   number        StrToFloatApp with default 0, in the application's format settings
//   amount        a number times 10000, rounded halves to even (four-decimal fixed point)
//   date, time    StrToDateApp / StrToTimeApp with the built-in's default
//   character     the first character; an empty text is a range error
//   flag          true exactly for "1"
//
// The lenient kinds give their default for a text that is no value, as scripts expect.
// Built-ins whose conversion is strict use StrictInt, which names the argument and its
// text in the error. Every built-in that builds a text checks its size with
// CheckTextSize first, so a script cannot ask for gigabytes.

#include "script/engine.h"
#include "script/format_bridge.h"

#include <QString>

namespace zentra {

// The most characters a built-in builds into one text.
inline constexpr qint64 kMaxBuiltText = 10'000'000;
// Raises a range error naming the size when `characters` passes kMaxBuiltText.
void CheckTextSize(qint64 characters);

qint32 IntArg(const QString& text, qint32 def = 0);
inline qint64 HandleArg(const QString& text)
{
    return StrToInt64Safe(text, 0);
}
inline double NumberArg(const QString& text, const FormatSettings& fs, double def = 0)
{
    return StrToFloatApp(text, def, fs);
}
// The number as a four-decimal fixed-point amount; a value outside 64 bits is a range error.
qint64 AmountArg(const QString& text, const FormatSettings& fs);
// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);
QChar CharArg(const QString& text);
inline bool FlagArg(const QString& text)
{
    return text == u"1";
}
// A whole number in the run time's integer syntax, or a conversion error that names the
// built-in, the argument's position (from 1) and its text.
qint64 StrictInt(const QString& text, const QString& builtin, int position);
// StrictInt of the call's argument at index (from 0), named by the called built-in.
template <class Call>
qint64 StrictIntArg(const Call& call, int index)
{
    return StrictInt(call.args.at(index), call.name.toString(), index + 1);
}

// Results: a number in general format with the application's decimal separator (type 6),
// a whole number as its digits (type 1 unless given), a flag as "1" or "0".
void SetNumberResult(FunctionCall& call, double value);
void SetWholeResult(FunctionCall& call, qint64 value, int typeCode = 1);
void SetFlagResult(FunctionCall& call, bool value);

}  // namespace zentra
