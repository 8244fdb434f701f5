#pragma once
// A script value on its way through the evaluator: its text and, beside it, the number the
// text reads as when that number is known.
//
// Values are texts and arithmetic reads them with the application's number format. Most
// numbers a script handles are plain whole numbers (counters, indexes, sums), whose text
// is their digits whatever the settings: for those the number is kept beside the text, so
// the next operator or index takes it without reading the text again, and a number that
// an operator gives need not be written out as a text until someone asks for the text.
// Only such numbers are kept as whole ones, and only in their one written form (no
// leading zero, no "-0"), so the text can always be written again from the number alone.
//
// A fraction (or a number too large for plain digits) is kept as a decimal number: the
// value rounded to 15 digits, as reading its text back gives it, with the decimal
// separator its text was written with. Its text (FloatToStr's) is written from those two
// when asked for. Its number stands for the text only for a reader whose settings have
// that separator; any other reader reads the text. Element indexes and other readers of
// plain whole numbers take whole numbers only (knowsNumber).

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
    // A text kept with the decimal number it reads as with that separator; a null
    // separator: number is a plain whole number (or NaN).
    ScriptValue(QString text, double number, QChar separator)
        : m_text(std::move(text)), m_number(number), m_separator(separator)
    {}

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
        m_separator = QChar();
        return std::move(m_text);
    }
    // The kept number: a whole one (knowsNumber) or a decimal one (decimalSeparator not
    // null); NaN when none is kept.
    double number() const { return m_number; }
    // The text is a plain whole number and number() what StrToFloatApp reads from it.
    bool knowsNumber() const { return !std::isnan(m_number) && m_separator.isNull(); }
    // The separator of a kept decimal number's text; null for a whole number or none.
    QChar decimalSeparator() const { return m_separator; }
    // The number StrToFloatApp reads from the text with these settings is number():
    // a whole number, or a decimal one whose text has the settings' separator.
    bool readsAs(const FormatSettings& fs) const
    {
        return !std::isnan(m_number) && (m_separator.isNull() || m_separator == fs.decimalSeparator);
    }
    // The text is known only as the number (and separator), not written yet.
    bool textPending() const { return m_pending; }

    void setText(QString t)
    {
        m_text = std::move(t);
        m_number = kUnknownNumber;
        m_separator = QChar();
        m_pending = false;
    }
    // A plain whole number (a value PlainWholeNumber gives); its text is written when
    // asked for, into the storage of the old text when no one else holds it.
    void setWholeNumber(double number)
    {
        m_number = number;
        m_separator = QChar();
        m_pending = true;
    }
    // A decimal number (a value ShortDecimalNumber gives) whose text is written with that
    // separator when asked for.
    void setDecimalNumber(double number, QChar separator)
    {
        m_number = number;
        m_separator = separator;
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
        if (trySetWholeNumber(value))
            return;
        const double decimal = ShortDecimalNumber(value);
        if (std::isnan(decimal)) {
            setText(FloatToStrApp(value, fs));
            return;
        }
        // Rounded to 15 digits a fraction may become whole ("3" for 2.9999999999999996).
        if (!trySetWholeNumber(decimal))
            setDecimalNumber(decimal, fs.decimalSeparator);
    }

private:
    void writeText() const
    {
        if (m_separator.isNull())
            AssignWholeText(m_text, static_cast<qint64>(m_number));
        else
            m_text = DecimalText(m_number, m_separator);
        m_pending = false;
    }

    mutable QString m_text;
    double m_number = kUnknownNumber;
    QChar m_separator;
    mutable bool m_pending = false;
};

}  // namespace zentra
