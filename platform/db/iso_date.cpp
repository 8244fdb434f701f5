/*
 * Converts between day numbers, date-and-time pairs and ISO texts, and reads date literals in the
 * application's short format. Both ISO readers, for UTF-8 and for UTF-16, wrap their input in a
 * small adapter and share one template parser. Negative day numbers keep a positive time of day
 * throughout: the time moves the number away from zero.
 */
#include "platform/db/iso_date.h"

#include "platform/base/day_number.h"
#include "platform/format/date_text.h"

#include <cmath>

namespace zentra::db {

DateParts datePartsOf(double dayNumber)
{
    // As day_number.h splits a day number, without building a QDateTime.
    qint64 days = qint64(std::trunc(dayNumber));
    qint64 msecs = std::llround(std::fabs(dayNumber - double(days)) * daynum::kMsecsPerDay);
    // Rounding can yield a full day of milliseconds, which QTime cannot hold, so it is carried to
    // the next whole day away from zero: 1.9999999999 becomes day 2 at midnight.
    if (msecs >= daynum::kMsecsPerDay) {
        msecs -= daynum::kMsecsPerDay;
        days += dayNumber >= 0 ? 1 : -1;
    }
    return {daynum::origin().addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs))};
}

QString isoDateText(const DateParts& value)
{
    const QDate d = value.date;
    QString out = QStringLiteral("%1-%2-%3")
                      .arg(d.year(), 4, 10, QChar(u'0'))
                      .arg(d.month(), 2, 10, QChar(u'0'))
                      .arg(d.day(), 2, 10, QChar(u'0'));
    const QTime t = value.time;
    // Milliseconds are dropped, and an invalid time leaves the date alone.
    if (t.isValid() && t != QTime(0, 0))
        out += QStringLiteral(" %1:%2:%3")
                   .arg(t.hour(), 2, 10, QChar(u'0'))
                   .arg(t.minute(), 2, 10, QChar(u'0'))
                   .arg(t.second(), 2, 10, QChar(u'0'));
    return out;
}

QString isoDateText(const QDateTime& value)
{
    return isoDateText(DateParts{value.date(), value.time()});
}

namespace {

template <typename Text>
std::optional<DateParts> isoParts(const Text& text)
{
    const qsizetype size = qsizetype(text.size());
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
    // The length test must come first, because the separators are read without a bounds check.
    if (size < 10 || at(4) != u'-' || at(7) != u'-' || !digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d))
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    if (size == 10)
        return DateParts{date, QTime(0, 0)};
    int h, mi, s = 0, ms = 0;
    // Hours and minutes are required together, so a text of 11 to 15 characters is refused; 16
    // characters give zero seconds.
    if (size < 16 || (at(10) != u' ' && at(10) != u'T') || at(13) != u':' || !digits(11, 2, &h) || !digits(14, 2, &mi))
        return std::nullopt;
    if (size >= 19 && at(16) == u':' && !digits(17, 2, &s))
        return std::nullopt;
    // A failed read leaves ms at 0, since digits stores its result after the last digit has
    // passed.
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
    // Mirrors datePartsOf: day 2 at 06:00 gives 2.25, day -2 at 06:00 gives -2.25.
    return days >= 0 ? days + fraction : days - fraction;
}

std::optional<DateParts> readIsoDateParts(std::string_view utf8)
{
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

std::optional<double> readDateLiteral(const QString& text, const FormatSettings& settings)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    const QString date = blank < 0 ? t : t.left(blank);
    // Only a whole date: "12/05" could as well be a code.
    if (date.count(settings.dateSeparator) != 2)
        return std::nullopt;
    double day = 0, time = 0;
    if (!TryStrToDate(date, day, settings))
        return std::nullopt;
    // A blank followed by text that is no time rejects the whole literal, not just its time.
    if (blank >= 0 && !TryStrToTime(t.mid(blank + 1).trimmed(), time, settings))
        return std::nullopt;
    return day >= 0 ? day + time : day - time;
}

}  // namespace zentra::db
