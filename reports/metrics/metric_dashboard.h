#pragma once
// The metric dashboard: a list of metrics whose rows fold open. Each row shows a metric's
// title, description or values, unit, target, a progress bar of the share of the target
// and a status light; opening it draws the metric's chart below it, or, for a metric with
// an external grouping, a nested list of its values per external record. Filled from the
// server's "GetMetricData" in one of its four listings; each load replaces every row,
// chart and nested list.

#include "reports/metrics/metric_chart_frame.h"

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace zentra {

// The height of a row of the metrics' lists (the dashboard's and an expert's summary).
constexpr int kMetricRowHeight = 28;

class TZThread;

class MetricDashboard : public QWidget {
public:
    MetricDashboard(MetricRequest request, TZThread& session, QWidget* parent = nullptr);

    // Data mode, two settings read by nobody, table name, record id, metric key; fewer
    // than six values raise zentra::Exception. Loads the rows.
    void Configure(const QStringList& values);

    QTreeWidget* list() const { return m_list; }
    MetricDataMode mode() const { return m_mode; }
    int rowCount() const { return int(m_rows.size()); }
    const std::vector<MetricRowView>& rows() const { return m_rows; }
    // The chart or nested dashboard of a row once it has been opened, else none.
    MetricChartFrame* chartOf(int row) const;
    MetricDashboard* nestedOf(int row) const;

private:
    void load();
    void open(QTreeWidgetItem* item);
    void moveEveryChart(const MetricChartPeriod& period);
    std::vector<MetricRowView> analyticRows(const MetricVariables& reply);

    MetricRequest m_request;
    TZThread& m_session;
    MetricDataMode m_mode = MetricDataMode::All;
    QString m_table, m_record, m_metric;
    std::vector<MetricRowView> m_rows;
    QTreeWidget* m_list;
};

// The window "Metrics" of the OpenMetrics built-in, holding one dashboard.
QWidget* OpenMetricsWindow(MetricRequest request, TZThread& session, const QStringList& values);

// The request of the program: the event sent to the application's server agent.
MetricRequest ServerAgentMetricRequest(TZThread& session);

}  // namespace zentra
