// What the dashboard and the chart make of the server's replies: numbers in their
// decimals and field width, progress and status only where they mean something, a chart's
// month labels, status colours, comparison bars and gauge (hidden for a target of 0,
// clamped to 100), the refusal of more bars than a chart draws, and the period's moves.

#include "reports/metrics/metric_view_data.h"

#include "comm/command.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/format/marked_number.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Builds a server reply by hand: four leading strings, then four for each group, namely "1", the
// name, the index and the value. {"count", 0, "3"} thus adds "1", "count", "0", "3". The strings
// carry no labels, so their order is the layout that MetricVariables is given to read.
MetricVariables variablesOf(const QList<std::tuple<QString, int, QString>>& groups)
{
    TCommand reply = NewCommand(0);
    for (const QString& text : {QStringLiteral("return_info"), QString(), QStringLiteral("X"), QStringLiteral("1000")})
        AddCommandString(reply, text);
    for (const auto& [name, index, value] : groups)
        for (const QString& text : {QStringLiteral("1"), name, QString::number(index), value})
            AddCommandString(reply, text);
    return MetricVariables(reply);
}

TEST(MetricDashboardRows, ShowNumbersWithTheirDecimalsAndMarksWhereTheyMeanSomething)
{
    // The groups may leave out variables: the second row has no COMM and the third no SET_TARGET.
    // Index 0 carries the count, and the rows are numbered from 1, so what is TITLE 1 here is
    // rows[0] below.
    const MetricVariables reply = variablesOf({
        {"count", 0, "3"},
        {"TITLE", 1, "Orders"},
        {"COMM", 1, "Taken"},
        {"DECIMALS", 1, "0"},
        {"CURR_VAL", 1, "12"},
        {"UNITMEAS", 1, "orders"},
        {"CURR_TARGET_VAL", 1, "20"},
        {"CURR_TARGET_PC", 1, "60"},
        {"SET_TARGET", 1, "1"},
        {"CURR_STATUS", 1, "2"},
        {"OV_METRIC", 1, "1"},
        {"TITLE", 2, "Value"},
        {"DECIMALS", 2, "2"},
        {"CURR_VAL", 2, MarkNumberText("1234.5")},
        {"CURR_TARGET_PC", 2, "0"},
        {"SET_TARGET", 2, "0"},
        {"CURR_STATUS", 2, "3"},
        {"OV_METRIC", 2, "2"},
        {"EXT_GROUP", 2, "PRODUCT.PRODUCT"},
        // An unreadable number counts as 0; a share above 0 with status "3" is red.
        {"TITLE", 3, "Late"},
        {"DECIMALS", 3, "1"},
        {"CURR_VAL", 3, "n/a"},
        {"CURR_TARGET_PC", 3, "10"},
        {"CURR_STATUS", 3, "3"},
        {"OV_METRIC", 3, "3"},
    });
    const std::vector<MetricRowView> rows = MetricDashboardRows(reply, MetricDataMode::All, "");
    ASSERT_EQ(rows.size(), 3u);
    // Numbers are set to the right in a field of ten characters: "12" gets eight blanks before it,
    // "1234.50" three and "0.0" seven.
    EXPECT_EQ(rows[0].columns, (QStringList{"Orders", "Taken", "        12", "orders", "        20"}));
    EXPECT_EQ(rows[0].progress, 60);
    EXPECT_EQ(rows[0].status, QColor(Qt::yellow));
    EXPECT_FALSE(rows[0].nested);
    // The marked number is read back as 1234.5 and then written with the row's own two decimals.
    EXPECT_EQ(rows[1].columns[2], "   1234.50");
    EXPECT_FALSE(rows[1].progress);  // no target set
    EXPECT_FALSE(rows[1].status);    // nothing reached
    EXPECT_TRUE(rows[1].nested);
    EXPECT_EQ(rows[2].columns[2], "       0.0");
    EXPECT_EQ(rows[2].status, QColor(Qt::red));

    // A count of 0 and a reply without any variables both give an empty list, not an exception.
    EXPECT_TRUE(MetricDashboardRows(variablesOf({{"count", 0, "0"}}), MetricDataMode::All, "").empty());
    EXPECT_TRUE(MetricDashboardRows(MetricVariables(), MetricDataMode::All, "").empty());
}

// The three parameters are the values the gauge depends on; all else is fixed, so the gauge cases
// differ in nothing but these. Index 0 describes the chart as a whole and indexes 1 to 3 its
// months, of which the last has val_is_null "1" and no y1 or y3.
MetricVariables graphReply(const QString& setTarget, const QString& target, const QString& share)
{
    return variablesOf({
        {"SET_TARGET", 0, setTarget},
        {"CURR_TARGET_VAL", 0, target},
        {"CURR_TARGET_PC", 0, share},
        {"CURR_VAL", 0, "12"},
        {"UNITMEAS", 0, "orders"},
        {"title", 0, "Orders per month"},
        {"count", 0, "3"},
        {"x", 1, MarkedNumberText(daynum::fromDate(QDate(2026, 9, 30)))},
        {"y1", 1, "9"},
        {"y3", 1, "4"},
        {"vstatus", 1, "3"},
        {"val_is_null", 1, "0"},
        {"x", 2, MarkedNumberText(daynum::fromDate(QDate(2026, 10, 31)))},
        {"y1", 2, "12"},
        {"y3", 2, "5"},
        {"vstatus", 2, "1"},
        {"val_is_null", 2, "0"},
        {"x", 3, MarkedNumberText(daynum::fromDate(QDate(2026, 11, 30)))},
        {"vstatus", 3, "0"},
        {"val_is_null", 3, "1"},
    });
}

