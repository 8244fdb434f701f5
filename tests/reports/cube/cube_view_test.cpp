// The pivot table on screen, driven by the mouse offscreen: the year moved from the rows
// to the columns with its arrow button, rows and columns swapped, the inner row level
// folded into its subtotals and unfolded again; the table's cells and spans follow. The
// window's picture is kept in the test output folder.

#include "reports/cube/cube_view.h"

#include "platform/base/day_number.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra::cube {
namespace {

std::string cellText(const CubeView& view, int row, int column)
{
    return view.model()->index(row, column).data().toString().toStdString();
}

TEST(CubeView, TheMouseTurnsFoldsAndSwapsThePivotTable)
{
    FactTable facts;
    FactColumn& country = facts.addColumn("COUNTRY", FactKind::Text);
    FactColumn& date = facts.addColumn("ODATE", FactKind::Date);
    FactColumn& value = facts.addColumn("TOTAL", FactKind::Number);
    const struct {
        const char* country;
        QDate date;
        double value;
    } orders[] = {{"Italy", {2025, 12, 30}, 100}, {"Greece", {2026, 1, 5}, 30},  {"Greece", {2026, 4, 1}, 30},
                  {"Italy", {2026, 7, 14}, 40},   {"France", {2026, 10, 2}, 50}, {"Greece", {2025, 3, 3}, 7}};
    for (const auto& o : orders) {
        country.appendText(QString::fromLatin1(o.country));
        date.appendNumber(daynum::fromDate(o.date));
        value.appendNumber(o.value);
    }
    Cube cube(facts,
              {DimensionFromOptions("COUNTRY", "display=Country"),
               DimensionFromOptions("ODATE", "display=Year;wrapto=years")},
              {MeasureFromOptions("TOTAL", "display=Sum;format=#,0.00")});
    cube.Build();
    CubeView view(cube, {{0, 1}, {}, {}});
    view.resize(900, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Country and year down the left: Greece spans its two years.
    EXPECT_EQ(cellText(view, 1, 0), "France");
    EXPECT_EQ(cellText(view, 2, 0), "Greece");
    EXPECT_EQ(view.table()->rowSpan(2, 0), 2);
    EXPECT_EQ(cellText(view, 3, 1), "2026");
    EXPECT_EQ(cellText(view, 3, 2), "60.00");

    // The year to the columns: select it in the rows' list, then the arrow.
    auto* rows = view.findChild<QListWidget*>("rows");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->count(), 2);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(1)).center());
    QTest::mouseClick(view.findChild<QPushButton*>("toColumns"), Qt::LeftButton);
    EXPECT_EQ(view.map().rows, std::vector<int>{0});
    EXPECT_EQ(view.map().columns, std::vector<int>{1});
    EXPECT_EQ(view.grid().text().toStdString(), " | 2025 | 2026 | Total\n"
                                                "France |  | 50.00 | 50.00\n"
                                                "Greece | 7.00 | 60.00 | 67.00\n"
                                                "Italy | 100.00 | 40.00 | 140.00\n"
                                                "Total | 107.00 | 150.00 | 257.00");
    view.grab().save(QDir(test::outputFolder()).filePath("cube_view_turned.png"));

    QTest::mouseClick(view.findChild<QPushButton*>("swap"), Qt::LeftButton);
    EXPECT_EQ(cellText(view, 0, 1), "France");
    EXPECT_EQ(cellText(view, 1, 0), "2025");
    EXPECT_EQ(cellText(view, 2, 2), "60.00");  // 2026, Greece

    // Both dimensions on the rows again, the inner one folded into its subtotals.
    auto* columns = view.findChild<QListWidget*>("columns");
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, columns->visualItemRect(columns->item(0)).center());
    QTest::mouseClick(view.findChild<QPushButton*>("toRows"), Qt::LeftButton);
    EXPECT_EQ(view.map().rows, (std::vector<int>{1, 0}));
    QTest::mouseClick(view.findChild<QPushButton*>("fold"), Qt::LeftButton);
    EXPECT_EQ(view.grid().text().toStdString(), " | Sum\n2025 | 107.00\n2026 | 150.00\nTotal | 257.00");
    QTest::mouseClick(view.findChild<QPushButton*>("unfold"), Qt::LeftButton);
    EXPECT_EQ(view.grid().rowCount(), 1 + 5 + 1);
}

}  // namespace
}  // namespace zentra::cube
