/*
 * Writes a laid-out grid to a file or onto pages. ExportCubeGrid copies the cells into a one-sheet
 * workbook, with numbers kept as numbers. PaintCubeGrid draws the same cells as boxes on any paged
 * device: it measures the columns first, then draws page by page. ExportCubePdf sets up a PDF
 * device and leaves the drawing to PaintCubeGrid.
 */
#include "cube/cube_export.h"

#include "office/workbook.h"
#include "office/xlsx_writer.h"
#include "platform/base/exception.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace zentra::cube {

void ExportCubeGrid(const CubeGrid& grid, const QString& path, const QString& sheetName)
{
    office::Workbook workbook;
    workbook.sheets.emplace_back();
    office::Sheet& sheet = workbook.sheets.back();
    sheet.name = office::SafeSheetName(sheetName);
    office::CellStyle header;
    header.bold = true;
    header.align = office::HAlign::Center;
    const int headerStyle = workbook.StyleIndex(header);
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c) {
            const GridCell& from = grid.cell(r, c);
            const bool number = from.kind == GridCell::Kind::Value || from.kind == GridCell::Kind::Total;
            // A value cell without a value is skipped rather than written as 0, which also makes
            // the dereference of from.value below valid.
            if (from.kind == GridCell::Kind::Covered || (number ? !from.value : from.text.isEmpty()))
                continue;
            // Grid positions start at 0 and are shifted by one for the sheet, so the corner (0, 0)
            // goes to (1, 1).
            office::Cell& to = sheet.At(r + 1, c + 1);
            if (number) {
                office::CellStyle style;
                style.bold = from.kind == GridCell::Kind::Total;
                style.numberFormat = from.format;
                to.kind = office::CellKind::Number;
                to.number = *from.value;
                to.style = workbook.StyleIndex(style);
            } else {
                to.kind = office::CellKind::Text;
                to.text = from.text;
                to.style = headerStyle;
            }
        }
    office::WriteXlsx(workbook, path);
}

void PaintCubeGrid(QPagedPaintDevice& device, const CubeGrid& grid, const QString& title, GridPrintMode mode)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(QStringLiteral("The table \"%1\" cannot be drawn").arg(title));
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    QFont bold = font;
    bold.setBold(true);
    // Headers and totals are bold: every text is measured so, that none is cut.
    const QFontMetrics metrics(bold, &device);
    // Column widths from the widest text of each column; a spanning cell is not counted.
    std::vector<int> widths(std::size_t(grid.columnCount()), metrics.horizontalAdvance(QStringLiteral("0000")));
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.cell(r, c).columnSpan == 1)
                widths[std::size_t(c)] =
                    std::max(widths[std::size_t(c)], metrics.horizontalAdvance(grid.cell(r, c).text) + 10);
    // Holds one entry more than there are columns, the last being the table's right edge. Widths
    // 50 and 70 give 0, 50, 120, so a cell over both columns ends at 120.
    std::vector<int> lefts(widths.size() + 1, 0);
    for (std::size_t c = 0; c < widths.size(); ++c)
        lefts[c + 1] = lefts[c] + widths[c];
    const int lineHeight = metrics.height() + 6;
    const QRect page(QPoint(0, 0), QSize(device.width(), device.height()));
    const int titleHeight = lineHeight * 2;
    // With a page height of 700 and lines of 20, the title takes 40 and 33 lines fit. The minimum
    // of one keeps the page loop advancing even when the page is too low for a line.
    const int linesPerPage = std::max(1, (page.height() - titleHeight) / lineHeight);
    // As shown: headers shaded and totals tinted as on screen; flat and black-and-white
    // keep the lines and texts only, black-and-white with every line black.
    const QPen line(mode == GridPrintMode::AsIs ? QColor(160, 160, 160) : QColor(Qt::black));
    // Rows go onto pages of their own; a span running into the next page is cut there.
    for (int first = 0; first < std::max(1, grid.rowCount()); first += linesPerPage) {
        // The device starts on its first page, so only later ones are asked for. An empty grid
        // still gets one page with its title.
        if (first > 0)
            device.newPage();
        // Pen and font are set again because the last cell of the page before may have left
        // others.
        painter.setPen(Qt::black);
        painter.setFont(bold);
        painter.drawText(QRect(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
        const int last = std::min(grid.rowCount(), first + linesPerPage);
        for (int r = first; r < last; ++r)
            for (int c = 0; c < grid.columnCount(); ++c) {
                const GridCell& cell = grid.cell(r, c);
                if (cell.kind == GridCell::Kind::Covered)
                    continue;
                // A header of 5 rows starting at row 31 on a page that ends before row 33 is drawn
                // 2 rows high. Its covered cells on the next page draw nothing.
                const int rows = std::min(cell.rowSpan, last - r);
                const int right = lefts[std::size_t(std::min(grid.columnCount(), c + cell.columnSpan))];
                const QRect box(lefts[std::size_t(c)], titleHeight + (r - first) * lineHeight,
                                right - lefts[std::size_t(c)], rows * lineHeight);
                const bool header = cell.isHeader();
                if (mode == GridPrintMode::AsIs && header)
                    painter.fillRect(box, QColor(232, 232, 232));
                else if (mode == GridPrintMode::AsIs && cell.kind == GridCell::Kind::Total)
                    painter.fillRect(box, QColor(255, 248, 220));
                // The line pen is for the frame only; the text is drawn in black afterwards in
                // every mode.
                painter.setPen(line);
                painter.drawRect(box);
                painter.setPen(Qt::black);
                painter.setFont(header || cell.kind == GridCell::Kind::Total ? bold : font);
                // The inset of 4 on each side fits within the 10 added to the text when the
                // columns were measured.
                painter.drawText(box.adjusted(4, 0, -4, 0),
                                 (header ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter, cell.text);
            }
    }
    // Ending the painter is checked too, so a failure on finishing the drawing is reported and not
    // lost.
    if (!painter.end())
        throw Exception(QStringLiteral("The table \"%1\" cannot be drawn").arg(title));
}

void ExportCubePdf(const CubeGrid& grid, const QString& path, const QString& title)
{
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    // The paddings in PaintCubeGrid are fixed counts of device units, so the resolution decides
    // their printed size: at 96 per inch, 4 units are about 1 mm. It has to be set before the
    // painting begins.
    writer.setResolution(96);
    try {
        PaintCubeGrid(writer, grid, title, GridPrintMode::AsIs);
    } catch (const Exception&) {
        // Replaces the drawing error, which names the title, with one that names the file.
        throw Exception(QStringLiteral("The picture \"%1\" cannot be written").arg(path));
    }
}

}  // namespace zentra::cube
