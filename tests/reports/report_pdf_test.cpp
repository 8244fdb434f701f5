// A report printed into a PDF through the printer sink, read back with poppler's tools: the
// texts on their pages, one sheet per page, and a picture of each page kept in the test
// output folder for a look.

#include "printing/printer_sink.h"
#include "report_fixture.h"
#include "reports/report_document.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::reports {
namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(ReportPdf, TheCustomersReportPrintsItsPagesIntoAPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("customers.pdf"));
    auto data = test::Customers();
    auto script = std::make_unique<PlainReportScript>(data.get());
    ReportDocument document(test::CustomersReport(), std::move(data), std::move(script));
    {
        printing::PrinterSink sink({pdf, {}, 150, QStringLiteral("Customers")}, QStringLiteral("PrintReport"));
        EXPECT_EQ(document.Print(sink, 0, -1), 2);
        sink.finish();
    }
    ASSERT_TRUE(QFile::exists(pdf));

    const QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                  .split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Customers by country")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Athens")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("200.00")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Delta")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Delta")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("End")));

    // Each page drawn: pictures for a look, and ink where the report header is.
    const QString prefix = QDir(zentra::test::outputFolder()).filePath(QStringLiteral("report-customers"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), pdf, prefix});
    QImage first(prefix + QStringLiteral("-1.png"));
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(QFile::exists(prefix + QStringLiteral("-2.png")));
    bool inked = false;
    for (int y = 0; y < first.height() / 5 && !inked; ++y)
        for (int x = 0; x < first.width() && !inked; ++x)
            inked = first.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(inked);

    // The screen's picture of the first page, for a look beside the PDF's.
    const QImage screen = document.Picture(0, 2.0);
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen.save(prefix + QStringLiteral("-screen.png")));
}

}  // namespace
}  // namespace zentra::reports
