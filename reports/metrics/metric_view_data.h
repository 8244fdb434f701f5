#pragma once
// What the metric dashboard and chart show, worked out from the variables of the server's
// replies (metric_events.h) before any widget draws it: the texts and marks of each
// dashboard row with what its detail row opens into, and a chart's bars, comparison bars,
// axis texts and target gauge. Numbers arrive as marked number texts; a missing or
// unreadable one counts as 0.

#include "comm/command_reply.h"
#include "reports/metrics/metric_queries.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zentra {

// The variables of a "return_info" reply, by name and element index; a missing one is empty.
class MetricVariables {
public:
    MetricVariables() = default;
    explicit MetricVariables(const TCommand& reply);

    QString text(const QString& name, int index = 0) const { return m_values.value({name, index}); }
    bool has(const QString& name, int index = 0) const { return m_values.contains({name, index}); }
    double number(const QString& name, int index = 0) const;

private:
    QHash<QPair<QString, int>, QString> m_values;
};

// A number in a field of at least ten characters with `decimals` decimals, the
// application's decimal separator.
QString MetricNumberText(double value, int decimals);

// The colour of a value's status, one for the status light and the chart's bars alike:
// "1" (a score above 66) green, "2" (33 to 66) yellow, "3" (below 33) red; none for any
// other status (no value).
std::optional<QColor> MetricStatusColour(const QString& status);

// One data row of the dashboard and what its detail row holds.
struct MetricRowView {
    QStringList columns;                         // columns 1 to 5: title, description or values, unit, target
    std::optional<double> progress;              // column 6: share of the target, when the metric has one
    std::optional<QColor> status;                // column 7: the status light, when the share is above 0
    bool nested = false;                         // the detail row opens into the values per external record
    QString metric, relation, record, external;  // what the detail row's chart or nested list shows
};

// The dashboard's column captions in its mode (column 7 has none).
QStringList MetricDashboardCaptions(MetricDataMode mode);

// The rows of a GetMetricData reply; in the analytic mode `titles` gives each external
// record's title and `ownValues` the value recorded for the external record itself.
std::vector<MetricRowView> MetricDashboardRows(const MetricVariables& reply, MetricDataMode mode,
                                               const QString& recordId,
                                               const std::function<QString(const QString& external)>& titles = {},
                                               const std::function<double(int row)>& ownValues = {});

// A chart drawn from a GetMetricGraph reply.
struct MetricChartView {
    QString title, xAxis, yAxis;
    struct Bar {
        QString label;                // the month of the value, "MM"
        std::optional<double> value;  // none for a missing value: no bar, the place kept
        QColor colour;
    };
    std::vector<Bar> bars, comparison;
    bool gauge = false;       // shown when the metric has a target other than 0
    double gaugePercent = 0;  // the share of the target, 0 to 100
    QString gaugeValue, gaugeUnit;
};

// The most bars a chart draws; a reply with more is refused with a message.
inline constexpr int kMetricChartMaxBars = 1000;

// `from` and `to` are the period's date texts shown on the x axis; raises
// zentra::Exception for more bars than a chart draws.
MetricChartView MetricChartOf(const MetricVariables& reply, const QString& from, const QString& to, bool compared);

// A period of 372 days moved back (its start becomes its end) or forward.
inline constexpr int kMetricPeriodDays = 372;
struct MetricChartPeriod {
    QDate from, to;
};
MetricChartPeriod MovedMetricPeriod(const MetricChartPeriod& period, bool forward);
// The default period: the 372 days up to `today`.
MetricChartPeriod DefaultMetricPeriod(const QDate& today);

}  // namespace zentra
