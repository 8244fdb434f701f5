#include "reports/dashboard/chart_control.h"

#include "platform/ui/canvas.h"
#include "reports/dashboard/gantt_painter.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QThread>
#include <QValueAxis>

namespace zentra {

namespace {

using dashboard::ChartKind;
using dashboard::DashboardChart;

// A series the answer gives no colour takes the dashboard's light blue.
const QColor kDefaultSeriesColour(128, 176, 255);

bool chartsCanDraw()
{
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
void addAxes(QChart& chart, const DashboardChart& data, const QList<QAbstractSeries*>& series, bool horizontal)
{
    auto* labels = new QBarCategoryAxis;
    labels->append(data.labels);
    labels->setTitleText(data.bottomAxisTitle);
    labels->setTitleFont(axisFont());
    auto* values = new QValueAxis;
    values->setTitleText(data.leftAxisTitle);
    values->setTitleFont(axisFont());
    chart.addAxis(labels, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart.addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    for (QAbstractSeries* s : series) {
        s->attachAxis(labels);
        s->attachAxis(values);
    }
    // Round steps once the axis has the series' range.
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%g"));
}

void addBars(QChart& chart, const DashboardChart& data, bool horizontal)
{
    QAbstractBarSeries* bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                          : static_cast<QAbstractBarSeries*>(new QBarSeries);
    for (size_t s = 0; s < data.series.size(); ++s) {
        auto* set = new QBarSet(seriesName(data, s));
        set->setColor(colourOf(data.series[s]));
        set->setBorderColor(Qt::black);
        for (double value : data.series[s].values)
            *set << value;
        bars->append(set);
    }
    chart.addSeries(bars);
    addAxes(chart, data, {bars}, horizontal);
}

void addLines(QChart& chart, const DashboardChart& data)
{
    QList<QAbstractSeries*> all;
    for (size_t s = 0; s < data.series.size(); ++s) {
        auto* line = new QLineSeries;
        line->setName(seriesName(data, s));
        line->setColor(colourOf(data.series[s]));
        line->setPointsVisible(true);
        for (size_t i = 0; i < data.series[s].values.size(); ++i)
            line->append(double(i), data.series[s].values[i]);
        chart.addSeries(line);
        all << line;
    }
    addAxes(chart, data, all, false);
}

// Every series a pie of its own, side by side; the slices take the chart's colours and the
// points' labels.
void addPies(QChart& chart, const DashboardChart& data)
{
    const double n = double(data.series.size());
    for (size_t s = 0; s < data.series.size(); ++s) {
        auto* pie = new QPieSeries;
        pie->setName(seriesName(data, s));
        for (size_t i = 0; i < data.series[s].values.size(); ++i)
            pie->append(data.labels.value(qsizetype(i)), data.series[s].values[i]);
        pie->setLabelsVisible(data.series[s].values.size() <= 20);
        pie->setHorizontalPosition((double(s) + 0.5) / n);
        pie->setPieSize(0.8 / n);
        chart.addSeries(pie);
    }
}

void paintWithCharts(QPainter& painter, const QRectF& area, const DashboardChart& data)
{
    // The chart lives for one paint: a scene renders it onto the canvas's painter.
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    chart->setGeometry(area);
    chart->setBackgroundRoundness(0);
    chart->setTitle(data.title);
    QFont titleFont;
    titleFont.setPointSize(16);
    chart->setTitleFont(titleFont);
    chart->legend()->setVisible(data.showLegend);
    switch (data.kind) {
    case ChartKind::Line: addLines(*chart, data); break;
    case ChartKind::Bar: addBars(*chart, data, false); break;
    case ChartKind::HorizontalBar: addBars(*chart, data, true); break;
    case ChartKind::Pie: addPies(*chart, data); break;
    case ChartKind::Gantt: break;
    }
    scene.setSceneRect(area);
    // The chart lays itself out when its posted layout request is handled: render only
    // after the title, legend and axes have their places.
    if (QGraphicsLayout* layout = chart->layout())
        layout->activate();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, area, scene.sceneRect());
    painter.restore();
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
    canvas.FillRect(r);
    if (!m_chart.draw)
        return;
    const QRectF area(0, 0, Width(), Height());
    if (m_chart.kind == ChartKind::Gantt) {
        PaintGantt(*canvas.Painter(), area, m_chart);
        return;
    }
    if (!chartsCanDraw()) {
        canvas.Brush()->SetColor(clGray);
        canvas.FrameRect(r);
        TRect box = r;
        canvas.Brush()->SetStyle(bsClear);
        canvas.DrawText(m_chart.title, box, dtCenter | dtSingleLine | dtNoPrefix);
        canvas.Brush()->SetStyle(bsSolid);
        return;
    }
    paintWithCharts(*canvas.Painter(), area, m_chart);
}

}  // namespace zentra
