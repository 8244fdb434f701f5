/*
 * Writes workbooks as .xlsx files through libxlsxwriter. WriteXlsx saves a whole Workbook with
 * Writer, while WriteXlsxRows lets a callback push cells into a RowStream that keeps no rows. Both
 * build on CellWriter, which owns the library's workbook and turns cells and styles into library
 * calls. Both also write to the temporary file of WriteReplacing, so an error raised on the way
 * leaves the target alone. The library puts the file together when the workbook is closed, so
 * Close has to succeed before the target is replaced.
 */
#include "office/xlsx_writer.h"

#include "office/cell_ref.h"
#include "office/office_error.h"
#include "office/replaced_file.h"
#include "office/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <xlsxwriter.h>

#include <vector>

namespace zentra::office {

namespace {

// Used for dates whose style has no pattern; without a format they would show as bare day numbers.
constexpr const char* kDefaultDateFormat = "dd/mm/yyyy";

lxw_color_t RgbOf(qint64 excelColor)
{
    const quint32 bgr = quint32(excelColor) & 0xFFFFFF;
    // Swaps the outer bytes: Excel's 255 becomes 0xFF0000, the library's red.
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

uint8_t BorderOf(int weight)
{
    switch (weight) {
    case 1: return LXW_BORDER_HAIR;
    case 2: return LXW_BORDER_THIN;
    case -4138: return LXW_BORDER_MEDIUM;
    case 4: return LXW_BORDER_THICK;
    // A weight without a line of its own still draws a border, a thin one.
    default: return weight != 0 ? LXW_BORDER_THIN : LXW_BORDER_NONE;
    }
}

// Quotes a sheet name for use in a formula, where an apostrophe inside the name must be doubled:
// Year's becomes 'Year''s'.
QString QuotedSheet(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'\'', QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Cells and their formats into a libxlsxwriter workbook; a format is made once per style
// of the workbook's style table, when a cell first uses it.
class CellWriter {
public:
    // Keeps a reference to `styles`, which must outlive the writer. `document` is only the name
    // shown in error messages.
    CellWriter(const Workbook& styles, const QString& document) : m_book(styles), m_document(document) {}
    ~CellWriter()
    {
        // A write that raised leaves its half-made workbook to the library to free.
        if (m_lxw)
            workbook_close(m_lxw);
    }
    CellWriter(const CellWriter&) = delete;
    CellWriter& operator=(const CellWriter&) = delete;

    // The workbook at `path`; in constant-memory mode each row is written out once the
    // next one starts.
    void Open(const QString& path, bool constantMemory)
    {
        lxw_workbook_options options{};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        m_lxw = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_lxw)
            Fail(m_document, QStringLiteral("cannot be created"));
    }
    void Close()
    {
        const lxw_error result = workbook_close(m_lxw);
        // workbook_close frees the workbook even when it reports an error. The pointer is cleared
        // before Fail can raise, or the destructor would close it a second time.
        m_lxw = nullptr;
        if (result != LXW_NO_ERROR)
            Fail(m_document, QStringLiteral("cannot be written (%1)").arg(QString::fromUtf8(lxw_strerror(result))));
    }

    lxw_worksheet* AddSheet(const QByteArray& name, const QString& shownName)
    {
        lxw_worksheet* ws = workbook_add_worksheet(m_lxw, name.constData());
        // The library refuses a name that is invalid or already used, so callers pass `name`
        // through SafeSheetName first. `shownName` is the name as the caller knows it, for the
        // message.
        if (!ws)
            Fail(m_document, QStringLiteral("sheet \"%1\" cannot be added").arg(shownName));
        return ws;
    }
    // Columns from 1.
    static void SetSheetColumnWidth(lxw_worksheet* ws, int column, double width)
    {
        // The library counts columns from 0, and equal first and last columns set just one.
        worksheet_set_column(ws, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr);
    }

    // Style index and whether the cell is a date without a pattern of its own.
    lxw_format* Format(int style, bool date)
    {
        // Each style has two slots, because the same style may serve plain cells and dates: style
        // 3 uses slot 6 for numbers and slot 7 for dates. `style` must be an index from the table
        // of `m_book`.
        const size_t slot = size_t(style) * 2 + (date ? 1 : 0);
        // A null format is the library's default look, so unstyled cells need no format object.
        if (style == 0 && !date)
            return nullptr;
        // RowStream can add styles between cells, so the list is brought up to the current size of
        // the table when a slot lies beyond it.
        if (slot >= m_formats.size())
            m_formats.resize(size_t(m_book.StyleCount()) * 2, nullptr);
        if (m_formats[slot])
            return m_formats[slot];
        const CellStyle& s = m_book.Style(style);
        lxw_format* format = workbook_add_format(m_lxw);
        if (s.fontColor != 0)
            format_set_font_color(format, RgbOf(s.fontColor));
        if (s.bold)
            format_set_bold(format);
        if (s.fontSize > 0)
            format_set_font_size(format, s.fontSize);
        switch (s.align) {
        case HAlign::Left: format_set_align(format, LXW_ALIGN_LEFT); break;
        case HAlign::Center: format_set_align(format, LXW_ALIGN_CENTER); break;
        case HAlign::Right: format_set_align(format, LXW_ALIGN_RIGHT); break;
        case HAlign::General: break;
        }
        if (s.borderWeight != 0)
            format_set_border(format, BorderOf(s.borderWeight));
        // The style's own pattern wins, even for dates; the default date format only fills the
        // gap.
        if (!s.numberFormat.isEmpty())
            format_set_num_format(format, s.numberFormat.toUtf8().constData());
        else if (date)
            format_set_num_format(format, kDefaultDateFormat);
        m_formats[slot] = format;
        return format;
    }

    // Row and column count from 0 here, as in the library; the error message adds 1 to show them
    // as Excel does.
    void WriteCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t column, const Cell& cell)
    {
        lxw_error result = LXW_NO_ERROR;
        switch (cell.kind) {
        case CellKind::Empty:
            // A blank cell is written only for the sake of its style; without one there is nothing
            // to store.
            if (cell.style != 0)
                result = worksheet_write_blank(ws, row, column, Format(cell.style, false));
            break;
        case CellKind::Number:
            result = worksheet_write_number(ws, row, column, cell.number, Format(cell.style, false));
            break;
        case CellKind::Date:
            result = worksheet_write_number(ws, row, column, cell.number, Format(cell.style, true));
            break;
        case CellKind::Boolean:
            result = worksheet_write_boolean(ws, row, column, cell.number != 0, Format(cell.style, false));
            break;
        case CellKind::Text:
            // Longer text is cut to kMaxCellText instead of failing the whole file.
            result = worksheet_write_string(ws, row, column, cell.text.left(kMaxCellText).toUtf8().constData(),
                                            Format(cell.style, false));
            break;
        case CellKind::Formula:
            // Cell keeps formulas without their "=", so it is put back. The stored result in
            // `number` is not passed on.
            result = worksheet_write_formula(ws, row, column, (QLatin1Char('=') + cell.text).toUtf8().constData(),
                                             Format(cell.style, false));
            break;
        }
        if (result != LXW_NO_ERROR)
            Fail(m_document, QStringLiteral("cell %1:%2 cannot be written (%3)")
                                 .arg(row + 1)
                                 .arg(column + 1)
                                 .arg(QString::fromUtf8(lxw_strerror(result))));
    }

protected:
    const Workbook& m_book;
    QString m_document;
    lxw_workbook* m_lxw = nullptr;

private:
    std::vector<lxw_format*> m_formats;
};

class Writer : public CellWriter {
public:
    // Messages name the target, since Write gets the path of the temporary file, which means
    // nothing to the user.
    Writer(const Workbook& book, const QString& target) : CellWriter(book, QFileInfo(target).fileName()) {}

