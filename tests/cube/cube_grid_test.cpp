// The cube laid out as a pivot table over a few orders, cell by cell as a reader sees it:
// countries down and years across with their totals, two row levels with the outer
// header spanning its rows and two measures named above their columns, a level folded
// into its subtotals, rows and columns swapped, and the measures' display formats.

#include "cube/cube_grid.h"

#include "cube/cube_export.h"
#include "cube/cube_string_grid.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::cube {
namespace {

class CubeGridOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        FactColumn& country = facts.addColumn("COUNTRY", FactKind::Text);
        FactColumn& date = facts.addColumn("ODATE", FactKind::Date);
        FactColumn& value = facts.addColumn("TOTAL", FactKind::Number);
        const auto add = [&](std::optional<QString> c, std::optional<QDate> d, double v) {
            country.appendText(c);
            date.appendNumber(d ? std::optional<double>(daynum::fromDate(*d)) : std::nullopt);
            value.appendNumber(v);
        };
        add("Italy", QDate(2025, 12, 30), 100);
        add("Greece", QDate(2026, 1, 5), 10);
        add("Greece", QDate(2026, 1, 5), 20);
        add("Greece", QDate(2026, 4, 1), 30);
        add("Italy", QDate(2026, 7, 14), 40);
        add("France", QDate(2026, 10, 2), 50);
        add(std::nullopt, std::nullopt, 5);
        cube = std::make_unique<Cube>(
            facts,
            std::vector<DimensionSpec>{DimensionFromOptions("COUNTRY", ""),
                                       DimensionFromOptions("ODATE", "wrapto=years")},
            std::vector<MeasureSpec>{MeasureFromOptions("TOTAL", "display=Sum;format=#,0.00;calctype=summa"),
                                     MeasureFromOptions("TOTAL", "display=Orders;format=#,0;calctype=count")});
        cube->Build();
    }

    FactTable facts;
    std::unique_ptr<Cube> cube;
};

TEST_F(CubeGridOrders, CountriesDownAndYearsAcrossWithTheirTotals)
{
    const CubeGrid grid = LayOut(*cube, {{0}, {1}, {0}});
    EXPECT_EQ(grid.text().toStdString(), " | 2025 | 2026 | N/A (Null) | Total\n"
                                         "France |  | 50.00 |  | 50.00\n"
                                         "Greece |  | 60.00 |  | 60.00\n"
                                         "Italy | 100.00 | 40.00 |  | 140.00\n"
                                         "N/A (Null) |  |  | 5.00 | 5.00\n"
                                         "Total | 100.00 | 150.00 | 5.00 | 255.00");
    EXPECT_EQ(grid.cell(1, 2).kind, GridCell::Kind::Value);
    EXPECT_EQ(grid.cell(5, 4).kind, GridCell::Kind::Total);
    EXPECT_EQ(grid.cell(1, 1).kind, GridCell::Kind::Value);  // an empty cell is still a value cell
    EXPECT_FALSE(grid.cell(1, 1).value);

    // Swapped: the years down, the countries across, the same totals.
    const CubeGrid swapped = LayOut(*cube, Swapped({{0}, {1}, {0}}));
    EXPECT_EQ(swapped.text().toStdString(), " | France | Greece | Italy | N/A (Null) | Total\n"
                                            "2025 |  |  | 100.00 |  | 100.00\n"
                                            "2026 | 50.00 | 60.00 | 40.00 |  | 150.00\n"
                                            "N/A (Null) |  |  |  | 5.00 | 5.00\n"
                                            "Total | 50.00 | 60.00 | 140.00 | 5.00 | 255.00");
}

// The "StringGrid" page's texts, measured a character a unit: each column right of the row
// headers fitted to its widest text plus two spaces, headers centred, values right-aligned.
TEST_F(CubeGridOrders, TheStringGridCentresHeadersAndRightAlignsValuesInFittedColumns)
{
    const std::vector<QStringList> rows =
        StringGridRows(LayOut(*cube, {{0}, {1}, {0}}), [](const QString& text) { return int(text.size()); });
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (QStringList{"", "  2025  ", "  2026  ", " N/A (Null) ", " Total  "}));
    EXPECT_EQ(rows[3], (QStringList{"Italy", "100.00", " 40.00", "          ", "140.00"}));
    EXPECT_EQ(rows[4], (QStringList{"N/A (Null)", "      ", "      ", "      5.00", "  5.00"}));
}

