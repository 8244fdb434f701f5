/*
 * Turns pages into lines of characters. For each page addPage fills a grid of blanks, writes the
 * texts, fields and tables in list order, so that a later one overwrites an earlier one, and
 * appends the grid's lines to the result. A page therefore adds the same number of lines however
 * little it holds.
 */
#include "printing/text_grid_sink.h"

#include <algorithm>
#include <cmath>

namespace zentra::printing {

namespace {

// One page's characters, line after line, so that a long text runs on into the next line.
class CharacterPage {
public:
    // The product is formed in qsizetype, so a large grid does not overflow int.
    CharacterPage(const Page& page, int columns, int lines)
        : m_page(page), m_columns(columns), m_lines(lines), m_chars(qsizetype(columns) * lines, u' ')
    {}

    void write(const TextItem& item)
    {
        GridCell cell = item.gridCell;
        if (cell.line < 0 || cell.column < 0)
            cell = cellAt(item.box.topLeft());
        const QStringList parts = item.text.split(u'\n');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QString part = parts[i];
            // A text with Windows line ends leaves a carriage return after the split, which would
            // take up a cell.
            if (part.endsWith(u'\r'))
                part.chop(1);
            writeAt(cell.line + int(i), cell.column, part);
        }
    }

    // The cells have no grid cell of their own, so write() places them by their box. Missing texts
    // in a short row are skipped.
    void write(const TableItem& item)
    {
        TextItem cell;
        double top = item.box.top();
        for (std::size_t r = 0; r < item.rows.size() && r < item.rowHeights.size(); ++r) {
            double left = item.box.left();
            for (std::size_t c = 0; c < item.columnWidths.size() && c < std::size_t(item.rows[r].size()); ++c) {
                cell.box = QRectF(left, top, item.columnWidths[c], item.rowHeights[r]);
                cell.text = item.rows[r][qsizetype(c)];
                write(cell);
                left += item.columnWidths[c];
            }
            top += item.rowHeights[r];
        }
    }

    void appendLinesTo(QStringList& out) const
    {
        for (int line = 0; line < m_lines; ++line) {
            QString text = m_chars.mid(qsizetype(line) * m_columns, m_columns);
            while (text.endsWith(u' '))
                text.chop(1);
            out << text;
        }
    }

private:
    GridCell cellAt(const QPointF& place) const
    {
        // On a page 210 wide with 80 columns, 105 falls in column 40. A place just left of the
        // page floors to -1, where truncation would give column 0, and writeAt() then drops it.
        const auto spread = [](double at, double extent, int cells) {
            return extent > 0 ? int(std::floor(at * cells / extent)) : 0;
        };
        return GridCell{spread(place.y(), m_page.size.height(), m_lines),
                        spread(place.x(), m_page.size.width(), m_columns)};
    }

    void writeAt(int line, int column, const QString& text)
    {
        if (line < 0 || column < 0 || line >= m_lines || column >= m_columns)
            return;
        const qsizetype start = qsizetype(line) * m_columns + column;
        const qsizetype length = std::min(text.size(), m_chars.size() - start);
        m_chars.replace(start, length, text.left(length));
    }

    const Page& m_page;
    int m_columns, m_lines;
    QString m_chars;
};

}  // namespace

// At least one line and one column, so the grid is never empty.
TextGridSink::TextGridSink(int columns, int lines) : m_columns(std::max(columns, 1)), m_lines(std::max(lines, 1)) {}

void TextGridSink::addPage(const Page& page)
{
    CharacterPage grid(page, m_columns, m_lines);
    for (const PageItem& item : page.items) {
        if (const auto* text = std::get_if<TextItem>(&item))
            grid.write(*text);
        else if (const auto* field = std::get_if<FieldItem>(&item))
            grid.write(field->face);
        else if (const auto* table = std::get_if<TableItem>(&item))
            grid.write(*table);
    }
    grid.appendLinesTo(m_text);
}

}  // namespace zentra::printing
