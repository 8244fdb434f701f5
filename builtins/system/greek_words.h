#pragma once
// Amounts written in Greek words, as printed documents state them: "script" (the whole
// part and the decimals each in capital words), "script1" (the whole part in words, the
// decimals as a fraction) and "script2" (digits and a fraction). The words come from
// fixed tables, one word per digit, then a fixed list of replacements that makes the
// compound forms, so the output is exactly reproducible, blanks included.

#include <QString>

namespace zentra {

class ScriptEngine;
struct FormatSettings;

// The amount (a four-decimal fixed-point value, 1 = 10000) in words. Gender 1 takes the
// feminine units for the units and thousands; mixedCase writes the words it knows in
// lower case with their accents. The format's decimals (".2f" or ".1f") decide how the
// decimals are counted: hundredths or tenths. Zero is "ΜΗΔΕΝ". A whole part of 2^31 or
// more, or a negative one, is a range error.
QString AmountInWords(qint64 amount, int gender, bool mixedCase, const QString& format);
// The whole part in words, then " και " and the decimals as m/denominator.
QString AmountInWordsWithFraction(qint64 amount, int gender, int denominator, const FormatSettings& fs);
// The whole part in digits, then a blank and the decimals as m/denominator.
QString AmountInDigitsWithFraction(qint64 amount, int denominator, const FormatSettings& fs);

// "script", "script1" and "script2".
void RegisterGreekWordsBuiltins(ScriptEngine& engine);

}  // namespace zentra
