#pragma once
// The measuring and target periods of metrics: whether a period has ended since the last
// one, and where it ends. Labels name a count and a unit ("1 Day", "2 Week", "3 Months",
// "5 Years"); the count moves dates by that many days, not by weeks, months or years,
// which the stored periods of existing applications depend on. Weeks run Monday to Sunday
// and are numbered by ISO 8601.

#include <QDate>
#include <QString>

namespace zentra {

struct MetricPeriod {
    bool ended = false;  // a new period has ended by `today`
    QDate start;         // the period's lower bound (exclusive); may lie before the last end
    QDate end;           // its last day (inclusive); invalid unless `ended`
};

// `last` is the end of the last measured period, invalid before the first (then `first`,
// the start date of the first period, is used). Any label not listed above never ends.
MetricPeriod MetricPeriods(const QString& label, const QDate& first, const QDate& last, const QDate& today);

}  // namespace zentra
