// The cube over a few orders: dates grouped by each wrap with their labels and order, the
// custom seasons and quarters, NULL items, totals and subtotals read back, the option
// texts of cube scripts with their case and first-occurrence rules, and the faults of a
// cube that names what its facts lack.

#include "cube/cube.h"

#include "platform/base/day_number.h"
#include "platform/base/exception.h"

#include <gtest/gtest.h>

namespace zentra::cube {
namespace {

double day(int y, int m, int d)
{
    return daynum::fromDate(QDate(y, m, d));
}

// Orders: customer country, date (with a time of day), value.
class CubeOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        FactColumn& country = facts.addColumn("COUNTRY", FactKind::Text);
        FactColumn& date = facts.addColumn("ODATE", FactKind::Date);
        FactColumn& value = facts.addColumn("TOTAL", FactKind::Number);
        const struct {
            const char* country;
            double date;
            double value;
        } orders[] = {
            {"Italy", day(2025, 12, 30) + 0.75, 100}, {"Greece", day(2026, 1, 5), 10},
            {"Greece", day(2026, 1, 5) + 0.5, 20},    {"Greece", day(2026, 4, 1), 30},
            {"Italy", day(2026, 7, 14), 40},          {"France", day(2026, 10, 2), 50},
        };
        for (const auto& o : orders) {
            country.appendText(QString::fromLatin1(o.country));
            date.appendNumber(o.date);
            value.appendNumber(o.value);
        }
        country.appendText(std::nullopt);  // an order without a customer, nor a date
        date.appendNumber(std::nullopt);
        value.appendNumber(5);
    }

    FactTable facts;
};

TEST_F(CubeOrders, DatesGroupByTheirWrapIntoOrderedLabelledItems)
{
    const struct {
        const char* options;
        QStringList items;
    } cases[] = {
        {"wrapto=years", {"2025", "2026", "N/A (Null)"}},
        {"wrapto=months", {"January", "April", "July", "October", "December", "N/A (Null)"}},
        {"wrapto=quarter", {"Quarter 1", "Quarter 2", "Quarter 3", "Quarter 4", "N/A (Null)"}},
        // ISO weeks: 30 December 2025 and 5 January 2026 lie in week 1 and week 2.
        {"wrapto=week", {"Week 1", "Week 2", "Week 14", "Week 29", "Week 40", "N/A (Null)"}},
        // The time of day is cleared: the two orders of 5 January are one day.
        {"wrapto=days", {"2025-12-30", "2026-01-05", "2026-04-01", "2026-07-14", "2026-10-02", "N/A (Null)"}},
        {"", {"2025-12-30", "2026-01-05", "2026-04-01", "2026-07-14", "2026-10-02", "N/A (Null)"}},
        // A wrap written with a capital groups nothing.
        {"wrapto=Months", {"2025-12-30", "2026-01-05", "2026-04-01", "2026-07-14", "2026-10-02", "N/A (Null)"}},
        // The custom wrap is asked by the dimension's display name.
        {"wrapto=custom;display=Seasons", {"Spring", "Summer", "Autumn", "Winter", "N/A (Null)"}},
        {"wrapto=custom;display=Quarter", {"Quarter 1", "Quarter 2", "Quarter 3", "Quarter 4", "N/A (Null)"}},
        {"wrapto=custom;display=Other",
         {"2025-12-30", "2026-01-05", "2026-04-01", "2026-07-14", "2026-10-02", "N/A (Null)"}},
    };
    for (const auto& c : cases) {
        Cube cube(facts, {DimensionFromOptions("ODATE", c.options)}, {MeasureFromOptions("TOTAL", "")});
        cube.Build();
        EXPECT_EQ(cube.Items(0), c.items) << c.options;
    }
}

