#pragma once
// The render loop: one page of a report from where its data stands, into the page model
// (for the screen, the printer and PDF) and into the character grid of the text output at
// the same time. A page is built from the bands in a fixed order: the report header (first
// page), the page header, then the records (group headers outer to inner, the detail band,
// group footers inner to outer, page breaks), the page footer and, after the last record,
// the report footer. Between pages the renderer keeps the data's place, the record counter
// and the groups' keys; `Save` and `Restore` take and give that state so a page can be
// rendered again without the pages before it.

#include "printing/print_page.h"
#include "reports/report_definition.h"
#include "reports/report_document.h"
#include "script/report_page.h"

#include <QSet>

#include <algorithm>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zentra::reports {

// A report that cannot render: the message names what is wrong.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

struct RenderOptions {
    // "PageBreak Flag" 1: the groups close only at the end of the data, not at each page break.
    bool groupsCloseAtDataEndOnly = false;
    // The box a text takes; unset: measured with the text's font on the screen.
    std::function<QRectF(const printing::TextItem&)> measure;
    // A growing cell's text broken into the lines its box holds, joined by line feeds. The
    // lines are fixed once, so that the screen, a printer and a PDF, whose fonts measure a
    // little differently, show the same lines in the height the band grew to. Unset: broken
    // with the text's font on the screen when `measure` is unset too, else kept as it is.
    std::function<QString(const printing::TextItem&)> breakLines;
    // Where pictures named without a folder lie (the application's resource folder).
    QString pictureFolder;
    // The designer's help: nothing is evaluated, every computed cell shows a sample of its type
    // and there are no groups.
    bool sample = false;
};

struct RenderedPage {
    printing::Page page;
    QStringList textLines;  // the page's lines of the text output, each as wide as the page
    bool dataEnd = false;   // the data ended on this page: it is the last
    int detailRecords = 0;  // detail records drawn on it
};

// What a page starts from.
struct RenderState {
    int position = 0;  // rows moved from the first
    int recordCounter = 1;
    struct Cell {
        QString value, text;
        int valueType = value_type::Text;
    };
    struct Band {
        QString lastKey;
        int lineCount = 0;
        std::vector<Cell> cells;
    };
    std::vector<Band> bands;
};

// While it renders, the renderer is the report page its expressions and band events read
// (script/report_page.h): its cells by name, its data's fields, the page and the line.
class ReportRenderer : private ScriptReportPage {
public:
    // Raises ReportError for a report that cannot render at all (a page size of 0, a detail
    // band taller than the page). `data` may be null: a report without data.
    ReportRenderer(ReportDefinition& definition, ReportData* data, ReportScript& script, RenderOptions options = {});

    RenderedPage Render(int page);
    RenderState Save() const;
    void Restore(const RenderState& state);

    bool HasData() const { return m_data != nullptr; }
    bool NoData() const { return m_noData; }  // the data was empty
    // Faults found while rendering, each once: a failing cell, a missing field.
    const QStringList& Warnings() const { return m_warnings; }
    QSizeF PageSize() const;
    int Lines() const { return m_lines; }
    int CurrentPage() const { return m_page; }
    int Columns() const { return m_columns; }

    // The list view's walk: the data from its first row, the detail band evaluated for each.
    void ListFirst();
    bool ListAtEnd() const;
    QStringList ListRow();  // the current row's detail cell texts
    void ListNext();
    const ReportBand* DetailBand() const;
    // The records of the current group of that level so far (its header's line count); 0
    // without such a group.
    int GroupLine(int level) const;
    ReportData* Data() const { return m_data; }

private:
    struct PageFill;

    // The report page its expressions read.
    bool Cell(const QString& name, QString& value, int& typeCode) const override;
    bool HasDataSet() const override { return m_data != nullptr; }
    bool Field(const QString& name, QString& value, int& typeCode) const override;
    int Page() const override { return m_page; }
    int LastPage() const override { return m_lastPage; }
    int Line() const override { return m_textRow + 1; }

    // The steps of a page, in their order.
    void startReport();
    void drawPageHeaders(int page, bool withData, RenderedPage& out);
    void openGroups();
    void drawRecords(PageFill& fill);
    void evaluateRecord(ReportBand& detail);
    void drawNewGroupHeaders(PageFill& fill);
    void drawDetail(ReportBand& detail, PageFill& fill);
    void drawChangedGroupFooters(PageFill& fill);
    void closeGroups(PageFill& fill);
    void drawPageFooters(RenderedPage& out);

    ReportBand* findBand(BandKind kind, int level) const;
    QString groupKey(const ReportBand& band) const;
    void evaluate(ReportBand& band);
    double draw(ReportBand& band, RenderedPage& out);
    void drawCell(ReportCell& cell, double x0, double y0, bool bold, double& height, RenderedPage& out);
    void drawShape(const ReportShape& shape, double x0, double y0, RenderedPage& out);
    void writeText(const ReportCell& cell, RenderedPage& out);
    void clearCells(ReportBand* band);
    void first();
    void next();
    void skipRejected();
    bool eof() const;
    void warn(const QString& text);

    ReportDefinition& m_def;
    ReportData* m_data;
    ReportScript& m_script;
    RenderOptions m_options;
    ReportBand* m_fixed[4] = {};
    std::vector<ReportBand*> m_list;               // the bands of the report's data, in order
    std::unique_ptr<ReportBand> m_implicitDetail;  // when the report has no detail band
    int m_lines = 66, m_columns = 80;
    int m_page = 0;
    int m_lastPage = -1;  // the page the data ended on; -1 while that is not known
    double m_x = 0, m_y = 0;
    int m_textRow = 0;
    int m_position = 0;
    int m_recordCounter = 1;
    bool m_noData = false;
    QStringList m_warnings;
    QSet<QString> m_warned;
};

}  // namespace zentra::reports
