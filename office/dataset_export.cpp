/*
 * Turns dataset records and text grids into spreadsheet content. Some functions build a workbook
 * in memory or fill the caller's sheet, while the browse list is written to its file row by row
 * and the grid is split over several files. The dataset functions walk the records from first to
 * eof, so they move the caller's cursor and leave it at the end. Sheet rows and columns count from
 * 1, field indexes from 0.
 */
#include "office/dataset_export.h"

#include "office/cell_ref.h"
#include "office/document_names.h"
#include "office/grid_split.h"
#include "office/xlsx_writer.h"
#include "platform/base/exception.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QFile>

namespace zentra::office {

namespace {

const QString kDataSheet = QStringLiteral("Δεδομένα");

Cell TextCell(const QString& text, int style = 0)
{
    return Cell{CellKind::Text, style, 0, text};
}

}  // namespace

Workbook ExportDatasetColumns(db::Dataset& data, const QStringList& captions, const std::vector<int>& fieldIndexes,
                              bool chart)
{
    Workbook book;
    Sheet& sheet = book.AddSheet(kDataSheet);
    // The shorter list decides, so a caption without a field, or a field without a caption, is
    // dropped.
    const int n = int(std::min<size_t>(size_t(captions.size()), fieldIndexes.size()));
    for (int c = 1; c <= n; ++c)
        sheet.At(1, c) = TextCell(captions[c - 1]);
    int row = 2;
    for (data.first(); !data.eof(); data.next(), ++row) {
        for (int c = 1; c <= n; ++c)
            sheet.At(row, c) = TextCell(data.field(fieldIndexes[size_t(c - 1)]).asString());
    }
    // After the loop row is one past the last record: three records leave 5, and the chart's range
    // ends at row 4. Without records it still ends at row 2, so that it covers one row below the
    // captions.
    if (chart && n > 0)
        book.chart = ChartSheet{QStringLiteral("Γράφημα"), kDataSheet, 1, 1, std::max(row - 1, 2), n};
    return book;
}

// Keeps numbers and dates as such, unlike the other dataset exports here, which write numbers as
// text.
Workbook DatasetWorkbook(db::Dataset& data)
{
    Workbook book;
    Sheet& sheet = book.AddSheet(kDataSheet);
    const int fields = data.fieldCount();
    for (int i = 0; i < fields; ++i)
        sheet.At(1, i + 1) = TextCell(data.field(i).fieldName());
    int row = 2;
    for (data.first(); !data.eof(); data.next(), ++row) {
        for (int i = 0; i < fields; ++i) {
            db::Field& field = data.field(i);
            // The cell changes only once its value has been read, so a null or a failed read
            // leaves it as it was made.
            Cell& cell = sheet.At(row, i + 1);
            try {
                const int type = field.typeCode();
                if (field.isNull())
                    continue;
                // The field's type code picks the cell kind: 6 and 8 become numbers, 9 and 11
                // dates stored as their floating point value, the rest text.
                if (type == 6 || type == 8)
                    cell = Cell{CellKind::Number, 0, field.asFloat(), {}};
                else if (type == 9 || type == 11)
                    cell = Cell{CellKind::Date, 0, field.asFloat(), {}};
                else
                    cell = TextCell(field.asString());
            } catch (const std::exception&) {
                // A cell that cannot be read stays empty.
            }
        }
    }
    return book;
}

// Returns the filled range, headings included: three fields and four records give "A1:C5". A field
// that fails to read ends the export here, as nothing is caught.
QString WriteDatasetToSheet(db::Dataset& data, Sheet& sheet, Workbook& book)
{
    Q_UNUSED(book);
    const int fields = data.fieldCount();
    for (int i = 0; i < fields; ++i)
        sheet.At(1, i + 1) = TextCell(data.field(i).fieldName());
    int row = 1;
    // row is raised before writing, so it ends on the last filled row and stays 1 for an empty
    // dataset.
    for (data.first(); !data.eof(); data.next()) {
        ++row;
        for (int i = 0; i < fields; ++i)
            sheet.At(row, i + 1) = TextCell(data.field(i).asString());
    }
    return QStringLiteral("A1:%1%2").arg(ColumnLetters(fields)).arg(row);
}

void ExportBrowseList(const BrowseListExport& list, db::Dataset& data, const QString& path)
{
    std::vector<BrowseListColumn> columns = list.columns;
    // The first column goes when it repeats the second one's caption or when the option asks for
    // it. A lone column stays, and the size test also protects columns[1].
    if (columns.size() > 1 && (columns[0].caption == columns[1].caption || list.option == QLatin1String("1")))
        columns.erase(columns.begin());
    // Cut after the removal above, so up to 100 of the remaining columns are kept.
    if (columns.size() > 100)
        columns.resize(100);
    std::vector<int> fieldOf;
    // Field positions are looked up once, not for each record. A column whose field is missing
    // gets -1 and keeps its heading over empty cells.
    for (const BrowseListColumn& column : columns) {
        db::Field* field = data.findField(column.field);
        fieldOf.push_back(field ? field->index() : -1);
    }
    WriteXlsxRows(path, QString(), [&](XlsxRowSink& sheet) {
        CellStyle title;
        title.fontColor = 255;
        title.bold = true;
        // Sizes follow the panel's font: 10 gives a title of 15, with headings and body at 12.
        title.fontSize = list.panelFontSize + 5;
        const int titleStyle = sheet.StyleIndex(title);
        // One heading and one body style per column, since the alignment differs; both lists run
        // parallel to columns.
        std::vector<int> headerStyles, bodyStyles;
        for (const BrowseListColumn& column : columns) {
            CellStyle header;
            header.fontColor = 16711680;  // blue
            header.bold = true;
            header.fontSize = list.panelFontSize + 2;
            header.align = column.align;
            header.borderWeight = 4;
            headerStyles.push_back(sheet.StyleIndex(header));
            CellStyle body;
            body.fontSize = list.panelFontSize + 2;
            body.align = column.align;
            body.borderWeight = 2;
            bodyStyles.push_back(sheet.StyleIndex(body));
        }
        // Pixels become character widths at eight to one, so 80 pixels give 10.
        for (size_t i = 0; i < columns.size(); ++i)
            sheet.SetColumnWidth(int(i) + 1, columns[i].pixelWidth / 8);
        sheet.Write(1, 1, TextCell(list.formCaption, titleStyle));
        // Headings stand in row 3 and row 2 stays empty. Without a translate function the captions
        // are used as they are.
        for (size_t i = 0; i < columns.size(); ++i)
            sheet.Write(
                3, int(i) + 1,
                TextCell(list.translate ? list.translate(columns[i].caption) : columns[i].caption, headerStyles[i]));
        // One row's cells at a time: nothing of the rows is kept once written.
        Cell cell;
        int row = 4;
        for (data.first(); !data.eof(); data.next(), ++row) {
            // row - 4 is the number of records already written, so the first report comes with
            // 500, before row 504 is written. The last condition suppresses a report of 0.
            if (list.progress && (row - 4) % 500 == 0 && row > 4)
                list.progress(row - 4);
            for (size_t i = 0; i < columns.size(); ++i) {
                // Starts as an empty cell with the body style, so a column without a field still
                // gets its border.
                cell = Cell{CellKind::Empty, bodyStyles[i], 0, {}};
                if (fieldOf[i] >= 0) {
                    try {
                        db::Field& field = data.field(fieldOf[i]);
                        const int type = field.typeCode();
                        // The content of such a field is not read; the word stands in for it.
                        if (type == 15) {
                            cell.kind = CellKind::Text;
                            cell.text = QStringLiteral("blob");
                        } else if ((type == 9 || type == 11) && !field.isNull()) {
                            cell.kind = CellKind::Date;
                            cell.number = field.asFloat();
                        } else {
                            // Null dates come here too, as do numbers, which this list writes as
                            // text.
                            cell.kind = CellKind::Text;
                            cell.text = field.asString();
                        }
                    } catch (const std::exception&) {
                        cell = Cell{CellKind::Empty, bodyStyles[i], 0, {}};  // a cell that cannot be read stays empty
                    }
                }
                sheet.Write(row, int(i) + 1, cell);
            }
        }
        // Without rows the thin borders still reach row 4.
        if (row == 4) {
            for (size_t i = 0; i < columns.size(); ++i)
                sheet.Write(4, int(i) + 1, Cell{CellKind::Empty, bodyStyles[i], 0, {}});
        }
    });
}

bool GridToWorkbooks(const TextGrid& grid, const QString& sheetPrefix, const QString& target)
{
    const std::vector<GridBlock> blocks = SplitGrid(grid.rows, grid.columns);
    std::vector<Workbook> books;
    for (const GridBlock& block : blocks) {
        // Blocks name their workbook from 1 and must come in ascending order: 1, 1, 2 makes two
        // books. The reference below is taken after the growth, which can move the books in
        // memory.
        if (int(books.size()) < block.workbook)
            books.emplace_back();
        Workbook& book = books.back();
        CellStyle textStyle;
        // The text format keeps entries such as "007" from being treated as numbers when edited.
        textStyle.numberFormat = QStringLiteral("@");
        const int style = book.StyleIndex(textStyle);
        Sheet& sheet = book.AddSheet(sheetPrefix + QString::number(block.sheet));
        for (int r = 0; r < block.rows; ++r) {
            for (int c = 0; c < block.columns; ++c) {
                // The block's first row and column shift its own indexes back to places in the
                // whole grid.
                const QString text = grid.cell(block.firstRow + r, block.firstColumn + c);
                // Empty entries create no cell.
                if (!text.isEmpty())
                    sheet.At(r + 1, c + 1) = TextCell(text, style);
            }
        }
    }
    for (size_t w = 0; w < books.size(); ++w) {
        const QString path = CurrentFormatName(NumberedFileName(target, int(w) + 1));
        try {
            // An earlier file of the same name is removed first.
            QFile::remove(path);
            WriteXlsx(books[w], path);
        } catch (const Exception&) {
            // The first failure ends the run: files already written stay, and the later books are
            // not written.
            return false;
        }
    }
    return true;
}

}  // namespace zentra::office
