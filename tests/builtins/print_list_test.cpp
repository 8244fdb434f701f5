// PrintGrid without a grid name prints the list of the top form's first data group: the
// column titles at the top of every page, one row per record of the group's rows, and
// the rows back on the record they stood on afterwards.

#include "builtins/office/print_grid.h"
#include "controls/grid_print.h"
#include "forms/dform.h"
#include "platform/db/dataset.h"
#include "script/procedure.h"
#include "tests/controls/list_fixture.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zentra::test {
namespace {

using PrintList = ListFixture;

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(PrintList, TheFormsListPrintsWithItsTitlesAndRecords)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    addCustomers(60);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    list->Rows()->setRecNo(7);

    PrintGridOptions options;
    options.pdfFile = dir.filePath(QStringLiteral("customers.pdf"));
    options.printDateTime = false;
    const int pages = PrintGridPages(ListGridSource(*list, *form, *engine, nullptr), options);
    EXPECT_GE(pages, 2);
    const QString text = pdfText(options.pdfFile);
    EXPECT_EQ(text.count(QStringLiteral("NAME")), pages) << text.toStdString();  // the titles on every page
    for (const char* name : {"Customer 04", "Customer 33", "Customer 60"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(pages)));
}

TEST_F(PrintList, TheScriptCommandReachesTheListAndKeepsItsRecord)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer is installed; the test would print on it";
    RegisterPrintGridBuiltins(*engine);
    addCustomers(20);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    list->Rows()->setRecNo(5);
    try {
        engine->RunCommandText(QStringLiteral("call PrintGrid()"), static_cast<TDForm*>(form), nullptr);
        ADD_FAILURE() << "printed without a printer";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "PrintGrid: no printer is installed");
    }
    EXPECT_EQ(list->Rows()->recNo(), 5);
}

}  // namespace
}  // namespace zentra::test
