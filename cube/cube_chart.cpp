/*
 * Draws a laid-out grid as a chart in two steps. ChartDataOf reads labels and series out of the
 * grid's cells, tracing merged headers back to the cell that holds their text, and CubeChartSpec
 * turns that data into axes and series for the chosen kind. The second step relies on the first
 * having given every series one value per label.
 */
#include "cube/cube_chart.h"

#include <algorithm>

namespace zentra::cube {

namespace {

// The text of the cell that covers (row, column) from above: row headers span downwards.
QString headAbove(const CubeGrid& grid, int row, int column)
{
    // In a merged header only the first cell holds the text, so the walk goes up over covered
    // cells until it reaches that one.
    while (row > 0 && grid.cell(row, column).kind == GridCell::Kind::Covered)
        --row;
    return grid.cell(row, column).text;
}

// The text of the cell that covers (row, column) from the left: column headers span across.
QString headLeft(const CubeGrid& grid, int row, int column)
{
    while (column > 0 && grid.cell(row, column).kind == GridCell::Kind::Covered)
        --column;
    return grid.cell(row, column).text;
}

QStringList nonEmpty(QStringList texts)
{
    texts.removeAll(QString());
    return texts;
}

}  // namespace

CubeChartData ChartDataOf(const CubeGrid& grid, int maxSeries)
{
    CubeChartData data;
    std::vector<int> rows, columns;
    // The first value column tells whether a row is a total. A grid without value columns gives no
    // rows, which also keeps that lookup within the grid.
    for (int r = grid.headerRows(); r < grid.rowCount(); ++r)
        if (grid.columnCount() > grid.headerColumns()
            && grid.cell(r, grid.headerColumns()).kind != GridCell::Kind::Total) {
            rows.push_back(r);
            QStringList items;
            for (int c = 0; c < grid.headerColumns(); ++c)
                items << headAbove(grid, r, c);
            // A label is added even when it comes out empty, so that labels and rows keep the same
            // count.
            data.labels << nonEmpty(items).join(QStringLiteral(" / "));
        }
    if (rows.empty())
        return data;
    for (int c = grid.headerColumns(); c < grid.columnCount(); ++c) {
        // Any kept row can tell a total column from a value column; the early return above ensures
        // there is one.
        if (grid.cell(rows.front(), c).kind != GridCell::Kind::Value)
            continue;
        if (maxSeries > 0 && int(data.series.size()) >= maxSeries)
            break;
        ChartSeriesData series;
        QStringList names;
        for (int r = 0; r < grid.headerRows(); ++r)
            names << headLeft(grid, r, c);
        series.name = nonEmpty(names).join(QStringLiteral(" / "));
        for (int r : rows)
            series.values.push_back(grid.cell(r, c).value.value_or(0.0));
        data.series.push_back(std::move(series));
    }
    return data;
}

ChartSpec CubeChartSpec(const CubeChartData& data, int kind, bool legend)
{
    ChartSpec chart;
    chart.legend = legend;
    if (data.series.empty())
        return chart;
    if (kind == 6) {
        ChartSeries pie{ChartSeries::Pie, data.series.front().name};
        // Reads the values by the label's index without a check, so the series must have at least
        // as many values as there are labels.
        for (qsizetype i = 0; i < data.labels.size(); ++i)
            pie.slices.emplace_back(data.labels[i], data.series.front().values[std::size_t(i)]);
        chart.series.push_back(std::move(pie));
        return chart;
    }
    const bool horizontal = kind == 3;
    // Starting both ends at 0 keeps zero on the value axis: values from 40 to 90 give the range 0
    // to 90. If every value is 0, the range below becomes 0 to 1 instead of having no length.
    double low = 0, high = 0;
    for (const ChartSeriesData& s : data.series)
        for (double v : s.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    chart.axes.push_back({.side = horizontal ? Qt::AlignLeft : Qt::AlignBottom, .categories = data.labels});
    chart.axes.push_back({.side = horizontal ? Qt::AlignBottom : Qt::AlignLeft,
                          .range = std::pair(low, high > low ? high : low + 1),
                          .niceNumbers = true});
    // Bars share one chart series with a set for each data series, while the kinds further down
    // get a chart series each.
    if (kind == 2 || kind == 3) {
        ChartSeries bars{horizontal ? ChartSeries::HorizontalBar : ChartSeries::Bar};
        for (const ChartSeriesData& s : data.series)
            bars.sets.push_back({s.name, s.values});
        chart.series.push_back(std::move(bars));
        return chart;
    }
    // Lines, areas and points over the labels' places 0, 1, 2, … of the category axis.
    const ChartSeries::Kind shown = kind == 5   ? ChartSeries::Scatter
                                    : kind == 4 ? ChartSeries::Area
                                                : ChartSeries::Line;
    for (const ChartSeriesData& s : data.series) {
        ChartSeries line{shown, s.name};
        for (std::size_t i = 0; i < s.values.size(); ++i)
            line.points.emplace_back(double(i), s.values[i]);
        chart.series.push_back(std::move(line));
    }
    return chart;
}

}  // namespace zentra::cube
