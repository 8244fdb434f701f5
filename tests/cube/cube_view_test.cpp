// The pivot table on screen, driven by the mouse offscreen: the year moved from the rows
// to the columns with its arrow button, rows and columns swapped, the inner row level
// folded into its subtotals and unfolded again; dimensions dragged between the rows, the
// columns and the filters, and a filter narrowed to one item; the table's cells and spans
// follow. The window's pictures are kept in the test output folder.

#include "cube/cube_view.h"

#include "platform/base/day_number.h"
#include "tests/support/screen_input.h"
#include "tests/support/screen_text.h"
#include "tests/support/test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra::cube {
namespace {

std::string cellText(const CubeView& view, int row, int column)
{
    return view.model()->index(row, column).data().toString().toStdString();
}

// Presses on the dimension shown at `index` of one area, moves the mouse and lets go over
// `to`, at its end or on its dimension `before`.
void drag(QListWidget* from, int index, QListWidget* to, int before = -1)
{
    const QPoint start = from->visualItemRect(from->item(index)).center();
    const QPoint target = before >= 0 ? to->visualItemRect(to->item(before)).topLeft() + QPoint(3, 3)
                                      : QPoint(to->viewport()->width() - 5, to->viewport()->height() / 2);
    const QPoint end = from->viewport()->mapFromGlobal(to->viewport()->mapToGlobal(target));
    QTest::mousePress(from->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(from->viewport(), start + QPoint(12, 0));
    QTest::mouseMove(from->viewport(), end);
    QTest::mouseRelease(from->viewport(), Qt::LeftButton, {}, end);
}

struct Orders {
    Orders()
    {
        FactColumn& country = facts.addColumn("COUNTRY", FactKind::Text);
        FactColumn& kind = facts.addColumn("KIND", FactKind::Text);
        FactColumn& date = facts.addColumn("ODATE", FactKind::Date);
        FactColumn& value = facts.addColumn("TOTAL", FactKind::Number);
        const struct {
            const char *country, *kind;
            QDate date;
            double value;
        } orders[] = {{"Italy", "Retail", {2025, 12, 30}, 100},
                      {"Greece", "Trade", {2026, 1, 5}, 30},
                      {"Greece", "Retail", {2026, 4, 1}, 30},
                      {"Italy", "Trade", {2026, 7, 14}, 40}};
        for (const auto& o : orders) {
            country.appendText(QString::fromLatin1(o.country));
            kind.appendText(QString::fromLatin1(o.kind));
            date.appendNumber(daynum::fromDate(o.date));
            value.appendNumber(o.value);
        }
        cube = std::make_unique<Cube>(
            facts,
            std::vector<DimensionSpec>{DimensionFromOptions("COUNTRY", "display=Country"),
                                       DimensionFromOptions("KIND", "display=Kind"),
                                       DimensionFromOptions("ODATE", "display=Year;wrapto=years")},
            std::vector<MeasureSpec>{MeasureFromOptions("TOTAL", "display=Sum;format=#,0")});
        cube->Build();
    }
    FactTable facts;
    std::unique_ptr<Cube> cube;
};

TEST(CubeView, DimensionsAreDraggedBetweenRowsColumnsAndFilters)
{
    Orders orders;
    CubeView view(*orders.cube, {{0, 2}, {}, {}});
    CubeMap told;
    view.mapChanged = [&told](const CubeMap& map) { told = map; };
    view.resize(900, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget* rows = view.area(Placement::Rows);
    QListWidget* columns = view.area(Placement::Columns);
    QListWidget* filters = view.filterArea();
    // The kind, placed nowhere, waits in the filter area.
    ASSERT_EQ(filters->count(), 1);
    EXPECT_EQ(filters->item(0)->text(), "Kind");

    // The year dragged from the rows to the columns.
    drag(rows, 1, columns);
    EXPECT_EQ(view.map().rows, std::vector<int>{0});
    EXPECT_EQ(view.map().columns, std::vector<int>{2});
    EXPECT_EQ(told.columns, std::vector<int>{2});
    EXPECT_EQ(view.grid().text().toStdString(), " | 2025 | 2026 | Total\n"
                                                "Greece |  | 60 | 60\n"
                                                "Italy | 100 | 40 | 140\n"
                                                "Total | 100 | 100 | 200");
    // A press and release without a move is a click: nothing moves.
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, columns->visualItemRect(columns->item(0)).center());
    EXPECT_EQ(view.map().columns, std::vector<int>{2});

    // The kind dragged to the rows before the country, then back to the filters, and
    // there narrowed to its item "Trade".
    drag(filters, 0, rows, 0);
    EXPECT_EQ(view.map().rows, (std::vector<int>{1, 0}));
    EXPECT_TRUE(view.map().filters.empty());
    drag(rows, 0, filters);
    EXPECT_EQ(view.map().rows, std::vector<int>{0});
    QTest::mouseClick(filters->viewport(), Qt::LeftButton, {}, filters->visualItemRect(filters->item(0)).center());
    auto* item = view.findChild<QComboBox*>("filterItem");
    ASSERT_TRUE(item->isEnabled());
    ASSERT_EQ(item->count(), 3);          // "(All)", Retail, Trade
    test::screen::Choose(item, "Trade");  // the last of its list
    EXPECT_EQ(view.map().filters.at(1), orders.cube->ItemIndex(1, "Trade"));
    // The year 2025, which holds no trade, stays as an empty column.
    EXPECT_EQ(view.grid().text().toStdString(), " | 2025 | 2026 | Total\n"
                                                "Greece |  | 30 | 30\n"
                                                "Italy |  | 40 | 40\n"
                                                "Total |  | 70 | 70");
    view.grab().save(QDir(test::outputFolder()).filePath("cube_view_filtered.png"));

    // The year dropped on the filters leaves the columns and reads every year.
    drag(columns, 0, filters);
    EXPECT_TRUE(view.map().columns.empty());
    EXPECT_EQ(view.grid().text().toStdString(), " | Sum\nGreece | 30\nItaly | 40\nTotal | 70");
}

// A dimension dragged where the table would pass its most lines is refused with the reason,
// and the areas and the table stay as they were: nothing of the move is left.
TEST(CubeView, AMoveThatWouldPassTheMostLinesIsRefusedAndTakenBack)
{
    FactTable facts;
    FactColumn& code = facts.addColumn("CODE", FactKind::Text);
    FactColumn& kind = facts.addColumn("KIND", FactKind::Text);
    FactColumn& value = facts.addColumn("QTY", FactKind::Number);
    for (int i = 0; i < kCubeGridMaxLines; ++i) {
        code.appendText(QStringLiteral("C%1").arg(i));
        kind.appendText(i % 2 ? QStringLiteral("Odd") : QStringLiteral("Even"));
        value.appendNumber(1);
    }
    Cube cube(facts, {DimensionFromOptions("CODE", "display=Code"), DimensionFromOptions("KIND", "display=Kind")},
              {MeasureFromOptions("QTY", "display=Qty;format=#,0")});
    cube.Build();
    CubeView view(cube, {{1}, {}, {}});
    int told = 0;
    view.mapChanged = [&told](const CubeMap&) { ++told; };
    view.resize(900, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const std::string before = view.grid().text().toStdString();
    QListWidget* rows = view.area(Placement::Rows);
    QListWidget* filters = view.filterArea();
    ASSERT_EQ(filters->count(), 1);

    // The codes to the rows: a heading, 100,000 codes and the total. The warning is read and
    // closed with its button.
    QString warned;
    QTimer closer;
    int looks = 0;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (++looks > 400)  // twenty seconds
            closer.stop();
        if (!box)
            return;
        closer.stop();
        warned = box->text();
        test::screen::Click(box->buttons().value(0));
    });
    closer.start(50);
    drag(filters, 0, rows);
    EXPECT_EQ(warned.toStdString(), "The cube would lay out 100002 rows and 3 columns, more than 100000: fold a level");
    EXPECT_EQ(view.map().rows, std::vector<int>{1});
    ASSERT_EQ(filters->count(), 1);
    EXPECT_EQ(filters->item(0)->text(), "Code");
    ASSERT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->text(), "Kind");
    EXPECT_EQ(view.grid().text().toStdString(), before);
    EXPECT_EQ(told, 0);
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
