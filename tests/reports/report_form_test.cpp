// A report in a form file: the form reads its report page without running anything, writes
// it back as it was, and opens as a report over the saved query its data name names, with
// the form's code firing the band events and evaluating the cells.

#include "builtins/appl_script_host.h"
#include "builtins/data/embedded_queries.h"
#include "forms/dform.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "reports/recording_sink.h"
#include "reports/report_form.h"
#include "reports/report_records.h"
#include "storage/query/zquery.h"
#include "storage/resources/res_stream.h"
#include "tests/forms/form_fixture.h"
#include "tests/reports/report_fixture.h"

#include <QFile>

namespace zentra::test {
namespace {

// Each test writes a form file into the fixture's folder, loads it through the fixture's runtime
// and then inspects the report page or opens it as a document. Script code reports back by calling
// Note, whose arguments the tests read from events.
class ReportForm : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Report elements have to be known to the runtime before a form that holds a report page
        // is loaded, so they are added here and not in the single tests.
        reports::AddReportElements(runtime->Elements);
    }

    // A form file holding code and the customers report.
    QByteArray formFile(const reports::ReportDefinition& report, const QStringList& code)
    {
        // The order is that of the stream: version byte, the form's kind word, its properties, the
        // nested report page, and the end tag that closes the form. Each code line is a string of
        // its own under tag 15, so an empty list writes no code at all.
        TRes res;
        res.WriteVersionByte(4);
        res.WriteKindWord(10000);
        res.WriteInt(3, 640);
        for (const QString& line : code)
            res.WriteString(15, line);
        reports::WriteReportPage(res, report);
        res.WriteEndTag();
        return res.Memory();
    }

    // The helper returns void because ASSERT_TRUE needs it; a failed open leaves this helper only,
    // not the calling test. The file closes when it goes out of scope, so the bytes are there for
    // a following load.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Mode and session are set before the resource is read, and the code is compiled only after
    // reading, since it comes from the file. The form keeps using the fixture's runtime and
    // session, so it must not outlive them.
    std::unique_ptr<TDForm> load(const QString& name)
    {
        auto form = std::make_unique<TDForm>(nullptr, runtime.get());
        form->SetMode(TTask::ptReport);
        form->SetSession(ctx);
        LoadFormResource(*form, FormFileLocation{dir.path(), name});
        CompileReadFormCode(*form);
        return form;
    }

    // The smallest report with data: a page header with a computed cell and a detail band with two
    // fields. Tests change the returned copy by position, so bands[0] must stay the header,
    // bands[1] the detail, and its second element the city.
    static reports::ReportDefinition customerList()
    {
        using namespace zentra::reports;
        ReportDefinition report;
        report.dataName = QStringLiteral("CUSTLIST");
        report.pageWidth = 400;
        report.pageHeight = 300;
        report.bands.push_back(
            reports::test::Band(BandKind::PageHeader, 20, {reports::test::Cell(QStringLiteral("=1 + 2"), 0, 100, 1)}));
        ReportBand detail = reports::test::Band(BandKind::Detail, 20,
                                                {reports::test::Cell(QStringLiteral("=NAME"), 0, 100, 1),
                                                 reports::test::Cell(QStringLiteral("=CITY"), 120, 100, 20)});
        // Band has put CUSTOMERS here; the detail must instead carry the name of the query that
        // the tests save as CUSTLIST.qr.
        detail.dataName = report.dataName;
        report.bands.push_back(detail);
        return report;
    }
};

TEST_F(ReportForm, AFormReadsItsReportAndWritesItBackUnchanged)
{
    const QByteArray bytes = formFile(customerList(), {});
    writeFile(QStringLiteral("CUSTLIST.FM"), bytes);
    const auto form = load(QStringLiteral("CUSTLIST.FM"));
    const reports::TReportPage* page = reports::FindReportPage(*form);
    // An assertion that stops the test, because the next lines dereference the page.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Definition.dataName, "CUSTLIST");
    ASSERT_EQ(page->Definition.bands.size(), 2u);
    EXPECT_TRUE(events.isEmpty());  // reading ran nothing

    TRes again;
    WriteFormStream(*form, again, false);
    // The bytes 15 27 read as a little-endian word are 0x2715, or 10005, the kind word that the
    // bare page of the next test opens with. The 40 bytes from there on tie the written form to
    // the original file.
    EXPECT_TRUE(again.Memory().contains(bytes.mid(bytes.indexOf("\x15\x27"), 40)));
    TRes page2;
    // This page is written from the definition that was read, so the whole page is compared and
    // not just its start. Both checks ask for containment: what the form writes around the page is
    // not compared.
    reports::WriteReportPage(page2, page->Definition);
    EXPECT_TRUE(again.Memory().contains(page2.Memory()));
}

