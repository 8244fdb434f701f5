// Reading numbers: TryStrToFloat and the integer readers.

#include "platform/format/convert_error.h"
#include "platform/format/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zentra {

namespace {

// Only ASCII digits count. Digits of other scripts are refused, so the narrowing to char and the
// subtraction of '0' in the readers below stay exact.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

}  // namespace

// Succeeds only when the whole text is a number, spaces around it aside; `value` is left untouched
// on failure. With a comma as separator, "-1,50E2" becomes "-1.50e2" and gives -150.
bool TryStrToFloat(const QString& text, double& value, const FormatSettings& settings)
{
    // Rewritten into the locale-independent syntax of std::from_chars.
    const int n = text.size();
    int i = 0;
    while (i < n && text.at(i) == u' ')
        ++i;
    std::string canonical;
    // A plus sign is read but not copied, because std::from_chars rejects one in front of the
    // number.
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        if (text.at(i) == u'-')
            canonical += '-';
        ++i;
    }
    int mantissaDigits = 0;
    int leadingIntegerDigits = 0;  // significant digits before the point
    bool significant = false;
    while (i < n && isDigit(text.at(i))) {
        const char digit = char(text.at(i).unicode());
        significant = significant || digit != '0';
        if (significant)
            ++leadingIntegerDigits;
        canonical += digit;
        ++mantissaDigits;
        ++i;
    }
    int zerosAfterPoint = 0;  // zeros between the point and the first significant digit
    if (i < n && text.at(i) == settings.decimalSeparator) {
        canonical += '.';
        ++i;
        while (i < n && isDigit(text.at(i))) {
            const char digit = char(text.at(i).unicode());
            if (!significant && digit == '0')
                ++zerosAfterPoint;
            significant = significant || digit != '0';
            canonical += digit;
            ++mantissaDigits;
            ++i;
        }
    }
    // ",5" and "5," pass with a comma separator, but a lone sign or separator has no digit and
    // fails.
    if (mantissaDigits == 0)
        return false;
    long exponent = 0;
    if (i < n && (text.at(i) == u'E' || text.at(i) == u'e')) {
        ++i;
        bool negative = false;
        if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
            negative = text.at(i++) == u'-';
        int expDigits = 0;
        while (i < n && isDigit(text.at(i))) {
            // Stops growing the exponent at six digits, 999999 at most, so `long` cannot overflow.
            // Further digits are still consumed and counted.
            if (exponent < 100000)
                exponent = exponent * 10 + (text.at(i).unicode() - '0');
            ++expDigits;
            ++i;
        }
        if (expDigits == 0)
            return false;
        if (negative)
            exponent = -exponent;
        canonical += 'e';
        canonical += std::to_string(exponent);
    }
    while (i < n && text.at(i) == u' ')
        ++i;
    if (i != n)
        return false;
    // An all-zero mantissa is zero whatever its exponent, and the minus sign is dropped: "-0E999"
    // gives plain 0.
    if (!significant) {
        value = 0;
        return true;
    }

    double result = 0;
    const char* begin = canonical.data();
    const auto res = std::from_chars(begin, begin + canonical.size(), result);
    // from_chars reports both ends of the range with the same error and leaves `result` unset.
    // "1E400" has magnitude 1 + 400 = 401 and fails as overflow; "0.001E-400" has -400 - 2 = -402
    // and reads as 0.
    if (res.ec == std::errc::result_out_of_range) {
        // Decimal magnitude of the first significant digit tells overflow from underflow.
        const long magnitude = leadingIntegerDigits > 0 ? leadingIntegerDigits + exponent : exponent - zerosAfterPoint;
        if (magnitude > 0)
            return false;
        value = 0;
        return true;
    }
    if (res.ec != std::errc() || res.ptr != begin + canonical.size() || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

double StrToFloat(const QString& text, const FormatSettings& settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

double StrToFloatApp(const QString& text, double defaultValue)
{
    double value = 0;
    return TryStrToFloat(text, value, AppFormatSettings()) ? value : defaultValue;
}

// Leading spaces are skipped but trailing ones make the text fail, unlike in TryStrToFloat.
// `value` is written only on success.
bool TryStrToInt64(const QString& text, qint64& value)
{
    const int n = text.size();
    int i = 0;
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';

    bool hex = false;
    // The prefix follows the sign, so "-$10" is -16.
    if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return false;

    quint64 magnitude = 0;
    if (hex) {
        int digits = 0;
        for (; i < n; ++i) {
            const int h = hexValue(text.at(i));
            if (h < 0)
                return false;
            // The top four bits must be clear before the shift, or digits would be lost. Leading
            // zeros cost nothing, and all 64 bits may be used: $FFFFFFFFFFFFFFFF reads as -1.
            if (magnitude > (~quint64(0) >> 4))
                return false;
            magnitude = (magnitude << 4) | quint64(h);
            ++digits;
        }
        if (digits == 0)
            return false;
        value = negative ? qint64(0 - magnitude) : qint64(magnitude);
        return true;
    }

    // The negative range reaches one further than the positive. The test below runs before the
    // multiplication, so nothing wraps: after 922337203685477580 a final 7 passes, while an 8
    // passes only with a minus sign.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (!isDigit(c))
            return false;
        const quint64 digit = quint64(c.unicode() - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic lets 2^63 become the smallest qint64 without signed
    // overflow.
    value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

qint64 StrToInt64Safe(const QString& text, qint32 defaultValue)
{
    qint64 value = 0;
    return TryStrToInt64(text, value) ? value : qint64(defaultValue);
}

}  // namespace zentra
