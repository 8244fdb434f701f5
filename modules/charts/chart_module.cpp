// The chart module: charts described as data (platform/ui/chart_module.h) drawn with Qt
// Charts. It uses no symbol of the program, only Qt's.

#include "platform/ui/chart_module.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace zentra {

namespace {

// Makes the axis without its range: listed categories give a category axis, otherwise it is a
// value axis. The range and labels wait for finishValueAxis, and the chart takes ownership in
// addAxis.
QAbstractAxis* axisOf(const ChartAxis& spec)
{
    QAbstractAxis* axis = nullptr;
    if (!spec.categories.isEmpty()) {
        auto* categories = new QBarCategoryAxis;
        categories->append(spec.categories);
        axis = categories;
    } else {
        axis = new QValueAxis;
    }
    axis->setTitleText(spec.title);
    if (spec.titleFont)
        axis->setTitleFont(*spec.titleFont);
    return axis;
}

// The range, round steps and labels of a value axis, once its series are attached.
void finishValueAxis(QAbstractAxis* axis, const ChartAxis& spec)
{
    // A category axis fails the cast and stays as axisOf made it.
    auto* values = qobject_cast<QValueAxis*>(axis);
    if (!values)
        return;
    // Without a range in the description the axis keeps the one it got from its attached series.
    if (spec.range)
        values->setRange(spec.range->first, spec.range->second);
    // Must follow setRange, because it rounds the range the axis has at that moment: 0 to 97 with
    // the default five ticks widens to 0 to 100.
    if (spec.niceNumbers)
        values->applyNiceNumbers();
    if (!spec.labelFormat.isEmpty())
        values->setLabelFormat(spec.labelFormat);
}

// Builds the bar kinds for seriesOf. Values go into a set in order, so the first value of each set
// stands at the first category.
QAbstractBarSeries* barsOf(const ChartSeries& spec)
{
    QAbstractBarSeries* bars = nullptr;
    switch (spec.kind) {
    case ChartSeries::HorizontalBar: bars = new QHorizontalBarSeries; break;
    case ChartSeries::StackedBar: bars = new QStackedBarSeries; break;
    case ChartSeries::HorizontalStackedBar: bars = new QHorizontalStackedBarSeries; break;
    // Plain bars, and a kind without a case of its own in either switch, end here.
    default: bars = new QBarSeries; break;
    }
    for (const ChartBarSet& setSpec : spec.sets) {
        auto* set = new QBarSet(setSpec.name);
        for (double v : setSpec.values)
            *set << v;
        // An invalid colour means none was given, and the chart's theme then chooses.
        if (setSpec.color.isValid())
            set->setColor(setSpec.color);
        if (setSpec.borderColor.isValid())
            set->setBorderColor(setSpec.borderColor);
        if (setSpec.labelColor.isValid())
            set->setLabelColor(setSpec.labelColor);
        bars->append(set);
    }
    bars->setLabelsVisible(spec.labelsVisible);
    return bars;
}

QAbstractSeries* seriesOf(const ChartSeries& spec)
{
    QAbstractSeries* series = nullptr;
    switch (spec.kind) {
    case ChartSeries::Line:
    case ChartSeries::Scatter:
    case ChartSeries::Area: {
        // Line, scatter and area share the point handling; an area starts as a line.
        QXYSeries* xy =
            spec.kind == ChartSeries::Scatter ? static_cast<QXYSeries*>(new QScatterSeries) : new QLineSeries;
        for (const QPointF& point : spec.points)
            xy->append(point);
        if (spec.color.isValid())
            xy->setColor(spec.color);
        if (spec.pointsVisible)
            xy->setPointsVisible(true);
        series = xy;
        // The line becomes the area's upper edge, and without a lower series the area reaches down
        // to the axis. The cast holds because only Scatter creates something other than a
        // QLineSeries.
        if (spec.kind == ChartSeries::Area)
            series = new QAreaSeries(static_cast<QLineSeries*>(xy));
        break;
    }
    case ChartSeries::Pie: {
        auto* pie = new QPieSeries;
        for (const auto& [label, value] : spec.slices)
            pie->append(label, value);
        pie->setLabelsVisible(spec.labelsVisible);
        // The slices must exist before their borders can be set, so this comes after the appends.
        if (spec.sliceBorder.isValid())
            for (QPieSlice* slice : pie->slices())
                slice->setBorderColor(spec.sliceBorder);
        // Position and size are fractions of the plot area: 0.5 puts the centre in the middle.
        pie->setHorizontalPosition(spec.pieCentreX);
        pie->setPieSize(spec.pieSize);
        series = pie;
        break;
    }
    default: series = barsOf(spec); break;
    }
    // Set last, so that for an area the name lands on the area series, the one added to the chart
    // and shown in the legend, and not on its edge line.
    if (!spec.name.isEmpty())
        series->setName(spec.name);
    return series;
}

// Builds a complete chart in a fixed order: series, axes, attachment, then ranges. The chart has
// no parent, so the caller must give it an owner.
QChart* chartOf(const ChartSpec& spec)
{
    auto* chart = new QChart;
    // A chart painted once has no time to animate and would be caught at the start of its
    // animation.
    chart->setAnimationOptions(QChart::NoAnimation);
    if (!spec.title.isEmpty())
        chart->setTitle(spec.title);
    if (spec.titlePointSize > 0) {
        // A copy of the present title font, so that only the size changes.
        QFont font = chart->titleFont();
        font.setPointSize(spec.titlePointSize);
        chart->setTitleFont(font);
    }
    if (spec.titleColor.isValid())
        chart->setTitleBrush(spec.titleColor);
    chart->legend()->setVisible(spec.legend);
    chart->legend()->setAlignment(spec.legendSide);
    if (spec.backgroundRoundness)
        chart->setBackgroundRoundness(*spec.backgroundRoundness);
    if (spec.margins)
        chart->setMargins(*spec.margins);
    if (spec.plotArea.isValid()) {
        chart->setPlotAreaBackgroundBrush(spec.plotArea);
        // The brush has no effect until the plot area's background is made visible.
        chart->setPlotAreaBackgroundVisible(true);
    }
    QList<QAbstractSeries*> series;
    for (const ChartSeries& s : spec.series) {
        series << seriesOf(s);
        chart->addSeries(series.back());
    }
    // Kept in the order of spec.axes, since the last loop pairs both lists by index. An axis
    // attaches only to a series of the same chart, hence addSeries and addAxis before attachAxis.
    std::vector<QAbstractAxis*> axes;
    for (const ChartAxis& a : spec.axes) {
        axes.push_back(axisOf(a));
        chart->addAxis(axes.back(), a.side);
        for (QAbstractSeries* s : series)
            s->attachAxis(axes.back());
    }
    // Runs after every series is attached, because attaching can change an axis's range and would
    // undo one set earlier.
    for (std::size_t i = 0; i < axes.size(); ++i)
        finishValueAxis(axes[i], spec.axes[i]);
    return chart;
}

class Module final : public ChartModule {
public:
    void Paint(const ChartSpec& spec, QPainter& painter, const QRectF& area) override
    {
        // The chart lives for one paint: a scene renders it onto the painter.
        QGraphicsScene scene;
        // The scene takes ownership in addItem and deletes the chart when Paint returns.
        QChart* chart = chartOf(spec);
        scene.addItem(chart);
        chart->setGeometry(area);
        // The same rectangle serves as chart geometry, scene and target, so the picture is drawn
        // unscaled at its place: an area at (100, 50) of 400 by 300 maps onto itself.
        scene.setSceneRect(area);
        // Axes, labels, the title and the legend are placed by the chart's layout, which
        // would run from the event loop after this paint: it runs now.
        if (QGraphicsLayout* layout = chart->layout())
            layout->activate();
        // Saved and restored so that the antialiasing hint does not stay on the caller's painter.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, area, scene.sceneRect());
        painter.restore();
    }
    QWidget* NewView(QWidget* parent) override
    {
        auto* view = new QChartView(parent);
        view->setRenderHint(QPainter::Antialiasing);
        return view;
    }
    void Show(QWidget* widget, const ChartSpec& spec) override
    {
        // A widget that is not a chart view is left alone.
        auto* view = qobject_cast<QChartView*>(widget);
        if (!view)
            return;
        // setChart gives the old chart back to the caller, so it is deleted here, and only after
        // the view has let go of it.
        QChart* previous = view->chart();
        view->setChart(chartOf(spec));
        delete previous;
    }
};

}  // namespace

}  // namespace zentra

// The unmangled name lets the symbol be looked up in a loaded library. The media module exports
// the same name, so the two cannot be linked into one binary. Another version number yields null;
// otherwise the caller gets a static object that it must not delete.
extern "C" __attribute__((visibility("default"))) void* zentra_module(int version)
{
    static zentra::Module module;
    return version == zentra::ChartModule::kVersion ? &module : nullptr;
}
