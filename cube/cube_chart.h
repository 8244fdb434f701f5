#pragma once
// The chart page of a cube report: the pivot table's value columns drawn as series over
// its rows (a row's label is its items, outer first; a series is named by its column's
// items and measure), totals left out. The kinds are those of the page's "Serie type":
// 0 line, 1 fast line, 2 bar, 3 horizontal bar, 4 area, 5 point, 6 pie (the first series
// only); any other kind is a line.

#include "cube/cube_grid.h"
#include "platform/ui/chart_module.h"

#include <QStringList>

#include <vector>

namespace zentra::cube {

struct ChartSeriesData {
    QString name;
    std::vector<double> values;  // one per label; a cell without facts is 0
};
struct CubeChartData {
    QStringList labels;
    std::vector<ChartSeriesData> series;
};

// At most `maxSeries` series (all of them for 0 or less).
CubeChartData ChartDataOf(const CubeGrid& grid, int maxSeries);
// The chart of that kind, for the chart module to draw.
ChartSpec CubeChartSpec(const CubeChartData& data, int kind, bool legend);

}  // namespace zentra::cube
