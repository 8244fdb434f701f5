#pragma once
// A cube laid out as a pivot table: the items of the row dimensions down the left, those
// of the column dimensions across the top (a header row per dimension, and one for the
// measures' names when there are several), each value cell the measure over the facts of
// its row and column, with a total column and a total row. Headers of equal items next to
// each other are merged into one spanning cell. Only the combinations of items that hold
// facts get a row or a column. A level folded away shows its parent's subtotals.

#include "cube/cube.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace zentra::cube {

// Where the dimensions stand and how deep each side is open.
struct CubeMap {
    std::vector<int> rows, columns;         // dimensions by their index in the cube, outer first
    std::vector<int> measures;              // measures by their index; empty: every measure
    int rowLevels = -1, columnLevels = -1;  // the levels open on each side; -1: all
    bool totals = true;
    // Dimensions in the filter area, each read at one item (its index), or at every item
    // (Cube::kAll); a dimension on neither side nor here is read at every item too.
    std::map<int, int> filters;
};

// The map with its rows and columns exchanged.
CubeMap Swapped(const CubeMap& map);

struct GridCell {
    enum class Kind { Empty, ColumnHeader, RowHeader, MeasureHeader, Value, Total, Covered };
    Kind kind = Kind::Empty;
    QString text;
    std::optional<double> value;  // value and total cells
    QString format;               // their measure's display format
    int rowSpan = 1, columnSpan = 1;
    // A column, row or measure header: set apart from the values wherever the table is drawn.
    bool isHeader() const
    {
        return kind == Kind::ColumnHeader || kind == Kind::RowHeader || kind == Kind::MeasureHeader;
    }
};

class CubeGrid {
public:
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    int headerRows() const { return m_headerRows; }
    int headerColumns() const { return m_headerColumns; }
    const GridCell& cell(int row, int column) const { return m_cells[std::size_t(row * m_columns + column)]; }
    // Every cell's text, a row a line and cells apart by " | ", for comparing layouts.
    QString text() const;

private:
    friend CubeGrid LayOut(const Cube& cube, const CubeMap& map);
    GridCell& at(int row, int column) { return m_cells[std::size_t(row * m_columns + column)]; }
    int m_rows = 0, m_columns = 0, m_headerRows = 0, m_headerColumns = 0;
    std::vector<GridCell> m_cells;
};

// The most rows or columns a grid lays out; more raise zentra::Exception.
inline constexpr int kCubeGridMaxLines = 100000;

CubeGrid LayOut(const Cube& cube, const CubeMap& map);

// A measure's value in its display format ("#,0.0000": grouped thousands, four decimals),
// with the application's separators.
QString FormatMeasure(double value, const QString& format);

}  // namespace zentra::cube
