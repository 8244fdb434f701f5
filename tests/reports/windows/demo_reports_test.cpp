// The demo's reports as a user works them, in process and offscreen with the real widgets:
// "Customers by country" opened from the main menu pages by keys and by its tool bar,
// zooms, saves a PDF whose pages are read back (pdftotext) and drawn (pdftoppm), shows its
// rows as a list where a double click opens the customer, prints a page range through the
// print dialog and previews its text output; the order form's "Print order" opens the
// "Order" report of that order with its lines, totals and bar code; a print form prints
// itself as text and closes. Pictures of each are kept in the test output folder.

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/gui_mode.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "forms/command_button.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "printing/print_page.h"
#include "reports/report_document.h"
#include "reports/windows/report_ports.h"
#include "reports/windows/report_printing.h"
#include "reports/windows/report_view.h"
#include "reports/windows/report_window.h"
#include "reports/windows/text_preview.h"
#include "shell/main_form.h"
#include "tests/support/demo_run.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace zentra {
namespace {

using namespace test;

// The texts of a page, in drawing order.
QStringList pageTexts(reports::ReportDocument& document, int page)
{
    QStringList texts;
    const std::optional<printing::Page> shown = document.Page(page);
    for (const printing::PageItem& item : shown ? shown->items : std::vector<printing::PageItem>{})
        if (const auto* text = std::get_if<printing::TextItem>(&item))
            texts << text->text;
    return texts;
}

// A picture of the report's form as it stands, kept in the test output folder.
bool savedShot(TReportWindow* report, const char* name)
{
    return report->Form().RenderImage().save(test::outputFolder() + "/" + name);
}

// Opens the report of the "Reports" menu item with that caption.
TReportWindow* openFromMenu(TDAppl& appl, const QString& caption, const QString& file)
{
    TMenuItem* item = menuItem(appl, {QStringLiteral("Reports"), caption});
    EXPECT_NE(item, nullptr) << "no menu item Reports / " << caption.toStdString();
    if (!item)
        return nullptr;
    item->Click();
    QCoreApplication::processEvents();
    TDForm* form = appl.Services.FindFormByResName(file);
    EXPECT_NE(form, nullptr) << file.toStdString() << " did not open";
    TReportWindow* report = TReportWindow::Of(form);
    EXPECT_NE(report, nullptr) << file.toStdString() << " opened as a plain form";
    return report;
}

TEST(DemoReports, CustomersByCountryPagesByKeysAndToolBarZoomsAndSavesAPdf)
{
    RunDemo("Reports-Pw-1", [](TDAppl& appl, DemoRun& run) {
        TReportWindow* report = openFromMenu(appl, "Customers by country", "CUSTREP.FM");
        ASSERT_NE(report, nullptr);
        TReportView* view = report->View();
        reports::ReportDocument& document = report->Document();
        ASSERT_EQ(document.CurrentState(), reports::ReportDocument::State::Ready) << document.Error().toStdString();
        EXPECT_EQ(view->CurrentPage(), 0);
        EXPECT_TRUE(view->Focused()) << "the report takes the keys as it opens";
        windowSized(appl);

        // Page 1: the title, today's date, the first country (countries in alphabetical
        // order) and its first customers; page numbers at the foot.
        const QStringList first = pageTexts(document, 0);
        EXPECT_TRUE(first.contains("Customers by country")) << first.join('|').toStdString();
        EXPECT_TRUE(first.contains("Deutschland")) << first.join('|').toStdString();
        EXPECT_EQ(first.mid(first.indexOf("Page"), 2), (QStringList{"Page", "1"})) << first.join('|').toStdString();
        EXPECT_TRUE(savedShot(report, "demo_report_customers_page1.png"));

        // Keys page on and back; End renders to the end of the data and shows the last page.
        sendKey(view, Qt::Key_PageDown);
        EXPECT_EQ(view->CurrentPage(), 1);
        const QStringList second = pageTexts(document, 1);
        EXPECT_EQ(second.mid(second.indexOf("Page"), 2), (QStringList{"Page", "2"})) << second.join('|').toStdString();
        EXPECT_EQ(report->Status().left(6), "Page 2");
        sendKey(view, Qt::Key_PageUp);
        EXPECT_EQ(view->CurrentPage(), 0);
        sendKey(view, Qt::Key_PageUp);
        EXPECT_EQ(view->CurrentPage(), 0) << "no page before the first";
        sendKey(view, Qt::Key_End);
        ASSERT_TRUE(document.EndReached());
        const int pages = document.PagesKnown();
        EXPECT_GT(pages, 100) << "ten thousand customers fill many pages";
        EXPECT_EQ(view->CurrentPage(), pages - 1);
        EXPECT_EQ(report->Status(), QStringLiteral("Page %1 of %1  100%").arg(pages));
        // The last page closes the last country with its count and sum, and ends the report.
        const QStringList last = pageTexts(document, pages - 1);
        EXPECT_TRUE(last.contains("End of the list")) << last.join('|').toStdString();
        const QString greeks = test::DemoDatabaseValue(
            run.database,
            "SELECT COUNT(*) FROM CUSTOMER C, COUNTRY N WHERE N.COUNTRY = C.COUNTRY AND N.NAME = 'Ελλάδα'");
        EXPECT_TRUE(last.contains(greeks)) << greeks.toStdString() << " in " << last.join('|').toStdString();
        sendKey(view, Qt::Key_PageDown);
        EXPECT_EQ(view->CurrentPage(), pages - 1) << "no page after the last";
        sendKey(view, Qt::Key_Home);
        EXPECT_EQ(view->CurrentPage(), 0);

        // The tool bar's buttons do what the keys do; the keys stay with the report.
        clickButton(report->Button(">"));
        clickButton(report->Button(">"));
        EXPECT_EQ(view->CurrentPage(), 2);
        clickButton(report->Button("<"));
        EXPECT_EQ(view->CurrentPage(), 1);
        clickButton(report->Button("|<"));
        EXPECT_EQ(view->CurrentPage(), 0);
        EXPECT_TRUE(view->Focused());

        // Zoom by key and by button.
        sendKey(view, Qt::Key_Plus, "+");
        EXPECT_DOUBLE_EQ(view->Zoom(), 1.25);
        sendKey(view, Qt::Key_Plus, "+");
        EXPECT_DOUBLE_EQ(view->Zoom(), 1.5);
        EXPECT_TRUE(savedShot(report, "demo_report_customers_zoomed.png"));
        clickButton(report->Button("-"));
        clickButton(report->Button("-"));
        EXPECT_DOUBLE_EQ(view->Zoom(), 1.0);

        // PDF: the file the user names holds every page; its words read back.
        run.person->pdfFile = test::outputFolder() + "/demo_report_customers.pdf";
        clickButton(report->Button("PDF"));
        ASSERT_TRUE(QFile::exists(run.person->pdfFile)) << run.person->shown.join('\n').toStdString();
        const QString info = runTool("pdfinfo", {run.person->pdfFile});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))))
            << info.toStdString();
        const QString text = runTool("pdftotext", {"-f", "1", "-l", "2", "-layout", run.person->pdfFile, "-"});
        EXPECT_TRUE(text.contains("Customers by country")) << text.left(2000).toStdString();
        EXPECT_TRUE(text.contains("Deutschland"));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page\\s+2\\b")))) << text.toStdString();
        // A country's count and sum close it once, where it ends, not at the foot of every
        // page it runs over; every page names at its head the country of its first row, so
        // a page in the middle of a country still says whose customers it lists.
        const QStringList countries =
            test::DemoDatabaseValue(run.database, "SELECT GROUP_CONCAT(NAME, '|') FROM (SELECT DISTINCT N.NAME "
                                                  "FROM CUSTOMER C, COUNTRY N WHERE N.COUNTRY = C.COUNTRY "
                                                  "ORDER BY N.NAME)")
                .split('|');
        ASSERT_GT(countries.size(), 1);
        QStringList pdfPages = runTool("pdftotext", {"-layout", run.person->pdfFile, "-"}).split('\f');
        if (!pdfPages.isEmpty() && pdfPages.last().trimmed().isEmpty())
            pdfPages.removeLast();
        ASSERT_EQ(pdfPages.size(), pages);
        const QString textOutput = document.TextPreview(0, pages - 1);
        for (const QString& output : {pdfPages.join('\f'), textOutput})
            EXPECT_EQ(output.count("Customers:"), countries.size()) << "one closing line per country";
        int headed = 0;  // the index of the country the last page named
        for (int p = 0; p < pages; ++p) {
            QStringList lines = pdfPages[p].split('\n', Qt::SkipEmptyParts);
            if (p == 0)
                lines.removeFirst();  // the report's title
            const QString head = lines.value(0).trimmed();
            const auto named = std::find_if(countries.begin(), countries.end(),
                                            [&](const QString& country) { return head.startsWith(country); });
            ASSERT_NE(named, countries.end()) << "page " << p + 1 << " begins " << head.toStdString();
            const int index = int(named - countries.begin());
            EXPECT_GE(index, headed) << "page " << p + 1 << " names " << named->toStdString();
            headed = index;
        }
        EXPECT_EQ(headed, countries.size() - 1) << "the last pages hold the last country";
        const QString picture = test::outputFolder() + "/demo_report_customers_pdf";
        runTool("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", run.person->pdfFile, picture});
        EXPECT_TRUE(QFile::exists(picture + "-001.png") || QFile::exists(picture + "-1.png"));
    });
}

