/*
 * Prints a grid by walking its rows once and cutting them into pages. StringGridSource and
 * ListGridSource wrap a control as sizes plus two callbacks, PrintGridPages checks them and opens
 * the printer sink, and GridLayout asks the callbacks for widths and texts and adds finished pages
 * to the sink. List cells pass through PrintedCellText on the way, cells of a string grid do not.
 * The callbacks refer to the live controls, so these must outlast the printing.
 */
#include "controls/grid_print.h"

#include "controls/cell_kinds.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/config/translations.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "platform/ui/grids.h"
#include "printing/printer_sink.h"
#include "script/builtin_args.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "script/text_format.h"

#include <QPrinter>

#include <algorithm>
#include <vector>

namespace zentra {

namespace {

// Both margins are in form pixels and are multiplied by the scale where they are used.
constexpr int kLeft = 50;
constexpr int kTop = 100;
const QColor kCream(255, 251, 240);

// One print run: the pages laid out one after another in the printer's dots; those in the
// range asked for are filled and handed to the printer, the others only advance the rows.
class GridLayout {
public:
    GridLayout(const PrintGridSource& source, const PrintGridOptions& options, printing::PrinterSink& sink)
        : m_src(source), m_opt(options), m_sink(sink), m_printer(sink.printer())
    {
        // Whole-number scale: 600 dots over 96 pixels gives 6. The inner max keeps a zero
        // resolution from dividing, the outer one keeps the scale from falling to 0.
        m_sx = std::max(1, m_printer.logicalDpiX() / std::max(1, source.formPixelsPerInch));
        m_sy = std::max(1, m_printer.logicalDpiY() / std::max(1, source.formPixelsPerInch));
        if (!source.listMode) {
            // The division comes first and drops the remainder: 6 becomes 4, and 8 also becomes 4.
            // A scale of 2 would become 0, hence the floor of 1.
            m_sx = std::max(1, m_sx / 3 * 2);
            m_sy = std::max(1, m_sy / 3 * 2);
        }
        const bool landscape = m_printer.pageLayout().orientation() == QPageLayout::Landscape;
        // Measured in form pixels from kTop, like m_top, not from the edge of the paper.
        m_maxBottom = landscape ? 850 : 950;
        m_titleFont = source.font;
        m_titleFont.setBold(true);
        // A font sized in pixels reports a point size of -1, so 9 stands in. From 9, a list gets
        // an 18 point title and 9 point body, a plain grid 13.5 and 6.75.
        const double base = source.font.pointSizeF() > 0 ? source.font.pointSizeF() : 9;
        m_titleFont.setPointSizeF(base * (source.listMode ? 2.0 : 1.5));
        m_bodyFont = source.font;
        m_bodyFont.setPointSizeF(m_titleFont.pointSizeF() / 2);
        int left = kLeft;
        // Column 0 is skipped, so m_columns[i] belongs to column i + 1. Widths 100 and 50 give the
        // edges 50 to 150 and 150 to 200.
        for (int c = 1; c < source.columnCount; ++c) {
            const int width = source.columnWidth(c);
            m_columns.push_back({left, left + width});
            left += width;
        }
    }

    // Rows are laid out from the first page on even if printing starts later, because only m_top
    // and m_page tell where a page begins. The title appears only when page 1 is in the range.
    void Run()
    {
        if (printed(1)) {
            startPage();
            addTitle();
        }
        bool stopped = false;
        for (int row = 0; row <= m_src.lastRow; ++row) {
            // The test uses the plain row height. With rows that advance by 24 and a limit of 950,
            // the header and 38 rows fit: the next would start at 936 and end at 960. Requiring
            // m_top > 0 keeps a very high first row from leaving an empty page before it.
            if (m_top + m_src.rowHeight > m_maxBottom && m_top > 0) {
                // Must run before the page number moves on, since the footer and the range test
                // read m_page.
                finishPage();
                ++m_page;
                // Nothing after the last page asked for can print, so the remaining rows are not
                // even read. The page before was finished above, which is why the final finishPage
                // is skipped.
                if (m_page > m_opt.toPage) {
                    stopped = true;
                    break;
                }
                if (printed(m_page))
                    startPage();
                m_top = 0;
                // Repeats the header and moves m_top below it before the pending row is placed.
                layoutRow(0);
            }
            layoutRow(row);
        }
        if (!stopped)
            finishPage();
        // Raised before PrintGridPages reaches the sink's finish. With fromPage 5 and a grid that
        // ends on page 3, the message names 5 and 3.
        if (m_sink.pageCount() == 0)
            throw Exception(
                QStringLiteral("PrintGrid: the first page to print (%1) lies beyond the grid's last page (%2)")
                    .arg(m_opt.fromPage)
                    .arg(m_page));
    }

private:
    bool printed(int page) const { return page >= m_opt.fromPage && page <= m_opt.toPage; }

    void startPage()
    {
        // Starts from an empty page, dropping what the last one left in m_current.
        m_current = printing::Page{QSizeF(m_printer.width(), m_printer.height()), {}, {}};
        m_open = true;
    }

