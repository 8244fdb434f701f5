// The demo's "Sales cube" as a user works it, in process and offscreen with the real
// widgets: Reports › Sales cube opens the cube of the orders by country, year and month; the
// year is dragged from the rows to the columns, a level folded and unfolded, the chart
// page drawn, the table exported to a workbook that is read back; the layout saved as a
// view (the map also kept in a file and loaded back, the report file saved), the window
// closed, the report opened again and the view picked, which brings the
// same layout back; the view published to the action catalogue, whose command opens the
// report in that view. A script stores the current layout into a view's row of its own
// ("set_pivot_config"), and a failing cube command is told to the user while the script
// goes on; a user without the developer or administrator right cannot save the report file. A query design over two of the demo's tables is kept as a ".QD" file, tried
// out as a cube report and published; the MIS designer, driven by keys and the mouse, runs
// a query over two tables, picks a dimension and a measure, saves the design, tries it out
// and publishes it. Pictures of the table and the chart are kept in the
// test output folder.

#include "agents/agent_lookup.h"
#include "application/appl.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "cube/cube_report_file.h"
#include "cube/cube_view.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "reports/cube/cube_generation.h"
#include "reports/cube/cube_report_form.h"
#include "reports/cube/cube_report_widget.h"
#include "reports/cube/mis_designer.h"
#include "script/engine.h"
#include "tests/support/demo_run.h"
#include "tests/support/screen_text.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

std::vector<TPivotCubeForm*> cubeForms()
{
    std::vector<TPivotCubeForm*> forms;
    for (int i = 0; i < Application()->ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TPivotCubeForm*>(Application()->Components(i)); form && form->Visible())
            forms.push_back(form);
    return forms;
}

CubeReportWidget* reportOf(TPivotCubeForm* form)
{
    return form ? dynamic_cast<CubeReportWidget*>(widgetOf(form->Control())) : nullptr;
}

TPivotCubeForm* openSalesCube(TDAppl& appl)
{
    TMenuItem* item = menuItem(appl, {"Reports", "Sales cube"});
    if (!item)
        return nullptr;
    item->Click();
    QCoreApplication::processEvents();
    const std::vector<TPivotCubeForm*> forms = cubeForms();
    return forms.empty() ? nullptr : forms.back();
}

