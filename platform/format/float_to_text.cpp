// FloatToStr and FormatFloat.

#include "platform/format/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zentra {

namespace {

// A number as decimal digits: value = 0.d1d2d3... x 10^exponent.
struct DecimalDigits {
    bool negative = false;
    int exponent = 0;
    std::string digits;  // no leading or trailing zeros; empty for zero
};

// The value's shortest-round-trip-safe 17 significant digits, rounded half away from
// zero to at most `precision` significant digits and `decimals` digits after the
// point. Rounding the 17-digit text (not the binary value) makes 0.125 give 0.13 and
// 2.675 (really 2.67499999999999982) give 2.67, as users of these formats expect.
DecimalDigits toDecimal(double value, int precision, int decimals)
{
    DecimalDigits d;
    if (value == 0 || !std::isfinite(value))
        return d;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 16);
    const std::string_view text(buf, size_t(res.ptr - buf));  // d.dddddddddddddddde±XX
    const size_t ePos = text.find('e');
    // The 17 digits are worked on in place: FloatToStr keeps at most 15, which the
    // result's text holds without an allocation, while 17 would need one per number.
    char digits[24];
    size_t count = 0;
    digits[count++] = text[0];
    for (size_t i = 2; i < ePos; ++i)
        digits[count++] = text[i];
    int e10 = 0;
    const char* expBegin = text.data() + ePos + 1;
    const bool expNegative = *expBegin == '-';
    std::from_chars(expBegin + 1, text.data() + text.size(), e10);
    d.exponent = (expNegative ? -e10 : e10) + 1;
    d.negative = value < 0;

    const long keep = std::min<long>(precision, long(d.exponent) + std::min(decimals, 1000));
    if (keep < 0)
        return DecimalDigits{};
    if (size_t(keep) < count) {
        const bool up = digits[size_t(keep)] >= '5';
        count = size_t(keep);
        if (up) {
            long i = keep - 1;
            while (i >= 0 && digits[size_t(i)] == '9')
                digits[size_t(i--)] = '0';
            if (i >= 0) {
                ++digits[size_t(i)];
            } else {
                std::memmove(digits + 1, digits, count);
                digits[0] = '1';
                ++count;
                ++d.exponent;
            }
        }
    }
    while (count > 0 && digits[count - 1] == '0')
        --count;
    if (count == 0)
        return DecimalDigits{};
    d.digits.assign(digits, count);
    return d;
}

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

// ---- FormatFloat ----

// What the placeholders of one pattern section ask for.
struct SectionLayout {
    int digitCount = 0;     // "0" and "#" placeholders outside the exponent
    int decimalIndex = -1;  // placeholders before the decimal point
    int firstZero = -1;     // index of the first "0" placeholder, -1 when none
    int lastZero = 0;       // index after the last "0" placeholder
    bool thousands = false;
    bool scientific = false;
};

// Skips a quoted literal starting at `i` (the quote); returns the index after it.
int skipQuoted(const QString& s, int i)
{
    const QChar quote = s.at(i);
    ++i;
    while (i < s.size() && s.at(i) != quote)
        ++i;
    return i < s.size() ? i + 1 : i;
}

bool isExponentAt(const QString& s, int i)
{
    return (s.at(i) == u'E' || s.at(i) == u'e') && i + 1 < s.size() && (s.at(i + 1) == u'+' || s.at(i + 1) == u'-');
}