TEST(MetricChartOf, LabelsBarsByMonthColoursThemByStatusAndKeepsMissingOnesEmpty)
{
    // The two dates go into the axis title just as they are given. The last argument asks for the
    // comparison bars.
    const MetricChartView chart = MetricChartOf(graphReply("1", "20", "60"), "01/12/2025", "08/12/2026", true);
    EXPECT_EQ(chart.title, "Orders per month");
    EXPECT_EQ(chart.xAxis, "Time Elapsed (01/12/2025-08/12/2026)");
    EXPECT_EQ(chart.yAxis, "orders");
    ASSERT_EQ(chart.bars.size(), 3u);
    // The label comes from the day number in x: 30 September 2026 gives "09".
    EXPECT_EQ(chart.bars[0].label, "09");
    EXPECT_EQ(chart.bars[0].value, 9);
    // A bar's colour is its status's, the one the status light shows: "3" red, "1" green.
    EXPECT_EQ(chart.bars[0].colour, QColor(Qt::red));
    EXPECT_EQ(chart.bars[1].colour, QColor(Qt::green));
    EXPECT_FALSE(chart.bars[2].value);  // counted, not drawn
    ASSERT_EQ(chart.comparison.size(), 3u);
    // A comparison bar takes its value from y3, here 5, while the main bar of the same month takes
    // 12 from y1.
    EXPECT_EQ(chart.comparison[1].value, 5);
    EXPECT_FALSE(chart.comparison[2].value);
    EXPECT_TRUE(chart.gauge);
    EXPECT_EQ(chart.gaugePercent, 60);
    EXPECT_EQ(chart.gaugeValue, "12");
    // The reply still holds the y3 values, so it is the argument false that leaves the comparison
    // out.
    EXPECT_TRUE(MetricChartOf(graphReply("1", "20", "60"), "", "", false).comparison.empty());
}

TEST(MetricChartOf, ShowsTheGaugeOnlyForATargetOtherThanZeroAndClampsItsShare)
{
    // The first two cases clamp the share, 150 to 100 and -5 to 0. The others hide the gauge: a
    // target of 0, an empty target, and a target of 20 whose SET_TARGET is "0".
    const struct {
        const char *setTarget, *target, *share;
        bool gauge;
        double percent;
    } cases[] = {
        {"1", "20", "150", true, 100}, {"1", "20", "-5", true, 0},  {"1", "0", "0", false, 0},
        {"1", "", "50", false, 0},     {"0", "20", "50", false, 0},
    };
    for (const auto& c : cases) {
        const MetricChartView chart = MetricChartOf(graphReply(c.setTarget, c.target, c.share), "", "", false);
        EXPECT_EQ(chart.gauge, c.gauge) << c.setTarget << " " << c.target << " " << c.share;
        // A hidden gauge reports 0 per cent even where the reply has a share of 50.
        EXPECT_EQ(chart.gaugePercent, c.percent) << c.share;
    }
}

TEST(MetricChartOf, RefusesMoreBarsThanAChartDraws)
{
    // 1000 is the last count accepted. The replies name a count but hold no bar's variables, so
    // the refusal of 1001 rests on the count alone, and bars with nothing in them do not throw.
    EXPECT_NO_THROW(MetricChartOf(variablesOf({{"count", 0, "1000"}}), "", "", false));
    EXPECT_THROW(MetricChartOf(variablesOf({{"count", 0, "1001"}}), "", "", false), Exception);
}

TEST(MetricPeriods, MoveBy372DaysEachWay)
{
    // The day given ends the period. 365 days before 14 December 2026 is 14 December 2025, and
    // seven more make 7 December.
    const MetricChartPeriod period = DefaultMetricPeriod(QDate(2026, 12, 14));
    EXPECT_EQ(period.from, QDate(2025, 12, 7));
    const MetricChartPeriod back = MovedMetricPeriod(period, false);
    // Moving back makes the old start the new end, so neighbouring periods share that one day.
    EXPECT_EQ(back.to, period.from);
    EXPECT_EQ(back.from, QDate(2024, 11, 30));
    const MetricChartPeriod forward = MovedMetricPeriod(back, true);
    // Moving forward undoes the move back exactly: the end of 7 December 2025 becomes the start
    // again, and 372 days later is 14 December 2026.
    EXPECT_EQ(forward.from, period.from);
    EXPECT_EQ(forward.to, QDate(2026, 12, 14));
}

}  // namespace
}  // namespace zentra