TEST_F(ReportForm, APageWithoutTextPageTagsTakesTheApplicationsSettings)
{
    // Set before the load, so that they are in place whenever the page takes its defaults. The 72
    // lines must lose to the page's own 60, while the 132 columns must come through.
    app.Settings.LinesPerPage = 72;
    app.Settings.ColumnsPerPage = 132;
    app.Settings.PrintDateTime = 0;
    TRes res;
    res.WriteVersionByte(4);
    res.WriteKindWord(10000);
    // The page opens inside the form, so two end tags follow: the first closes the page, the
    // second the form.
    res.WriteKindWord(10005);
    res.WriteInt(23, 60);  // its own lines; columns and the date stamp from the settings
    res.WriteEndTag();
    res.WriteEndTag();
    writeFile(QStringLiteral("BARE.FM"), res.Memory());
    const auto form = load(QStringLiteral("BARE.FM"));
    const reports::ReportDefinition& report = reports::FindReportPage(*form)->Definition;
    EXPECT_EQ(report.linesPerPage, 60);
    EXPECT_EQ(report.columnsPerPage, 132);
    EXPECT_EQ(report.printDateTime, 0);

    // Each row sets both settings and names the expected options. Page break 1 alone means a break
    // at the data's end only; 0 and 2 both give false. The code page must stay the same in all
    // rows, as neither setting touches it.
    const struct {
        int lineEnd, pageBreak;
        reports::TextOutputOptions::LineEnd wantEnd;
        bool wantAtDataEndOnly;
    } settings[] = {{1, 0, reports::TextOutputOptions::LineEnd::LfCr, false},
                    {2, 1, reports::TextOutputOptions::LineEnd::Cr, true},
                    {0, 2, reports::TextOutputOptions::LineEnd::None, false}};
    for (const auto& c : settings) {
        app.Settings.LineEnd = c.lineEnd;
        app.Settings.PageBreak = c.pageBreak;
        const reports::TextOutputOptions options = reports::ApplicationTextOptions(app.Settings);
        EXPECT_EQ(options.lineEnd, c.wantEnd);
        EXPECT_EQ(options.pageBreakAtDataEndOnly, c.wantAtDataEndOnly);
        EXPECT_EQ(options.codePage, "CP737");
    }
}

TEST_F(ReportForm, AReportFormOpensOverItsSavedQueryWithItsCode)
{
    // The file's base name equals the report's data name, which is how the report finds its rows.
    writeFile(QStringLiteral("CUSTLIST.qr"), "SELECT NAME, CITY FROM CUSTOMER ORDER BY NAME\n");
    writeFile(QStringLiteral("CUSTLIST.FM"),
              formFile(customerList(), {QStringLiteral("lib"), QStringLiteral("proc Rep_Before_Detail()"),
                                        QStringLiteral("  call Note(\"detail\")"), QStringLiteral("end")}));
    const auto form = load(QStringLiteral("CUSTLIST.FM"));
    const auto document = reports::ReportDocument::OpenForm(*form);
    ASSERT_EQ(document->CurrentState(), reports::ReportDocument::State::Ready) << document->Error().toStdString();
    reports::RecordingSink sink;
    EXPECT_EQ(document->Print(sink, 0, -1), 1);
    // The sheet is 20 larger than the 400 by 300 page each way, and positions shift by 10. The
    // header cell lands at 10 + 2 = 12, the first detail cell at 10 + 20 + 2 = 32, and each
    // further row 20 lower; the city's left 120 becomes 130.
    EXPECT_EQ(sink.Lines(),
              (QStringList{"page 1 420x320", "text 10,12 100x16 left \"3\" 10pt",
                           "text 10,32 100x16 left \"Alpha\" 10pt", "text 130,32 100x16 left \"Athens\" 10pt",
                           "text 10,52 100x16 left \"Beta\" 10pt", "text 130,52 100x16 left \"Nicosia\" 10pt",
                           "text 10,72 100x16 left \"Gamma\" 10pt", "text 130,72 100x16 left \"Patras\" 10pt"}));
    // One event for each of the three rows, and none for the page header.
    EXPECT_EQ(events, (QStringList{"detail", "detail", "detail"}));
    EXPECT_EQ(document->ListRowCount(), 3);
}