TEST_F(CubeGridOrders, TwoRowLevelsSpanTheOuterHeaderAndFoldIntoSubtotals)
{
    CubeMap map{{0, 1}, {}, {}};
    const CubeGrid grid = LayOut(*cube, map);
    EXPECT_EQ(grid.text().toStdString(), " |  | Sum | Orders\n"
                                         "France | 2026 | 50.00 | 1\n"
                                         "Greece | 2026 | 60.00 | 3\n"
                                         "Italy | 2025 | 100.00 | 1\n"
                                         " | 2026 | 40.00 | 1\n"
                                         "N/A (Null) | N/A (Null) | 5.00 | 1\n"
                                         "Total |  | 255.00 | 7");
    EXPECT_EQ(grid.cell(3, 0).rowSpan, 2);  // Italy over its two years
    EXPECT_EQ(grid.cell(4, 0).kind, GridCell::Kind::Covered);
    EXPECT_EQ(grid.cell(6, 0).columnSpan, 2);  // the total's caption over both row levels

    map.rowLevels = 1;
    EXPECT_EQ(LayOut(*cube, map).text().toStdString(), " | Sum | Orders\n"
                                                       "France | 50.00 | 1\n"
                                                       "Greece | 60.00 | 3\n"
                                                       "Italy | 140.00 | 2\n"
                                                       "N/A (Null) | 5.00 | 1\n"
                                                       "Total | 255.00 | 7");
}

TEST_F(CubeGridOrders, AColumnHeaderSpansItsMeasuresAndTheTotalSpansTheHeaderRows)
{
    const CubeGrid grid = LayOut(*cube, {{}, {1}, {}});
    EXPECT_EQ(grid.text().toStdString(), " | 2025 |  | 2026 |  | N/A (Null) |  | Total | \n"
                                         " | Sum | Orders | Sum | Orders | Sum | Orders | Sum | Orders\n"
                                         " | 100.00 | 1 | 150.00 | 5 | 5.00 | 1 | 255.00 | 7");
    EXPECT_EQ(grid.cell(0, 1).columnSpan, 2);
    EXPECT_EQ(grid.cell(0, 2).kind, GridCell::Kind::Covered);
    EXPECT_EQ(grid.headerRows(), 2);
}

TEST_F(CubeGridOrders, AWorkbookOfTheTableReadsBackWithItsHeadersNumbersAndFormats)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("sales.xlsx");
    ExportCubeGrid(LayOut(*cube, {{0}, {1}, {0}}), path, "Sales by country");
    const office::Workbook read = office::ReadXlsx(path);
    ASSERT_EQ(read.sheets.size(), 1u);
    const office::Sheet& sheet = read.sheets.front();
    EXPECT_EQ(sheet.name, "Sales by country");
    const auto text = [&](int row, int column) {
        const office::Cell* cell = sheet.Find(row, column);
        return cell && cell->kind == office::CellKind::Text ? cell->text.toStdString() : std::string("<none>");
    };
    const auto number = [&](int row, int column) {
        const office::Cell* cell = sheet.Find(row, column);
        return cell && cell->kind == office::CellKind::Number ? cell->number : -1.0;
    };
    EXPECT_EQ(text(1, 2), "2025");
    EXPECT_EQ(text(1, 5), "Total");
    EXPECT_EQ(text(4, 1), "Italy");
    EXPECT_EQ(number(4, 2), 100);
    EXPECT_EQ(number(6, 5), 255);
    EXPECT_FALSE(sheet.Find(2, 2));  // France had nothing in 2025
    const office::Cell* total = sheet.Find(6, 5);
    ASSERT_TRUE(total);
    EXPECT_TRUE(read.Style(total->style).bold);
    EXPECT_EQ(read.Style(total->style).numberFormat, "#,0.00");
}

