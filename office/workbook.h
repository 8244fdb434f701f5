#pragma once
// A workbook in memory: what the `.xlsx` reader fills, the Excel built-ins change and the
// writer saves. Cells are kept sparse, in row-then-column order; their formats are
// indexes into the workbook's table of styles (index 0: the default), so a sheet of a
// million cells holds a handful of styles.

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace zentra::office {

enum class CellKind { Empty, Number, Text, Date, Boolean, Formula };
enum class HAlign { General, Left, Center, Right };

// The look of a cell. Colours are Excel's Font.Color numbers (blue-green-red bytes, so
// 255 is red), which scripts read and write as they are.
struct CellStyle {
    qint64 fontColor = 0;
    bool bold = false;
    double fontSize = 0;  // 0: the default size
    HAlign align = HAlign::General;
    int borderWeight = 0;  // 0 none; Excel's weights: 1 hairline, 2 thin, -4138 medium, 4 thick
    QString numberFormat;  // empty: General; "@" text; a date pattern for dates
    bool operator==(const CellStyle&) const = default;
};

struct Cell {
    CellKind kind = CellKind::Empty;
    int style = 0;
    double number = 0;  // Number, Date (day number from 1899-12-30), Boolean (0 or 1)
    QString text;       // Text; the formula without its "=" for Formula
};

// A picture placed with its top-left corner on a cell, sized in points.
struct Picture {
    QString file;
    int row = 1, column = 1;
    double width = 100, height = 100;
};

class Sheet {
public:
    QString name;
    std::map<int, double> columnWidths;   // column (from 1) -> width in characters
    std::map<quint64, QString> comments;  // by Key(row, column)
    std::vector<Picture> pictures;

    static quint64 Key(int row, int column) { return (quint64(row) << 16) | quint64(column); }
    static int RowOf(quint64 key) { return int(key >> 16); }
    static int ColumnOf(quint64 key) { return int(key & 0xFFFF); }

    Cell& At(int row, int column) { return m_cells[Key(row, column)]; }
    const Cell* Find(int row, int column) const;
    const std::map<quint64, Cell>& Cells() const { return m_cells; }
    int LastRow() const;
    int LastColumn() const;
    void SetComment(int row, int column, const QString& text) { comments[Key(row, column)] = text; }
    QString Comment(int row, int column) const;

private:
    std::map<quint64, Cell> m_cells;
};

// A chart sheet over a block of a worksheet: one column series per column of the block,
// named by the block's first row.
struct ChartSheet {
    QString name;
    QString dataSheet;
    int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
};

class Workbook {
public:
    std::vector<Sheet> sheets;
    std::optional<ChartSheet> chart;  // shown before the worksheets

    // The style table: Style(i) for a cell's style index; StyleIndex adds a new style.
    const CellStyle& Style(int index) const { return m_styles.at(size_t(index)); }
    int StyleIndex(const CellStyle& style);
    int StyleCount() const { return int(m_styles.size()); }

    Sheet& AddSheet(const QString& name);
    // Sheet by number from 1; none outside.
    Sheet* SheetAt(int number);
    const Sheet* SheetAt(int number) const;
    Sheet* FindSheet(const QString& name);
    // A name not yet used by a sheet: "Sheet" + n.
    QString FreeSheetName() const;

    // Style changes of one cell: copy its style, change it, store the result.
    template <typename Change>
    void Restyle(Cell& cell, Change change)
    {
        CellStyle style = Style(cell.style);
        change(style);
        cell.style = StyleIndex(style);
    }

private:
    std::vector<CellStyle> m_styles{CellStyle{}};
};

// The cell's value as a text: numbers in their shortest exact decimal form with a "."
// point, dates as day numbers, booleans as "1"/"0", formulas as "=" and the formula.
QString CellValueText(const Cell& cell);

}  // namespace zentra::office