    printing::TextItem text(const QRect& box, const QFont& font, Qt::Alignment alignment, const QString& text,
                            bool wrap) const
    {
        printing::TextItem item;
        item.box = box;
        item.text = text;
        item.font = font;
        item.alignment = alignment;
        item.wrap = wrap;
        return item;
    }

    void addTitle()
    {
        // At scale 6 the box runs from 65 to 595 dots down, 5 short of the first row at 600.
        const QRect box(QPoint(kLeft * m_sx + 5, 10 * m_sy + 5), QPoint(1500 * m_sx - 5, kTop * m_sy - 5));
        m_current.add(text(box, m_titleFont, Qt::AlignLeft | Qt::AlignTop, m_src.title, true));
    }

    // Places one row at m_top and moves m_top past it. On pages outside the range nothing is
    // measured or drawn, and the row counts with its plain height.
    void layoutRow(int row)
    {
        const bool draw = printed(m_page);
        const int top = (kTop + m_top) * m_sy;
        int bottom = (kTop + m_top + m_src.rowHeight) * m_sy;
        // Each text is fetched once and used for both measuring and drawing, since a list cell may
        // have to evaluate an expression.
        std::vector<QString> texts;
        for (int c = 1; c < m_src.columnCount; ++c)
            texts.push_back(m_src.cellText(c, row));
        QFont font = m_bodyFont;
        // Set before measuring, because bold header text can wrap differently.
        font.setBold(row == 0);
        if (draw) {
            // Rows grow to their wrapped texts only where they are printed.
            if (m_src.measureRows)
                for (std::size_t i = 0; i < m_columns.size(); ++i) {
                    // The probe has the same inset of 5 dots as the drawn text, and the lower
                    // inset is added back to the measured bottom. All columns are measured before
                    // any is drawn, so the cells of a row share one height.
                    const printing::TextItem probe = text(cell(i, top, bottom).adjusted(5, 5, -5, -5), font,
                                                          Qt::AlignLeft | Qt::AlignTop, texts[i], true);
                    bottom = std::max(bottom, printing::MeasureText(probe, m_printer).toAlignedRect().bottom() + 5);
                }
            for (std::size_t i = 0; i < m_columns.size(); ++i) {
                const QRect rect = cell(i, top, bottom);
                if (row % 2 == 1)
                    m_current.add(printing::RectItem{rect, kCream, QColor(), 1, 0});
                m_current.add(text(rect.adjusted(5, 5, -5, -5), font, Qt::AlignLeft | Qt::AlignTop, texts[i], true));
                if (m_src.listMode)
                    m_current.add(printing::RectItem{rect, QColor(), Qt::black, 1, 0});
            }
        }
        // Back to form pixels, rounded down. At scale 6, a 24 pixel row covers 144 dots, and 149 /
        // 6 advances 24; a row grown to 300 dots advances 50.
        m_top += (bottom - top + 5) / m_sy;
    }

    // A QRect built from two points includes both, hence the - 1: at scale 6, edges 50 and 150
    // give 300 to 899, and the next cell starts at 900.
    QRect cell(std::size_t i, int top, int bottom) const
    {
        return QRect(QPoint(m_columns[i].first * m_sx, top), QPoint(m_columns[i].second * m_sx - 1, bottom - 1));
    }

    // The footer and the rule line, on printed pages only; then the page goes to the printer.
    void finishPage()
    {
        // m_open lets a started page go to the sink only once.
        if (!printed(m_page) || !m_open)
            return;
        // Footer and rule line are placed in printer dots and do not follow the scale.
        const int width = m_printer.width(), height = m_printer.height();
        m_current.add(text(QRect(QPoint(width - 600, height - 100), QPoint(width - 1, height - 1)), m_bodyFont,
                           Qt::AlignRight | Qt::AlignTop, m_opt.pageWord + u' ' + QString::number(m_page), false));
        if (m_opt.printDateTime)
            m_current.add(text(
                QRect(QPoint(1, height - 100), QPoint(width - 1, height - 1)), m_bodyFont, Qt::AlignLeft | Qt::AlignTop,
                FormatDateTime(m_opt.dateTimePattern, daynum::fromDateTime(m_opt.now), AppFormatSettings()), false));
        m_current.add(printing::LineItem{QLineF(kLeft * m_sx, 150, width, 150), Qt::black, 2});
        m_sink.addPage(m_current);
        m_open = false;
    }

