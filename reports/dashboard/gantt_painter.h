#pragma once
// The Gantt chart of a dashboard chart, painted with QPainter: the title on top, days along
// the top of the bars, one row per run of bars with the same label (the first row at the
// top), the label in the row's colour at font size 10, right-aligned 10 pixels left of the
// bars. Day numbers are date-time values (days since 30 December 1899).

#include "reports/dashboard/dashboard_chart.h"

#include <QRectF>

class QPainter;

namespace zentra::dashboard {

// Where each row's bars lie within `area` (the bars' band, without the labels).
struct GanttGeometry {
    QRectF bars;               // the area of the bars
    double firstDay = 0;       // the day at bars.left()
    double lastDay = 1;        // the day at bars.right()
    std::vector<QRectF> rows;  // one per row of the chart
    double X(double day) const;
};

GanttGeometry LayOutGantt(const DashboardChart& chart, const QRectF& area, double labelWidth);
void PaintGantt(QPainter& painter, const QRectF& area, const DashboardChart& chart);

}  // namespace zentra::dashboard
