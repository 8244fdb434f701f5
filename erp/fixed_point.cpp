/*
 * Turns numbers and texts into whole ten-thousandths and back. A double is first printed as
 * decimal text, so it goes through the same digit-by-digit parser as a text and rounds the same
 * way. Rounding to decimals and converting by a factor share one half-to-even division, which
 * works in 128 bits and raises when the result does not fit in 64. The parser instead reports
 * failure, and its caller decides whether to raise or try another format.
 */
#include "erp/fixed_point.h"

#include "platform/base/exception.h"
#include "platform/format/format_settings.h"
#include "script/format_bridge.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zentra::erp {

namespace {

[[noreturn]] void outOfRange()
{
    AmountOutOfRange();
}

qint64 checked(__int128 value)
{
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        outOfRange();
    return static_cast<qint64>(value);
}

// Ten-thousandths of a plain decimal text ("-12.34567"); false when it is none.
bool parseDecimal(QStringView text, qint64& units)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    __int128 whole = 0;
    int position = 0, digits = 0;
    for (; position < text.size() && text[position].isDigit(); ++position, ++digits) {
        whole = whole * 10 + text[position].digitValue();
        // Stopping here keeps the 128-bit value from overflowing on a long run of digits, and
        // leaves room for the scaling below.
        if (whole > std::numeric_limits<qint64>::max())
            return false;
    }
    __int128 value = whole * Amount::Scale;
    int rest = 0;  // beyond the fourth decimal: 0 none, 1 below half, 2 half, 3 above
    if (position < text.size() && text[position] == u'.') {
        ++position;
        int decimals = 0;
        __int128 fraction = 0;
        for (; position < text.size() && text[position].isDigit(); ++position, ++decimals, ++digits) {
            const int d = text[position].digitValue();
            if (decimals < 4) {
                fraction = fraction * 10 + d;
            } else if (decimals == 4) {
                rest = d > 5 ? 3 : d == 5 ? 2 : d > 0 ? 1 : 0;
            } else if (d > 0 && rest == 2) {
                rest = 3;
            } else if (d > 0 && rest == 0) {
                rest = 1;
            }
        }
        // Missing places count as zeros: "1.5" reads 5 and pads it to 5000, giving 15000 units.
        for (int i = decimals; i < 4; ++i)
            fraction *= 10;
        value += fraction;
    }
    if (digits == 0 || position != text.size())
        return false;
    // Rounds the magnitude before the sign is applied: 12.34565 stays at 123456 units, 12.34575
    // goes up to 123458.
    if (rest == 3 || (rest == 2 && value % 2 != 0))
        value += 1;
    if (value > std::numeric_limits<qint64>::max())
        return false;
    units = static_cast<qint64>(negative ? -value : value);
    return true;
}

qint64 powerOfTen(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

}  // namespace

void AmountOutOfRange()
{
    throw Exception(QStringLiteral("The amount is out of range"));
}

qint64 DivideHalfEven(__int128 n, qint64 d)
{
    Q_ASSERT(d > 0);
    __int128 q = n / d, r = n % d;
    // Example: -25000 / 10000 gives q -2, r -5000, adjusted to -3 and 5000; that is a tie on an
    // odd q, so the result is -2.
    if (r < 0) {  // towards minus infinity, so that the remainder counts up from 0
        q -= 1;
        r += d;
    }
    const __int128 twice = 2 * r;
    if (twice > d || (twice == d && q % 2 != 0))
        q += 1;
    return checked(q);
}

Amount Amount::FromDouble(double value)
{
    // 9.2e14 times the scale is 9.2e18, just inside the 64-bit limit.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e14)
        outOfRange();
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        outOfRange();
    qint64 units = 0;
    if (!parseDecimal(QString::fromLatin1(buffer, int(end - buffer)), units))
        outOfRange();
    return FromUnits(units);
}

Amount Amount::FromText(const QString& text, bool* ok)
{
    qint64 units = 0;
    bool parsed = parseDecimal(text, units);
    if (!parsed) {
        double value = 0;
        // The bound is tested before FromDouble so that a too large number comes back as not
        // parsed instead of raising.
        parsed = TryStrToFloatApp(text.trimmed(), value, AppFormatSettings()) && std::isfinite(value)
                 && std::fabs(value) < 9.2e14;
        if (parsed)
            units = FromDouble(value).units();
    }
    if (ok)
        *ok = parsed;
    return FromUnits(parsed ? units : 0);
}

Amount Amount::roundedTo(int decimals) const
{
    if (decimals >= 4)
        return *this;
    // With two decimals the step is 100, so 12345 units become 123 steps, then 12300. Multiplying
    // back can pass the 64-bit limit, hence the check.
    const qint64 step = powerOfTen(4 - qMax(decimals, 0));
    return FromUnits(checked(__int128(DivideHalfEven(m_units, step)) * step));
}

Amount Amount::convertedBy(qint64 factor) const
{
    return FromUnits(DivideHalfEven(__int128(m_units) * factor, Scale));
}

QString Amount::toText(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    // Rounding comes first, so the digits cut off below are zeros, and -0.004 with two decimals
    // gives "0.00" without a sign.
    const qint64 units = roundedTo(decimals).units();
    // Unsigned, so that the most negative amount has a magnitude too.
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    QString text = QString::number(magnitude / quint64(Scale));
    if (decimals > 0)
        text += u'.' + QStringLiteral("%1").arg(magnitude % quint64(Scale), 4, 10, QLatin1Char('0')).left(decimals);
    return units < 0 ? u'-' + text : text;
}

int PatternDecimals(const QString& pattern)
{
    const int point = int(pattern.indexOf(u'.'));
    if (point < 0 || point + 1 >= pattern.size() || !pattern[point + 1].isDigit())
        return 0;
    // Only one digit is read, and it is capped at 6.
    return qMin(pattern[point + 1].digitValue(), 6);
}

}  // namespace zentra::erp
