#pragma once
// A dashboard chart as an expert agent describes it: the expert's answer (its variables,
// read by name and element) becomes a title, axis texts, a legend flag, the kind of every
// series and their points, or the rows of a Gantt chart. Headless: the chart control
// (chart_control.h) draws what this reads.
//
// The answer's variables: "msg" (a message for the user), "draw_type" ("CHART" draws),
// "count" points per series, "y_count" series, "title", "bottom_axis_title",
// "left_axis_title", "show_legend" ("0" hides it), the kind flags "gantt_series",
// "line_series", "bar_series", "hbar_series", "pie_series" (the first that is "1" wins, in
// that order), "x"[i] the label of point i, "y1", "y2"…[i] the values of series 1, 2…,
// "color"[s] the colour of series s, "series_name"[s] its text in the legend, and for Gantt charts "d1"/"d2"[i] (start and end in
// days), "descr"[i] (the bar's row: consecutive bars with the same text share one) and
// "color"[i].

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zentra::dashboard {

enum class ChartKind { Line, Bar, HorizontalBar, Pie, Gantt };

struct ChartSeries {
    QString name;  // the legend's text; empty: "Series n"
    QColor color;  // invalid: the chart's own colour for the series
    std::vector<double> values;
};

struct GanttBar {
    double start = 0;  // days
    double end = 0;
    QColor color;
};

// One row of a Gantt chart: a run of bars with the same label.
struct GanttRow {
    QString label;
    QColor color;
    std::vector<GanttBar> bars;
};

struct DashboardChart {
    QString message;    // shown to the user when not empty
    bool draw = false;  // "draw_type" is "CHART"
    QString title, bottomAxisTitle, leftAxisTitle;
    bool showLegend = true;
    ChartKind kind = ChartKind::Bar;
    QStringList labels;
    std::vector<ChartSeries> series;
    std::vector<GanttRow> gantt;
    // Why nothing is drawn although the answer asked for a chart (too many points).
    QString refusal;
};

// An element of a variable of the answer; empty when it has none.
using AnswerVariable = std::function<QString(const QString& name, int element)>;
using Translate = std::function<QString(const QString& text)>;

// Points a chart is drawn with at most, over all its series: an answer's counts come from
// data and beyond this no chart is readable (nor cheap to build).
inline constexpr qsizetype kMaxChartPoints = 100'000;

// Reads the answer; texts that are no numbers count as 0. `translate` turns the title and
// the axis texts into the user's language.
DashboardChart ReadDashboardChart(const AnswerVariable& answer, const Translate& translate);

// The colour of an integer colour value (0x00BBGGRR).
QColor ColourOfValue(const QString& text);

}  // namespace zentra::dashboard
