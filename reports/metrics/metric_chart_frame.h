#pragma once
// The chart of one metric over a period: its values as bars labelled by month (coloured by
// their status, or beside a record's comparison bars), the target gauge when the metric
// has a target, and buttons that move the period back and forward by 372 days. The data
// comes from the server's "GetMetricGraph" through `request`, asked again at each drawing.

#include "reports/metrics/metric_view_data.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace zentra {

class MetricGauge;

// Sends a metric event with its argument block (0 session key, 1 event, 2 "synch", ...) and
// returns the reply, or none.
using MetricRequest = std::function<CommandReply(const QStringList& arguments)>;

struct MetricChartSubject {
    QString metric, relation, record, external;
};

class MetricChartFrame : public QWidget {
public:
    MetricChartFrame(MetricRequest request, QString sessionKey, QWidget* parent = nullptr);

    const MetricChartSubject& subject() const { return m_subject; }
    void setSubject(const MetricChartSubject& subject) { m_subject = subject; }
    const MetricChartPeriod& period() const { return m_period; }
    const MetricChartView& chart() const { return m_chart; }

    // Draws the subject's chart over `period` (invalid dates: the default period); nothing
    // for a subject without a metric or with metric "0".
    void draw(const MetricChartPeriod& period = {});
    // Who moves the period when a button is pressed: by default this chart alone.
    std::function<void(const MetricChartPeriod& moved)> periodMoved;

    // The chart view (a QChartView of the chart module).
    QWidget* chartView() const { return m_view; }
    MetricGauge* gauge() const { return m_gauge; }

private:
    void move(bool forward);

    MetricRequest m_request;
    QString m_sessionKey;
    MetricChartSubject m_subject;
    MetricChartPeriod m_period;
    MetricChartView m_chart;
    QWidget* m_view;
    QWidget* m_gaugePanel;
    MetricGauge* m_gauge;
    QLabel* m_message;
};

}  // namespace zentra
