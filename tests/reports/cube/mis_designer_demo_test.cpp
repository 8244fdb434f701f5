// The MIS designer's visual mode in the running demo, driven by the mouse and keys: the
// orders and their customers picked from the schema, three columns checked, a condition
// with the parameter "@MINTOTAL" typed into the grid and its value on the "Parameters"
// page; the SQL it makes, the default browse form and report it generates opening with
// the orders of at least that value; the design kept in a file and opened again to the
// same query. Then in SQL mode: a typed query with a date parameter makes a browse of the
// later orders, a measure over a text column is summed as numbers in the trial cube, a
// query that fails says so in the SQL, and one that does not begin with
// SELECT makes no browse. Pictures of the designer, the browse and the report are kept in
// the test output folder.

#include "application/appl.h"
#include "controls/dlist.h"
#include "cube/cube_view.h"
#include "forms/dform.h"
#include "platform/db/dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/menus.h"
#include "printing/print_page.h"
#include "reports/cube/cube_report_form.h"
#include "reports/cube/cube_report_widget.h"
#include "reports/cube/mis_designer.h"
#include "reports/report_document.h"
#include "reports/windows/report_window.h"
#include "storage/query/service_queries.h"
#include "tests/support/demo_run.h"
#include "tests/support/screen_text.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

MisDesignerWindow* openDesigner(TDAppl& appl)
{
    TMenuItem* item = menuItem(appl, {"Reports", "MIS designer"});
    if (!item)
        return nullptr;
    item->Click();
    QCoreApplication::processEvents();
    return test::ShownWindow<MisDesignerWindow>();
}

void click(QWidget* parent, const char* name)
{
    auto* button = parent->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible()) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    QCoreApplication::processEvents();
}

void doubleClickTable(QListWidget* tables, const QString& name)
{
    const QList<QListWidgetItem*> found = tables->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    tables->scrollToItem(found[0]);
    const QPoint at = tables->visualItemRect(found[0]).center();
    QTest::mouseClick(tables->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, at);
}

// The column clicked in the query's tree and checked with the space bar.
void checkColumn(QTreeWidget* tree, const QString& table, const QString& column)
{
    const QList<QTreeWidgetItem*> tables = tree->findItems(table, Qt::MatchExactly);
    ASSERT_EQ(tables.size(), 1) << table.toStdString();
    QTreeWidgetItem* leaf = nullptr;
    for (int i = 0; i < tables[0]->childCount(); ++i)
        if (tables[0]->child(i)->text(0) == column)
            leaf = tables[0]->child(i);
    ASSERT_NE(leaf, nullptr) << column.toStdString();
    tree->scrollToItem(leaf);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(leaf).center());
    QTest::keyClick(tree->viewport(), Qt::Key_Space);
    ASSERT_EQ(leaf->checkState(0), Qt::Checked) << column.toStdString();
}

void typeInto(QWidget* edit, const QString& text)
{
    test::screen::Click(edit);
    test::screen::Type(edit, text);
}

void showTab(QTabWidget* pages, const QString& caption)
{
    for (int page = 0; page < pages->count(); ++page)
        if (pages->tabText(page) == caption && pages->isTabVisible(page)) {
            test::screen::Click(pages->tabBar(), pages->tabBar()->tabRect(page).center());
            QCoreApplication::processEvents();
            return;
        }
    ADD_FAILURE() << "no tab " << caption.toStdString();
}

bool tabShown(QTabWidget* pages, const QString& caption)
{
    for (int page = 0; page < pages->count(); ++page)
        if (pages->tabText(page) == caption)
            return pages->isTabVisible(page);
    return false;
}

// The values of one field in every row the browse form shows.
QStringList browseColumn(TDAppl& appl, const char* field)
{
    TDForm* browse = appl.Services.FindFormByResName("_EXECUTEQUERY.FM");
    TDList* list = browse ? FirstDataList(*browse) : nullptr;
    if (!list || !list->Rows())
        return {"no browse"};
    QStringList values;
    db::Dataset* rows = list->Rows();
    for (rows->first(); !rows->eof(); rows->next())
        values << rows->fieldByName(QString::fromLatin1(field)).asString();
    return values;
}

