/*
 * Lays a cube out as a table of cells. LayOut picks the dimensions that are unfolded, asks the
 * cube for the item combinations on each side, sizes the grid from them, and then fills in
 * headers, values and totals. Headers are merged over runs of equal neighbours, which relies on
 * the combinations arriving in item order. Values are read per measure in grouped passes and
 * looked up by a key of row items followed by column items. FormatMeasure gives each number its
 * text.
 */
#include "cube/cube_grid.h"

#include "platform/base/exception.h"
#include "platform/format/format_settings.h"

#include <QRegularExpression>

#include <cmath>

namespace zentra::cube {

namespace {

// The first `levels` dimensions stay open and the inner ones are folded away. With three
// dimensions, 2 keeps the outer two and 0 keeps none, while a negative or too large number keeps
// all.
std::vector<int> opened(const std::vector<int>& dimensions, int levels)
{
    if (levels < 0 || levels >= int(dimensions.size()))
        return dimensions;
    return {dimensions.begin(), dimensions.begin() + levels};
}

// The item each dimension is read at: the filter's, any item for the others.
std::vector<int> filterItems(std::size_t dimensionCount, const std::map<int, int>& filters)
{
    // A filter naming a dimension the cube does not have is passed over, so it cannot write
    // outside the list.
    std::vector<int> items(dimensionCount, Cube::kAll);
    for (const auto& [dimension, item] : filters)
        if (dimension >= 0 && std::size_t(dimension) < dimensionCount)
            items[std::size_t(dimension)] = item;
    return items;
}

// How many tuples from `first` on share their first `depth + 1` items.
int runOf(const std::vector<std::vector<int>>& tuples, std::size_t first, std::size_t depth)
{
    // For the tuples {0,1}, {0,2}, {1,0} the run from the first is 2 at depth 0 and 1 at depth 1.
    // Comparing all items up to the depth, not just the one at it, keeps equal inner items under
    // different outer items apart.
    std::size_t last = first + 1;
    while (
        last < tuples.size()
        && std::equal(tuples[first].begin(), tuples[first].begin() + std::ptrdiff_t(depth) + 1, tuples[last].begin()))
        ++last;
    return int(last - first);
}

}  // namespace

CubeMap Swapped(const CubeMap& map)
{
    // The level counts move along with their dimensions; the rest of the map is copied unchanged.
    CubeMap swapped = map;
    std::swap(swapped.rows, swapped.columns);
    std::swap(swapped.rowLevels, swapped.columnLevels);
    return swapped;
}

QString CubeGrid::text() const
{
    QStringList lines;
    for (int r = 0; r < m_rows; ++r) {
        QStringList cells;
        for (int c = 0; c < m_columns; ++c)
            cells << cell(r, c).text;
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines.join(u'\n');
}

CubeGrid LayOut(const Cube& cube, const CubeMap& map)
{
    const std::vector<int> rowDims = opened(map.rows, map.rowLevels);
    const std::vector<int> columnDims = opened(map.columns, map.columnLevels);
    // An empty measure list in the map stands for all of the cube's measures, in their order.
    std::vector<int> measures = map.measures;
    if (measures.empty())
        for (int m = 0; m < int(cube.Measures().size()); ++m)
            measures.push_back(m);
    // A side without dimensions gets one empty tuple rather than none, so the grid still has a
    // line there that covers all items.
    const std::vector<std::vector<int>> rowTuples =
        rowDims.empty() ? std::vector<std::vector<int>>{{}} : cube.Tuples(rowDims);
    const std::vector<std::vector<int>> columnTuples =
        columnDims.empty() ? std::vector<std::vector<int>>{{}} : cube.Tuples(columnDims);
    const int perColumn = int(measures.size());
    // The measures are named above their columns when there are several, or nothing else heads them.
    const bool measureRow = perColumn > 1 || columnDims.empty();
    const bool rowTotal = map.totals && !rowDims.empty();
    const bool columnTotal = map.totals && !columnDims.empty();

    CubeGrid grid;
    grid.m_headerRows = std::max<int>(1, int(columnDims.size()) + (measureRow ? 1 : 0));
    grid.m_headerColumns = std::max<int>(1, int(rowDims.size()));
    grid.m_rows = grid.m_headerRows + int(rowTuples.size()) + (rowTotal ? 1 : 0);
    // With one header column, three column tuples, a total and two measures this is 1 + (3 + 1) *
    // 2 = 9 columns.
    grid.m_columns = grid.m_headerColumns + (int(columnTuples.size()) + (columnTotal ? 1 : 0)) * perColumn;
    // Checked before the cells are allocated, so a layout that is too large costs no memory for
    // them.
    if (grid.m_rows > kCubeGridMaxLines || grid.m_columns > kCubeGridMaxLines)
        throw Exception(QStringLiteral("The cube would lay out %1 rows and %2 columns, more than %3: fold a level")
                            .arg(grid.m_rows)
                            .arg(grid.m_columns)
                            .arg(kCubeGridMaxLines));
    grid.m_cells.assign(std::size_t(grid.m_rows) * std::size_t(grid.m_columns), {});

    // Gives the first cell its spans and marks the others as covered. The first cell's own kind is
    // left alone, so the caller sets it.
    const auto cover = [&](int row, int column, int rows, int columns) {
        GridCell& head = grid.at(row, column);
        head.rowSpan = rows;
        head.columnSpan = columns;
        for (int r = row; r < row + rows; ++r)
            for (int c = column; c < column + columns; ++c)
                if (r != row || c != column)
                    grid.at(r, c).kind = GridCell::Kind::Covered;
    };
    // Column headers: one row per column dimension, equal neighbours merged; the total
    // column's caption spans every header row above the measures' names.
    for (std::size_t d = 0; d < columnDims.size(); ++d)
        for (std::size_t t = 0; t < columnTuples.size();) {
            // Tuples that agree down to this level share one header cell, which spans the measures
            // of all of them. The loop then goes on after the run: two tuples with two measures
            // each make a header four columns wide.
            const int run = runOf(columnTuples, t, d);
            const int column = grid.m_headerColumns + int(t) * perColumn;
            GridCell& head = grid.at(int(d), column);
            head.kind = GridCell::Kind::ColumnHeader;
            head.text = cube.Items(columnDims[d])[columnTuples[t][d]];
            cover(int(d), column, 1, run * perColumn);
            t += std::size_t(run);
        }
    if (columnTotal) {
        const int column = grid.m_headerColumns + int(columnTuples.size()) * perColumn;
        GridCell& head = grid.at(0, column);
        head.kind = GridCell::Kind::ColumnHeader;
        head.text = QStringLiteral("Total");
        cover(0, column, int(columnDims.size()), perColumn);
    }
    if (measureRow)
        for (int t = 0; t < int(columnTuples.size()) + (columnTotal ? 1 : 0); ++t)
            for (int m = 0; m < perColumn; ++m) {
                // The names take the last header row, below the dimension rows, and repeat under
                // each column tuple and under the total.
                GridCell& name = grid.at(grid.m_headerRows - 1, grid.m_headerColumns + t * perColumn + m);
                name.kind = GridCell::Kind::MeasureHeader;
                name.text = cube.Measures()[std::size_t(measures[std::size_t(m)])].display;
            }
    // Row headers: one column per row dimension, equal neighbours merged.
    for (std::size_t d = 0; d < rowDims.size(); ++d)
        for (std::size_t t = 0; t < rowTuples.size();) {
            const int run = runOf(rowTuples, t, d);
            GridCell& head = grid.at(grid.m_headerRows + int(t), int(d));
            head.kind = GridCell::Kind::RowHeader;
            head.text = cube.Items(rowDims[d])[rowTuples[t][d]];
            cover(grid.m_headerRows + int(t), int(d), run, 1);
            t += std::size_t(run);
        }
    if (rowTotal) {
        const int row = grid.m_rows - 1;
        grid.at(row, 0).kind = GridCell::Kind::RowHeader;
        grid.at(row, 0).text = QStringLiteral("Total");
        cover(row, 0, 1, grid.m_headerColumns);
    }
    // The values, the totals of each row and column, and the grand total: each measure's
    // four groupings read once, then looked up cell by cell.
    std::vector<int> base = filterItems(cube.Dimensions().size(), map.filters);
    // A dimension shown as rows or columns is read at all its items, because the grouping splits
    // it; a filter therefore applies only to dimensions that are not shown.
    for (int d : rowDims)
        base[std::size_t(d)] = Cube::kAll;
    for (int d : columnDims)
        base[std::size_t(d)] = Cube::kAll;
    std::vector<int> bothDims = rowDims;
    bothDims.insert(bothDims.end(), columnDims.begin(), columnDims.end());
    for (int m = 0; m < perColumn; ++m) {
        const int index = measures[std::size_t(m)];
        const MeasureSpec& measure = cube.Measures()[std::size_t(index)];
        const std::optional<double> empty = cube.EmptyValue(index);
        // The keys list the row items first and then the column items, in the order of bothDims;
        // the key built for each cell below must match that order.
        const auto values = cube.GroupedValues(index, base, bothDims);
        // Each total is read only when its line is drawn; otherwise its map stays empty and is not
        // looked up. Totals come from the cube rather than from adding the shown cells, as
        // averages or medians could not be added up.
        const auto rowTotals = columnTotal ? cube.GroupedValues(index, base, rowDims) : decltype(values){};
        const auto columnTotals = rowTotal ? cube.GroupedValues(index, base, columnDims) : decltype(values){};
        const auto grandTotal = rowTotal && columnTotal ? cube.GroupedValues(index, base, {}) : decltype(values){};
        std::vector<int> key;
        for (int r = 0; r < int(rowTuples.size()) + (rowTotal ? 1 : 0); ++r) {
            const std::vector<int>* row = r < int(rowTuples.size()) ? &rowTuples[std::size_t(r)] : nullptr;
            for (int t = 0; t < int(columnTuples.size()) + (columnTotal ? 1 : 0); ++t) {
                const std::vector<int>* column = t < int(columnTuples.size()) ? &columnTuples[std::size_t(t)] : nullptr;
                key.clear();
                if (row)
                    key.insert(key.end(), row->begin(), row->end());
                if (column)
                    key.insert(key.end(), column->begin(), column->end());
                // Without a column tuple the cell lies in the total column and takes the row's
                // total; without a row tuple it takes the column's; without both the key is empty
                // and finds the grand total.
                const auto& from = row && column ? values : row ? rowTotals : column ? columnTotals : grandTotal;
                const auto found = from.find(key);
                GridCell& cell = grid.at(grid.m_headerRows + r, grid.m_headerColumns + t * perColumn + m);
                cell.kind = row && column ? GridCell::Kind::Value : GridCell::Kind::Total;
                // A combination without facts is missing from the map and takes the measure's
                // empty value, which may itself be none and then leaves the text empty.
                cell.value = found == from.end() ? empty : found->second;
                cell.text = cell.value ? FormatMeasure(*cell.value, measure.format) : QString();
                cell.format = measure.format;
            }
        }
    }
    return grid;
}

// Reads only two things from the format: the number of decimals and whether thousands are grouped.
// With "#,##0.00", 1234567.891 becomes 1234567.89 and then 1, 234 and 567 joined by the
// application's separators.
QString FormatMeasure(double value, const QString& format)
{
    const qsizetype point = format.indexOf(u'.');
    // A '#' after the point counts as a fixed decimal just like a '0', so "0.0#" always shows two.
    const int decimals = point < 0 ? 0 : int(format.mid(point + 1).count(u'0') + format.mid(point + 1).count(u'#'));
    const bool grouped = format.left(point < 0 ? format.size() : point).contains(u',');
    QString digits = QString::number(std::abs(value), 'f', decimals);
    const FormatSettings& settings = AppFormatSettings();
    QString whole = digits.section(u'.', 0, 0);
    const QString fraction = digits.section(u'.', 1, 1);
    if (grouped)
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, settings.thousandSeparator);
    // The sign is shown only if a non-zero digit is left after rounding, so -0.004 with two
    // decimals has no minus before its zeros.
    QString text =
        (value < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? QStringLiteral("-") : QString())
        + whole;
    if (decimals > 0)
        text += settings.decimalSeparator + fraction;
    return text;
}

}  // namespace zentra::cube