TEST(DemoReports, TheListViewMovesByKeysAndADoubleClickOpensTheCustomer)
{
    RunDemo("Reports-Pw-2", [](TDAppl& appl, DemoRun&) {
        TReportWindow* report = openFromMenu(appl, "Customers by country", "CUSTREP.FM");
        ASSERT_NE(report, nullptr);
        windowSized(appl);
        TReportView* view = report->View();
        reports::ReportDocument& document = report->Document();

        clickButton(report->Button("List"));
        ASSERT_TRUE(view->ListView());
        const int count = document.ListRowCount();
        EXPECT_EQ(count, 10005) << "one row per customer";
        EXPECT_EQ(report->Status(), QStringLiteral("Record 1 of %1").arg(count));
        sendKey(view, Qt::Key_Down);
        sendKey(view, Qt::Key_Down);
        EXPECT_EQ(view->CurrentRecord(), 2);
        sendKey(view, Qt::Key_Up);
        EXPECT_EQ(view->CurrentRecord(), 1);
        sendKey(view, Qt::Key_PageDown);
        EXPECT_EQ(view->CurrentRecord(), 1 + view->VisibleRows());
        EXPECT_EQ(view->FirstVisibleRecord(), 2) << "the window of rows follows the current record";
        sendKey(view, Qt::Key_End);
        EXPECT_EQ(view->CurrentRecord(), count - 1);
        sendKey(view, Qt::Key_Home);
        EXPECT_EQ(view->CurrentRecord(), 0);
        EXPECT_EQ(view->FirstVisibleRecord(), 0);
        EXPECT_TRUE(savedShot(report, "demo_report_customers_list.png"));

        // A click selects a row; a double click opens that row's customer.
        const TRect fourth = view->RowRect(3);
        ASSERT_GT(fourth.Height(), 0);
        clickAt(view, QPoint(100, (fourth.Top + fourth.Bottom) / 2));
        EXPECT_EQ(view->CurrentRecord(), 3);
        const std::vector<reports::ReportListRow> rows = document.ListRows(3, 1);
        ASSERT_EQ(rows.size(), 1u);
        const QString code = rows.front().values.value(0);
        clickAt(view, QPoint(100, (fourth.Top + fourth.Bottom) / 2), true);
        TDForm* customer = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        ASSERT_NE(customer, nullptr) << "the double click opened no customer";
        TEdit1* codeField = customer->FindFieldEdit("CODE");
        ASSERT_NE(codeField, nullptr);
        EXPECT_EQ(codeField->Source().GetFieldText(), code);
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, customer);

        // Back to the pages, from the first.
        clickButton(report->Button("List"));
        EXPECT_FALSE(view->ListView());
        EXPECT_EQ(view->CurrentPage(), 0);

        // The rows go to a workbook the spreadsheet program opens.
        QStringList opened;
        appl.State<ReportPorts>().OpenWithShell = [&](const QString& target) { opened << target; };
        appl.Services.RunScript("call CreateRepSheet()", *appl.MainContext, &report->Form());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened.front().endsWith("My Edits/CUSTREP.xlsx")) << opened.front().toStdString();
        EXPECT_GT(QFileInfo(opened.front()).size(), 100000) << "ten thousand rows";

        // A parameter its script links is what a parameter dialog opened from it asks for;
        // a form without a report has none.
        appl.Services.RunScript("call RepLinkField(\"CITY\", \"chosenCity\", \"City\")", *appl.MainContext,
                                &report->Form());
        FormRuntime* runtime = report->Form().Runtime();
        ASSERT_TRUE(runtime && runtime->ReportParameters);
        const auto parameters = runtime->ReportParameters(report->Form());
        ASSERT_TRUE(parameters);
        ASSERT_EQ(parameters->size(), 1u);
        EXPECT_EQ(parameters->front().Field + "/" + parameters->front().Variable + "/" + parameters->front().Caption,
                  "CITY/chosenCity/City");
        appl.Services.RunScript("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\",\"WORK.CUSTOMER\")",
                                *appl.MainContext, nullptr);
        TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        ASSERT_NE(browse, nullptr);
        EXPECT_FALSE(runtime->ReportParameters(*browse));
    });
}