void drag(QListWidget* from, int index, QListWidget* to)
{
    const QPoint start = from->visualItemRect(from->item(index)).center();
    const QPoint target(to->viewport()->width() - 5, to->viewport()->height() / 2);
    const QPoint end = from->viewport()->mapFromGlobal(to->viewport()->mapToGlobal(target));
    QTest::mousePress(from->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(from->viewport(), start + QPoint(12, 0));
    QTest::mouseMove(from->viewport(), end);
    QTest::mouseRelease(from->viewport(), Qt::LeftButton, {}, end);
}

void click(QWidget* parent, const char* name)
{
    auto* button = parent->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

void saveShot(QWidget* widget, const QString& name)
{
    EXPECT_TRUE(widget->window()->grab().save(QDir(outputFolder()).filePath(name))) << name.toStdString();
}

TEST(DemoSalesCube, TurnedFoldedChartedExportedSavedAndPublished)
{
    RunDemo("Cube-Pw-1", [](TDAppl& appl, DemoRun& run) {
        windowSized(appl);
        TPivotCubeForm* form = openSalesCube(appl);
        ASSERT_NE(form, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(form->Caption(), "Sales cube");
        EXPECT_EQ(form->CubeName, "Sales cube");
        EXPECT_EQ(form->FormName(), "SALES.MI");
        CubeReportWidget* report = reportOf(form);
        ASSERT_NE(report, nullptr);
        ASSERT_NE(report->view(), nullptr) << run.person->shown.join('\n').toStdString();
        cube::CubeView* view = report->view();
        // The country, the year and the month down the left, the value and the count of the
        // orders.
        const QString opened = view->grid().text();
        EXPECT_TRUE(opened.startsWith(" |  |  | Order value | Orders\n")) << opened.toStdString();
        EXPECT_TRUE(opened.contains("Ελλάδα | 2026 | January | 122")) << opened.toStdString();
        EXPECT_TRUE(opened.endsWith("| 3")) << opened.toStdString();
        saveShot(view, "demo_cube_opened.png");

        // The month folded into each country's subtotal, then open again.
        click(view, "fold");
        EXPECT_EQ(view->grid().rowCount(), 1 + 2 + 1);  // the measures, two countries, the total
        click(view, "unfold");
        EXPECT_EQ(view->grid().rowCount(), 1 + 3 + 1);

        // The year dragged to the columns: a country and month a row, the years across.
        drag(view->area(cube::Placement::Rows), 1, view->area(cube::Placement::Columns));
        EXPECT_EQ(form->Map().rows, (std::vector<int>{0, 2}));
        EXPECT_EQ(form->Map().columns, std::vector<int>{1});
        const QString turned = view->grid().text();
        EXPECT_EQ(turned.toStdString(), " |  | 2026 |  | Total | \n"
                                        " |  | Order value | Orders | Order value | Orders\n"
                                        "Deutschland | February | 374.00 | 1 | 374.00 | 1\n"
                                        "Ελλάδα | January | 122.99 | 1 | 122.99 | 1\n"
                                        " | February | 42.00 | 1 | 42.00 | 1\n"
                                        "Total |  | 538.99 | 3 | 538.99 | 3");
        saveShot(view, "demo_cube_turned.png");

        // The chart page: a series per month and measure over the two countries.
        report->pages()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        auto* chartView = qobject_cast<QChartView*>(report->chart());
        ASSERT_TRUE(chartView && chartView->chart());
        EXPECT_EQ(chartView->chart()->series().size(), 1);  // bars: one series of sets
        saveShot(report->chart(), "demo_cube_chart.png");
        report->pages()->setCurrentIndex(0);

        // A workbook of the table, read back.
        run.person->pdfFile = run.demo.root.filePath("sales.xlsx");
        click(report, "exportExcel");
        const office::Workbook book = office::ReadXlsx(run.person->pdfFile);
        ASSERT_EQ(book.sheets.size(), 1u);
        const office::Cell* year = book.sheets[0].Find(1, 3);
        ASSERT_NE(year, nullptr);
        EXPECT_EQ(year->text, "2026");

        // The map kept in a file of the user's, the rows and columns swapped, the map
        // loaded back; the report file saved, the one it replaces kept in BACKUP.
        const QString turnedText = view->grid().text();
        run.person->pdfFile = run.demo.root.filePath("sales.zcd");
        click(report, "saveMap");
        click(view, "swap");
        EXPECT_NE(view->grid().text(), turnedText);
        click(report, "loadMap");
        EXPECT_EQ(view->grid().text(), turnedText);
        // A map file is read up to 4 MB: one padded to exactly that is read, a byte more is
        // refused and the table stays as it is.
        for (const qint64 past : {0, 1}) {
            QFile map(run.person->pdfFile);
            ASSERT_TRUE(map.open(QIODevice::Append));
            map.write(QByteArray((4 << 20) + past - map.size(), ' '));
            map.close();
            ASSERT_EQ(QFileInfo(map).size(), (4 << 20) + past);
            click(view, "swap");
            const QString swapped = view->grid().text();
            run.person->shown.clear();
            click(report, "loadMap");
            if (!past) {
                EXPECT_EQ(view->grid().text(), turnedText);
                EXPECT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join('\n').toStdString();
                continue;
            }
            EXPECT_EQ(view->grid().text(), swapped);
            EXPECT_EQ(run.person->shown,
                      QStringList{QStringLiteral("A_USERS_MESSAGE:Load map \"%1\" cannot be read as a map")
                                      .arg(run.person->pdfFile)});
            click(view, "swap");
            EXPECT_EQ(view->grid().text(), turnedText);
        }
        click(report, "saveReport");
        EXPECT_TRUE(QFile::exists(QDir(run.resources).filePath("BACKUP/SALES.MI")));
        EXPECT_EQ(cube::ReadCubeReportFile(QDir(run.resources).filePath("SALES.MI")), form->CubeScript);

        // The layout saved as the view "By month"; the window closed.
        auto* views = report->findChild<QComboBox*>("views");
        ASSERT_NE(views, nullptr);
        test::screen::ClickAndSelectAll(views->lineEdit());
        test::screen::Type(views, "By month");
        click(report, "saveView");
        EXPECT_EQ(form->ViewTitle, "By month");
        EXPECT_EQ(
            DemoDatabaseValue(run.database,
                              "SELECT FSIZE FROM OV_FORM_BR_SQL WHERE FRMNAME = 'SALES.MI' AND FTITLE = 'By month'")
                    .toInt()
                % 2,
            0);  // UTF-16 bytes
        const QString saved = view->grid().text();
        form->Close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(cubeForms().empty());

        // Opened again: the script's layout, until the view is picked.
        form = openSalesCube(appl);
        ASSERT_NE(form, nullptr);
        report = reportOf(form);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->view()->grid().text(), opened);
        views = report->findChild<QComboBox*>("views");
        ASSERT_EQ(views->count(), 1);
        test::screen::Click(views->lineEdit());
        test::screen::Key(views, Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->Caption(), "By month");
        EXPECT_EQ(report->view()->grid().text(), saved);
        saveShot(report->view(), "demo_cube_view_reopened.png");

        // Published: the catalogue's entry opens the report in that view.
        click(report, "publishView");
        EXPECT_TRUE(run.person->shown.contains("A_USERS_MESSAGE:View has added to Action Catalog!"));
        const QString command =
            DemoDatabaseValue(run.database, "SELECT ACOMMAND FROM OV_ACTMAP WHERE ADESCR = 'Sales cube : By month'");
        EXPECT_EQ(command, R"(call OpenMISReport("SALES.MI","VIEW_MODE","By month"))");
        form->Close();
        QCoreApplication::processEvents();
        ASSERT_NE(appl.MainContext, nullptr);
        AgentEngine()->RunCommandText(command, nullptr, appl.MainContext);
        QCoreApplication::processEvents();
        const std::vector<TPivotCubeForm*> forms = cubeForms();
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(forms[0]->Caption(), "By month");
        EXPECT_EQ(forms[0]->CubeName, "Sales cube");
        ASSERT_NE(reportOf(forms[0]), nullptr);
        EXPECT_EQ(reportOf(forms[0])->view()->grid().text(), saved);
        forms[0]->Close();
        QCoreApplication::processEvents();
    });
}

TEST(DemoSalesCube, AScriptStoresTheLayoutIntoItsRowAndGoesOnAfterAFailingCommand)
{
    RunDemo("Cube-Pw-2", [](TDAppl& appl, DemoRun& run) {
        TPivotCubeForm* form = openSalesCube(appl);
        ASSERT_NE(form, nullptr) << run.person->shown.join('\n').toStdString();
        CubeReportWidget* report = reportOf(form);
        ASSERT_NE(report, nullptr);
        auto* views = report->findChild<QComboBox*>("views");
        test::screen::Click(views->lineEdit());
        test::screen::Type(views, "Mine");
        click(report, "saveView");
        // Turned after saving: the script's store is what the row holds next.
        click(report->view(), "swap");
        const QString swapped = report->view()->grid().text();

        form->CubeScript = QStringLiteral(R"(lib

proc Form_Start()
     f = FindComponent( _app, "PivotCubeForm")
     start_sql "*" "ZENTRA"
           SELECT * FROM OV_FORM_BR_SQL WHERE FRMNAME = 'SALES.MI' AND FTITLE = 'Mine'
     end_sql
     q = QueryByName()
     call TExecute(q)
     call set_pivot_config(f, q)
     call PivotCube_SetDimension ( 0, "COUNTRY", "display=Nobody's")
     call PivotCube_SetMeasure ( f, "NOPE", "display=Nope")
     call PivotCube_Activate (f)
     call SetCaption("Went on")
end)");
        form->RunCubeScript();
        EXPECT_EQ(form->Caption(), "Went on");
        EXPECT_FALSE(form->Active());
        QStringList failures = run.person->shown.filter("A_USERS_MESSAGE:Activate ");
        ASSERT_EQ(failures.size(), 1) << run.person->shown.join('\n').toStdString();
        EXPECT_TRUE(failures[0].contains("NOPE")) << failures[0].toStdString();
        EXPECT_TRUE(run.person->shown.filter("SetDimension").isEmpty());  // a form of 0 is no failure
        form->Close();
        QCoreApplication::processEvents();

        form = openSalesCube(appl);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->LoadView("Mine"));
        EXPECT_EQ(reportOf(form)->view()->grid().text(), swapped);

        // The report file is code: a user without the developer or administrator right
        // cannot save it.
        UserRights& rights = appl.MainContext->State<UserRights>();
        const UserRights before = rights;
        rights.Administrator = rights.Developer = false;
        const QString reportFile = QDir(run.resources).filePath("SALES.MI");
        const QDateTime written = QFileInfo(reportFile).lastModified();
        click(reportOf(form), "saveReport");
        rights = before;
        EXPECT_EQ(run.person->shown.filter("Only developers and administrators save cube reports").size(), 1);
        EXPECT_EQ(QFileInfo(reportFile).lastModified(), written);
        form->Close();
        QCoreApplication::processEvents();
    });
}

TEST(DemoSalesCube, ADesignIsKeptTriedOutAndPublishedAsACubeReport)
{
    RunDemo("Cube-Pw-3", [](TDAppl& appl, DemoRun& run) {
        TPivotCubeForm* sales = openSalesCube(appl);
        ASSERT_NE(sales, nullptr);
        FormRuntime& runtime = *sales->Runtime();
        sales->Close();
        QCoreApplication::processEvents();
        TZThread& session = *appl.MainContext;

        cube::QueryDesign design;
        design.title = QStringLiteral("Orders by customer");
        design.sqlMode = true;
        design.finalSql = QStringLiteral("SELECT CUSTOMER.NAME AS CUSTOMER_NAME, ORDERS.TOTAL AS TOTAL\n"
                                         "FROM ORDERS, CUSTOMER\nWHERE CUSTOMER.CUSTOMER = ORDERS.CUSTOMER");
        design.dimensions = {{"CUSTOMER_NAME", "Customer", "row", ""}};
        design.measures = {{"TOTAL", "Value", "summa", "#,0.00"}};
        EXPECT_FALSE(cube::CreatePivotCube(runtime, session, design));
        EXPECT_TRUE(run.person->shown.contains("A_USERS_MESSAGE:Give a name to the cube report (*.mi)!"));

        design.cubeName = QStringLiteral("CUSTORDERS.MI");
        const QString designFile = QDir(run.resources).filePath("CUSTORDERS.QD");
        cube::WriteQueryDesign(designFile, design);
        cube::QueryDesign loaded;
        cube::ReadQueryDesign(designFile, loaded);
        ASSERT_TRUE(cube::CreatePivotCube(runtime, session, loaded));
        QCoreApplication::processEvents();
        const QString trial = QDir(run.resources).filePath("_CUSTORDERS.MI");
        EXPECT_TRUE(QFile::exists(trial));
        std::vector<TPivotCubeForm*> forms = cubeForms();
        ASSERT_EQ(forms.size(), 1u) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(forms[0]->Caption(), "Orders by customer");
        ASSERT_NE(reportOf(forms[0])->view(), nullptr);
        EXPECT_EQ(reportOf(forms[0])->view()->grid().rowCount(), 1 + 3 + 1);  // three customers ordered
        forms[0]->Close();
        QCoreApplication::processEvents();

        ASSERT_TRUE(cube::PublishCubeReport(session, loaded));
        EXPECT_TRUE(loaded.cubePublished);
        EXPECT_FALSE(QFile::exists(trial));
        EXPECT_TRUE(QFile::exists(QDir(run.resources).filePath("CUSTORDERS.MI")));
        const QString command =
            DemoDatabaseValue(run.database, "SELECT ACOMMAND FROM OV_ACTMAP WHERE ADESCR = 'Orders by customer'");
        EXPECT_EQ(command, R"(call OpenMISReport("CUSTORDERS.MI"))");

        // A published report with a saved view: publishing again asks, and a "no" keeps
        // the trial and the report as they were.
        AgentEngine()->RunCommandText(command, nullptr, appl.MainContext);
        QCoreApplication::processEvents();
        forms = cubeForms();
        ASSERT_EQ(forms.size(), 1u);
        forms[0]->SaveView(QStringLiteral("Everyone"));
        forms[0]->Close();
        QCoreApplication::processEvents();
        ASSERT_TRUE(cube::CreatePivotCube(runtime, session, loaded));
        QCoreApplication::processEvents();
        for (TPivotCubeForm* tried : cubeForms())
            tried->Close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(cube::PublishCubeReport(session, loaded));
        EXPECT_TRUE(run.person->asked.contains("Are you sure? The Report has Filters!"));
        EXPECT_TRUE(QFile::exists(trial));
        run.person->yesTo << "Are you sure? The Report has Filters!";
        EXPECT_TRUE(cube::PublishCubeReport(session, loaded));
        EXPECT_FALSE(QFile::exists(trial));
    });
}

void pick(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    test::screen::Click(list->viewport(), list->visualItemRect(found[0]).center());
}

void choose(QComboBox* combo, const QString& text)
{
    test::screen::Choose(combo, text);
    EXPECT_EQ(combo->currentText(), text);
}

TEST(DemoSalesCube, TheMisDesignerMakesAndPublishesACubeReportFromTypedSql)
{
    RunDemo("Cube-Pw-4", [](TDAppl& appl, DemoRun& run) {
        TMenuItem* item = menuItem(appl, {"Reports", "MIS designer"});
        ASSERT_NE(item, nullptr);
        item->Click();
        QCoreApplication::processEvents();
        MisDesignerWindow* designer = test::ShownWindow<MisDesignerWindow>();
        ASSERT_NE(designer, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(designer->windowTitle(), "MIS Reporting");

        auto* title = designer->findChild<QLineEdit*>("title");
        test::screen::Click(title);
        test::screen::Type(title, "Lines by product");
        // The SQL typed, not built.
        click(designer, "sqlMode");
        auto* sql = designer->findChild<QPlainTextEdit*>("sql");
        test::screen::Click(sql);
        test::screen::Type(sql, "SELECT PRODUCT.DESCR AS PRODUCT_NAME, ORDER_LINE.QTY AS QTY FROM ORDER_LINE, PRODUCT "
                                "WHERE PRODUCT.PRODUCT = ORDER_LINE.PRODUCT AND ORDER_LINE.QTY >= @MINQTY");
        click(designer, "run");
        auto* available = designer->findChild<QListWidget*>("available");
        ASSERT_EQ(available->count(), 2) << run.person->shown.join('\n').toStdString();
        // The parameter's value is typed on its page and bound, never written into the SQL.
        auto* minimum = designer->findChild<QLineEdit*>("parameter_MINQTY");
        ASSERT_NE(minimum, nullptr);
        auto* pages = designer->findChild<QTabWidget*>("pages");
        const auto showTab = [pages](const QString& caption) {
            for (int page = 0; page < pages->count(); ++page)
                if (pages->tabText(page) == caption && pages->isTabVisible(page))
                    test::screen::Click(pages->tabBar(), pages->tabBar()->tabRect(page).center());
        };
        showTab("Parameters");
        test::screen::Click(minimum);
        test::screen::Type(minimum, "3");
        showTab("Cube Report");
        pick(available, "PRODUCT_NAME");
        click(designer, "addDimension");
        auto* dimensionDisplay = designer->findChild<QLineEdit*>("dimensionDisplay");
        test::screen::ClickAndSelectAll(dimensionDisplay);
        test::screen::Type(dimensionDisplay, "Product");
        choose(designer->findChild<QComboBox*>("dimensionType"), "row");
        pick(available, "QTY");
        click(designer, "addMeasure");
        auto* format = designer->findChild<QLineEdit*>("measureFormat");
        test::screen::Click(format);
        test::screen::Type(format, "#,0");
        choose(designer->findChild<QComboBox*>("calcType"), "summa");
        auto* cubeName = designer->findChild<QLineEdit*>("cubeName");
        test::screen::Click(cubeName);
        test::screen::Type(cubeName, "LINES.MI");

        const cube::QueryDesign design = designer->Design();
        ASSERT_EQ(design.dimensions.size(), 1u);
        EXPECT_EQ(design.dimensions[0].field, "PRODUCT_NAME");
        EXPECT_EQ(design.dimensions[0].display, "Product");
        EXPECT_EQ(design.dimensions[0].type, "row");
        ASSERT_EQ(design.measures.size(), 1u);
        EXPECT_EQ(design.measures[0].calcType, "summa");
        EXPECT_EQ(design.measures[0].format, "#,0");

        // Saved as a design file, which a new designer opens to the same design.
        run.person->pdfFile = QDir(run.resources).filePath("LINES.QD");
        click(designer, "saveAs");
        ASSERT_TRUE(QFile::exists(run.person->pdfFile));

        // Tried out: the trial report opens with the product down the left.
        click(designer, "createCube");
        std::vector<TPivotCubeForm*> forms = cubeForms();
        ASSERT_EQ(forms.size(), 1u) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(forms[0]->Caption(), "Lines by product");
        ASSERT_NE(reportOf(forms[0])->view(), nullptr);
        // Three products were ordered three or more at a time.
        EXPECT_EQ(reportOf(forms[0])->view()->grid().rowCount(), 1 + 3 + 1);
        const QString script = forms[0]->CubeScript;
        EXPECT_TRUE(script.contains("ORDER_LINE.QTY >= :MINQTY")) << script.toStdString();
        EXPECT_TRUE(script.contains(R"(call TSetParam(q, "MINQTY", "3"))")) << script.toStdString();
        saveShot(reportOf(forms[0])->view(), "demo_mis_trial_cube.png");
        forms[0]->Close();
        QCoreApplication::processEvents();
        saveShot(designer, "demo_mis_designer.png");

        click(designer, "publish");
        EXPECT_TRUE(QFile::exists(QDir(run.resources).filePath("LINES.MI")));
        EXPECT_EQ(DemoDatabaseValue(run.database, "SELECT ACOMMAND FROM OV_ACTMAP WHERE ADESCR = 'Lines by product'"),
                  R"(call OpenMISReport("LINES.MI"))");
        // Saved again: the file it replaces is kept in BACKUP.
        click(designer, "save");
        EXPECT_TRUE(QFile::exists(QDir(run.resources).filePath("BACKUP/LINES.QD")));
        designer->close();
        QCoreApplication::processEvents();

        item->Click();
        QCoreApplication::processEvents();
        designer = test::ShownWindow<MisDesignerWindow>();
        ASSERT_NE(designer, nullptr);
        click(designer, "open");
        const cube::QueryDesign reopened = designer->Design();
        EXPECT_EQ(reopened.title, "Lines by product");
        EXPECT_EQ(reopened.finalSql, design.finalSql);
        EXPECT_EQ(reopened.cubeName, "LINES.MI");
        // A loaded list shows the display texts.
        EXPECT_EQ(designer->findChild<QListWidget*>("dimensions")->item(0)->text(), "Product");
        EXPECT_EQ(reopened.dimensions[0].field, "PRODUCT_NAME");
        designer->close();
        QCoreApplication::processEvents();

        // Not for a user without the developer or administrator right.
        UserRights& rights = appl.MainContext->State<UserRights>();
        const UserRights before = rights;
        rights.Administrator = rights.Developer = false;
        item->Click();
        QCoreApplication::processEvents();
        rights = before;
        EXPECT_EQ(test::ShownWindow<MisDesignerWindow>(), nullptr);
        EXPECT_TRUE(
            run.person->shown.contains("A_USERS_MESSAGE:Only developers and administrators design MIS reports"));
    });
}

}  // namespace
}  // namespace zentra
