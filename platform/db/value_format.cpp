#include "platform/db/value_format.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace zentra::db {

namespace {

// Order of day, month and year in a short date format such as "dd/mm/yyyy" or "m/d/yy".
struct DateOrder {
    int day = 0, month = 1, year = 2;
};

DateOrder orderOf(const QString& pattern)
{
    const QString p = pattern.toLower();
    const qsizetype d = p.indexOf(u'd'), m = p.indexOf(u'm'), y = p.indexOf(u'y');
    DateOrder o;
    if (d < 0 || m < 0 || y < 0)
        return o;
    auto rank = [&](qsizetype x) { return int(x > d) + int(x > m) + int(x > y); };
    o.day = rank(d);
    o.month = rank(m);
    o.year = rank(y);
    return o;
}

int expandYear(int year, qsizetype digits)
{
    if (digits > 2)
        return year;
    // Two-digit years within fifty years of now, as the system's reader takes them.
    const int now = QDate::currentDate().year();
    int y = now - now % 100 + year;
    if (y > now + 50)
        y -= 100;
    else if (y <= now - 50)
        y += 100;
    return y;
}

QString formatWith(const QString& pattern, const QDateTime& v, QChar dateSep, QChar timeSep)
{
    QString out;
    const QString p = pattern;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i].toLower();
        qsizetype run = 1;
        while (i + run < p.size() && p[i + run].toLower() == c)
            ++run;
        auto num = [&](int value, int width) { return QString::number(value).rightJustified(width, u'0'); };
        if (c == u'd')
            out += num(v.date().day(), run >= 2 ? 2 : 1);
        else if (c == u'm' && (out.endsWith(timeSep) || (i > 0 && p[i - 1] == u':')))
            out += num(v.time().minute(), run >= 2 ? 2 : 1);
        else if (c == u'm')
            out += num(v.date().month(), run >= 2 ? 2 : 1);
        else if (c == u'y')
            out += run <= 2 ? num(v.date().year() % 100, 2) : num(v.date().year(), 4);
        else if (c == u'h')
            out += num(v.time().hour(), run >= 2 ? 2 : 1);
        else if (c == u'n')
            out += num(v.time().minute(), run >= 2 ? 2 : 1);
        else if (c == u's')
            out += num(v.time().second(), run >= 2 ? 2 : 1);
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
    const QString sep = QRegularExpression::escape(QString(format.dateSeparator));
    const QString tsep = QRegularExpression::escape(QString(format.timeSeparator));
    static thread_local QString cachedKey;
    static thread_local QRegularExpression re;
    const QString key = sep + tsep;
    if (key != cachedKey || !re.isValid() || re.pattern().isEmpty()) {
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
    const QDate date(expandYear(parts[o.year], digits[o.year]), parts[o.month], parts[o.day]);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

QString formatAppDateTime(const QDateTime& value, const ValueFormat& format)
{
    QString out = formatWith(format.shortDateFormat, value, format.dateSeparator, format.timeSeparator);
    if (value.time() != QTime(0, 0))
        out += u' ' + formatWith(format.longTimeFormat, value, format.dateSeparator, format.timeSeparator);
    return out;
}

QString formatAppFloat(double value, const ValueFormat& format)
{
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e'))
        s = QString::number(value, 'E', 14);  // keeps the mantissa form the system shows
    s.replace(u'.', format.decimalSeparator);
    return s;
}

QString isoDateText(const QDateTime& value)
{
    const QDate d = value.date();
    QString out = QStringLiteral("%1-%2-%3")
                      .arg(d.year(), 4, 10, QChar(u'0'))
                      .arg(d.month(), 2, 10, QChar(u'0'))
                      .arg(d.day(), 2, 10, QChar(u'0'));
    const QTime t = value.time();
    if (t.isValid() && t != QTime(0, 0))
        out += QStringLiteral(" %1:%2:%3")
                   .arg(t.hour(), 2, 10, QChar(u'0'))
                   .arg(t.minute(), 2, 10, QChar(u'0'))
                   .arg(t.second(), 2, 10, QChar(u'0'));
    return out;
}

std::optional<QDateTime> readIsoDateText(QStringView text)
{
    auto digits = [&](qsizetype from, qsizetype count, int* out) {
        if (from + count > text.size())
            return false;
        int v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    int y, mo, d;
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-' || !digits(0, 4, &y) || !digits(5, 2, &mo)
        || !digits(8, 2, &d))
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    if (text.size() == 10)
        return QDateTime(date, QTime(0, 0));
    int h, mi, s = 0, ms = 0;
    if (text.size() < 16 || (text[10] != u' ' && text[10] != u'T') || text[13] != u':' || !digits(11, 2, &h)
        || !digits(14, 2, &mi))
        return std::nullopt;
    if (text.size() >= 19 && text[16] == u':' && !digits(17, 2, &s))
        return std::nullopt;
    if (text.size() >= 23 && text[19] == u'.')
        digits(20, 3, &ms);
    const QTime time(h, mi, s, ms);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

}  // namespace zentra::db
