#include "script/format_bridge.h"

#include "script/script_error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zentra {

namespace {

// A text of 1 to maxDigits decimal digits with an optional leading minus.
bool readDigits(const QString& text, qint64& value, qsizetype maxDigits)
{
    const qsizetype n = text.size();
    if (n == 0 || n > maxDigits + 1)
        return false;
    const QChar* s = text.constData();
    qsizetype i = s[0] == u'-' ? 1 : 0;
    if (i == n || n - i > maxDigits)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = s[0] == u'-' ? -v : v;
    return true;
}

// A text of at most 15 decimal digits with an optional leading minus: read directly.
bool readWhole(const QString& text, double& value)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 16)
        return false;
    const QChar* s = text.constData();
    qsizetype i = s[0] == u'-' ? 1 : 0;
    if (i == n || n - i > 15)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = s[0] == u'-' ? -static_cast<double>(v) : static_cast<double>(v);
    return true;
}

}  // namespace

bool ReadPlainWhole(const QString& text, qint64& value)
{
    return readDigits(text, value, 18);
}

namespace {

// Writes the digits of a whole number ending at end; returns where they begin. The buffer
// holds the longest qint64 with its sign.
constexpr int kWholeBuffer = 20;
char16_t* writeWhole(qint64 v, char16_t* end)
{
    const bool negative = v < 0;
    if (negative)
        v = -v;
    char16_t* p = end;
    do {
        *--p = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        *--p = u'-';
    return p;
}

}  // namespace

QString FloatToStrApp(double value, const FormatSettings& fs)
{
    if (IsShortWhole(value)) {
        // The digits are written here into one buffer: every loop counter and sum goes
        // through this, and QString::number costs several times more for the same text.
        char16_t buffer[kWholeBuffer];
        char16_t* end = buffer + kWholeBuffer;
        const char16_t* p = writeWhole(static_cast<qint64>(value), end);
        return QString(reinterpret_cast<const QChar*>(p), end - p);
    }
    return FloatToStr(value, fs);
}

void AssignWholeText(QString& target, qint64 value)
{
    char16_t buffer[kWholeBuffer];
    char16_t* end = buffer + kWholeBuffer;
    const char16_t* p = writeWhole(value, end);
    const qsizetype n = end - p;
    // A text no one else holds is overwritten in its own storage; a shared one is left
    // to its other holders and replaced by a new text with room for any whole number.
    if (target.isDetached() && target.capacity() >= n) {
        target.resize(n);
        std::copy(p, static_cast<const char16_t*>(end), reinterpret_cast<char16_t*>(target.data()));
        return;
    }
    QString fresh;
    fresh.reserve(kWholeBuffer);
    fresh.append(reinterpret_cast<const QChar*>(p), n);
    target = std::move(fresh);
}

QString LiteralNumberText(const QString& literal, const FormatSettings& fs)
{
    if (fs.decimalSeparator == u'.' || !literal.contains(u'.'))
        return literal;
    bool read = false;
    const double value = literal.toDouble(&read);  // the source's own form, not the settings'
    return read ? FloatToStrApp(value, fs) : literal;
}

double PlainWholeNumber(const QString& text)
{
    double v = 0;
    // Only the form the digits are written in: "007" or "-0" read as numbers too, but
    // their text could not be written again from the number.
    const qsizetype first = !text.isEmpty() && text[0] == u'-' ? 1 : 0;
    const bool written = text.size() > first && (text[first] != u'0' || (first == 0 && text.size() == 1));
    return written && readWhole(text, v) ? v : std::numeric_limits<double>::quiet_NaN();
}

namespace {
// The powers of ten that are exact doubles.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace

double ShortDecimalNumber(double value)
{
    // With x = |value| scaled to 15 whole digits (x = |value| * 10^s), FloatToStr's text
    // holds the digits of round(x) with s places after the point, whenever x is not near
    // a half: it rounds the value's 17 digits half up to 15, and they differ from x by
    // less than a hundredth of x's last place. The scaled value is one rounded step off
    // the exact one (less than 1/16 of a place below 1E15), so a fractional part of x
    // up to 0.4 or from 0.6 on is far from the tie. Scales up to 10^22 are exact doubles,
    // so round(x) / 10^s is the nearest double to the text, as the readers give it.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const double a = std::fabs(value);
    if (!(a >= 1e-8 && a < 1e36))  // also NaN and the infinities
        return kNone;
    // floor(log10(a)), or one less, from the binary exponent (78913 / 2^18 is log10(2)
    // to well past the exponents here): no call into the maths library on this way.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int binary = static_cast<int>(bits >> 52) - 1023;  // a = 1.f * 2^binary
    int s = 14 - ((binary * 78913) >> 18);
    double x = 0;
    for (int tries = 0; tries < 3; ++tries) {
        if (s > 22 || s < -22)
            return kNone;
        x = s >= 0 ? a * kPowers[s] : a / kPowers[-s];
        if (x < 1e14)
            ++s;
        else if (x >= 1e15)
            --s;
        else
            break;
    }
    if (x < 1e14 || x >= 1e15)
        return kNone;
    const double whole = static_cast<double>(static_cast<std::int64_t>(x));  // x is positive
    const double part = x - whole;
    if (part > 0.4 && part < 0.6)
        return kNone;
    const double m = part >= 0.6 ? whole + 1 : whole;
    const double rounded = s >= 0 ? m / kPowers[s] : m * kPowers[-s];
    return value < 0 ? -rounded : rounded;
}

QString DecimalText(double number, QChar separator)
{
    // Only the separator of the settings goes into FloatToStr's text.
    static const FormatSettings point;
    QString text = FloatToStr(number, point);
    if (separator != point.decimalSeparator)
        text.replace(point.decimalSeparator, separator);
    return text;
}

namespace {

// A text "digits<separator>digits" with an optional leading minus and at most 15 digits
// from the first one that is not zero: read as the exact quotient of two doubles, which
// is the nearest double to the text, as TryStrToFloat reads it. False for any other text.
bool readShortFraction(const QString& text, QChar separator, double& value)
{
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    qsizetype i = n > 0 && s[0] == u'-' ? 1 : 0;
    qint64 mantissa = 0;
    int significant = 0;
    int wholeDigits = 0;
    for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i, ++wholeDigits) {
        mantissa = mantissa * 10 + (s[i].unicode() - '0');
        significant += mantissa != 0;
        if (significant > 15)
            return false;
    }
    if (wholeDigits == 0 || i >= n || s[i] != separator)
        return false;
    ++i;
    int decimals = 0;
    for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i, ++decimals) {
        mantissa = mantissa * 10 + (s[i].unicode() - '0');
        significant += mantissa != 0;
        if (significant > 15 || decimals >= 22)
            return false;
    }
    if (decimals == 0 || i != n || significant > 15)
        return false;
    if (mantissa == 0) {
        value = 0;  // TryStrToFloat gives +0 for a text without a significant digit
        return true;
    }
    const double v = static_cast<double>(mantissa) / kPowers[decimals];
    value = s[0] == u'-' ? -v : v;
    return true;
}

}  // namespace

bool TryStrToFloatApp(const QString& text, double& value, const FormatSettings& fs)
{
    if (readWhole(text, value))
        return true;
    if (readShortFraction(text, fs.decimalSeparator, value))
        return true;
    return TryStrToFloat(text, value, fs);
}

double StrToFloatApp(const QString& text, double def, const FormatSettings& fs)
{
    double v = def;
    return TryStrToFloatApp(text, v, fs) ? v : def;
}

qint64 StrToInt64Strict(const QString& text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

double StrToDateApp(const QString& text, double def, const FormatSettings& fs)
{
    double v = def;
    return TryStrToDate(text, v, fs) ? v : def;
}

double StrToTimeApp(const QString& text, double def, const FormatSettings& fs)
{
    double v = def;
    return TryStrToTime(text, v, fs) ? v : def;
}

}  // namespace zentra