    // The layout keeps references only, so source, options and sink must outlive it.
    const PrintGridSource& m_src;
    const PrintGridOptions& m_opt;
    printing::PrinterSink& m_sink;
    const QPrinter& m_printer;
    printing::Page m_current;
    bool m_open = false;
    QFont m_titleFont, m_bodyFont;
    std::vector<std::pair<int, int>> m_columns;  // left and right edge of columns 1 ...
    int m_sx = 1, m_sy = 1, m_maxBottom = 950;
    int m_top = 0;  // of the next row, below the top margin
    int m_page = 1;
};

}  // namespace

int PrintGridPages(const PrintGridSource& source, const PrintGridOptions& options)
{
    // Column 0 is never printed, so at least two columns are needed. An empty std::function would
    // throw when called.
    if (source.columnCount < 2 || !source.cellText || !source.columnWidth)
        throw Exception(QStringLiteral("PrintGrid: the grid has no column to print"));
    // The sink comes first because the layout takes its resolution and page size from the sink's
    // printer.
    printing::PrinterSink sink({options.pdfFile, options.printerName, options.resolution, source.title},
                               QStringLiteral("PrintGrid"));
    GridLayout(source, options, sink).Run();
    sink.finish();
    return sink.pageCount();
}

QString PrintedCellText(const QString& value, int typeCode, const QString& columnFormat, int width, int decimals)
{
    const FormatSettings& fs = AppFormatSettings();
    if (value.isEmpty())
        return value;
    if (typeCode == 9 || typeCode == 11) {
        // -1 marks text that does not read as a date; it is then tried as a day number. Text that
        // is neither counts as day 0 and still prints as a date.
        double day = StrToDateApp(value, -1, fs);
        if (day < 0)
            day = StrToFloatApp(value, 0, fs);
        return FormatDateTime(fs.shortDateFormat, day, fs);
    }
    if (typeCode != 6)
        return value;
    // As a four-decimal amount, the way the list holds money.
    const double amount = RoundHalfEven(StrToFloatApp(value, 0, fs) * 10000.0) / 10000.0;
    // The amount was rounded to four decimals first: 1.23456 becomes 1.2346. The clamps keep odd
    // field sizes from reaching the pattern.
    const QString pattern = columnFormat.isEmpty()
                                ? DefaultNumberPattern(std::clamp(width, 0, 1000), std::clamp(decimals, 0, 18))
                                : columnFormat;
    const QString text = FormatNumber(pattern, amount, fs);
    // Tests the formatted text, not the amount, so 0.004 shown with two decimals prints empty too.
    // Text that does not read back as a number is kept.
    double shown = 0;
    if (TryStrToFloatApp(text.trimmed(), shown, fs) && shown == 0)
        return QString();
    return text;
}

PrintGridSource StringGridSource(const TStringGrid& grid, const QString& title, const QFont& font)
{
    PrintGridSource source;
    source.title = title;
    source.font = font;
    source.columnCount = grid.ColCount();
    // Row 0 counts as the header; a grid without rows gives -1, and the row loop never runs.
    source.lastRow = grid.RowCount() - 1;
    source.rowHeight = grid.DefaultRowHeight();
    source.formPixelsPerInch = PixelsPerInch;
    source.columnWidth = [&grid](int column) { return grid.ColWidths(column); };
    source.cellText = [&grid](int column, int row) { return grid.Cells(column, row); };
    return source;
}

PrintGridSource ListGridSource(TDList& list, TDForm& form, ScriptEngine& engine, TZThread* session)
{
    db::Dataset* rows = list.Rows();
    TListGrid* grid = list.Grid();
    if (!rows || !rows->isActive() || !grid)
        throw EScriptError(QStringLiteral("PrintGrid: the list of the form shows no rows"));
    PrintGridSource source;
    source.title = form.Caption();
    source.font = grid->Font()->ToQFont();
    source.listMode = true;
    source.measureRows = list.Desc.WrapText != 0;
    // One more than the list's columns, to make room for the unprinted column 0. Record numbers
    // start at 1, so with the titles as row 0 the last row equals the record count.
    source.columnCount = list.ColCount() + 1;
    source.lastRow = rows->recordCount();
    source.rowHeight = grid->DefaultRowHeight();
    source.formPixelsPerInch = PixelsPerInch;
    source.columnWidth = [grid](int column) { return grid->ColWidths(column); };
    TDList* listRef = &list;
    TDForm* formRef = &form;
    source.cellText = [listRef, formRef, rows, &engine, session](int column, int row) -> QString {
        if (column <= 0 || column > listRef->ColCount())
            return {};
        if (row == 0)
            return listRef->ColumnTitle(column - 1);
        // Moves the rows to the record before the expression or field is read, as both work on the
        // current one.
        rows->setRecNo(row);
        const TListColumn& c = listRef->Desc.Columns[size_t(column - 1)];
        QString value;
        // Type 1 passes through PrintedCellText unchanged. It stays when the column has neither an
        // expression nor a known field, and the value is then empty.
        int typeCode = 1;
        int width = 12;
        if (!c.Function.isEmpty()) {
            const QString expression = c.Function.startsWith(u'=') ? c.Function : u'=' + c.Function;
            engine.EvaluateExpression(nullptr, expression, false, value, session, static_cast<TDForm*>(formRef),
                                      typeCode);
        } else if (db::Field* field = rows->findField(c.DataField)) {
            value = field->asString();
            typeCode = field->typeCode();
            width = std::max(field->size(), 1);
        }
        // A cell kind ("BOOL", "CHECK" ...) is no number format.
        const bool numberFormat = c.Format.contains(u'%');
        return PrintedCellText(value, typeCode, numberFormat ? c.Format : QString(), width, c.Decimals);
    };
    return source;
}

}  // namespace zentra