std::vector<QString> splitSections(const QString& pattern)
{
    std::vector<QString> sections;
    int start = 0;
    int i = 0;
    while (i < pattern.size() && sections.size() < 2) {
        const QChar c = pattern.at(i);
        if (c == u'\'' || c == u'"') {
            i = skipQuoted(pattern, i);
        } else if (c == u';') {
            sections.push_back(pattern.mid(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    // The third section runs to the next unquoted ";" (anything after is ignored).
    i = start;
    while (i < pattern.size() && pattern.at(i) != u';')
        i = (pattern.at(i) == u'\'' || pattern.at(i) == u'"') ? skipQuoted(pattern, i) : i + 1;
    sections.push_back(pattern.mid(start, i - start));
    return sections;
}

SectionLayout scanSection(const QString& s)
{
    SectionLayout l;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == u'\'' || c == u'"') {
            i = skipQuoted(s, i);
            continue;
        }
        if (c == u'#') {
            ++l.digitCount;
        } else if (c == u'0') {
            if (l.firstZero < 0)
                l.firstZero = l.digitCount;
            ++l.digitCount;
            l.lastZero = l.digitCount;
        } else if (c == u'.') {
            if (l.decimalIndex < 0)
                l.decimalIndex = l.digitCount;
        } else if (c == u',') {
            l.thousands = true;
        } else if (isExponentAt(s, i)) {
            l.scientific = true;
            i += 2;
            while (i < s.size() && s.at(i) == u'0')
                ++i;
            continue;
        }
        ++i;
    }
    if (l.decimalIndex < 0)
        l.decimalIndex = l.digitCount;
    return l;
}

DecimalDigits roundForSection(double value, const SectionLayout& l)
{
    if (l.scientific)
        return toDecimal(value, std::max(l.digitCount, 1), 1 << 20);
    return toDecimal(value, 17, l.digitCount - l.decimalIndex);
}

QString applySection(const QString& s, const SectionLayout& l, const DecimalDigits& d, bool writeMinus,
                     const FormatSettings& settings)
{
    const int intPlaces = l.decimalIndex;
    const int minInt = (l.firstZero >= 0 && l.firstZero < intPlaces) ? intPlaces - l.firstZero : 0;
    const int minDec = std::max(0, l.lastZero - intPlaces);

    // Integer and decimal digit texts, and the exponent shown in scientific notation.
    std::string intDigits, decDigits;
    int shownExponent = 0;
    if (l.scientific) {
        if (!d.digits.empty()) {
            shownExponent = d.exponent - intPlaces;
            intDigits = d.digits.substr(0, size_t(std::min<int>(intPlaces, int(d.digits.size()))));
            intDigits.resize(size_t(intPlaces), '0');
            if (d.digits.size() > size_t(intPlaces))
                decDigits = d.digits.substr(size_t(intPlaces));
        }
    } else if (d.exponent > 0) {
        intDigits = d.digits.substr(0, size_t(std::min<int>(d.exponent, int(d.digits.size()))));
        intDigits.resize(size_t(d.exponent), '0');
        if (d.digits.size() > size_t(d.exponent))
            decDigits = d.digits.substr(size_t(d.exponent));
    } else if (!d.digits.empty()) {
        decDigits = std::string(size_t(-d.exponent), '0') + d.digits;
    }
    const int intLen = int(intDigits.size());
    const bool writeDecimal = !decDigits.empty() || minDec > 0;

    QString out;
    if (writeMinus)
        out += u'-';
    auto putIntDigit = [&](int place, char digit) {
        out += QLatin1Char(digit);
        if (l.thousands && place > 1 && (place - 1) % 3 == 0)
            out += settings.thousandSeparator;
    };

    int placeholder = 0;
    bool decimalWritten = false;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < s.size() && s.at(j) != c)
                ++j;
            out += s.mid(i + 1, j - i - 1);
            i = j < s.size() ? j + 1 : j;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (placeholder == 0) {
                // Integer digits beyond the pattern's placeholders go before the first.
                for (int p = intLen; p > intPlaces; --p)
                    putIntDigit(p, intDigits[size_t(intLen - p)]);
            }
            if (placeholder < intPlaces) {
                const int place = intPlaces - placeholder;
                if (place <= intLen)
                    putIntDigit(place, intDigits[size_t(intLen - place)]);
                else if (place <= minInt)
                    putIntDigit(place, '0');
                if (place == 1 && writeDecimal) {
                    out += settings.decimalSeparator;
                    decimalWritten = true;
                }
            } else {
                const int k = placeholder - intPlaces;  // 0-based decimal place
                if (!decimalWritten && writeDecimal) {
                    out += settings.decimalSeparator;
                    decimalWritten = true;
                }
                if (k < int(decDigits.size()))
                    out += QLatin1Char(decDigits[size_t(k)]);
                else if (k < minDec)
                    out += u'0';
            }
            ++placeholder;
        } else if (c == u'.' || c == u',') {
            // Placement handled with the digits.
        } else if (isExponentAt(s, i)) {
            const bool plusSign = s.at(i + 1) == u'+';
            out += c;
            i += 2;
            int minDigits = 0;
            while (i < s.size() && s.at(i) == u'0') {
                ++minDigits;
                ++i;
            }
            if (shownExponent < 0)
                out += u'-';
            else if (plusSign)
                out += u'+';
            out += QString::number(std::abs(shownExponent)).rightJustified(std::min(minDigits, 4), u'0');
            continue;
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

}  // namespace

QString FloatToStr(double value, const FormatSettings& settings)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    const DecimalDigits d = toDecimal(value, 15, 1 << 20);
    if (d.digits.empty())
        return QStringLiteral("0");

    // Written into one buffer: data-set fields and script sums pass through here for
    // every row, and a text built from pieces costs an allocation per piece.
    char16_t out[64];  // sign, 15 digits, separator, at most 3 leading zeros, "E-324"
    int n = 0;
    const auto put = [&](std::string_view digits) {
        for (const char c : digits)
            out[n++] = char16_t(c);
    };
    const std::string_view digits = d.digits;
    const char16_t separator = settings.decimalSeparator.unicode();
    if (d.negative)
        out[n++] = u'-';
    if (d.exponent > 15 || d.exponent < -3) {
        out[n++] = char16_t(digits[0]);
        if (digits.size() > 1) {
            out[n++] = separator;
            put(digits.substr(1));
        }
        out[n++] = u'E';
        char exponent[8];
        const auto end = std::to_chars(exponent, exponent + sizeof exponent, d.exponent - 1).ptr;
        put(std::string_view(exponent, size_t(end - exponent)));
    } else if (d.exponent <= 0) {
        out[n++] = u'0';
        out[n++] = separator;
        for (int i = d.exponent; i < 0; ++i)
            out[n++] = u'0';
        put(digits);
    } else {
        const size_t intCount = size_t(d.exponent);
        put(digits.substr(0, intCount));
        for (size_t i = digits.size(); i < intCount; ++i)
            out[n++] = u'0';
        if (digits.size() > intCount) {
            out[n++] = separator;
            put(digits.substr(intCount));
        }
    }
    return QString(reinterpret_cast<const QChar*>(out), n);
}

QString FormatFloat(const QString& pattern, double value, const FormatSettings& settings)
{
    const std::vector<QString> sections = splitSections(pattern);
    if (sections[0].isEmpty() || !std::isfinite(value))
        return FloatToStr(value, settings);
    const auto hasSection = [&](size_t i) { return sections.size() > i && !sections[i].isEmpty(); };

    size_t index = 0;
    if (value < 0 && hasSection(1))
        index = 1;
    else if (value == 0 && hasSection(2))
        index = 2;

    SectionLayout layout = scanSection(sections[index]);
    DecimalDigits digits = roundForSection(value, layout);
    if (!layout.scientific && digits.exponent > 18)
        return FloatToStr(value, settings);
    if (digits.digits.empty() && index != 2) {
        // Rounded to zero: written as zero, with the zero section when there is one.
        index = hasSection(2) ? 2 : 0;
        layout = scanSection(sections[index]);
        digits = DecimalDigits{};
    }
    const bool writeMinus = index == 0 && digits.negative;
    return applySection(sections[index], layout, digits, writeMinus, settings);
}

}  // namespace zentra
