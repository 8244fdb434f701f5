// A customers report by country printed into a PDF, 1,000 pages and 10 pages, against the
// same work done bare in the same run: reading the same rows of the same query and drawing
// as many texts with QPainter into a PDF of as many pages. The figures are the report's
// times over the bare ones.

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "printing/printer_sink.h"
#include "reports/report_document.h"
#include "reports/report_form.h"
#include "reports/report_script.h"
#include "storage/query/zquery.h"
#include "storage/sql/db_connection.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace zentra {
namespace {

using namespace reports;

// Prints a grouped customers report through the report engine, then repeats the amount of work it
// counted with bare Qt calls. Both benchmarks draw on one lazily built Fixture, whose database
// holds 50,000 customers. BM_ReportPdf sends its pages through a CountingSink and leaves the page
// and text counts in reportWork; BM_BarePdf takes its targets from there, so it has to run after
// the report of the same size, which the order of registration gives. LeastCpuReporter collects
// the times, and main prints a ratio only for sizes where both counts agree.
constexpr int kRowsPerPage = 47;  // detail bands of 20 pixels below the headers of a 1000-pixel page

// Members are destroyed in reverse order: the session with its connection goes first, then the
// application it points to, and the directory holding the database file last.
struct Fixture {
    QTemporaryDir dir;
    TZServer application{QStringLiteral("BENCH")};
    TZThread session;

    Fixture()
    {
        application.Local = true;
        session.Application = &application;
        session.Connection = std::make_unique<db::Connection>();
        session.Connection->setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                                + dir.filePath("bench.mdb"));
        session.Connection->open();
        session.SqlFlavour = db::sqlFlavourOf(session.Connection->provider());
        run(QStringLiteral("CREATE TABLE CUSTOMER (CUST_ID INTEGER PRIMARY KEY, NAME TEXT(40), CITY TEXT(30), "
                           "COUNTRY TEXT(20), CREDIT DOUBLE)"));
        // N counts from 1 and stops at 50000, so the ids have no gaps. Row 41 becomes 'Customer
        // 41', 'City 41', 'Country 1' with a credit of 61.5; the 20 countries get 2,500 rows each.
        run(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 50000) "
                           "INSERT INTO CUSTOMER SELECT I, 'Customer ' || I, 'City ' || (I % 97), "
                           "'Country ' || (I % 20), I * 1.5 FROM N"));
    }

    void run(const QString& sql)
    {
        TZQuery statement(&session);
        statement.SQL = {sql};
        statement.Execute();
    }

    // As the ids run from 1 without gaps, the condition yields exactly the given number of rows,
    // up to the 50,000 in the table. Ordering by COUNTRY keeps each country's rows together for
    // the report's group bands.
    std::unique_ptr<TZQuery> customers(int rows)
    {
        auto query = std::make_unique<TZQuery>(&session);
        query->SQL = {QStringLiteral("SELECT CUST_ID, NAME, CITY, COUNTRY, CREDIT FROM CUSTOMER WHERE CUST_ID <= %1 "
                                     "ORDER BY COUNTRY, CUST_ID")
                          .arg(rows)};
        query->Activate(true);
        return query;
    }

    QString pdf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Built on the first call, which the benchmarks make before their timed loops, so filling the
// table is not measured.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

ReportCell cell(const QString& expression, int left, int width, int alignment = 0)
{
    ReportCell c;
    c.expression = expression;
    c.left = left;
    c.top = 2;
    c.width = width;
    c.height = 16;
    c.alignment = alignment;
    c.fontSize = 9;
    return c;
}

// Group and detail bands get level 1, the page bands 0. The kind is set before IsGroup() is asked,
// and the level before the name, which is made from both.
ReportBand band(BandKind kind, std::vector<BandElement> cells, const QString& group = {})
{
    ReportBand b;
    b.kind = kind;
    b.height = 20;
    b.level = b.IsGroup() || kind == BandKind::Detail ? 1 : 0;
    b.name = BandNameFor(kind, b.level);
    b.groupField = group;
    b.dataName = QStringLiteral("CUSTOMERS");
    b.elements = std::move(cells);
    return b;
}

ReportDefinition customersByCountry()
{
    ReportDefinition report;
    report.dataName = QStringLiteral("CUSTOMERS");
    ReportCell credit = cell(QStringLiteral("=CREDIT"), 500, 120, 1);
    credit.format = QStringLiteral("%12.2n");
    report.bands = {
        band(BandKind::PageHeader, {cell(QStringLiteral("Customers by country"), 0, 300)}),
        band(BandKind::GroupHeader, {cell(QStringLiteral("=COUNTRY"), 0, 200)}, QStringLiteral("COUNTRY")),
        band(BandKind::Detail,
             {cell(QStringLiteral("=NAME"), 20, 200), cell(QStringLiteral("=CITY"), 240, 200), credit}),
        band(BandKind::GroupFooter, {cell(QStringLiteral("=COUNTRY"), 0, 200)}, QStringLiteral("COUNTRY")),
        band(BandKind::PageFooter, {cell(QStringLiteral("=PageNumber()"), 600, 100, 1)}),
    };
    return report;
}

// 47 rows take 940 pixels, which leaves 60 of the 1000 for three more bands of 20. 1000 pages ask
// for 47,000 rows and 10 pages for 470; the pages really printed are what Print() returns.
int rowsFor(int pages)
{
    return pages * kRowsPerPage;
}

