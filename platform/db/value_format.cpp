/*
 * Turns dates, times and floats into text and back in two notations: the settings' own format and
 * a fixed ISO form. Reading in the settings' format matches one regular expression, then hands its
 * three numbers to day, month and year by the order of the letters in the short date pattern;
 * writing walks a pattern one run of equal letters at a time. Both ISO readers share one template
 * that checks fixed positions, whatever the character type. Readers return nothing when the text
 * does not fit or names no real date. The compiled expression is the only state kept between
 * calls, one per thread.
 */
#include "platform/db/value_format.h"

#include "platform/base/day_number.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace zentra::db {

namespace {

// Order of day, month and year in a short date format such as "dd/mm/yyyy" or "m/d/yy".
struct DateOrder {
    // Positions, 0 to 2, of each part among the three numbers read.
    int day = 0, month = 1, year = 2;
};

DateOrder orderOf(const QString& pattern)
{
    const QString p = pattern.toLower();
    const qsizetype d = p.indexOf(u'd'), m = p.indexOf(u'm'), y = p.indexOf(u'y');
    DateOrder o;
    // A pattern that lacks one of the letters falls back to day, month, year.
    if (d < 0 || m < 0 || y < 0)
        return o;
    // A part's rank is the number of parts that start before it: in "yyyy-mm-dd" the letters start
    // at 0, 5 and 8, so year is 0, month 1 and day 2.
    auto rank = [&](qsizetype x) { return int(x > d) + int(x > m) + int(x > y); };
    o.day = rank(d);
    o.month = rank(m);
    o.year = rank(y);
    return o;
}

int expandYear(int year, qsizetype digits)
{
    // The number of digits typed decides, not the value: "0025" stays the year 25.
    if (digits > 2)
        return year;
    // Two-digit years within fifty years of now, as the system's reader takes them.
    const int now = QDate::currentDate().year();
    // If the current year is 2025, 80 first becomes 2080, which is past 2075 and so turns into
    // 1980, while 75 stays 2075.
    int y = now - now % 100 + year;
    if (y > now + 50)
        y -= 100;
    else if (y <= now - 50)
        y += 100;
    return y;
}

// Writes one pattern, date or time. An "m" run means minutes when the output so far ends in the
// time separator or a colon precedes it in the pattern, as in "hh:mm"; otherwise it means the
// month.
QString formatWith(const QString& pattern, const QDate& date, const QTime& time, QChar dateSep, QChar timeSep)
{
    QString out;
    const QString p = pattern;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i].toLower();
        // Runs ignore letter case, and a longer run adds no day or month names: "dddd" still
        // writes two digits.
        qsizetype run = 1;
        while (i + run < p.size() && p[i + run].toLower() == c)
            ++run;
        auto num = [&](int value, int width) { return QString::number(value).rightJustified(width, u'0'); };
        if (c == u'd')
            out += num(date.day(), run >= 2 ? 2 : 1);
        else if (c == u'm' && (out.endsWith(timeSep) || (i > 0 && p[i - 1] == u':')))
            out += num(time.minute(), run >= 2 ? 2 : 1);
        else if (c == u'm')
            out += num(date.month(), run >= 2 ? 2 : 1);
        else if (c == u'y')
            out += run <= 2 ? num(date.year() % 100, 2) : num(date.year(), 4);
        else if (c == u'h')
            out += num(time.hour(), run >= 2 ? 2 : 1);
        else if (c == u'n')
            out += num(time.minute(), run >= 2 ? 2 : 1);
        else if (c == u's')
            out += num(time.second(), run >= 2 ? 2 : 1);
        else if (p[i] == u'/')
            out += QString(dateSep).repeated(run);
        else if (p[i] == u':')
            out += QString(timeSep).repeated(run);
        else
            out += p.mid(i, run);
        i += run;
    }
    return out;
}

}  // namespace

