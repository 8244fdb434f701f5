#include "forms/shape_chart.h"

#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalStackedBarSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QThread>
#include <QValueAxis>

#include <algorithm>

namespace zentra {

namespace {

bool chartsCanDraw()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// A category axis of the points' labels and a value axis, attached to the series.
void addAxes(QChart& chart, QAbstractSeries* series, const QStringList& labels, Qt::Alignment categories,
             Qt::Alignment values, const TChartLook& look)
{
    auto* axis = new QBarCategoryAxis;
    axis->append(labels);
    chart.addAxis(axis, categories);
    series->attachAxis(axis);
    auto* valueAxis = new QValueAxis;
    chart.addAxis(valueAxis, values);
    series->attachAxis(valueAxis);
    if (look.Range && look.Range->first < look.Range->second)
        valueAxis->setRange(look.Range->first, look.Range->second);
}

// The pen and the marks a look asks of a set of bars.
void styleBars(QBarSet& set, QAbstractBarSeries& series, const TChartLook& look)
{
    if (look.Pen)
        set.setBorderColor(ToQColor(*look.Pen));
    if (look.Marks) {
        series.setLabelsVisible(*look.Marks);
        set.setLabelColor(Qt::black);
    }
}

// A Gantt chart as stacked horizontal bars, one row per task: an invisible bar up to the
// start, the task's bar from start to end.
void addGantt(QChart& chart, const std::vector<TChartPoint>& points, const TChartLook& look)
{
    auto* series = new QHorizontalStackedBarSeries;
    auto* before = new QBarSet(QString());
    auto* task = new QBarSet(QStringLiteral("Gantt"));
    before->setColor(Qt::transparent);
    before->setBorderColor(Qt::transparent);
    QStringList labels;
    for (const TChartPoint& point : points) {
        *before << point.start;
        *task << std::max(point.value - point.start, 0.0);
        labels << point.label;
    }
    series->append(before);
    series->append(task);
    styleBars(*task, *series, look);
    chart.addSeries(series);
    addAxes(chart, series, labels, Qt::AlignLeft, Qt::AlignBottom, look);
}

void addSeries(QChart& chart, TChartKind kind, const std::vector<TChartPoint>& points, const TChartLook& look)
{
    switch (kind) {
    case TChartKind::Pie: {
        auto* series = new QPieSeries;
        for (const TChartPoint& point : points)
            series->append(point.label, point.value);
        series->setLabelsVisible(look.Marks.value_or(true));
        if (look.Pen)
            for (QPieSlice* slice : series->slices())
                slice->setBorderColor(ToQColor(*look.Pen));
        chart.addSeries(series);
        break;
    }
    case TChartKind::Bar: {
        auto* series = new QBarSeries;
        auto* set = new QBarSet(QString());
        QStringList labels;
        for (const TChartPoint& point : points) {
            *set << point.value;
            labels << point.label;
        }
        series->append(set);
        styleBars(*set, *series, look);
        chart.addSeries(series);
        addAxes(chart, series, labels, Qt::AlignBottom, Qt::AlignLeft, look);
        break;
    }
    case TChartKind::Gantt: addGantt(chart, points, look); break;
    }
}

}  // namespace

std::vector<TChartPoint> ChartPointsOf(const QString& text, TChartKind kind)
{
    std::vector<TChartPoint> points;
    for (const QString& item : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals <= 0)
            continue;
        TChartPoint point{item.left(equals).trimmed()};
        const QString value = item.mid(equals + 1).trimmed();
        bool ok = false;
        if (kind == TChartKind::Gantt) {
            const QStringList ends = value.split(u':');
            bool okEnd = false;
            if (ends.size() == 2) {
                point.start = ends[0].toDouble(&ok);
                point.value = ends[1].toDouble(&okEnd);
            }
            ok = ok && okEnd;
        } else {
            point.value = value.toDouble(&ok);
        }
        if (ok)
            points.push_back(point);
    }
    return points;
}

const TClassInfo* TChart1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TChart1, TGraphicControl>("TChart1", [](PropBuilder<TChart1>&) {});
    return info;
}

TChart1::TChart1(TComponent* owner, TChartKind kind) : TGraphicControl(owner), m_kind(kind)
{
    SetColor(clWhite);
}

void TChart1::Paint(TCanvas& canvas)
{
    const TRect r = Bounds(0, 0, Width(), Height());
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(r);
    if (!chartsCanDraw()) {
        canvas.Brush()->SetColor(clGray);
        canvas.FrameRect(r);
        TRect box = r;
        canvas.Brush()->SetStyle(bsClear);
        canvas.DrawText(SeriesName, box, dtCenter | dtSingleLine | dtNoPrefix);
        canvas.Brush()->SetStyle(bsSolid);
        return;
    }
    // The chart lives for one paint: a scene renders it onto the canvas's painter.
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    chart->setGeometry(0, 0, Width(), Height());
    const TChartLook look = Look();
    chart->legend()->setVisible(look.Legend.value_or(m_kind == TChartKind::Pie));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    if (!look.Title.isEmpty()) {
        chart->setTitle(look.Title);
        chart->setTitleBrush(ToQColor(look.TitleColor));
    }
    if (look.Wall) {
        chart->setPlotAreaBackgroundBrush(ToQColor(*look.Wall));
        chart->setPlotAreaBackgroundVisible(true);
    }
    addSeries(*chart, m_kind, ChartPointsOf(Text(), m_kind), look);
    // Axes, labels, the title and the legend are placed by the chart's layout, which would
    // run from the event loop after this paint: it runs now.
    if (QGraphicsLayout* layout = chart->layout())
        layout->activate();
    scene.setSceneRect(0, 0, Width(), Height());
    QPainter& p = *canvas.Painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    scene.render(&p, QRectF(0, 0, Width(), Height()), scene.sceneRect());
    p.restore();
}

}  // namespace zentra
