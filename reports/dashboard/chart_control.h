#pragma once
// The control that draws a dashboard chart (dashboard_chart.h) on a form: line, bar,
// horizontal bar and pie charts through the chart module, the Gantt chart painted here (Qt Charts has
// none): one row per run of bars with the same label, the label in the row's colour to the
// left of the bars, days along the top.

#include "platform/ui/control.h"
#include "reports/dashboard/dashboard_chart.h"

namespace zentra {

class TDashboardChart : public TGraphicControl {
    ZENTRA_CLASS
public:
    explicit TDashboardChart(TComponent* owner);

    const dashboard::DashboardChart& Chart() const { return m_chart; }
    void SetChart(dashboard::DashboardChart chart);

    // Qt Charts draws only where widgets may live (a QApplication, its thread); elsewhere
    // the control shows the chart's title in a frame.
    void Paint(TCanvas& canvas) override;

private:
    dashboard::DashboardChart m_chart;
};

}  // namespace zentra
