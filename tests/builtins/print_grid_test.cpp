// A grid printed into a PDF file: the title on the first page only, the header row and the
// page number on every page, shaded rows; the pages read back with poppler's tools.

#include "controls/grid_print.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Both tools are needed: pdftotext gives the words on a page and pdftoppm the pixels for the
// shading check. One missing is enough to answer false.
bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// Only standard output comes back. The exit code and standard error are not looked at, so a tool
// that fails gives an empty or short string, not an error.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    // Without this wait the output would be read before the tool had written it. The limit of
    // 60000 ms keeps a stuck tool from holding up the whole test run.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page is counted from 1 within the file, which is not the number printed on it: after a run
// with fromPage 2, page 1 of the file reads "Page 2".
QString pageText(const QString& pdf, int page)
{
    const QString n = QString::number(page);
    // The same number for -f and -l limits the text to one page, and the final "-" sends it to
    // standard output, where run() picks it up.
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Row 0 is the header row and lastRow is the index of the last row, so customers(120) has 120
// customers, in rows 1 to 120, below the header.
PrintGridSource customers(int rows)
{
    PrintGridSource s;
    s.title = QStringLiteral("Customers of Athens");
    s.font = QFont(QStringLiteral("DejaVu Sans"), 9);
    s.columnCount = 3;
    s.lastRow = rows;
    s.rowHeight = 24;
    s.columnWidth = [](int column) { return column == 1 ? 120 : 300; };
    s.cellText = [](int column, int row) {
        if (row == 0)
            return QString::fromLatin1(column == 1 ? "Code" : "Name");
        // The code is padded with zeros to three digits: row 7 gives "C007" and "Customer number
        // 7".
        return column == 1 ? QStringLiteral("C%1").arg(row, 3, 10, QLatin1Char('0'))
                           : QStringLiteral("Customer number %1").arg(row);
    };
    return s;
}

// With no format, "1234.5" becomes "1,234.50", eight characters, and is padded on the left to the
// width of 10. A format takes over both width and separators: "%12.2f" gives twelve characters
// with no thousands comma.
TEST(PrintedCellText, NumbersDatesAndZeros)
{
    EXPECT_EQ(PrintedCellText(QStringLiteral("1234.5"), 6, QString(), 10, 2), QStringLiteral("  1,234.50"));
    EXPECT_EQ(PrintedCellText(QStringLiteral("1234.5"), 6, QStringLiteral("%12.2f"), 10, 2),
              QStringLiteral("     1234.50"));
    EXPECT_EQ(PrintedCellText(QStringLiteral("0"), 6, QStringLiteral("%12.2f"), 10, 2), QString());
    // A value that is zero once rounded is blank like zero itself: 0.001 at two decimals would be
    // 0.00.
    EXPECT_EQ(PrintedCellText(QStringLiteral("0.001"), 6, QString(), 8, 2), QString());
    // A day number becomes a date: 45292 days after 30 December 1899 is 1 January 2024. The next
    // line shows that text which is already a date stays as it is.
    EXPECT_EQ(PrintedCellText(QStringLiteral("45292"), 9, QString(), 10, 0), QStringLiteral("01/01/2024"));
    EXPECT_EQ(PrintedCellText(QStringLiteral("01/01/2024"), 11, QString(), 10, 0), QStringLiteral("01/01/2024"));
    EXPECT_EQ(PrintedCellText(QStringLiteral("abc"), 1, QString(), 10, 0), QStringLiteral("abc"));
    EXPECT_EQ(PrintedCellText(QString(), 6, QString(), 10, 2), QString());
}

// Each test gets a temporary directory of its own, removed with the fixture, and default options,
// so it sets only what it is about.
class PrintGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also keeps the test body from running, so no test goes on with an empty
        // pdf path.
        if (!havePoppler())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm) are not installed";
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("grid.pdf"));
    }
    QTemporaryDir dir;
    QString pdf;
    PrintGridOptions options;
};

TEST_F(PrintGridTest, EveryPageHasTheHeaderRowAndItsNumber)
{
    options.pdfFile = pdf;
    options.printDateTime = false;
    const int pages = PrintGridPages(customers(120), options);
    // Three pages give a first, a middle and a last one, so the title is also looked for on a page
    // that is neither end.
    ASSERT_GE(pages, 3);
    for (int page = 1; page <= pages; ++page) {
        const QString text = pageText(pdf, page);
        EXPECT_TRUE(text.contains(QStringLiteral("Code"))) << "page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page))) << "page " << page;
        // Comparing two booleans checks both directions: the title must be on page 1 and must be
        // missing from the others.
        EXPECT_EQ(text.contains(QStringLiteral("Customers of Athens")), page == 1) << "page " << page;
    }
    // The word boundary matters: without it "Customer number 10" would also satisfy the search for
    // customer 1.
    EXPECT_TRUE(pageText(pdf, 1).contains(QRegularExpression(QStringLiteral("Customer number 1\\b"))));
    EXPECT_TRUE(pageText(pdf, pages).contains(QStringLiteral("Customer number 120")));
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));

    // The odd rows are shaded cream.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
         QStringLiteral("1"), QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))});
    // pdftoppm adds the page number to the prefix, with as many digits as the document's page
    // count needs, so the picture is found by pattern and not by a fixed name.
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pngs.size(), 1);
    const QImage image(dir.filePath(pngs.front()));
    // Only exact matches of the colour count, so pixels blended with text or edges are left out.
    // The threshold of 1000 asks for shaded areas, not a few stray pixels.
    int cream = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 251, 240))
                ++cream;
    EXPECT_GT(cream, 1000);
}