TEST(DemoReports, PrintAsksForPagesAndTheTextPreviewShowsTheDraftOutput)
{
    RunDemo("Reports-Pw-3", [](TDAppl& appl, DemoRun& run) {
        TReportWindow* report = openFromMenu(appl, "Customers by country, a page each", "CUSTREP_P.FM");
        ASSERT_NE(report, nullptr);
        reports::ReportDocument& document = report->Document();
        // Every country starts a page of its own: the page that shows Ireland's heading
        // shows it first below the column titles (its page header names it too), and the
        // page before it none of Ireland's customers.
        int ireland = -1;
        for (int page = 0; ireland < 0 && document.RenderPage(page); ++page)
            if (pageTexts(document, page).contains("Ireland"))
                ireland = page;
        ASSERT_GT(ireland, 0);
        const QStringList opening = pageTexts(document, ireland);
        EXPECT_EQ(opening.lastIndexOf("Ireland"), opening.indexOf("Notes") + 1) << opening.join('|').toStdString();
        EXPECT_FALSE(pageTexts(document, ireland - 1).contains("Ireland"));

        // The print dialog chooses pages 2 to 3 into a PDF; the script's Print asks it.
        const QString pdf = QDir(run.demo.root.path()).filePath("pages.pdf");
        QStringList asked;
        appl.State<ReportPorts>().PrintDialog = [&](const QString& printer) -> std::optional<ReportPrintChoice> {
            asked << printer;
            ReportPrintChoice choice;
            choice.pdfFile = pdf;
            choice.first = 1;
            choice.last = 2;
            return choice;
        };
        appl.Services.RunScript("call Print(\"\")", *appl.MainContext, &report->Form());
        EXPECT_EQ(asked, QStringList{QString()});
        const QString info = runTool("pdfinfo", {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\b"))) << info.toStdString();
        const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(text.contains(QRegularExpression("Page\\s+2\\b"))) << text.left(1500).toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression("Page\\s+3\\b")));
        EXPECT_FALSE(text.contains(QRegularExpression("Page\\s+1\\b"))) << "the first page was not asked for";
        // Cancelled, nothing prints.
        appl.State<ReportPorts>().PrintDialog = [](const QString&) { return std::optional<ReportPrintChoice>(); };
        QFile::remove(pdf);
        clickButton(report->Button("Print"));
        EXPECT_FALSE(QFile::exists(pdf));

        // The text preview: the draft output, read back, in its own modal window at the
        // report form's place; "temp.txt" keeps the bytes.
        windowSized(appl);
        QString previewed, caption;
        bool shown = false;
        QTimer::singleShot(50, [&] {
            for (int i = 0; i < Screen()->FormCount(); ++i)
                if (auto* preview = dynamic_cast<TPreviewDraft*>(Screen()->Forms(i))) {
                    shown = true;
                    previewed = preview->Memo()->Text();
                    caption = preview->Caption();
                    preview->RenderImage().save(test::outputFolder() + "/demo_report_text_preview.png");
                    preview->SetModalResult(mrOk);
                }
        });
        clickButton(report->Button("Text"));
        EXPECT_TRUE(shown) << "no text preview showed";
        EXPECT_EQ(caption, "Print Preview") << "the English interface titles the window in English";
        EXPECT_TRUE(previewed.contains("Customers by country")) << previewed.left(800).toStdString();
        EXPECT_TRUE(previewed.contains("Ελλάδα")) << "Greek reads back from the draft code page";
        EXPECT_TRUE(QFile::exists(QDir(run.resources).filePath("temp.txt")));
    });
}

