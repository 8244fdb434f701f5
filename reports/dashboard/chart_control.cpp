/*
 * Draws one stored chart onto the control's canvas. SetChart replaces the data and asks for a
 * repaint; Paint clears the background and then chooses between nothing, the Gantt painter, a
 * framed title and the chart module. For the module, paintWithCharts translates the data into a
 * ChartSpec, with one helper per kind adding the series, and the bar and line helpers sharing
 * addAxes. The data is only read while painting, so repeated paints start from the same state.
 */
#include "reports/dashboard/chart_control.h"

#include "platform/ui/canvas.h"
#include "platform/ui/chart_module.h"
#include "reports/dashboard/gantt_painter.h"

#include <QApplication>
#include <QPainter>
#include <QThread>

namespace zentra {

namespace {

using dashboard::ChartKind;
using dashboard::DashboardChart;

// A series the answer gives no colour takes the dashboard's light blue.
const QColor kDefaultSeriesColour(128, 176, 255);

bool chartsCanDraw()
{
    // The cast gives null both when there is no application object and when it is not a
    // QApplication, so either case means no charts.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

QColor colourOf(const dashboard::ChartSeries& series)
{
    return series.color.isValid() ? series.color : kDefaultSeriesColour;
}

QString seriesName(const DashboardChart& data, size_t s)
{
    const QString& name = data.series[s].name;
    // Unnamed series are numbered from 1: index 0 becomes "Series 1".
    return name.isEmpty() ? QStringLiteral("Series %1").arg(s + 1) : name;
}

QFont axisFont()
{
    QFont font;
    font.setPointSize(14);
    font.setBold(true);
    return font;
}

// The labels' axis and a value axis, titled, on the sides the kind puts them.
void addAxes(ChartSpec& chart, const DashboardChart& data, bool horizontal)
{
    // The titles go with the meaning of the axis, not its side: bottomAxisTitle belongs to the
    // labels, so for horizontal bars it appears on the left, and leftAxisTitle at the bottom.
    chart.axes.push_back({.side = horizontal ? Qt::AlignLeft : Qt::AlignBottom,
                          .categories = data.labels,
                          .title = data.bottomAxisTitle,
                          .titleFont = axisFont()});
    // Round steps once the axis has the series' range.
    chart.axes.push_back({.side = horizontal ? Qt::AlignBottom : Qt::AlignLeft,
                          .title = data.leftAxisTitle,
                          .titleFont = axisFont(),
                          .niceNumbers = true,
                          .labelFormat = QStringLiteral("%g")});
}

void addBars(ChartSpec& chart, const DashboardChart& data, bool horizontal)
{
    // One chart series holds a set per data series, which groups the bars under their shared
    // label. Lines differ: there each data series becomes a chart series.
    ChartSeries bars{horizontal ? ChartSeries::HorizontalBar : ChartSeries::Bar};
    for (size_t s = 0; s < data.series.size(); ++s)
        bars.sets.push_back({seriesName(data, s), data.series[s].values, colourOf(data.series[s]), Qt::black});
    chart.series.push_back(std::move(bars));
    addAxes(chart, data, horizontal);
}

void addLines(ChartSpec& chart, const DashboardChart& data)
{
    for (size_t s = 0; s < data.series.size(); ++s) {
        ChartSeries line{ChartSeries::Line, seriesName(data, s)};
        line.color = colourOf(data.series[s]);
        line.pointsVisible = true;
        // The x value is the point's index, so points meet their labels by position and not by any
        // value in the data.
        for (size_t i = 0; i < data.series[s].values.size(); ++i)
            line.points.emplace_back(double(i), data.series[s].values[i]);
        chart.series.push_back(std::move(line));
    }
    addAxes(chart, data, false);
}

// Every series a pie of its own, side by side; the slices take the chart's colours and the
// points' labels.
void addPies(ChartSpec& chart, const DashboardChart& data)
{
    // With no series this is 0, but the loop that divides by it does not run then.
    const double n = double(data.series.size());
    for (size_t s = 0; s < data.series.size(); ++s) {
        ChartSeries pie{ChartSeries::Pie, seriesName(data, s)};
        for (size_t i = 0; i < data.series[s].values.size(); ++i)
            pie.slices.emplace_back(data.labels.value(qsizetype(i)), data.series[s].values[i]);
        // Beyond 20 slices the labels are left out.
        pie.labelsVisible = data.series[s].values.size() <= 20;
        // Centre and size are fractions of the chart. Each pie has a slot of 1 / n and fills 0.8
        // of it: two series give centres 0.25 and 0.75 with size 0.4 in slots of 0.5.
        pie.pieCentreX = (double(s) + 0.5) / n;
        pie.pieSize = 0.8 / n;
        chart.series.push_back(std::move(pie));
    }
}

void paintWithCharts(QPainter& painter, const QRectF& area, const DashboardChart& data)
{
    ChartSpec chart;
    chart.backgroundRoundness = 0;
    chart.title = data.title;
    chart.titlePointSize = 16;
    chart.legend = data.showLegend;
    switch (data.kind) {
    case ChartKind::Line: addLines(chart, data); break;
    case ChartKind::Bar: addBars(chart, data, false); break;
    case ChartKind::HorizontalBar: addBars(chart, data, true); break;
    case ChartKind::Pie: addPies(chart, data); break;
    // Paint handles this kind before it gets here; the case completes the switch.
    case ChartKind::Gantt: break;
    }
    Charts().Paint(chart, painter, area);
}

}  // namespace

const TClassInfo* TDashboardChart::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TDashboardChart, TGraphicControl>("TDashboardChart", [](PropBuilder<TDashboardChart>&) {});
    return info;
}

TDashboardChart::TDashboardChart(TComponent* owner) : TGraphicControl(owner)
{
    SetColor(clWhite);
}

void TDashboardChart::SetChart(dashboard::DashboardChart chart)
{
    m_chart = std::move(chart);
    Invalidate();
}

void TDashboardChart::Paint(TCanvas& canvas)
{
    const TRect r = Bounds(0, 0, Width(), Height());
    canvas.Brush()->SetColor(Color());
    // Filled before the draw test, so a chart that is not to be drawn still leaves a clean
    // background in the control's colour.
    canvas.FillRect(r);
    if (!m_chart.draw)
        return;
    const QRectF area(0, 0, Width(), Height());
    // Tested before chartsCanDraw because the Gantt chart does not go through the chart module, so
    // its limits do not apply.
    if (m_chart.kind == ChartKind::Gantt) {
        PaintGantt(*canvas.Painter(), area, m_chart);
        return;
    }
    if (!chartsCanDraw()) {
        canvas.Brush()->SetColor(clGray);
        canvas.FrameRect(r);
        TRect box = r;
        // Cleared so the title is written without a filled background, and set back to solid
        // afterwards because the brush keeps its style for later drawing.
        canvas.Brush()->SetStyle(bsClear);
        canvas.DrawText(m_chart.title, box, dtCenter | dtSingleLine | dtNoPrefix);
        canvas.Brush()->SetStyle(bsSolid);
        return;
    }
    paintWithCharts(*canvas.Painter(), area, m_chart);
}

}  // namespace zentra