// While a page renders, its expressions and band events read the page: a cell by its name,
// a field of its data by its name, and the page's number; outside a rendering no page is.
TEST_F(ReportForm, TheCodeOfARenderingPageReadsItsCellsFieldsAndNumber)
{
    writeFile(QStringLiteral("CUSTLIST.qr"), "SELECT NAME, CITY FROM CUSTOMER ORDER BY NAME\n");
    reports::ReportDefinition report = customerList();
    report.bands[0].elements = {reports::test::Cell(QStringLiteral("=crPage"), 0, 100, 1)};
    // Only the city cell gets a name; the cell showing NAME has none, so NAME in the code below
    // can only mean the data field. std::get throws if the element is not a cell.
    std::get<reports::ReportCell>(report.bands[1].elements[1]).name = QStringLiteral("CITYCELL");
    writeFile(QStringLiteral("CUSTLIST.FM"),
              formFile(report, {QStringLiteral("lib"), QStringLiteral("proc Rep_After_Detail()"),
                                QStringLiteral("  call Note(CITYCELL)"), QStringLiteral("  call Note(NAME)"),
                                QStringLiteral("end")}));
    const auto form = load(QStringLiteral("CUSTLIST.FM"));
    const auto document = reports::ReportDocument::OpenForm(*form);
    ASSERT_EQ(document->CurrentState(), reports::ReportDocument::State::Ready) << document->Error().toStdString();
    reports::RecordingSink sink;
    EXPECT_EQ(document->Print(sink, 0, -1), 1);
    EXPECT_EQ(sink.Lines().value(1), "text 10,12 100x16 left \"1\" 10pt");
    // Each row notes its cell first and its field second, so the pairs show that the event sees
    // the values of the row just printed.
    EXPECT_EQ(events, (QStringList{"Athens", "Alpha", "Nicosia", "Beta", "Patras", "Gamma"}));

    QString value;
    int type = 0;
    // Print has returned by now, so no page is rendering and the same expression that printed 1
    // gives 0.
    runtime->Engine().EvaluateExpression(nullptr, QStringLiteral("=crPage"), false, value, ctx, nullptr, type);
    EXPECT_EQ(value, "0");
}

// LastPage stays 0 while the last page is unknown, even on the pages rendered so far; a page
// rendered again once the data's end was reached gives the number of the last page.
TEST_F(ReportForm, LastPageIsZeroUntilTheDataHasEndedOnAPage)
{
    writeFile(QStringLiteral("CUSTLIST.qr"), "SELECT NAME, CITY FROM CUSTOMER ORDER BY NAME\n");
    reports::ReportDefinition report = customerList();
    report.bands[1].newPageAfter = true;  // a customer a page: three pages
    report.bands.push_back(reports::test::Band(reports::BandKind::PageFooter, 20,
                                               {reports::test::Cell(QStringLiteral("=crPage"), 0, 100, 1),
                                                reports::test::Cell(QStringLiteral("=LastPage"), 120, 100, 20)}));
    writeFile(QStringLiteral("CUSTLIST.FM"), formFile(report, {}));
    const auto form = load(QStringLiteral("CUSTLIST.FM"));
    const auto document = reports::ReportDocument::OpenForm(*form);
    ASSERT_EQ(document->CurrentState(), reports::ReportDocument::State::Ready) << document->Error().toStdString();
    // Prints the given pages and keeps the footer texts. With one customer a page, the header lies
    // at 12, the detail at 32 and the footer at 10 + 40 + 2 = 52, so the vertical position alone
    // picks out the footer.
    const auto footers = [&](int first, int last) {
        reports::RecordingSink sink;
        document->Print(sink, first, last);
        QStringList shown;
        for (const QString& line : sink.Lines())
            if (line.startsWith(u"text") && line.contains(QStringLiteral(",52 ")))
                shown << line;
        return shown;
    };
    // Even the third page, on which the data ends, shows 0. This full print has to come first,
    // because it is what takes the document to the data's end.
    EXPECT_EQ(footers(0, -1), (QStringList{"text 10,52 100x16 left \"1\" 10pt", "text 130,52 100x16 left \"0\" 10pt",
                                           "text 10,52 100x16 left \"2\" 10pt", "text 130,52 100x16 left \"0\" 10pt",
                                           "text 10,52 100x16 left \"3\" 10pt", "text 130,52 100x16 left \"0\" 10pt"}));
    // The same document renders its first page again and now knows the last page, 3.
    EXPECT_EQ(footers(0, 0), (QStringList{"text 10,52 100x16 left \"1\" 10pt", "text 130,52 100x16 left \"3\" 10pt"}));
}

