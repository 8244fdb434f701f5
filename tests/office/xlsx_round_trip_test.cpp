// A workbook written by our writer and read back by our reader keeps its values, styles,
// comments, formulas and sheets; LibreOffice, when installed, reads the same file.

#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "office/xlsx_writer.h"
#include "tests/office/soffice.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zentra::office;

namespace {

Workbook SampleWorkbook()
{
    Workbook book;
    Sheet& data = book.AddSheet(QStringLiteral("Δεδομένα"));
    Cell& title = data.At(1, 1);
    title.kind = CellKind::Text;
    title.text = QStringLiteral("Τιμές");
    book.Restyle(title, [](CellStyle& s) {
        s.fontColor = 255;  // red, as Excel's Font.Color numbers it
        s.bold = true;
        s.fontSize = 15;
    });
    Cell& price = data.At(2, 3);
    price.kind = CellKind::Number;
    price.number = 12.5;
    book.Restyle(price, [](CellStyle& s) {
        s.align = HAlign::Right;
        s.borderWeight = 4;
    });
    Cell& day = data.At(3, 1);
    day.kind = CellKind::Date;
    day.number = 46000;  // 2025-12-08
    Cell& sum = data.At(4, 3);
    sum.kind = CellKind::Formula;
    sum.text = QStringLiteral("SUM(C1:C3)");
    Cell& code = data.At(5, 1);
    code.kind = CellKind::Text;
    code.text = QStringLiteral("007");
    book.Restyle(code, [](CellStyle& s) { s.numberFormat = QStringLiteral("@"); });
    data.columnWidths[3] = 22;
    data.SetComment(2, 3, QStringLiteral("checked"));
    Sheet& second = book.AddSheet(QStringLiteral("Second"));
    second.At(1, 2).kind = CellKind::Boolean;
    second.At(1, 2).number = 1;
    book.chart = ChartSheet{QStringLiteral("Γράφημα"), QStringLiteral("Δεδομένα"), 1, 1, 4, 3};
    return book;
}

TEST(XlsxRoundTrip, KeepsValuesStylesCommentsAndSheets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    WriteXlsx(SampleWorkbook(), path);
    const Workbook read = ReadXlsx(path);

    ASSERT_EQ(read.sheets.size(), 2u);  // the chart sheet holds no cells
    const Sheet& data = read.sheets[0];
    EXPECT_EQ(data.name, QStringLiteral("Δεδομένα"));
    const Cell* title = data.Find(1, 1);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, QStringLiteral("Τιμές"));
    EXPECT_EQ(read.Style(title->style).fontColor, 255);
    EXPECT_TRUE(read.Style(title->style).bold);
    EXPECT_EQ(read.Style(title->style).fontSize, 15);

    const Cell* price = data.Find(2, 3);
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->kind, CellKind::Number);
    EXPECT_EQ(price->number, 12.5);
    EXPECT_EQ(read.Style(price->style).align, HAlign::Right);
    EXPECT_EQ(read.Style(price->style).borderWeight, 4);
    EXPECT_EQ(data.Comment(2, 3), QStringLiteral("checked"));

    EXPECT_EQ(data.Find(3, 1)->kind, CellKind::Date);
    EXPECT_EQ(data.Find(3, 1)->number, 46000);
    EXPECT_EQ(data.Find(4, 3)->kind, CellKind::Formula);
    EXPECT_EQ(data.Find(4, 3)->text, QStringLiteral("SUM(C1:C3)"));
    EXPECT_EQ(data.Find(5, 1)->text, QStringLiteral("007"));
    EXPECT_EQ(read.Style(data.Find(5, 1)->style).numberFormat, QStringLiteral("@"));
    EXPECT_EQ(data.columnWidths.at(3), 22);
    EXPECT_EQ(read.sheets[1].name, QStringLiteral("Second"));
    EXPECT_EQ(read.sheets[1].Find(1, 2)->kind, CellKind::Boolean);
}

TEST(XlsxRoundTrip, RewritingTheFileLeavesNoTemporaryFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    WriteXlsx(SampleWorkbook(), path);
    WriteXlsx(ReadXlsx(path), path);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(ReadXlsx(path).sheets[0].Comment(2, 3), QStringLiteral("checked"));
}

TEST(XlsxRoundTrip, ManyRowsKeepTheirOrderAndValues)
{
    Workbook book;
    Sheet& sheet = book.AddSheet(QStringLiteral("Rows"));
    for (int row = 1; row <= 10000; ++row) {
        sheet.At(row, 1) = Cell{CellKind::Number, 0, double(row), {}};
        sheet.At(row, 2) = Cell{CellKind::Text, 0, 0, QStringLiteral("r%1").arg(row)};
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    WriteXlsx(book, path);
    const Workbook read = ReadXlsx(path);
    EXPECT_EQ(read.sheets[0].LastRow(), 10000);
    EXPECT_EQ(read.sheets[0].Find(9999, 2)->text, QStringLiteral("r9999"));
    EXPECT_EQ(read.sheets[0].Find(10000, 1)->number, 10000);
}

TEST(XlsxRoundTrip, LibreOfficeReadsTheCells)
{
    if (zentra::test::SofficePath().isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    // Without the chart sheet, which would be the sheet a conversion to text exports.
    Workbook book = SampleWorkbook();
    book.chart.reset();
    WriteXlsx(book, path);
    const QString csv =
        zentra::test::SofficeConvert(path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), dir.path());
    ASSERT_FALSE(csv.isEmpty());
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Τιμές")));
    EXPECT_TRUE(text.contains(QStringLiteral("12.5")));
    EXPECT_TRUE(text.contains(QStringLiteral("007")));
    // The whole workbook, chart sheet and comment included, loads and prints.
    const QString full = dir.filePath(QStringLiteral("full.xlsx"));
    WriteXlsx(SampleWorkbook(), full);
    EXPECT_FALSE(zentra::test::SofficeConvert(full, QStringLiteral("pdf"), dir.path()).isEmpty());
}

}  // namespace

namespace {

// A workbook as another program writes it: rich shared strings, inline strings, a date
// by its number format, a formula, a boolean, a font of its own and padded widths.
TEST(XlsxReader, ReadsAWorkbookOfAnotherWriter)
{
    const Workbook book = ReadXlsx(QStringLiteral(OFFICE_CORPUS "/workbook.xlsx"));
    ASSERT_EQ(book.sheets.size(), 2u);
    const Sheet& data = book.sheets[0];
    EXPECT_EQ(data.Find(1, 1)->text, QStringLiteral("Title"));
    EXPECT_EQ(book.Style(data.Find(1, 1)->style).fontColor, 255);
    EXPECT_TRUE(book.Style(data.Find(1, 1)->style).bold);
    EXPECT_EQ(book.Style(data.Find(1, 1)->style).align, HAlign::Right);
    EXPECT_EQ(data.Find(1, 2)->text, QStringLiteral("split text"));
    EXPECT_EQ(data.Find(2, 1)->kind, CellKind::Date);
    EXPECT_EQ(data.Find(2, 2)->kind, CellKind::Formula);
    EXPECT_EQ(data.Find(2, 3)->kind, CellKind::Boolean);
    EXPECT_EQ(data.Find(2, 4)->text, QStringLiteral("inline"));
    EXPECT_EQ(data.columnWidths.at(2), 20);
    EXPECT_EQ(book.sheets[1].Find(1, 1)->number, 1.5);
    EXPECT_EQ(book.sheets[1].Find(1, 2)->text, QStringLiteral("x"));
}

}  // namespace
