/*
 * Works out from a label and the last period's end whether the next period is over by today, and
 * its bounds. The label is parsed to a unit and a count, the start date is moved to the end of a
 * calendar unit, and that end is compared with today. An unknown label or a missing start date
 * gives a period that has not ended.
 */
#include "workflow/metric_periods.h"

#include <QRegularExpression>

namespace zentra {

namespace {

enum class Unit { None, Day, Week, Month, Year };

struct Label {
    Unit unit = Unit::None;
    int count = 0;
};

// Singular and plural must agree with the count: "1 Month" and "3 Months" are read, "3 Month" is
// not. Months take 1, 2, 3, 4 or 6, and weeks only "1 Week" and "2 Week".
Label parse(const QString& label)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d) (Day|Week|Months?|Years?)$"));
    const QRegularExpressionMatch m = pattern.match(label.trimmed());
    if (!m.hasMatch())
        return {};
    const int n = m.captured(1).toInt();
    const QString unit = m.captured(2);
    if (unit == u"Day")
        return n == 1 ? Label{Unit::Day, 1} : Label{};
    if (unit == u"Week")
        return n == 1 || n == 2 ? Label{Unit::Week, n} : Label{};
    if (unit.startsWith(u"Month"))
        return (n == 1) == (unit == u"Month") && QStringLiteral("12346").contains(QString::number(n))
                   ? Label{Unit::Month, n}
                   : Label{};
    return (n == 1) == (unit == u"Year") && n >= 1 && n <= 5 ? Label{Unit::Year, n} : Label{};
}

int isoWeek(const QDate& date)
{
    return date.weekNumber();
}

QDate endOfUnit(Unit unit, const QDate& date)
{
    switch (unit) {
    case Unit::Week: return date.addDays(7 - date.dayOfWeek());
    case Unit::Month: return QDate(date.year(), date.month(), date.daysInMonth());
    case Unit::Year: return QDate(date.year(), 12, 31);
    default: return date;
    }
}

bool sameUnit(Unit unit, const QDate& a, const QDate& b)
{
    switch (unit) {
    case Unit::Day: return a.day() == b.day();
    case Unit::Week: return a.month() == b.month() && isoWeek(a) == isoWeek(b);
    case Unit::Month: return a.month() == b.month() && a.year() == b.year();
    case Unit::Year: return a.year() == b.year();
    default: return true;
    }
}

}  // namespace

// With "3 Months" and a last end of 31 March, a month's end, the period ends on the last day of
// the month holding 3 April, so 30 April. With a last end of 15 March it ends on 31 March and its
// start moves back to 12 March.
MetricPeriod MetricPeriods(const QString& label, const QDate& first, const QDate& last, const QDate& today)
{
    const Label l = parse(label);
    MetricPeriod period;
    period.start = last.isValid() ? last : first;
    if (l.unit == Unit::None || !period.start.isValid() || sameUnit(l.unit, today, period.start))
        return period;
    const QDate s = period.start;
    if (l.unit == Unit::Day) {
        period.end = s.addDays(1);
    } else if (endOfUnit(l.unit, s) == s) {
        period.end = endOfUnit(l.unit, s.addDays(l.count));
    } else {
        period.end = endOfUnit(l.unit, s);
        period.start = s.addDays(-l.count);
    }
    // A period that has not reached its end yet waits for it.
    period.ended = today >= period.end;
    if (!period.ended)
        period.end = QDate();
    return period;
}

}  // namespace zentra
