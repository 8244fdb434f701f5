// Metrics saved through their forms: a system metric needs its code, every metric gets a
// process of its own, and a value or target saved sets the share of the target and the
// three-colour status of the value and, for the latest value, of the metric.

#include "tests/erp/record_trigger_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Day numbers of 2023-12-31, 2024-06-01, 2024-07-01 and 2024-12-31.
const QString kNewYearsEve = QStringLiteral("45291"), kJune = QStringLiteral("45444"), kJuly = QStringLiteral("45474"),
              kYearEnd = QStringLiteral("45657");

// Metrics, targets and values are each saved as a form of their own, and the tests read back what
// the save worked out from them. newMetric gives the key that target and measure attach their
// records to, and current reads the outcome from the metric's row. The order of the calls matters:
// a value saved after its target is rated at once, while one saved before it is rated when the
// target arrives, so the tests cover both orders.
class MetricTriggersTest : public RecordTriggerFixture {
protected:
    QString newMetric(const QString& descending = QStringLiteral("0"))
    {
        const FormSaveReply reply =
            saveForm(QStringLiteral("OV_METRIC"), 2, QString(), {"TITLE", "UCODE", "SYS_METRIC", "DESC_FLAG"},
                     {"Sales", "S1", "1", descending});
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value; after
        // a refused save the test runs on with whatever key the reply holds.
        EXPECT_TRUE(reply.ok) << reply.error.toStdString();
        return reply.key;
    }
    // Each call adds a new target over the same window, which holds both the June and the July
    // day; it does not change an earlier one. A failed ASSERT ends only this helper, not the test
    // that called it.
    void target(const QString& metric, const QString& value)
    {
        const FormSaveReply reply = saveForm(QStringLiteral("OV_METRIC_TARGET"), 2, QString(),
                                             {"OV_METRIC", "TARGET_DATE_SET", "TARGET_DATE_GET", "TARGET_VAL"},
                                             {metric, kNewYearsEve, kYearEnd, value});
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    }
    QString measure(const QString& metric, const QString& day, const QString& value)
    {
        const FormSaveReply reply =
            saveForm(QStringLiteral("OV_METRIC_VAL"), 2, QString(),
                     {"OV_METRIC", "OV_METRIC_REL", "DAT", "VAL", "VAL_IS_NULL"}, {metric, "0", day, value, "0"});
        EXPECT_TRUE(reply.ok) << reply.error.toStdString();
        return reply.key;
    }
    // The metric's current value, share of its target and status.
    QString current(const QString& metric)
    {
        // The three columns come back joined as "80|80|1". If the metric has no row, value(0)
        // gives an empty string, so the comparison fails without reading past the end of the list.
        return rows(QStringLiteral("SELECT CURR_VAL, CURR_TARGET_PC, CURR_STATUS FROM OV_METRIC WHERE OV_METRIC = %1")
                        .arg(metric))
            .value(0);
    }
};

TEST_F(MetricTriggersTest, ASystemMetricWithoutItsCodeIsRefusedAndNothingIsStored)
{
    const FormSaveReply reply =
        saveForm(QStringLiteral("OV_METRIC"), 2, QString(), {"TITLE", "UCODE", "SYS_METRIC"}, {"Sales", "", "1"});
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.error.contains(QStringLiteral("You must define Metric Code"))) << reply.error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_METRIC")), "0");
    // The process table has to be empty too: a refused metric must not leave its process behind.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_PROCESS")), "0");
}

TEST_F(MetricTriggersTest, AMetricGetsOneProcessOfItsOwnTitledAfterIt)
{
    const QString metric = newMetric();
    const QString process = value(QStringLiteral("SELECT OV_PROCESS FROM OV_METRIC WHERE OV_METRIC = %1").arg(metric));
    EXPECT_EQ(rows(QStringLiteral("SELECT AGENT_NAME, COMM FROM OV_PROCESS WHERE OV_PROCESS = %1").arg(process)),
              QStringList{"_METRIC|Sales"});
    // Only the title and the code are sent this time. The count and the text below show that the
    // existing process is retitled and no second one is made.
    ASSERT_TRUE(saveForm(QStringLiteral("OV_METRIC"), 1, metric, {"TITLE", "UCODE"}, {"Net sales", "S1"}).ok);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OV_PROCESS")), "1");
    EXPECT_EQ(value(QStringLiteral("SELECT COMM FROM OV_PROCESS")), "Net sales");
}

