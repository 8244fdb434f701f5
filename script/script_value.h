#pragma once
// A script value on its way through the evaluator: its text and, beside it, the number the
// text reads as when that number is known without the format settings.
//
// Values are texts and arithmetic reads them with the application's number format. Most
// numbers a script handles are plain whole numbers (counters, indexes, sums), whose text
// is their digits whatever the settings: for those the number is kept beside the text, so
// the next operator or index takes it without reading the text again. Only such numbers
// are kept: a fraction's text depends on the settings and is rounded to 15 digits, so its
// number must always be read back from the text.

#include "script/format_bridge.h"

#include <QString>

#include <cmath>
#include <limits>

namespace zentra {

inline constexpr double kUnknownNumber = std::numeric_limits<double>::quiet_NaN();

struct ScriptValue {
    QString text;
    // What StrToFloatApp reads from text, when text is a plain whole number; else unknown.
    double number = kUnknownNumber;

    bool knowsNumber() const { return !std::isnan(number); }
    void setText(QString t) {
        text = std::move(t);
        number = kUnknownNumber;
    }
    // The text FloatToStrApp writes for value, in text's own storage when it can.
    void setNumber(double value, const FormatSettings& fs) {
        AssignFloatText(text, value, fs);
        number = KnownWholeNumber(value);
    }
    // The number the text reads as (0 when it holds none), as StrToFloatApp reads it.
    double toNumber(const FormatSettings& fs) const {
        return knowsNumber() ? number : StrToFloatApp(text, 0, fs);
    }
};

}  // namespace zentra
