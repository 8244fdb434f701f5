// What the Metrics window makes of a summary expert: the question it asks and the rows it
// reads from the answer's variables.

#include "reports/metrics/metric_summary.h"

#include <QHash>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// An answer's variables by name and element; a missing one reads as empty, as an agent's does.
struct Answer {
    QHash<QString, QString> variables;
    // Joins name and element into the map's key, so ("val_caption", 1) looks up "val_caption[1]".
    QString operator()(const QString& name, int element) const
    {
        return variables.value(name + u'[' + QString::number(element) + u']');
    }
};

TEST(MetricSummary, AsksSummaryWithTheFirstEightValues)
{
    // Ten values, two more than the question takes: "9" and "10" must drop off the end. A shorter
    // list is not padded, as the second check shows.
    const QStringList values{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    EXPECT_EQ(MetricSummaryQuestion(values), (QStringList{"SUMMARY", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(MetricSummaryQuestion({"901"}), (QStringList{"SUMMARY", "901"}));
}

TEST(MetricSummary, ReadsEachRowWithItsChartSettings)
{
    // Element 0 holds what belongs to the whole window, its caption and the count of rows; the
    // rows themselves start at element 1. The blanks around the count must not stop it from being
    // read as 2.
    const Answer answer{{{"window_caption[0]", "Plan 901"},
                         {"lab_count[0]", " 2 "},
                         {"lab_caption[1]", "Orders"},
                         {"val_caption[1]", "12"},
                         {"val_unit[1]", "pcs"},
                         {"expand_collapse[1]", "1"},
                         {"agent_function[1]", "MONTHS"},
                         {"agent_function_param1[1]", "a"},
                         {"agent_function_param3[1]", "c"},
                         {"expand_height[1]", "0"},
                         {"lab_caption[2]", "Value"},
                         {"val_caption[2]", "416.00"},
                         {"val_unit[2]", "EUR"},
                         {"lab_caption[3]", "beyond the count"}}};
    const MetricSummary summary = ReadMetricSummary(answer, "OV_PPC_EXPERT");
    EXPECT_EQ(summary.caption, "Plan 901");
    // The count decides, not the variables present: element 3 has a caption but lies beyond the
    // count of 2.
    ASSERT_EQ(summary.rows.size(), 2u);
    const MetricSummaryRow& first = summary.rows[0];
    EXPECT_EQ(first.caption, "Orders");
    EXPECT_EQ(first.value, "12");
    EXPECT_EQ(first.unit, "pcs");
    EXPECT_EQ(first.chart.expert, "OV_PPC_EXPERT");
    EXPECT_EQ(first.chart.agentFunction, "MONTHS");
    // The second parameter is missing from the answer and stays as an empty text between the
    // others. Were it skipped, "c" would move from third to second place.
    EXPECT_EQ(first.chart.parameters, (QStringList{"a", "", "c"}));
    EXPECT_EQ(first.chart.expandCollapse, "1");
    EXPECT_EQ(first.chart.expandHeight, "0");
    EXPECT_EQ(summary.rows[1].value, "416.00");
    // The second row has no chart settings in the answer, so its fields are empty and do not carry
    // over from the first row.
    EXPECT_TRUE(summary.rows[1].chart.expandCollapse.isEmpty());
}

TEST(MetricSummary, ACountThatIsNoPositiveNumberGivesNoRows)
{
    for (const char* count : {"", "none", "-3", "0"}) {
        // A row's caption is present each time, so the count alone is what leaves the list empty.
        const Answer answer{{{"lab_count[0]", count}, {"lab_caption[1]", "Orders"}}};
        EXPECT_TRUE(ReadMetricSummary(answer, "X").rows.empty()) << count;
    }
}

}  // namespace
}  // namespace zentra