// The result is the number of pages printed, not the last page number: pages 2 and 3 give 2.
TEST_F(PrintGridTest, PagesBeforeTheFirstAreLaidOutButNotPrinted)
{
    options.pdfFile = pdf;
    options.fromPage = 2;
    options.toPage = 3;
    // A fixed time makes the stamp predictable. Day 9 and month 3 differ, so the expected
    // "09/03/2024 14:05" also settles that the day comes first.
    options.now = QDateTime(QDate(2024, 3, 9), QTime(14, 5));
    EXPECT_EQ(PrintGridPages(customers(200), options), 2);
    const QString first = pageText(pdf, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Page 2")));
    EXPECT_TRUE(first.contains(QStringLiteral("09/03/2024 14:05")));
    EXPECT_TRUE(first.contains(QStringLiteral("Code")));
    EXPECT_FALSE(first.contains(QStringLiteral("Customers of Athens")));
    EXPECT_TRUE(pageText(pdf, 2).contains(QStringLiteral("Page 3")));
    // The file has two pages, so asking for a third gives no text. This shows that printing
    // stopped at toPage.
    EXPECT_TRUE(pageText(pdf, 3).trimmed().isEmpty());
}

TEST_F(PrintGridTest, FailuresLeaveNothingBehind)
{
    options.pdfFile = pdf;
    // Ten rows do not reach page 50, so the range selects nothing, which is an error and not an
    // empty file.
    options.fromPage = 50;
    EXPECT_THROW(PrintGridPages(customers(10), options), std::exception);
    options.fromPage = 1;
    // The directory "missing" is never created, so the output file cannot be opened.
    options.pdfFile = dir.filePath(QStringLiteral("missing/grid.pdf"));
    EXPECT_THROW(PrintGridPages(customers(10), options), std::exception);
    // Checked after both failures, so neither a finished nor a partial file may remain from
    // either.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // Fresh options leave pdfFile unset, so the printer name decides where the output goes. The
    // exception is caught by hand because its exact text is compared.
    PrintGridOptions printer;
    printer.printerName = QStringLiteral("no such printer");
    try {
        PrintGridPages(customers(10), printer);
        ADD_FAILURE() << "printed on a printer that does not exist";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "PrintGrid: there is no printer \"no such printer\"");
    }
}

}  // namespace
}  // namespace zentra

#include "application/appl.h"
#include "builtins/builtin_ports.h"
#include "forms/hook_ports.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "tests/builtins/general_fixture.h"

#include <QPrinterInfo>

namespace zentra {
namespace {

// The top form as the form runtime will show it: here only its window.
class TopForm : public HookFormPort {
public:
    // The form is borrowed, so it must outlive this port; the test below declares the form first.
    explicit TopForm(TCustomForm* form) : m_form(form) {}
    TCustomForm* FormWindow() override { return m_form; }
    TDForm* RunForm() override { return nullptr; }
    QString ResourceName() const override { return QStringLiteral("CUST.FM"); }
    int Mode() const override { return 0; }
    bool DesignMode() const override { return false; }
    HookPanelPort* FirstGroupPanel() override { return nullptr; }
    HookFieldPort* CurrentField() override { return nullptr; }
    HookPanelPort* OpenSelectionList() override { return nullptr; }
    bool HasDataList() const override { return false; }
    QString FirstGroupSourceName() const override { return QString(); }
    void SetKeywordHelp(const QString&) override {}
    void HandleKeyMessage(TAppMessage&, bool&) override {}

private:
    TCustomForm* m_form;
};

// The line's error is read from the run state, not caught as an exception. Clearing it first means
// the text returned belongs to this line and not to an earlier one.
QString lastError(test::GeneralFixture& f, const QString& line)
{
    RunState().LastError.clear();
    f.compile(line)->ExecLine(nullptr);
    return RunState().LastError;
}

// From a script: a named string grid of the top form; without a printer, a clear error.
TEST(PrintGridBuiltin, NamedGridOfTheTopForm)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer is installed; the test would print on it";
    TDAppl app;
    TForm form(nullptr);
    form.SetCaption(QStringLiteral("Customers"));
    auto* grid = new TStringGrid(&form);
    grid->SetName(QStringLiteral("Grid1"));
    grid->SetColCount(2);
    grid->SetRowCount(3);
    grid->SetCells(1, 0, QStringLiteral("Name"));
    TopForm top(&form);
    // The lambda refers to the local top, so the port must not be called once top is gone.
    app.State<BuiltinPorts>().HookTopForm = [&top]() -> HookFormPort* { return &top; };
    test::GeneralFixture f;
    // Reaching the printer error proves that Grid1 was found, since the unknown Grid2 below is
    // refused with a message about the grid instead.
    EXPECT_TRUE(lastError(f, QStringLiteral("call PrintGrid(\"Grid1\")"))
                    .contains(QStringLiteral("PrintGrid: no printer is installed")))
        << RunState().LastError.toStdString();
    EXPECT_TRUE(lastError(f, QStringLiteral("call PrintGrid(\"Grid2\")"))
                    .contains(QStringLiteral("PrintGrid: the form has no string grid \"Grid2\"")));
    // With no top form to ask, the same command that found its grid before must name the missing
    // form.
    app.State<BuiltinPorts>().HookTopForm = nullptr;
    EXPECT_TRUE(lastError(f, QStringLiteral("call PrintGrid(\"Grid1\")"))
                    .contains(QStringLiteral("there is no form to print from")));
}

}  // namespace
}  // namespace zentra