// A cube of `items` distinct codes, one fact each: a grid line per code on the side it is laid out.
std::unique_ptr<Cube> CubeOfCodes(FactTable& facts, int items)
{
    FactColumn& code = facts.addColumn("CODE", FactKind::Text);
    FactColumn& value = facts.addColumn("QTY", FactKind::Number);
    for (int i = 0; i < items; ++i) {
        code.appendText(QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')));
        value.appendNumber(1);
    }
    auto cube =
        std::make_unique<Cube>(facts, std::vector<DimensionSpec>{DimensionFromOptions("CODE", "")},
                               std::vector<MeasureSpec>{MeasureFromOptions("QTY", "display=Qty;calctype=summa")});
    cube->Build();
    return cube;
}

// The grid's cap on its rows and on its columns, at the limit and one past it: a grid at the
// limit is laid out whole (its last code and total in place), one past is refused with the
// lines it would have had, whether the extra line is a code or the total.
TEST(CubeGridCap, LaysOutExactlyTheLimitAndRefusesOneLineMore)
{
    const struct {
        bool across;  // the codes as columns instead of rows
        int items;
        bool totals;
        int lines;  // header line + codes + total
    } cases[] = {
        {false, kCubeGridMaxLines - 1, false, kCubeGridMaxLines},
        {false, kCubeGridMaxLines - 2, true, kCubeGridMaxLines},
        {false, kCubeGridMaxLines, false, kCubeGridMaxLines + 1},
        {false, kCubeGridMaxLines - 1, true, kCubeGridMaxLines + 1},
        {true, kCubeGridMaxLines - 1, false, kCubeGridMaxLines},
        {true, kCubeGridMaxLines - 1, true, kCubeGridMaxLines + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.across ? "columns " : "rows ") << c.items
                                        << (c.totals ? " with" : " without") << " totals");
        FactTable facts;
        const std::unique_ptr<Cube> cube = CubeOfCodes(facts, c.items);
        CubeMap map;
        (c.across ? map.columns : map.rows) = {0};
        map.totals = c.totals;
        if (c.lines > kCubeGridMaxLines) {
            const QString expected =
                c.across
                    ? QStringLiteral("The cube would lay out 2 rows and %1 columns, more than 100000: fold a level")
                          .arg(c.lines)
                    : QStringLiteral("The cube would lay out %1 rows and 2 columns, more than 100000: fold a level")
                          .arg(c.lines);
            try {
                LayOut(*cube, map);
                ADD_FAILURE() << "a grid of " << c.lines << " lines was laid out";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message().toStdString(), expected.toStdString());
            }
            continue;
        }
        const CubeGrid grid = LayOut(*cube, map);
        EXPECT_EQ(c.across ? grid.columnCount() : grid.rowCount(), kCubeGridMaxLines);
        EXPECT_EQ(c.across ? grid.rowCount() : grid.columnCount(), 2);
        const int last = kCubeGridMaxLines - 1;
        const GridCell& end = c.across ? grid.cell(1, last) : grid.cell(last, 1);
        const GridCell& endHeader = c.across ? grid.cell(0, last) : grid.cell(last, 0);
        EXPECT_EQ(endHeader.text.toStdString(), c.totals ? "Total" : "C099998");
        EXPECT_EQ(end.value, c.totals ? std::optional<double>(c.items) : std::optional<double>(1));
        if (c.totals) {
            const GridCell& lastCode = c.across ? grid.cell(0, last - 1) : grid.cell(last - 1, 0);
            EXPECT_EQ(lastCode.text.toStdString(), "C099997");
        }
    }
}

TEST(CubeMeasureFormat, WritesDecimalsAndGroupsAsTheFormatSays)
{
    const struct {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {1234567.891, "#,0.0000", "1,234,567.8910"},
        {-12.5, "0.0", "-12.5"},
        {-0.004, "#,0.00", "0.00"},
        {999.6, "#,0", "1,000"},
        {42, "0", "42"},
        {1234.5, "0.00", "1234.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMeasure(c.value, c.format).toStdString(), c.text) << c.value << " " << c.format;
}

}  // namespace
}  // namespace zentra::cube