    void Write(const QString& path)
    {
        Open(path, false);
        std::vector<QString> names;
        // The chart sheet is added first so that its tab comes first. Its chart has to wait until
        // the worksheets are written, because its formulas need the name under which the data
        // sheet was really saved.
        if (m_book.chart)
            AddChartSheet(names);
        for (const Sheet& sheet : m_book.sheets)
            WriteSheet(sheet, names);
        if (m_book.chart)
            AddChart();
        Close();
    }

private:
    // Makes a valid name that differs from those in `used`, ignoring case as Excel does, and
    // records it there. With "Data" taken, "data" becomes "data2". A name of 31 characters loses
    // its last one to make room for the digit, so the limit still holds.
    QByteArray UniqueName(const QString& wanted, std::vector<QString>& used)
    {
        QString name = SafeSheetName(wanted);
        for (int n = 2;; ++n) {
            bool clash = false;
            for (const QString& other : used)
                clash = clash || other.compare(name, Qt::CaseInsensitive) == 0;
            if (!clash)
                break;
            const QString suffix = QString::number(n);
            name = SafeSheetName(wanted).left(31 - suffix.size()) + suffix;
        }
        used.push_back(name);
        return name.toUtf8();
    }

    void WriteSheet(const Sheet& sheet, std::vector<QString>& names)
    {
        const QByteArray name = UniqueName(sheet.name, names);
        lxw_worksheet* ws = AddSheet(name, sheet.name);
        // The chart names its data sheet as the Workbook does, while the file may hold a changed
        // name, so the match uses the first and the formulas get the second.
        if (m_book.chart && m_book.chart->dataSheet == sheet.name)
            m_chartSheetName = QString::fromUtf8(name);
        for (const auto& [column, width] : sheet.columnWidths)
            SetSheetColumnWidth(ws, column, width);
        for (const auto& [key, cell] : sheet.Cells())
            WriteCell(ws, lxw_row_t(Sheet::RowOf(key) - 1), lxw_col_t(Sheet::ColumnOf(key) - 1), cell);
        for (const auto& [key, text] : sheet.comments)
            worksheet_write_comment(ws, lxw_row_t(Sheet::RowOf(key) - 1), lxw_col_t(Sheet::ColumnOf(key) - 1),
                                    text.left(kMaxCellText).toUtf8().constData());
        for (const Picture& picture : sheet.pictures)
            InsertPicture(ws, picture);
    }

