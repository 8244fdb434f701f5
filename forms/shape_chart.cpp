/*
 * Turns a control's text into one chart and paints it. On a paint, the text is parsed into points,
 * the points and the look become a ChartSpec with one series and, for bar and Gantt charts, two
 * axes, and the chart module draws that spec on the canvas. The parsed points are not kept between
 * paints, so there is no cache to refresh when the text or kind changes. Where widgets cannot be
 * used, painting stops early with a framed name.
 */
#include "forms/shape_chart.h"

#include "platform/ui/canvas.h"
#include "platform/ui/chart_module.h"
#include "platform/ui/graphics.h"

#include <QApplication>
#include <QThread>

#include <algorithm>

namespace zentra {

namespace {

// The cast gives null when there is no application object or it is not a QApplication, so a
// console process takes the fallback in Paint.
bool chartsCanDraw()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// A category axis of the points' labels and a value axis.
void addAxes(ChartSpec& chart, const QStringList& labels, Qt::Alignment categories, Qt::Alignment values,
             const TChartLook& look)
{
    chart.axes.push_back({.side = categories, .categories = labels});
    ChartAxis valueAxis{.side = values};
    // An empty or reversed range is dropped and the axis range stays unset: 0 to 50 is used, 5 to
    // 5 or 9 to 3 is not.
    if (look.Range && look.Range->first < look.Range->second)
        valueAxis.range = look.Range;
    chart.axes.push_back(valueAxis);
}

// The pen and the marks a look asks of a set of bars.
void styleBars(ChartBarSet& set, ChartSeries& series, const TChartLook& look)
{
    if (look.Pen)
        set.borderColor = ToQColor(*look.Pen);
    if (look.Marks) {
        series.labelsVisible = *look.Marks;
        set.labelColor = Qt::black;
    }
}

// A Gantt chart as stacked horizontal bars, one row per task: an invisible bar up to the
// start, the task's bar from start to end.
void addGantt(ChartSpec& chart, const std::vector<TChartPoint>& points, const TChartLook& look)
{
    ChartSeries series{ChartSeries::HorizontalStackedBar};
    ChartBarSet before{QString(), {}, Qt::transparent, Qt::transparent};
    ChartBarSet task{QStringLiteral("Gantt")};
    QStringList labels;
    for (const TChartPoint& point : points) {
        before.values.push_back(point.start);
        // A task from 2 to 5 gets an offset of 2 and a bar of 3; one that ends before it starts,
        // such as 5 to 2, gets length 0 instead of a negative bar.
        task.values.push_back(std::max(point.value - point.start, 0.0));
        labels << point.label;
    }
    // Must come before the sets are copied into the series, or the copy would lack the border and
    // label colours. Only the task set is passed, so the pen does not outline the invisible offset
    // bar.
    styleBars(task, series, look);
    series.sets = {before, task};
    chart.series.push_back(std::move(series));
    addAxes(chart, labels, Qt::AlignLeft, Qt::AlignBottom, look);
}

void addSeries(ChartSpec& chart, TChartKind kind, const std::vector<TChartPoint>& points, const TChartLook& look)
{
    switch (kind) {
    case TChartKind::Pie: {
        ChartSeries series{ChartSeries::Pie};
        for (const TChartPoint& point : points)
            series.slices.emplace_back(point.label, point.value);
        // A pie shows its marks unless the look turns them off. It gets no axes, so the look's
        // Range has no effect on it.
        series.labelsVisible = look.Marks.value_or(true);
        if (look.Pen)
            series.sliceBorder = ToQColor(*look.Pen);
        chart.series.push_back(std::move(series));
        break;
    }
    case TChartKind::Bar: {
        ChartSeries series{ChartSeries::Bar};
        ChartBarSet set;
        QStringList labels;
        for (const TChartPoint& point : points) {
            set.values.push_back(point.value);
            labels << point.label;
        }
        styleBars(set, series, look);
        series.sets = {set};
        chart.series.push_back(std::move(series));
        addAxes(chart, labels, Qt::AlignBottom, Qt::AlignLeft, look);
        break;
    }
    case TChartKind::Gantt: addGantt(chart, points, look); break;
    }
}

}  // namespace

// Each item is split at its first "=", so "North=12;South=x;East= 7" gives North 12 and East 7.
// Numbers are read in the C locale, which leaves out "2,5". Repeated labels stay separate points,
// in the order of the text.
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
            // "2:5" gives start 2 and end 5. With any other number of parts, such as "2" or
            // "1:2:3", ok stays false and the item is dropped.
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
        // A clear brush lets the name be written without a filled box behind it; the brush is set
        // back to solid afterwards so that later fills on this canvas still paint.
        canvas.Brush()->SetStyle(bsClear);
        canvas.DrawText(SeriesName, box, dtCenter | dtSingleLine | dtNoPrefix);
        canvas.Brush()->SetStyle(bsSolid);
        return;
    }
    ChartSpec chart;
    const TChartLook look = Look();
    chart.legend = look.Legend.value_or(m_kind == TChartKind::Pie);
    chart.backgroundRoundness = 0;
    chart.margins = QMargins(2, 2, 2, 2);
    if (!look.Title.isEmpty()) {
        chart.title = look.Title;
        chart.titleColor = ToQColor(look.TitleColor);
    }
    if (look.Wall)
        chart.plotArea = ToQColor(*look.Wall);
    addSeries(chart, m_kind, ChartPointsOf(Text(), m_kind), look);
    Charts().Paint(chart, *canvas.Painter(), QRectF(0, 0, Width(), Height()));
}

}  // namespace zentra
