#pragma once
// A script value on its way through the evaluator: its text and, beside it, the number the
// text reads as when that number is known without the format settings.
//
// Values are texts and arithmetic reads them with the application's number format. Most
// numbers a script handles are plain whole numbers (counters, indexes, sums), whose text
// is their digits whatever the settings: for those the number is kept beside the text, so
// the next operator or index takes it without reading the text again, and a number that
// an operator gives need not be written out as a text until someone asks for the text.
// Only such numbers are kept, and only in their one written form (no leading zero, no
// "-0"), so the text can always be written again from the number alone. A fraction's
// text depends on the settings and is rounded to 15 digits: its number is always read
// back from the text.

#include "script/format_bridge.h"

#include <QString>

#include <cmath>
#include <limits>

namespace zentra {

inline constexpr double kUnknownNumber = std::numeric_limits<double>::quiet_NaN();

class ScriptValue {
public:
    ScriptValue() = default;
    // number: what text reads as, when known (PlainWholeNumber of text).
    explicit ScriptValue(QString text, double number = kUnknownNumber) : m_text(std::move(text)), m_number(number) {}

    const QString& text() const
    {
        if (m_pending)
            writeText();
        return m_text;
    }
    QString takeText()
    {
        if (m_pending)
            writeText();
        m_number = kUnknownNumber;
        return std::move(m_text);
    }
    // What StrToFloatApp reads from the text, when the text is a plain whole number; NaN
    // otherwise.
    double number() const { return m_number; }
    bool knowsNumber() const { return !std::isnan(m_number); }
    // The text is known only as the number's digits, not written yet.
    bool textPending() const { return m_pending; }

    void setText(QString t)
    {
        m_text = std::move(t);
        m_number = kUnknownNumber;
        m_pending = false;
    }
    // A plain whole number (a value PlainWholeNumber gives); its text is written when
    // asked for, into the storage of the old text when no one else holds it.
    void setWholeNumber(double number)
    {
        m_number = number;
        m_pending = true;
    }
    // Sets the value to a number when it is a plain whole one (whose text does not depend
    // on the format settings); false, with nothing changed, for any other number.
    bool trySetWholeNumber(double value)
    {
        const double whole = KnownWholeNumber(value);
        if (std::isnan(whole))
            return false;
        setWholeNumber(whole);
        return true;
    }
    // The value FloatToStrApp writes for value.
    void setNumber(double value, const FormatSettings& fs)
    {
        m_number = KnownWholeNumber(value);
        m_pending = knowsNumber();
        // The storage of the old text stays for writing the digits into later.
        if (!m_pending)
            m_text = FloatToStrApp(value, fs);
    }

private:
    void writeText() const
    {
        AssignWholeText(m_text, static_cast<qint64>(m_number));
        m_pending = false;
    }

    mutable QString m_text;
    double m_number = kUnknownNumber;
    mutable bool m_pending = false;
};

}  // namespace zentra