std::unique_ptr<ReportDocument> openReport(TZQuery& query)
{
    // The script gets the raw pointer before data is moved. Moving a unique_ptr leaves the object
    // where it is, so the pointer stays valid for as long as the data lives.
    auto data = std::make_unique<DatasetReportData>(query, QStringLiteral("CUST_ID"));
    auto script = std::make_unique<PlainReportScript>(data.get());
    return std::make_unique<ReportDocument>(customersByCountry(), std::move(data), std::move(script));
}

struct Work {
    int pages = 0;
    int texts = 0;
};

// Counts the texts of the pages it passes on.
class CountingSink : public printing::PageSink {
public:
    CountingSink(printing::PageSink& next, Work& work) : m_next(next), m_work(work) {}
    void addPage(const printing::Page& page) override
    {
        for (const printing::PageItem& item : page.items)
            m_work.texts += std::holds_alternative<printing::TextItem>(item);
        m_next.addPage(page);
    }

private:
    printing::PageSink& m_next;
    Work& m_work;
};
// Keyed by the page count asked for, not the one printed; each repetition overwrites the entry of
// the one before.
std::map<int, Work> reportWork, bareWork;

void BM_ReportPdf(benchmark::State& state)
{
    const int pages = int(state.range(0));
    auto query = fixture().customers(rowsFor(pages));
    for (auto _ : state) {
        auto document = openReport(*query);
        printing::PrinterSink sink({fixture().pdf("report.pdf"), {}, 300, QStringLiteral("Customers")},
                                   QStringLiteral("bench"));
        Work work;
        CountingSink counting(sink, work);
        work.pages = document->Print(counting, 0, -1);
        sink.finish();
        reportWork[pages] = work;
    }
}
BENCHMARK(BM_ReportPdf)->Arg(1000)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The bare side: the same rows read with their shown fields, and as many texts drawn into a
// PDF of as many pages, a page's texts in rows down the page.
void BM_BarePdf(benchmark::State& state)
{
    const int pages = int(state.range(0));
    auto query = fixture().customers(rowsFor(pages));
    // Without a report run of this size the entry is a zero Work: the drawing loop is then
    // skipped, and with it the division by target.texts.
    const Work target = reportWork[pages];
    for (auto _ : state) {
        Work work;
        int rows = 0;
        for (query->First(); !query->Eof(); query->Next()) {
            for (const char* field : {"NAME", "CITY", "COUNTRY", "CREDIT"})
                benchmark::DoNotOptimize(query->FieldByName(QString::fromLatin1(field)).asString());
            ++rows;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(300);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fixture().pdf("bare.pdf"));
        QPainter painter(&printer);
        QFont font;
        font.setPointSize(9);
        painter.setFont(font);
        const QRect area = painter.viewport();
        constexpr int kLines = 60;
        for (int i = 0; i < target.texts; ++i) {
            // Text i goes on page i × pages / texts: as many pages as the report printed.
            const int page = int(qint64(i) * target.pages / target.texts);
            // While drawing, work.pages holds the index of the current page. With 150 texts on 10
            // pages, texts 0 to 14 fall on page 0 and text 15 starts page 1.
            if (page > work.pages) {
                printer.newPage();
                work.pages = page;
            }
            // Lines repeat after 60 texts whatever the page, so a page with more texts draws over
            // its earlier ones; the cost counts here, not the look.
            const int line = i % kLines;
            painter.drawText(
                QRect(area.width() / 10, area.height() * line / kLines, area.width() / 3, area.height() / kLines),
                Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Customer %1").arg(i));
            ++work.texts;
        }
        painter.end();
        // After ten pages the index is 9 and becomes 10; with no texts drawn it stays 0.
        work.pages += target.texts > 0;  // counted from 1
        benchmark::DoNotOptimize(rows);
        bareWork[pages] = work;
    }
}
BENCHMARK(BM_BarePdf)->Arg(1000)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The least CPU time of each benchmark and argument over its repetitions: on a machine busy
// with other work, the least disturbed run is the one to compare.
class LeastCpuReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> least;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // Gives names such as BM_ReportPdf/1000, without the suffix for iterations, which
                // is the key main looks up. Aggregates such as the mean over the repetitions are
                // kept out by the run type.
                const std::string name = run.run_name.function_name + "/" + run.run_name.args;
                const double cpu = run.GetAdjustedCPUTime();
                if (!least.count(name) || cpu < least[name])
                    least[name] = cpu;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace
}  // namespace zentra

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    zentra::LeastCpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int pages : {1000, 10}) {
        const auto& report = zentra::reportWork[pages];
        const auto& bare = zentra::bareWork[pages];
        // A benchmark that did not run yields 0 here, which fails the test below, so no ratio is
        // printed and nothing is divided by zero.
        const double top = reporter.least["BM_ReportPdf/" + std::to_string(pages)];
        const double bottom = reporter.least["BM_BarePdf/" + std::to_string(pages)];
        // Only the same work is compared: as many pages and texts on both sides.
        if (report.pages == bare.pages && report.texts == bare.texts && top > 0 && bottom > 0)
            std::printf("a %d-page report into PDF / the same rows read and texts drawn bare: %.2f\n", pages,
                        top / bottom);
        else
            std::printf("a %d-page report: the two sides did different work (%d/%d pages, %d/%d texts)\n", pages,
                        report.pages, bare.pages, report.texts, bare.texts);
    }
    benchmark::Shutdown();
    return 0;
}
