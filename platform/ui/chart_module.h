#pragma once
// Charts, through the chart module (libzentra_charts.so, on Qt Charts), opened the first
// time Charts() is called: a program that draws no chart never loads Qt Charts. A chart is
// described as data (ChartSpec) and the module draws it: onto a painter, or in a chart view
// it made. Every series of a chart is attached to every axis of it.

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QRectF;
class QWidget;

namespace zentra {

// A category axis when it has categories, else a value axis.
struct ChartAxis {
    Qt::Alignment side = Qt::AlignBottom;
    QStringList categories;
    QString title;
    std::optional<QFont> titleFont;
    std::optional<std::pair<double, double>> range;  // else the series' own
    bool niceNumbers = false;                        // round steps, after the range
    QString labelFormat;                             // printf style, "%g"; empty: the axis's own
};

struct ChartBarSet {
    QString name;
    std::vector<double> values;
    QColor color, borderColor, labelColor;  // invalid: the theme's
};

struct ChartSeries {
    enum Kind { Line, Scatter, Area, Bar, HorizontalBar, StackedBar, HorizontalStackedBar, Pie };
    Kind kind = Line;
    QString name;
    std::vector<QPointF> points;                     // lines, points and areas
    std::vector<ChartBarSet> sets;                   // bars
    std::vector<std::pair<QString, double>> slices;  // a pie
    QColor color;                                    // a line's; invalid: the theme's
    QColor sliceBorder;                              // invalid: the theme's
    bool pointsVisible = false;
    bool labelsVisible = false;  // bars' values, pie slices' labels
    double pieCentreX = 0.5;     // a pie's place and size, shares of the plot area
    double pieSize = 0.7;
};

struct ChartSpec {
    QString title;
    int titlePointSize = 0;  // 0: the theme's
    QColor titleColor;       // invalid: the theme's
    bool legend = true;
    Qt::Alignment legendSide = Qt::AlignTop;
    std::optional<double> backgroundRoundness;
    std::optional<QMargins> margins;
    QColor plotArea;  // invalid: none of its own
    std::vector<ChartAxis> axes;
    std::vector<ChartSeries> series;
};

class ChartModule {
public:
    static constexpr int kVersion = 1;

    virtual ~ChartModule() = default;
    // The chart drawn into `area` of the painter, made for this paint.
    virtual void Paint(const ChartSpec& chart, QPainter& painter, const QRectF& area) = 0;
    // A new chart view (a QChartView, antialiased), empty until Show.
    virtual QWidget* NewView(QWidget* parent) = 0;
    // Shows the chart in a view NewView made, in place of the one it showed.
    virtual void Show(QWidget* view, const ChartSpec& chart) = 0;
};

// The chart module, opened on first use; raises Exception when it is not installed.
ChartModule& Charts();

}  // namespace zentra