TEST_F(MetricTriggersTest, AValueTakesItsTargetAndTheLatestValueSetsTheMetricsStatus)
{
    struct Case {
        const char* descending;
        const char* target;
        const char* value;
        const char* share;
        const char* status;
    };
    // Shares above 66 are green (1), from 33 yellow (2), below red (3); when smaller is
    // better the share is what is left of 100; a target of 0 gives share 0.
    for (const Case& c :
         {Case{"0", "100", "80", "80", "1"}, Case{"0", "100", "66", "66", "2"}, Case{"0", "100", "33", "33", "2"},
          Case{"0", "100", "20", "20", "3"}, Case{"1", "100", "80", "20", "3"}, Case{"0", "0", "50", "0", "3"}}) {
        // Names the value and target in a failure message, since the cases share the same checks.
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(QLatin1String(c.value), QLatin1String(c.target)).toStdString());
        // A fresh metric for each case keeps the values of earlier cases out of this one's latest
        // value. The case with descending "1" turns 80 of 100 into 100 - 80 = 20, which is red,
        // where the same value is green for an ordinary metric.
        const QString metric = newMetric(QLatin1String(c.descending));
        target(metric, QLatin1String(c.target));
        const QString valueKey = measure(metric, kJune, QLatin1String(c.value));
        EXPECT_EQ(current(metric),
                  QLatin1String(c.value) + u'|' + QLatin1String(c.share) + u'|' + QLatin1String(c.status));
        // The value's own row keeps the target it was measured against, also when that target is
        // 0.
        EXPECT_EQ(value(QStringLiteral("SELECT TARGET_VAL FROM OV_METRIC_VAL WHERE OV_METRIC_VAL = %1").arg(valueKey)),
                  QLatin1String(c.target));
    }
}

TEST_F(MetricTriggersTest, OnlyTheLatestValueIsTheMetricsCurrentOne)
{
    const QString metric = newMetric();
    target(metric, QStringLiteral("100"));
    measure(metric, kJuly, QStringLiteral("90"));
    measure(metric, kJune, QStringLiteral("10"));  // older, saved later
    // July's 90 of 100 gives share 90 and green; had the value saved last won, this would read
    // "10|10|3".
    EXPECT_EQ(current(metric), "90|90|1");
}

TEST_F(MetricTriggersTest, ATargetSavedLaterRatesTheValuesOfItsWindowAndTheMetric)
{
    const QString metric = newMetric();
    // There is no target yet when this value is saved, so its share and status can only come from
    // the target saved next.
    const QString june = measure(metric, kJune, QStringLiteral("40"));
    target(metric, QStringLiteral("50"));
    // 40 of 50 is a share of 80, which is above 66 and so green.
    EXPECT_EQ(rows(QStringLiteral("SELECT TARGET_VAL, TARGET_PC, VSTATUS FROM OV_METRIC_VAL WHERE OV_METRIC_VAL = %1")
                       .arg(june)),
              QStringList{"50|80|1"});
    EXPECT_EQ(current(metric), "40|80|1");
    // A higher target later: the value now falls well short of it, and the metric follows.
    target(metric, QStringLiteral("200"));
    // Both targets cover the June day, and the one saved last counts: 40 of 200 is 20, below 33
    // and so red.
    EXPECT_EQ(current(metric), "40|20|3");
}

TEST_F(MetricTriggersTest, AMetricPartIsCodedAfterItsMetric)
{
    const QString metric = newMetric();
    const FormSaveReply part =
        saveForm(QStringLiteral("OV_METRIC_PART"), 2, QString(), {"OV_METRIC", "ULINE"}, {metric, "North"});
    ASSERT_TRUE(part.ok) << part.error.toStdString();
    // Neither column was sent with the part. The code is the metric's "S1", an "@" and the part's
    // ULINE, and the system flag equals the metric's own.
    EXPECT_EQ(rows(QStringLiteral("SELECT UCODE, SYS_METRIC FROM OV_METRIC_PART")), QStringList{"S1@North|1"});
}

}  // namespace
}  // namespace zentra::test
