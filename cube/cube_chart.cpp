#include "cube/cube_chart.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QScatterSeries>
#include <QValueAxis>

namespace zentra::cube {

namespace {

// The text of the cell that covers (row, column) from above: row headers span downwards.
QString headAbove(const CubeGrid& grid, int row, int column)
{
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
    for (int r = grid.headerRows(); r < grid.rowCount(); ++r)
        if (grid.columnCount() > grid.headerColumns()
            && grid.cell(r, grid.headerColumns()).kind != GridCell::Kind::Total) {
            rows.push_back(r);
            QStringList items;
            for (int c = 0; c < grid.headerColumns(); ++c)
                items << headAbove(grid, r, c);
            data.labels << nonEmpty(items).join(QStringLiteral(" / "));
        }
    if (rows.empty())
        return data;
    for (int c = grid.headerColumns(); c < grid.columnCount(); ++c) {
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

QChart* MakeCubeChart(const CubeChartData& data, int kind, bool legend)
{
    auto* chart = new QChart;
    chart->legend()->setVisible(legend);
    if (data.series.empty())
        return chart;
    if (kind == 6) {
        auto* pie = new QPieSeries;
        pie->setName(data.series.front().name);
        for (qsizetype i = 0; i < data.labels.size(); ++i)
            pie->append(data.labels[i], data.series.front().values[std::size_t(i)]);
        chart->addSeries(pie);
        return chart;
    }
    auto* labels = new QBarCategoryAxis;
    labels->append(data.labels);
    auto* values = new QValueAxis;
    const bool horizontal = kind == 3;
    chart->addAxis(labels, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    double low = 0, high = 0;
    for (const ChartSeriesData& s : data.series)
        for (double v : s.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    values->setRange(low, high > low ? high : low + 1);
    values->applyNiceNumbers();
    if (kind == 2 || kind == 3) {
        QAbstractBarSeries* bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                              : static_cast<QAbstractBarSeries*>(new QBarSeries);
        for (const ChartSeriesData& s : data.series) {
            auto* set = new QBarSet(s.name);
            for (double v : s.values)
                set->append(v);
            bars->append(set);
        }
        chart->addSeries(bars);
        bars->attachAxis(labels);
        bars->attachAxis(values);
        return chart;
    }
    // Lines, areas and points over the labels' places 0, 1, 2, … of the category axis.
    for (const ChartSeriesData& s : data.series) {
        auto* line = kind == 5 ? static_cast<QXYSeries*>(new QScatterSeries) : new QLineSeries;
        for (std::size_t i = 0; i < s.values.size(); ++i)
            line->append(double(i), s.values[i]);
        QAbstractSeries* shown = line;
        if (kind == 4)
            shown = new QAreaSeries(static_cast<QLineSeries*>(line));
        shown->setName(s.name);
        chart->addSeries(shown);
        shown->attachAxis(labels);
        shown->attachAxis(values);
    }
    return chart;
}

}  // namespace zentra::cube