TEST(DemoReports, TheOrderFormPrintsItsOrderAndAPrintFormWritesTextAndCloses)
{
    RunDemo("Reports-Pw-4", [](TDAppl& appl, DemoRun& run) {
        TMenuItem* orders = menuItem(appl, {"Reports", "Orders"});
        ASSERT_NE(orders, nullptr);
        orders->Click();
        TDForm* list = appl.Services.FindFormByResName("ORDER_B.FM");
        ASSERT_NE(list, nullptr);
        appl.Services.RunScript(
            "call OpenFormTop(\"ptEdit\",\"ORDER_E.FM;CP=Order\",\"WORK.ORDERS\",\"1\",\"2=ORDERS\")",
            *appl.MainContext, list);
        TDForm* order = appl.Services.FindFormByResName("ORDER_E.FM");
        ASSERT_NE(order, nullptr);
        auto* print = dynamic_cast<TControl*>(order->FindComponent(QStringLiteral("PrintButton")));
        ASSERT_NE(print, nullptr);
        clickButton(print);
        TReportWindow* report = TReportWindow::Of(appl.Services.FindFormByResName("ORDER_R.FM"));
        ASSERT_NE(report, nullptr) << "Print order opened no report";
        windowSized(appl);
        reports::ReportDocument& document = report->Document();
        ASSERT_EQ(document.CurrentState(), reports::ReportDocument::State::Ready) << document.Error().toStdString();
        const QStringList page = pageTexts(document, 0);
        QStringList trimmed;
        for (const QString& text : page)
            trimmed << text.trimmed();
        for (const char* expected : {"ORD-0002", "Nordwind Handel GmbH", "Hamburg", "Deutschland",
                                     "Office chair, black", "Γραφείο εργασίας 140x70", "374.00", "0002"})
            EXPECT_TRUE(trimmed.contains(QString::fromUtf8(expected)))
                << expected << " in " << page.join('|').toStdString() << "\n"
                << document.Warnings().join('\n').toStdString();
        EXPECT_FALSE(page.contains("ORD-0001")) << "only the order of the form";
        // The bar code's bars.
        const std::optional<printing::Page> drawn = document.Page(0);
        ASSERT_TRUE(drawn);
        int bars = 0;
        for (const printing::PageItem& item : drawn->items)
            bars += std::holds_alternative<printing::RectItem>(item) ? 1 : 0;
        EXPECT_GT(bars, 10);
        EXPECT_TRUE(savedShot(report, "demo_report_order.png"));
        run.person->pdfFile = test::outputFolder() + "/demo_report_order.pdf";
        clickButton(report->Button("PDF"));
        runTool("pdftoppm", {"-png", "-r", "60", run.person->pdfFile, test::outputFolder() + "/demo_report_order_pdf"});
        EXPECT_TRUE(runTool("pdftotext", {run.person->pdfFile, "-"}).contains("Nordwind Handel GmbH"));

        // A print form prints itself, here as text to the draft printer's file, and closes.
        appl.Settings.DraftPrinter = QStringLiteral("draft.txt");
        appl.Services.RunScript("call OpenFormTop(\"ptPrint\",\"CUSTREP_P.FM;CP=Print\",\"\",\"Ascii\",\"All\")",
                                *appl.MainContext, nullptr);
        EXPECT_EQ(appl.Services.FindFormByResName("CUSTREP_P.FM"), nullptr) << "the print form stays open";
        QFile draft(QDir(run.resources).filePath("draft.txt"));
        ASSERT_TRUE(draft.open(QIODevice::ReadOnly)) << run.person->shown.join('\n').toStdString();
        const QByteArray bytes = draft.readAll();
        EXPECT_TRUE(bytes.contains("Customers by country"));
        EXPECT_TRUE(bytes.contains("End of the list"));
    });
}

}  // namespace
}  // namespace zentra
