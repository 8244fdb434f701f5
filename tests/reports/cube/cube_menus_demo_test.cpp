// The "Sales cube" report's "Style" and "Print" menus and its "StringGrid" page, in the
// running demo offscreen, by the mouse: a look and the grid lines chosen from "Style"
// (kept in the table's settings, the lines leaving the table on screen); the page's
// texts fitted to their columns; the table printed "as is" and "flat" to PDF files, read
// back with pdftotext and drawn with pdftoppm: both hold the table's texts, only the
// first its shaded headers. The pictures are kept in the test output folder.

#include "application/appl.h"
#include "cube/cube_view.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "reports/cube/cube_report_form.h"
#include "reports/cube/cube_report_widget.h"
#include "reports/windows/report_ports.h"
#include "tests/support/demo_run.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

TPivotCubeForm* openSalesCube(TDAppl& appl)
{
    TMenuItem* item = menuItem(appl, {"Reports", "Sales cube"});
    if (!item)
        return nullptr;
    item->Click();
    QCoreApplication::processEvents();
    TPivotCubeForm* found = nullptr;
    for (int i = 0; i < Application()->ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TPivotCubeForm*>(Application()->Components(i)); form && form->Visible())
            found = form;
    return found;
}

// The menu bar's menu opened by a click on its title, then its entry clicked.
void chooseFromMenu(QMenuBar* bar, const QString& menuTitle, const QString& entry)
{
    QMenu* menu = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == menuTitle)
            menu = action->menu();
    ASSERT_NE(menu, nullptr) << menuTitle.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu->isVisible()) << menuTitle.toStdString() << " did not open";
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == entry)
            chosen = action;
    ASSERT_NE(chosen, nullptr) << entry.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    QCoreApplication::processEvents();
}

QString pdfText(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The first page drawn at 50 dots an inch as a PNG beside the PDF.
QImage pdfPicture(const QString& pdf)
{
    const QString stem = pdf.chopped(4);
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                                                   QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

int pixelsOf(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

TEST(DemoCubeMenus, StylesTheTableFitsTheStringGridAndPrintsAsIsAndFlat)
{
    RunDemo("Cube-Menus-1", [](TDAppl& appl, DemoRun& run) {
        windowSized(appl);
        TPivotCubeForm* form = openSalesCube(appl);
        ASSERT_NE(form, nullptr) << run.person->shown.join('\n').toStdString();
        auto* report = dynamic_cast<CubeReportWidget*>(widgetOf(form->Control()));
        ASSERT_NE(report, nullptr);
        ASSERT_NE(report->view(), nullptr);
        auto* bar = report->findChild<QMenuBar*>("menus");
        ASSERT_NE(bar, nullptr);

        chooseFromMenu(bar, "Style", "WinXP");
        EXPECT_EQ(form->Settings()[cube::GridSetting::BackgroundStyle], cube::kStyle3D);
        EXPECT_EQ(form->Settings()[cube::GridSetting::RowHeaderStyle], cube::kStyleXP);
        EXPECT_EQ(form->Settings()[cube::GridSetting::PositiveStyle], cube::kStyleXP);
        chooseFromMenu(bar, "Style", "Mixed");
        EXPECT_EQ(form->Settings()[cube::GridSetting::PositiveStyle], cube::kStyle3D);
        EXPECT_EQ(form->Settings()[cube::GridSetting::TotalsStyle], cube::kStyleXP);
        ASSERT_TRUE(report->view()->table()->showGrid());
        chooseFromMenu(bar, "Style", "Grid lines");
        EXPECT_EQ(form->Settings()[cube::GridSetting::Lines], 0);
        EXPECT_FALSE(report->view()->table()->showGrid());
        chooseFromMenu(bar, "Style", "Grid lines");
        EXPECT_TRUE(report->view()->table()->showGrid());

        // The StringGrid page: the measures centred over their fitted columns.
        QTabWidget* pages = report->pages();
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(2).center());
        QCoreApplication::processEvents();
        auto* strings = report->findChild<QTableWidget*>("stringGrid");
        ASSERT_NE(strings, nullptr);
        ASSERT_EQ(strings->rowCount(), report->view()->grid().rowCount());
        const QString measure = strings->item(0, 3)->text();
        EXPECT_EQ(measure.trimmed(), "Order value");
        EXPECT_TRUE(measure.startsWith(' ') && measure.endsWith(' ')) << '"' << measure.toStdString() << '"';
        EXPECT_TRUE(strings->item(2, 3)->text().startsWith(' ')) << "a value stands right-aligned";
        EXPECT_TRUE(report->grab().save(QDir(outputFolder()).filePath("demo_cube_string_grid.png")));

        const QString asIs = QDir(outputFolder()).filePath("demo_cube_print_as_is.pdf");
        const QString flat = QDir(outputFolder()).filePath("demo_cube_print_flat.pdf");
        QString target;
        appl.State<ReportPorts>().PrintDialog = [&target](const QString&) {
            return ReportPrintChoice{{}, target, 0, -1};
        };
        target = asIs;
        chooseFromMenu(bar, "Print", "Printe 'As Is'");
        target = flat;
        chooseFromMenu(bar, "Print", "Print Flat");
        appl.State<ReportPorts>().PrintDialog = {};
        for (const QString& pdf : {asIs, flat}) {
            const QString text = pdfText(pdf);
            for (const char* expected : {"Sales cube", "Deutschland", "Order value", "Total", "538.99"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in " << text.toStdString();
        }
        const QRgb shade = qRgb(232, 232, 232);
        EXPECT_GT(pixelsOf(pdfPicture(asIs), shade), 500) << "the headers shaded as on screen";
        // Letters drawn smooth leave a few pixels of any grey; a shaded header leaves hundreds.
        EXPECT_LT(pixelsOf(pdfPicture(flat), shade), 50) << "a flat print shades nothing";
        form->Close();
        QCoreApplication::processEvents();
    });
}

}  // namespace
}  // namespace zentra
