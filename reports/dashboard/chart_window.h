#pragma once
// A dashboard chart in a window of its own, as "OpenChart" opens it: the chart fills the
// window, whose caption is the chart's title. The window frees itself when closed.

#include "platform/ui/forms.h"
#include "reports/dashboard/dashboard_chart.h"

namespace zentra {

class TDashboardChart;

class TDashboardChartWindow : public TForm {
    ZENTRA_CLASS
public:
    explicit TDashboardChartWindow(TComponent* owner);
    TDashboardChart* Chart() const { return m_chart; }
    void Draw(dashboard::DashboardChart chart);

private:
    TDashboardChart* m_chart;
};

}  // namespace zentra