std::optional<QDateTime> readAppDateTime(const QString& text, const ValueFormat& format)
{
    const QString t = text.trimmed();
    // Escaped because a separator such as "." would otherwise match any character.
    const QString sep = QRegularExpression::escape(QString(format.dateSeparator));
    const QString tsep = QRegularExpression::escape(QString(format.timeSeparator));
    static thread_local QString cachedKey;
    static thread_local QRegularExpression re;
    const QString key = sep + tsep;
    // Recompiles only when the separators change. The empty-pattern test covers a fresh
    // expression, which counts as valid before any pattern is set.
    if (key != cachedKey || !re.isValid() || re.pattern().isEmpty()) {
        // Groups 1 to 3 are the date and 4 to 6 the optional time, whose seconds may be absent.
        // Both separators go into one arg call, so an inserted text is not itself searched for
        // place markers.
        re.setPattern(QStringLiteral("^(\\d{1,4})%1(\\d{1,2})%1(\\d{1,4})(?:\\s+(\\d{1,2})%2(\\d{1,2})(?:%2(\\d{1,2}))?)?$")
                          .arg(sep, tsep));
        cachedKey = key;
    }
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const DateOrder o = orderOf(format.shortDateFormat);
    int parts[3];
    qsizetype digits[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = m.captured(i + 1).toInt();
        digits[i] = m.capturedLength(i + 1);
    }
    // With "dd/mm/yyyy", "31/02/2024" matches the expression but fails the calendar check below.
    const QDate date(expandYear(parts[o.year], digits[o.year]), parts[o.month], parts[o.day]);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        // Absent seconds are an empty capture, which converts to 0.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

QString formatAppDateTime(const QDate& date, const QTime& time, const ValueFormat& format)
{
    QString out = formatWith(format.shortDateFormat, date, time, format.dateSeparator, format.timeSeparator);
    // An invalid time is skipped too, as its parts would be written as -1. Half a second past
    // midnight is not midnight, so it shows as zeros.
    if (time.isValid() && time != QTime(0, 0))
        out += u' ' + formatWith(format.longTimeFormat, date, time, format.dateSeparator, format.timeSeparator);
    return out;
}

QString formatAppDateTime(const QDateTime& value, const ValueFormat& format)
{
    return formatAppDateTime(value.date(), value.time(), format);
}

QString formatAppFloat(double value, const ValueFormat& format)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3". From 1e15 up this form
    // turns to an exponent, and the number is written again as "1.00000000000000E+15" before the
    // separator is replaced.
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e'))
        s = QString::number(value, 'E', 14);  // keeps the mantissa form the system shows
    s.replace(u'.', format.decimalSeparator);
    return s;
}

QString isoDateText(const QDateTime& value)
{
    const QDate d = value.date();
    // Fixed widths make the texts of four-digit years sort in date order.
    QString out = QStringLiteral("%1-%2-%3")
                      .arg(d.year(), 4, 10, QChar(u'0'))
                      .arg(d.month(), 2, 10, QChar(u'0'))
                      .arg(d.day(), 2, 10, QChar(u'0'));
    const QTime t = value.time();
    // Milliseconds are not written, so reading the text back gives whole seconds.
    if (t.isValid() && t != QTime(0, 0))
        out += QStringLiteral(" %1:%2:%3")
                   .arg(t.hour(), 2, 10, QChar(u'0'))
                   .arg(t.minute(), 2, 10, QChar(u'0'))
                   .arg(t.second(), 2, 10, QChar(u'0'));
    return out;
}

namespace {

// Text needs only size() and an index operator. Accepted lengths are exactly 10, or 16 and more;
// "2024-01-05 10" gives nothing.
template <typename Text>
std::optional<DateParts> isoParts(const Text& text)
{
    const qsizetype size = qsizetype(text.size());
    // Bytes above 127 become codes above "9", so the digit test refuses them.
    auto at = [&](qsizetype i) { return char16_t(text[i]); };
    auto digits = [&](qsizetype from, qsizetype count, int* out) {
        if (from + count > size)
            return false;
        int v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = at(i);
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    int y, mo, d;
    // The length test must come first, as it keeps the fixed positions within the text.
    if (size < 10 || at(4) != u'-' || at(7) != u'-' || !digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d))
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    if (size == 10)
        return DateParts{date, QTime(0, 0)};
    int h, mi, s = 0, ms = 0;
    if (size < 16 || (at(10) != u' ' && at(10) != u'T') || at(13) != u':' || !digits(11, 2, &h) || !digits(14, 2, &mi))
        return std::nullopt;
    if (size >= 19 && at(16) == u':' && !digits(17, 2, &s))
        return std::nullopt;
    // The result is ignored on purpose of the default: digits writes only on success, so a
    // malformed fraction leaves ms at 0 and the text is still accepted.
    if (size >= 23 && at(19) == u'.')
        digits(20, 3, &ms);
    const QTime time(h, mi, s, ms);
    if (!time.isValid())
        return std::nullopt;
    return DateParts{date, time};
}

}  // namespace

double DateParts::dayNumber() const
{
    const double days = daynum::fromDate(date);
    const double fraction = daynum::fromTime(time);
    // The time counts away from zero on negative days: 06:00 on day -1 is -1.25, not -0.75.
    return days >= 0 ? days + fraction : days - fraction;
}

std::optional<DateParts> readIsoDateParts(std::string_view utf8)
{
    // A view over the bytes, so no QString is built for each stored date.
    struct Bytes {
        std::string_view s;
        size_t size() const { return s.size(); }
        char operator[](qsizetype i) const { return s[size_t(i)]; }
    };
    return isoParts(Bytes{utf8});
}

std::optional<DateParts> readIsoDateParts(QStringView text)
{
    struct Chars {
        QStringView s;
        qsizetype size() const { return s.size(); }
        char16_t operator[](qsizetype i) const { return s[i].unicode(); }
    };
    return isoParts(Chars{text});
}

std::optional<QDateTime> readIsoDateText(QStringView text)
{
    if (auto p = readIsoDateParts(text))
        return QDateTime(p->date, p->time);
    return std::nullopt;
}

}  // namespace zentra::db