TEST_F(ReportForm, AReportReadsTheQueryItsFormsCodeMadeUnderItsDataName)
{
    // The application's own script host keeps the queries forms' code makes.
    TApplScriptHost applHost(app);
    // Host, engine, runtime and form are built here because load would bind the form to the
    // fixture's runtime. Each uses the one declared before it, so the order also makes them go
    // away in reverse.
    ScriptEngine applEngine(&applHost);
    FormRuntime applRuntime(app, applEngine);
    reports::AddReportElements(applRuntime.Elements);
    writeFile(QStringLiteral("CUSTLIST.qr"), "SELECT NAME, CITY FROM CUSTOMER ORDER BY NAME\n");
    writeFile(QStringLiteral("CUSTLIST.FM"), formFile(customerList(), {}));
    TDForm form(nullptr, &applRuntime);
    form.SetSession(app.MainContext);
    LoadFormResource(form, FormFileLocation{dir.path(), QStringLiteral("CUSTLIST.FM")});

    auto query = std::make_shared<TZQuery>(form.Session());
    query->SQL = {QStringLiteral("SELECT NAME, CITY FROM CUSTOMER WHERE CITY = 'Patras'")};
    query->Activate(true);
    // Added under the report's data name and before OpenForm, so that the name has two candidates:
    // this query with one row and the saved file with three.
    applHost.Queries().Add(query, &form, QStringLiteral("CUSTLIST"), false);

    const auto document = reports::ReportDocument::OpenForm(form);
    // One row instead of three shows that the form's own query came before the saved one. The
    // count also guards the at(0) below, whose values follow the order of the SELECT.
    ASSERT_EQ(document->ListRowCount(), 1);
    EXPECT_EQ(document->ListRows(0, 1).at(0).values, (QStringList{"Gamma", "Patras"}));
}

TEST_F(ReportForm, AReportWithoutItsQueryHasNoData)
{
    writeFile(QStringLiteral("CUSTLIST.FM"), formFile(customerList(), {}));
    const auto form = load(QStringLiteral("CUSTLIST.FM"));
    const auto document = reports::ReportDocument::OpenForm(*form);
    // No data: the page header and footer of one page, never a report of a million pages.
    EXPECT_TRUE(document->RenderPage(0));
    // Pages count from 0, so this asks for a second page, which must be refused.
    EXPECT_FALSE(document->RenderPage(1));
    EXPECT_TRUE(document->EndReached());
}

TEST_F(ReportForm, AFormWithoutAReportIsRefusedByName)
{
    writeForm(QStringLiteral("PLAIN.FM"), customerForm(TTask::ptEdit, {}));
    const auto form = load(QStringLiteral("PLAIN.FM"));
    // The refusal names the form by its resource name, so the test sets the name it looks for.
    form->SetResourceName(QStringLiteral("PLAIN.FM"));
    try {
        reports::ReportDocument::OpenForm(*form);
        // Reached only if nothing was thrown, and then fails the test; an exception of another
        // type passes the handler and fails it as well.
        FAIL() << "opened";
    } catch (const Exception& e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(QStringLiteral("PLAIN.FM holds no report")));
    }
}

}  // namespace
}  // namespace zentra::test
