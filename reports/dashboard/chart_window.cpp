/*
 * A form filled by a single chart control; Draw titles the window and hands the chart on, and may
 * be called again to replace it.
 */
#include "reports/dashboard/chart_window.h"

#include "reports/dashboard/chart_control.h"

namespace zentra {

const TClassInfo* TDashboardChartWindow::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TDashboardChartWindow, TForm>("TDashboardChartWindow", [](PropBuilder<TDashboardChartWindow>&) {});
    return info;
}

TDashboardChartWindow::TDashboardChartWindow(TComponent* owner) : TForm(owner), m_chart(new TDashboardChart(this))
{
    SetName(QStringLiteral("DashboardChart"));
    // In front of the dashboard (the window it was asked from), centred on it.
    SetPosition(poOwnerFormCenter);
    // Only the size matters here, as the position comes from the owner form.
    SetBounds(0, 0, 800, 520);
    m_chart->SetName(QStringLiteral("Chart"));
    m_chart->SetParent(this);
    m_chart->SetAlign(alClient);
    OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
}

void TDashboardChartWindow::Draw(dashboard::DashboardChart chart)
{
    // The title must be read before the next line moves the chart away.
    SetCaption(chart.title);
    m_chart->SetChart(std::move(chart));
}

}  // namespace zentra
