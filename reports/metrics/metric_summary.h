#pragma once
// The metrics summary an expert draws: the window "Metrics" asks a named expert agent
// "SUMMARY" with the caller's values and lists the rows of its answer (a caption, a value
// and a unit each). A row opens into the dashboard chart its answer describes, below it or
// in a window of its own; a row whose answer allows no opening says so instead.

#include "reports/dashboard/expert_chart.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace zentra {

class ScriptEngine;
class TDashboardChart;
class TZThread;

struct MetricSummaryRow {
    QString caption;
    QString value;
    QString unit;
    DashboardSettings chart;  // the expert, its function and parameters for the row's chart
};

struct MetricSummary {
    QString caption;  // the window's caption; empty keeps "Metrics"
    std::vector<MetricSummaryRow> rows;
};

// The values the expert is asked with: "SUMMARY", then the first eight of the caller's.
QStringList MetricSummaryQuestion(const QStringList& values);

// The answer's variables, read by name and element: "window_caption", "lab_count" rows of
// "lab_caption", "val_caption", "val_unit" and the chart settings. A count that is no
// number gives no rows.
MetricSummary ReadMetricSummary(const std::function<QString(const QString&, int)>& variable, const QString& expert);

class MetricSummaryDashboard : public QWidget {
public:
    MetricSummaryDashboard(ScriptEngine& engine, TZThread& session, QWidget* parent = nullptr);

    // Asks the expert "SUMMARY" with the values and lists the rows of its answer.
    void Configure(const QString& expert, const QStringList& values);

    QTreeWidget* list() const { return m_list; }
    const MetricSummary& summary() const { return m_summary; }
    // The chart below a row once the row has been opened, else none.
    TDashboardChart* chartOf(int row) const;

private:
    void fill(const MetricSummary& summary);
    void open(QTreeWidgetItem* item);
    void fitColumns();
    bool eventFilter(QObject* watched, QEvent* event) override;

    ScriptEngine& m_engine;
    TZThread& m_session;
    MetricSummary m_summary;
    QTreeWidget* m_list;
};

// The window "Metrics" over an expert's summary.
QWidget* OpenMetricSummaryWindow(ScriptEngine& engine, TZThread& session, const QString& expert,
                                 const QStringList& values);

}  // namespace zentra