    void InsertPicture(lxw_worksheet* ws, const Picture& picture)
    {
        // The library takes scale factors, not sizes, so the picture's own size in pixels is
        // needed to work them out.
        const QSize pixels = QImageReader(picture.file).size();
        if (!pixels.isValid())
            Fail(m_document, QStringLiteral("picture \"%1\" cannot be read").arg(picture.file));
        lxw_image_options options{};
        // Sizes are points; the library places pictures at 96 pixels an inch.
        options.x_scale = picture.width * 96.0 / 72.0 / pixels.width();
        // A height of 36 points is 48 pixels, so a picture 96 pixels high gets the factor 0.5.
        options.y_scale = picture.height * 96.0 / 72.0 / pixels.height();
        const lxw_error result =
            worksheet_insert_image_opt(ws, lxw_row_t(picture.row - 1), lxw_col_t(picture.column - 1),
                                       QFile::encodeName(picture.file).constData(), &options);
        if (result != LXW_NO_ERROR)
            Fail(m_document, QStringLiteral("picture \"%1\" cannot be placed (%2)")
                                 .arg(picture.file, QString::fromUtf8(lxw_strerror(result))));
    }

    void AddChartSheet(std::vector<QString>& names)
    {
        const QByteArray name = UniqueName(m_book.chart->name, names);
        m_chartsheet = workbook_add_chartsheet(m_lxw, name.constData());
        if (!m_chartsheet)
            Fail(m_document, QStringLiteral("chart sheet \"%1\" cannot be added").arg(m_book.chart->name));
    }