TEST_F(CubeOrders, CellsSubtotalsAndTotalsAddUpAcrossTwoDimensions)
{
    Cube cube(facts, {DimensionFromOptions("COUNTRY", "type=row"), DimensionFromOptions("ODATE", "wrapto=years")},
              {MeasureFromOptions("TOTAL", "calctype=summa"), MeasureFromOptions("TOTAL", "calctype=count")});
    cube.Build();
    EXPECT_EQ(cube.Items(0), (QStringList{"France", "Greece", "Italy", "N/A (Null)"}));
    const int greece = cube.ItemIndex(0, "Greece"), italy = cube.ItemIndex(0, "Italy");
    const int y2025 = cube.ItemIndex(1, "2025"), y2026 = cube.ItemIndex(1, "2026");
    EXPECT_EQ(cube.Value(0, {greece, y2026}), 60);
    EXPECT_EQ(cube.Value(1, {greece, y2026}), 3);
    EXPECT_EQ(cube.Value(0, {italy, Cube::kAll}), 140);       // a row's subtotal
    EXPECT_EQ(cube.Value(0, {Cube::kAll, y2026}), 150);       // a column's
    EXPECT_EQ(cube.Value(0, {Cube::kAll, Cube::kAll}), 255);  // the grand total, the NULL order with it
    EXPECT_EQ(cube.Value(1, {greece, y2025}), 0);             // an empty cell counts nothing
    EXPECT_FALSE(cube.Value(0, {greece, y2025}));             // and sums to no value
    EXPECT_EQ(cube.CellCount(), 5);
}

TEST_F(CubeOrders, AFieldTheFactsLackOrATextMeasureStopsTheBuildNamingIt)
{
    const struct {
        const char* dimension;
        const char* measure;
        const char* named;
    } faults[] = {{"REGION", "TOTAL", "REGION"}, {"COUNTRY", "AMOUNT", "AMOUNT"}, {"ODATE", "COUNTRY", "COUNTRY"}};
    for (const auto& f : faults) {
        Cube cube(facts, {DimensionFromOptions(f.dimension, "")}, {MeasureFromOptions(f.measure, "")});
        try {
            cube.Build();
            ADD_FAILURE() << f.named;
        } catch (const Exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(f.named)) << e.what();
        }
    }
}

TEST(CubeOptions, ReadValuesByTheirFirstKeyWithTheirCase)
{
    const struct {
        const char* options;
        const char* display;
        Placement placement;
        Wrap wrap;
    } dimensions[] = {
        {"", "ODATE", Placement::None, Wrap::None},
        {"display=Order date;type=column;wrapto=months", "Order date", Placement::Columns, Wrap::Months},
        {"type=row;wrapto=quarter", "ODATE", Placement::Rows, Wrap::Quarter},
        {"type=Row;wrapto=Years", "ODATE", Placement::None, Wrap::None},
        // The display text holds "type=": the type is read from there.
        {"display=Sales type=row;type=column", "Sales type=row", Placement::Rows, Wrap::None},
    };
    for (const auto& d : dimensions) {
        const DimensionSpec spec = DimensionFromOptions("ODATE", d.options);
        EXPECT_EQ(spec.display, d.display) << d.options;
        EXPECT_EQ(spec.placement, d.placement) << d.options;
        EXPECT_EQ(spec.wrap, d.wrap) << d.options;
    }

    MeasureSpec plain = MeasureFromOptions("TOTAL", "");
    EXPECT_EQ(plain.display, "TOTAL");
    EXPECT_EQ(plain.format, "#,0.0000");
    EXPECT_EQ(plain.aggregate, Aggregate::Sum);
    MeasureSpec set = MeasureFromOptions("TOTAL", "display=Value;format=#,0.00;calctype=median");
    EXPECT_EQ(set.display, "Value");
    EXPECT_EQ(set.format, "#,0.00");
    EXPECT_EQ(set.aggregate, Aggregate::Median);
    EXPECT_EQ(MeasureFromOptions("TOTAL", "calctype=Median").aggregate, Aggregate::Sum);
    EXPECT_EQ(CubeOptionValue("display=" + QString(1200, u'x'), "display").size(), 1000);
}

}  // namespace
}  // namespace zentra::cube
