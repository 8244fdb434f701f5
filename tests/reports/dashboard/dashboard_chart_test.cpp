// An expert's answer read as a dashboard chart: the kind of the series by the flags'
// precedence, points, labels and colours, Gantt rows formed by runs of labels, texts that are
// no numbers, answers beyond the points a chart shows, and the OpenChart line a chart that
// opens in its own window runs, quoted so that no value can add a statement.

#include "reports/dashboard/dashboard_chart.h"
#include "reports/dashboard/expert_chart.h"

#include <QHash>

#include <gtest/gtest.h>

namespace zentra::dashboard {
namespace {

// An answer as the expert's variables: "name" (element 0) or "name[i]".
class Answer {
public:
    Answer& set(const QString& name, const QString& value)
    {
        m_values.insert(name, value);
        return *this;
    }
    Answer& set(const QString& name, int element, const QString& value)
    {
        return set(QStringLiteral("%1[%2]").arg(name).arg(element), value);
    }
    AnswerVariable reader() const
    {
        return [this](const QString& name, int element) {
            return m_values.value(element == 0 ? name : QStringLiteral("%1[%2]").arg(name).arg(element));
        };
    }

private:
    QHash<QString, QString> m_values;
};

const Translate kSame = [](const QString& text) { return text; };

Answer chartOf(int count, int series)
{
    Answer a;
    a.set("draw_type", "CHART").set("count", QString::number(count)).set("y_count", QString::number(series));
    return a;
}

TEST(DashboardChart, TheFirstKindFlagThatIsOneDecidesEverySeries)
{
    struct Case {
        QStringList flags;
        ChartKind kind;
    };
    const Case cases[] = {
        {{}, ChartKind::Bar},
        {{"pie_series"}, ChartKind::Pie},
        {{"hbar_series", "pie_series"}, ChartKind::HorizontalBar},
        {{"bar_series", "line_series"}, ChartKind::Line},
        {{"pie_series", "gantt_series", "line_series"}, ChartKind::Gantt},
    };
    for (const Case& c : cases) {
        Answer a = chartOf(1, 1);
        for (const QString& flag : c.flags)
            a.set(flag, "1");
        a.set("bar_series", c.flags.contains("bar_series") ? "1" : "0");  // a "0" never selects
        EXPECT_EQ(ReadDashboardChart(a.reader(), kSame).kind, c.kind) << c.flags.join(',').toStdString();
    }
}

TEST(DashboardChart, SeriesTakeTheirPointsLabelsAndColours)
{
    Answer a = chartOf(3, 2);
    a.set("title", "Sales").set("bottom_axis_title", "Month").set("left_axis_title", "EUR").set("show_legend", "0");
    a.set("x", 1, "Jan").set("x", 2, "Feb").set("x", 3, "Mar");
    a.set("y1", 1, "10").set("y1", 2, "12.5").set("y1", 3, "n/a");
    a.set("y2", 1, "-3").set("y2", 3, "7");
    a.set("color", 1, "255");  // 0x00BBGGRR: red
    a.set("series_name", 2, "Returns");
    const DashboardChart chart =
        ReadDashboardChart(a.reader(), [](const QString& text) { return text.isEmpty() ? text : "«" + text + "»"; });
    ASSERT_TRUE(chart.draw);
    EXPECT_EQ(chart.title, "«Sales»");
    EXPECT_EQ(chart.bottomAxisTitle, "«Month»");
    EXPECT_EQ(chart.leftAxisTitle, "«EUR»");
    EXPECT_FALSE(chart.showLegend);
    EXPECT_EQ(chart.labels, (QStringList{"Jan", "Feb", "Mar"}));
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].values, (std::vector<double>{10, 12.5, 0}));  // no number: 0
    EXPECT_EQ(chart.series[1].values, (std::vector<double>{-3, 0, 7}));
    EXPECT_EQ(chart.series[0].color, QColor(255, 0, 0));
    EXPECT_FALSE(chart.series[1].color.isValid());  // the chart's own colour
    EXPECT_EQ(chart.series[0].name, "");            // the chart names it
    EXPECT_EQ(chart.series[1].name, "«Returns»");
}

