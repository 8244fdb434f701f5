#pragma once
// A report opened over its data: the one object the report windows, the print commands and
// the list view talk to. It renders pages as far as a caller asks and no further, keeps
// where each page starts so that a page seen once costs one picture load and one move of
// the data, and keeps page pictures on disk in a private temporary folder removed when the
// document goes, so memory stays flat however many pages a report has.
//
// The engine is headless: it draws into the page model of `printing/` and hands pages to
// its sinks (a picture for the screen, a printer or PDF, the character grid of the text
// output). What the report asks of its surroundings is two small interfaces: its rows
// (`ReportData`) and its form's code (`ReportScript`).

#include "printing/page_sink.h"
#include "printing/print_page.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace zentra {
class TDForm;
}

namespace zentra::reports {

struct ReportDefinition;

// The rows a report walks: forward from the first, with a move by a distance for the list
// view and for bands showing several records side by side. Field values are read as text.
class ReportData {
public:
    virtual ~ReportData() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    // Moves by `distance` rows (either way) and returns how far it really moved.
    virtual int MoveBy(int distance) = 0;
    virtual bool Eof() const = 0;
    virtual QStringList FieldNames() const = 0;
    // The current row's value of a field; raises when the data has no such field.
    virtual QString FieldText(const QString& name) const = 0;
    // The value type of a field (1 text, 6 number, 9 date, 11 date-time), for its formatting.
    virtual int FieldType(const QString& name) const
    {
        Q_UNUSED(name);
        return 1;
    }
    // The number of rows when known cheaply; -1 when not.
    virtual int RecordCount() const { return -1; }
    // What identifies the current row to the form that edits it (its key); empty: none.
    virtual QString RecordKey() const { return {}; }
};

// The report's form code, as the bands and cells use it. A report without code uses the
// plain evaluator (`PlainReportScript` in report_script.h): "=FIELD" reads a field, any
// other text is shown as it is.
class ReportScript {
public:
    virtual ~ReportScript() = default;
    // The value of a cell's expression for the current row, and its data type (1 text,
    // 6 number, 9 date, 11 date-time). Raises when the expression fails.
    virtual QString Evaluate(const QString& expression, int& dataType) = 0;
    // Runs a procedure of the form's code when it has one ("Rep_Before_Detail"); the
    // arguments go to it as its argument array.
    virtual void Fire(const QString& procedure, const QStringList& arguments = {}) = 0;
    // A variable of the form's code ("FontBold", "barcodevalue"); empty when none.
    virtual QString Variable(const QString& name) const = 0;
    // Whether the form's code has this procedure or function ("IsNotValidRecord").
    virtual bool Has(const QString& procedure) const
    {
        Q_UNUSED(procedure);
        return false;
    }
    // Told when a page starts rendering (from 0), for the expressions that show its number.
    virtual void PageStarted(int page) { Q_UNUSED(page); }
};

// Settings of the text output for draft printers.
struct TextOutputOptions {
    enum class LineEnd { None, LfCr, Cr };  // "CR+LF=1,CR=2": 1 LF then CR, 2 CR, other none
    LineEnd lineEnd = LineEnd::LfCr;
    QByteArray codePage = "CP737";        // the draft printer's code page; Greek DOS by default
    bool pageBreakAtDataEndOnly = false;  // "PageBreak Flag" 1: groups close only at the data's end
};

// One column of the list view: the detail band's cell it shows.
struct ReportListColumn {
    QString name;  // the cell's name, or its expression when it has none
    QRectF box;    // where the cell lies on the detail band
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct ReportListRow {
    QStringList values;  // one per column
    QString recordKey;   // the data's key of the row's record (ReportData::RecordKey)
    int record = 0;      // the row's record number, from 0
};

// The rows of `data` from its first, written as a workbook's one sheet (report_export.cpp).
int ExportReportRows(ReportData& data, const QString& path);

class ReportDocument {
public:
    enum class State {
        Ready,   // pages can be asked for
        NoData,  // the data is empty: pages hold headers and footers, page 0 says "There is no data !"
        Error,   // the report cannot render (see `Error()`); pages are empty
    };

    // A report over rows and code a caller already holds.
    ReportDocument(ReportDefinition definition, std::unique_ptr<ReportData> data, std::unique_ptr<ReportScript> script,
                   TextOutputOptions options = {});
    ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    // Opens the report of an open form: its report page and bands, its data (the query the
    // form's code made under the page's "Data Name", else that name's saved query ".qr" in
    // the application's folder) and the form's code. Raises when the form holds no report page.
    static std::unique_ptr<ReportDocument> OpenForm(TDForm& form, TextOutputOptions options = {});
    // The report of an open form over rows its caller chose (a query the form's code made).
    static std::unique_ptr<ReportDocument> OpenForm(TDForm& form, std::unique_ptr<ReportData> data,
                                                    TextOutputOptions options = {});
    // The report over three sample rows, its computed cells showing samples of their types:
    // what the designer's help shows of a report's layout.
    static std::unique_ptr<ReportDocument> Sample(ReportDefinition definition);

    State CurrentState() const;
    // Why the report cannot render, or what it found wrong while rendering (a missing
    // field, a failing cell); empty when nothing.
    QString Error() const;
    const QStringList& Warnings() const;

    const ReportDefinition& Definition() const;
    QSizeF PageSize() const;  // in the report's pixels

    // Renders up to page `index` (from 0) when it has not been yet; false past the end of
    // the data (or for a negative index). After a true answer `Page` and `Picture` hold it.
    bool RenderPage(int index);
    // The page as placed items; empty past the end.
    std::optional<printing::Page> Page(int index);
    // The page drawn on a white picture at `scale` × the report's pixels; null past the end.
    QImage Picture(int index, double scale = 1.0);
    // Pages rendered so far, and whether the last one is known (then it is PagesKnown() - 1).
    int PagesKnown() const;
    bool EndReached() const;

    // Hands pages first..last (from 0, clamped to the pages that exist; last -1: to the end)
    // to `sink` in order; the pages before `first` are rendered but not output. Returns the
    // number of pages output. "All pages" of a huge report stops at the end of its data.
    int Print(printing::PageSink& sink, int first, int last);
    // The text output of pages first..last in the draft printer's code page, line ends and
    // page layout as the options say; returns the number of pages written.
    int PrintText(QIODevice& out, int first, int last);
    // The same pages' text as the screen's text preview shows it (already converted back).
    QString TextPreview(int first, int last);

    // Writes the report's rows to a workbook at `path` (row 1 the field names); returns the
    // rows written, at most what a sheet holds. Raises when the file cannot be written.
    int ExportRows(const QString& path);

    // While the report renders (for the built-ins its cells call): the records of the current
    // group of a level so far, and the page being rendered (from 0).
    int GroupLine(int level) const;
    int RenderingPage() const;

    // The list view: the detail band's cells as columns, one row per detail record.
    std::vector<ReportListColumn> ListColumns() const;
    int ListRowCount();  // walks the data once, the first time it is asked
    std::vector<ReportListRow> ListRows(int first, int count);

private:
    ReportDocument(ReportDefinition definition, std::unique_ptr<ReportData> data, std::unique_ptr<ReportScript> script,
                   TextOutputOptions options, bool sample);

    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace zentra::reports
