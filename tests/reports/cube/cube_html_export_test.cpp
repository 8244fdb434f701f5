// The pivot table exported as an HTML page: every text escaped, the spans kept, the chart's
// picture written beside the page and shown below the table.

#include "reports/cube/cube_html_export.h"

#include "cube/cube.h"
#include "platform/base/day_number.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::cube {
namespace {

TEST(CubeHtmlExport, ThePageEscapesEveryTextAndKeepsTheSpans)
{
    // Declared first and so destroyed last: the file opened below is closed before the folder and
    // its contents are removed.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FactTable facts;
    // These references are used after further addColumn calls, so the table must keep its earlier
    // columns in place.
    FactColumn& country = facts.addColumn("COUNTRY", FactKind::Text);
    FactColumn& date = facts.addColumn("ODATE", FactKind::Date);
    FactColumn& value = facts.addColumn("TOTAL", FactKind::Number);
    const struct {
        const char* country;
        QDate date;
        double value;
    } orders[] = {{"Greece", {2026, 1, 5}, 10}, {"Greece", {2026, 2, 5}, 20}, {"Italy <&> Co", {2026, 2, 14}, 40}};
    // One value goes to each column per pass, so the same index in all three is one order.
    for (const auto& o : orders) {
        country.appendText(QString::fromUtf8(o.country));
        date.appendNumber(daynum::fromDate(o.date));
        value.appendNumber(o.value);
    }
    // Both measures read TOTAL, one summing and one counting. The orders fall in January and
    // February, so two months and the total each span two columns, giving three colspans.
    Cube cube(facts,
              {DimensionFromOptions("COUNTRY", "display=Country;type=row"),
               DimensionFromOptions("ODATE", "display=Month;type=column;wrapto=months")},
              {MeasureFromOptions("TOTAL", "display=Sum;format=#,0.00"),
               MeasureFromOptions("TOTAL", "display=Orders;format=#,0;calctype=count")});
    cube.Build();
    const CubeGrid grid = LayOut(cube, {{0}, {1}, {}});

    const QString page = CubeGridHtml(grid, QStringLiteral("Sales <2026>"), QStringLiteral("sales_chart.jpg"));
    EXPECT_TRUE(page.contains("<title>Sales &lt;2026&gt;</title>"));
    EXPECT_TRUE(page.contains("<th>Italy &lt;&amp;&gt; Co</th>"));
    // Catches a raw copy elsewhere in the page, which finding the escaped heading would not rule
    // out.
    EXPECT_FALSE(page.contains("Italy <&> Co"));
    // January and February head two measures each.
    EXPECT_EQ(page.count("colspan=\"2\""), 3);  // two months and the total
    EXPECT_TRUE(page.contains("<img src=\"sales_chart.jpg\""));

    QImage chart(40, 30, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels until filled.
    chart.fill(Qt::blue);
    const QString html = folder.filePath(QStringLiteral("sales.html"));
    // Only the page's path is given; the picture's name comes from it, sales.html giving
    // sales_chart.jpg in the same folder.
    ExportCubeHtml(grid, html, QStringLiteral("Sales"), chart);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("sales_chart.jpg"))));
    QFile written(html);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("<img src=\"sales_chart.jpg\""));
}

}  // namespace
}  // namespace zentra::cube