    void AddChart()
    {
        const ChartSheet& spec = *m_book.chart;
        // WriteSheet sets this name when it meets the data sheet, so an empty one means that no
        // sheet matched.
        if (m_chartSheetName.isEmpty())
            Fail(m_document, QStringLiteral("the chart's sheet \"%1\" does not exist").arg(spec.dataSheet));
        lxw_chart* chart = workbook_add_chart(m_lxw, LXW_CHART_COLUMN);
        const QString sheet = QuotedSheet(m_chartSheetName);
        // Each column becomes one series. For rows 1 to 5 of sheet Data and a column with the
        // letter B, the values are ='Data'!$B$2:$B$5 and the name comes from ='Data'!$B$1.
        for (int column = spec.firstColumn; column <= spec.lastColumn; ++column) {
            const QString letters = QStringLiteral("$%1$").arg(ColumnLetters(column));
            const QString values = QStringLiteral("=%1!%2%3:%2%4")
                                       .arg(sheet, letters)
                                       .arg(spec.firstRow + 1)
                                       .arg(std::max(spec.lastRow, spec.firstRow + 1));
            lxw_chart_series* series = chart_add_series(chart, nullptr, values.toUtf8().constData());
            // The leading "=" makes the library take the name from the cell, so the legend follows
            // the heading.
            const QString title = QStringLiteral("=%1!%2%3").arg(sheet, letters).arg(spec.firstRow);
            chart_series_set_name(series, title.toUtf8().constData());
        }
        chartsheet_set_chart(m_chartsheet, chart);
        // Makes the chart sheet the one shown when the file is opened.
        chartsheet_activate(m_chartsheet);
    }

    lxw_chartsheet* m_chartsheet = nullptr;
    // The saved name of the worksheet that holds the chart's data, not the name of the chart
    // sheet.
    QString m_chartSheetName;
};

// One sheet written row by row in libxlsxwriter's constant-memory mode: each row goes to
// a temporary file once the next row starts, so memory does not grow with the rows.
class RowStream final : public CellWriter, public XlsxRowSink {
public:
    RowStream(const QString& target, const QString& sheetName)
        : CellWriter(m_styles, QFileInfo(target).fileName()), m_sheetName(sheetName)
    {}

    void Open(const QString& path)
    {
        CellWriter::Open(path, true);
        // The file has a single sheet, so its name needs to be valid but cannot clash with
        // another.
        m_sheet = AddSheet(SafeSheetName(m_sheetName).toUtf8(), m_sheetName);
    }

    // New styles may be added at any time between cells; Format makes the library's format when a
    // cell first uses one.
    int StyleIndex(const CellStyle& style) override { return m_styles.StyleIndex(style); }
    void SetColumnWidth(int column, double width) override { SetSheetColumnWidth(m_sheet, column, width); }
    void Write(int row, int column, const Cell& cell) override
    {
        // Rows must arrive in ascending order, because a row that has been written out cannot be
        // reached again. Within the current row, columns may come in any order.
        WriteCell(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), cell);
    }

private:
    Workbook m_styles;  // only its style table: the cells are never kept
    QString m_sheetName;
    lxw_worksheet* m_sheet = nullptr;
};

}  // namespace

// Replaces the characters Excel forbids in sheet names with "_" and cuts the name to Excel's limit
// of 31: "Q1/Q2" becomes "Q1_Q2". The test for blank names comes after the cut, so a name whose
// first 31 characters are spaces also becomes "Sheet".
QString SafeSheetName(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    }
    safe = safe.left(31);
    return safe.trimmed().isEmpty() ? QStringLiteral("Sheet") : safe;
}

void WriteXlsx(const Workbook& workbook, const QString& path)
{
    // The Writer is a temporary object, so it is gone, and the file closed, before WriteReplacing
    // moves or removes the file.
    WriteReplacing(path, [&](const QString& temporary) { Writer(workbook, path).Write(temporary); });
}

void WriteXlsxRows(const QString& path, const QString& sheetName, const std::function<void(XlsxRowSink&)>& fill)
{
    WriteReplacing(path, [&](const QString& temporary) {
        RowStream stream(path, sheetName);
        stream.Open(temporary);
        // The sink exists only during this call and must not be kept by `fill`. If `fill` raises,
        // the destructor closes the library's workbook before the temporary file is removed.
        fill(stream);
        // Closing here and not in the destructor lets a failed write raise, which keeps the target
        // from being replaced.
        stream.Close();
    });
}

}  // namespace zentra::office