QStringList reportTexts(TDAppl& appl)
{
    TReportWindow* report = TReportWindow::Of(appl.Services.FindFormByResName("_EXECUTEQUERY.RT"));
    if (!report)
        return {"no report"};
    const std::optional<printing::Page> page = report->Document().Page(0);
    QStringList texts;
    for (const printing::PageItem& item : page ? page->items : std::vector<printing::PageItem>{})
        if (const auto* text = std::get_if<printing::TextItem>(&item))
            texts << text->text.trimmed();
    if (texts.isEmpty())
        texts << "no page: " + report->Document().Error() + report->Document().Warnings().join(u'|');
    return texts;
}

// The generated forms closed, so that a browse found later is one made since.
void closeGenerated(TDAppl& appl)
{
    for (const char* name : {"_EXECUTEQUERY.FM", "_EXECUTEQUERY.RT"})
        if (TDForm* form = appl.Services.FindFormByResName(QString::fromLatin1(name)))
            form->Close();
    QCoreApplication::processEvents();
}

void saveShot(const QImage& image, const char* name)
{
    EXPECT_TRUE(image.save(QDir(outputFolder()).filePath(QString::fromLatin1(name)))) << name;
}

TEST(DemoMisDesigner, AVisualQueryWithAParameterMakesABrowseAndAReportOfItsRows)
{
    RunDemo("Mis-Pw-1", [](TDAppl& appl, DemoRun& run) {
        windowSized(appl);
        MisDesignerWindow* designer = openDesigner(appl);
        ASSERT_NE(designer, nullptr) << run.person->shown.join('\n').toStdString();
        auto* pages = designer->findChild<QTabWidget*>("pages");
        auto* fullSchema = designer->findChild<QCheckBox*>("fullSchema");
        // A developer starts on the whole schema, in the visual mode, with no parameters yet.
        EXPECT_TRUE(fullSchema->isVisible() && fullSchema->isChecked());
        EXPECT_EQ(pages->tabText(pages->currentIndex()), "Query Design");
        EXPECT_FALSE(tabShown(pages, "Parameters"));
        EXPECT_FALSE(designer->findChild<QPushButton*>("run")->isVisible());

        typeInto(designer->findChild<QLineEdit*>("title"), "Big orders");
        auto* tables = designer->findChild<QListWidget*>("schemaTables");
        doubleClickTable(tables, "ORDERS");
        doubleClickTable(tables, "CUSTOMER");
        auto* tree = designer->findChild<QTreeWidget*>("queryColumns");
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        checkColumn(tree, "ORDERS", "ORDER_NO");
        checkColumn(tree, "CUSTOMER", "NAME");
        checkColumn(tree, "ORDERS", "TOTAL");

        // The condition typed into the select list's "Criteria" cell.
        auto* selectList = designer->findChild<QTableWidget*>("selectList");
        ASSERT_EQ(selectList->rowCount(), 3);
        const QRect cell = selectList->visualRect(selectList->model()->index(2, 1));
        QTest::mouseClick(selectList->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(selectList->viewport(), Qt::LeftButton, {}, cell.center());
        auto* editor = selectList->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "the cell opened no editor";
        QTest::keyClicks(editor, ">= @MINTOTAL");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();

        ASSERT_TRUE(tabShown(pages, "Parameters"));
        showTab(pages, "Parameters");
        auto* minimum = designer->findChild<QLineEdit*>("parameter_MINTOTAL");
        ASSERT_NE(minimum, nullptr);
        typeInto(minimum, "100");
        click(designer, "apply");
        EXPECT_EQ(pages->tabText(pages->currentIndex()), "SQL/Data");
        const QString designed = "SELECT [ORDERS].[ORDER_NO], [CUSTOMER].[NAME], [ORDERS].[TOTAL]\n"
                                 "FROM [ORDERS]\n"
                                 "INNER JOIN [CUSTOMER] ON [ORDERS].[CUSTOMER] = [CUSTOMER].[CUSTOMER]\n"
                                 "WHERE [ORDERS].[TOTAL] >= @MINTOTAL";
        EXPECT_EQ(designer->findChild<QPlainTextEdit*>("designedSql")->toPlainText(), designed);
        // The value is bound: it never enters the SQL that runs.
        EXPECT_EQ(designer->findChild<QPlainTextEdit*>("sql")->toPlainText(), designed);
        saveShot(designer->grab().toImage(), "demo_mis_visual_sql.png");

        // The cube page offers the select list's columns.
        showTab(pages, "Cube Report");
        auto* available = designer->findChild<QListWidget*>("available");
        ASSERT_EQ(available->count(), 3);
        EXPECT_EQ(available->item(2)->text(), "[TOTAL]");

        showTab(pages, "SQL/Data");
        click(designer, "createBrowser");
        EXPECT_EQ(browseColumn(appl, "ORDER_NO"), (QStringList{"ORD-0001", "ORD-0002"}))
            << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(browseColumn(appl, "NAME"), (QStringList{"Αλφα Εμπορική Α.Ε.", "Nordwind Handel GmbH"}));
        if (TDForm* browse = appl.Services.FindFormByResName("_EXECUTEQUERY.FM"); browse && FirstDataList(*browse)) {
            const std::vector<TListColumn>& columns = FirstDataList(*browse)->Desc.Columns;
            ASSERT_EQ(columns.size(), 3u);
            EXPECT_EQ(columns[2].Decimals, 2) << "a total shows its cents";
            EXPECT_EQ(columns[0].Decimals, 0);
        }
        if (TDForm* browse = appl.Services.FindFormByResName("_EXECUTEQUERY.FM")) {
            EXPECT_EQ(browse->Caption(), "Big orders");
            saveShot(browse->RenderImage(), "demo_mis_browse.png");
        }

        click(designer, "createReport");
        // The detail cells are as wide as the field names (ten pixels a letter) and wrap longer values.
        const QStringList texts = reportTexts(appl);
        for (const char* expected : {"Big orders", "ORDER_NO", "NAME", "TOTAL", "ORD-0001", "ORD-0002", "374"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
                << expected << " in " << texts.join('|').toStdString();
        EXPECT_FALSE(texts.contains("ORD-0003")) << "an order below the minimum";
        if (auto* report = TReportWindow::Of(appl.Services.FindFormByResName("_EXECUTEQUERY.RT")))
            saveShot(report->Form().RenderImage(), "demo_mis_report.png");

        // Kept as a design file and opened again: the same query in the visual mode.
        run.person->pdfFile = QDir(run.resources).filePath("BIGORDERS.QD");
        click(designer, "saveAs");
        designer->close();
        QCoreApplication::processEvents();
        designer = openDesigner(appl);
        ASSERT_NE(designer, nullptr);
        click(designer, "open");
        EXPECT_EQ(designer->findChild<QPlainTextEdit*>("designedSql")->toPlainText(), designed);
        EXPECT_FALSE(designer->findChild<QCheckBox*>("sqlMode")->isChecked());
        EXPECT_EQ(designer->findChild<QTreeWidget*>("queryColumns")->topLevelItemCount(), 2);
        designer->close();
        QCoreApplication::processEvents();
    });
}

// Without the full schema the builder offers what the data dictionary publishes, by its
// descriptions: one table and one of its columns.
TEST(DemoMisDesigner, WithoutTheFullSchemaTheBuilderOffersThePublishedTablesByTheirDescriptions)
{
    RunDemo("Mis-Pw-3", [](TDAppl& appl, DemoRun& run) {
        ASSERT_NE(appl.MainContext, nullptr);
        for (const char* sql :
             {"DELETE FROM OV_ZEN21 WHERE FILENAME = 'ORDERS'",
              "INSERT INTO OV_ZEN21 (FILENAME, DESCR, PUB) VALUES ('ORDERS', 'Customer orders', '1')",
              "DELETE FROM OV_ZEN22 WHERE [TABLE] = 'ORDERS'",
              "INSERT INTO OV_ZEN22 ([TABLE], FLDNAME, DESCR, PUB) VALUES ('ORDERS', 'ORDER_NO', 'Order number', '1')"})
            ExecuteStatement(appl.MainContext, QString::fromLatin1(sql));
        MisDesignerWindow* designer = openDesigner(appl);
        ASSERT_NE(designer, nullptr) << run.person->shown.join('\n').toStdString();
        click(designer, "fullSchema");
        auto* tables = designer->findChild<QListWidget*>("schemaTables");
        QStringList shown;
        for (int i = 0; i < tables->count(); ++i)
            shown << tables->item(i)->text();
        EXPECT_EQ(shown, QStringList{"Customer orders"});
        doubleClickTable(tables, "Customer orders");
        auto* tree = designer->findChild<QTreeWidget*>("queryColumns");
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QStringList columns;
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            columns << tree->topLevelItem(0)->child(i)->text(0);
        EXPECT_EQ(columns, QStringList{"Order number"});
        designer->close();
    });
}

TEST(DemoMisDesigner, TypedSqlWithADateParameterMakesABrowseAndFailuresAreToldInTheSql)
{
    RunDemo("Mis-Pw-2", [](TDAppl& appl, DemoRun& run) {
        MisDesignerWindow* designer = openDesigner(appl);
        ASSERT_NE(designer, nullptr) << run.person->shown.join('\n').toStdString();
        click(designer, "sqlMode");
        auto* pages = designer->findChild<QTabWidget*>("pages");
        EXPECT_FALSE(tabShown(pages, "Query Design"));
        EXPECT_FALSE(designer->findChild<QPlainTextEdit*>("designedSql")->isVisible());
        EXPECT_EQ(pages->tabText(pages->currentIndex()), "SQL/Data");

        auto* sql = designer->findChild<QPlainTextEdit*>("sql");
        typeInto(sql, "SELECT ORDER_NO, ODATE FROM ORDERS WHERE ODATE >= @SINCE ORDER BY ORDER_NO");
        click(designer, "run");
        EXPECT_EQ(designer->findChild<QListWidget*>("available")->count(), 2);
        showTab(pages, "Parameters");
        typeInto(designer->findChild<QLineEdit*>("parameter_SINCE"), "2026-02-01");
        showTab(pages, "SQL/Data");
        click(designer, "createBrowser");
        EXPECT_EQ(browseColumn(appl, "ORDER_NO"), (QStringList{"ORD-0002", "ORD-0003"}))
            << run.person->shown.join('\n').toStdString();

        // A measure over a text column is summed as numbers.
        sql->clear();
        typeInto(sql, "SELECT ORDER_NO, CAST(TOTAL AS TEXT) AS TOTAL_TEXT FROM ORDERS");
        click(designer, "run");
        auto* available = designer->findChild<QListWidget*>("available");
        ASSERT_EQ(available->count(), 2);
        showTab(pages, "Cube Report");
        for (const auto& [field, button] : {std::pair{"ORDER_NO", "addDimension"}, {"TOTAL_TEXT", "addMeasure"}}) {
            const QList<QListWidgetItem*> found = available->findItems(field, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << field;
            QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, available->visualItemRect(found[0]).center());
            click(designer, button);
        }
        auto* calcType = designer->findChild<QComboBox*>("calcType");
        test::screen::Choose(calcType, calcType->itemText(0));
        ASSERT_EQ(calcType->currentText(), "summa");
        typeInto(designer->findChild<QLineEdit*>("cubeName"), "TEXTSUM.MI");
        click(designer, "createCube");
        TPivotCubeForm* trial = nullptr;
        for (int i = 0; i < Application()->ComponentCount(); ++i)
            if (auto* form = dynamic_cast<TPivotCubeForm*>(Application()->Components(i)); form && form->Visible())
                trial = form;
        ASSERT_NE(trial, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_TRUE(trial->CubeScript.contains("VAL(CAST(TOTAL AS TEXT))")) << trial->CubeScript.toStdString();
        auto* trialReport = dynamic_cast<CubeReportWidget*>(widgetOf(trial->Control()));
        ASSERT_TRUE(trialReport && trialReport->view());
        EXPECT_TRUE(trialReport->view()->grid().text().endsWith("538.9900"))
            << trialReport->view()->grid().text().toStdString();
        trial->Close();
        QCoreApplication::processEvents();
        showTab(pages, "SQL/Data");

        // A query that fails is told below the SQL; a text not beginning with SELECT makes no browse.
        sql->clear();
        typeInto(sql, "SELECT NOPE FROM NOWHERE");
        click(designer, "createBrowser");
        EXPECT_TRUE(sql->toPlainText().startsWith("SELECT NOPE FROM NOWHERE\n\nQuery failed :"))
            << sql->toPlainText().toStdString();
        sql->clear();
        typeInto(sql, " SELECT ORDER_NO FROM ORDERS");
        closeGenerated(appl);
        click(designer, "createBrowser");
        EXPECT_EQ(appl.Services.FindFormByResName("_EXECUTEQUERY.FM"), nullptr);
        designer->close();
        QCoreApplication::processEvents();
    });
}

}  // namespace
}  // namespace zentra