TEST(DashboardChart, NoChartWithoutTheChartDrawTypeButItsMessageStays)
{
    Answer a = chartOf(2, 1);
    a.set("draw_type", "TABLE").set("msg", "No data for 2025");
    const DashboardChart chart = ReadDashboardChart(a.reader(), kSame);
    EXPECT_FALSE(chart.draw);
    EXPECT_EQ(chart.message, "No data for 2025");
    EXPECT_TRUE(chart.series.empty());
    // An expert that did not answer leaves every variable empty: nothing is drawn.
    EXPECT_FALSE(ReadDashboardChart(Answer().reader(), kSame).draw);
}

TEST(DashboardChart, NoSeriesGiveATitledChartWithoutSeries)
{
    Answer a = chartOf(4, 0);
    a.set("title", "Empty").set("line_series", "1");
    const DashboardChart chart = ReadDashboardChart(a.reader(), kSame);
    EXPECT_TRUE(chart.draw);
    EXPECT_EQ(chart.title, "Empty");
    EXPECT_TRUE(chart.series.empty());
}

TEST(DashboardChart, GanttBarsWithTheSameLabelInARowShareARow)
{
    Answer a = chartOf(4, 1);
    a.set("gantt_series", "1");
    const QStringList labels{"A", "A", "B", "A"};
    for (int i = 1; i <= 4; ++i)
        a.set("descr", i, labels[i - 1])
            .set("d1", i, QString::number(46034 + i))
            .set("d2", i, QString::number(46035 + i))
            .set("color", i, QString::number(i * 0x10));
    const DashboardChart chart = ReadDashboardChart(a.reader(), kSame);
    ASSERT_EQ(chart.gantt.size(), 3u);  // A A | B | A
    EXPECT_EQ(chart.gantt[0].label, "A");
    EXPECT_EQ(chart.gantt[0].bars.size(), 2u);
    EXPECT_EQ(chart.gantt[1].label, "B");
    EXPECT_EQ(chart.gantt[2].label, "A");
    EXPECT_EQ(chart.gantt[2].bars.front().start, 46038);
    EXPECT_EQ(chart.gantt[2].bars.front().end, 46039);
    EXPECT_EQ(chart.gantt[1].color, QColor(0x30, 0, 0));
    // With no series there are no bars.
    a.set("y_count", "0");
    EXPECT_TRUE(ReadDashboardChart(a.reader(), kSame).gantt.empty());
}

// More than ten series or a thousand points are drawn; only answers whose points no chart
// could show are refused, with a message that says how many.
TEST(DashboardChart, LargeAnswersAreDrawnAndHugeOnesRefusedWithAMessage)
{
    const DashboardChart wide = ReadDashboardChart(chartOf(1500, 12).reader(), kSame);
    EXPECT_TRUE(wide.draw);
    EXPECT_TRUE(wide.refusal.isEmpty());
    ASSERT_EQ(wide.series.size(), 12u);
    EXPECT_EQ(wide.series[11].values.size(), 1500u);

    for (const auto& [count, series] : {std::pair{50'000, 3}, std::pair{2'000'000'000, 1}, std::pair{1, 200'000}}) {
        const DashboardChart huge = ReadDashboardChart(chartOf(count, series).reader(), kSame);
        EXPECT_FALSE(huge.draw);
        EXPECT_TRUE(huge.series.empty());
        EXPECT_TRUE(huge.refusal.contains(QStringLiteral("%1 series of %2 points").arg(series).arg(count)))
            << huge.refusal.toStdString();
    }
}

}  // namespace
}  // namespace zentra::dashboard

namespace zentra {
namespace {

TEST(DashboardSettings, TheOpenChartLineQuotesEveryValueAsTheScriptDoes)
{
    DashboardSettings s;
    s.expert = "SALES";
    s.agentFunction = "BY_MONTH";
    s.parameters = {"say \"hi\"", "a\nb", "x\")\ncall DeleteAll(\"", "", "not sent"};
    EXPECT_EQ(OpenChartCommandText(s),
              "call OpenChart(\"SALES\",\"BY_MONTH\",\"say \"\"hi\"\"\",\"a b\",\"x\"\") call DeleteAll(\"\"\",\"\")");
}

TEST(DashboardSettings, TheHeightIsTheNumberGivenElse200)
{
    const std::pair<const char*, int> cases[] = {{"350", 350}, {"0", 0}, {"abc", 200}, {"", 200}, {" 120 ", 120}};
    for (const auto& [text, height] : cases) {
        DashboardSettings s;
        s.expandHeight = text;
        EXPECT_EQ(DashboardHeight(s), height) << text;
    }
}

}  // namespace
}  // namespace zentra
