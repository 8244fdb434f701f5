// Metrics: the period test over its labels, the score and status of a value, and the
// recalculation on a SQLite file with a frozen clock (script, manual, composite and
// analytic metrics; target periods; a failing metric undoing its whole step).

#include "tests/agents/workflow_world.h"

#include "agents/workflow_sql.h"
#include "platform/base/day_number.h"
#include "scheduling/scheduler_run.h"
#include "workflow/metric_periods.h"
#include "workflow/metrics.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// MetricPeriods is called as a pure function here, without a database. first is the metric's first
// day, last the end of the period measured before (a null date when there is none) and today the
// day of the check. Without a last day the period starts the day before first, so 10 March gives 9
// March; with one it starts at last itself. The start is excluded and the end included, so
// neighbouring periods share no day.
TEST(MetricPeriods, EndWhereTheirLabelSays)
{
    const struct {
        const char* label;
        QDate first, last, today;
        bool ended;
        QDate start, end;
    } cases[] = {
        // A month from 10 March measured on 2 April: (9 March, 31 March].
        {"1 Month", {2026, 3, 10}, {}, {2026, 4, 2}, true, {2026, 3, 9}, {2026, 3, 31}},
        // The next month ends on 30 April and is not measured before.
        {"1 Month", {2026, 3, 10}, {2026, 3, 31}, {2026, 4, 3}, false, {}, {}},
        {"1 Month", {2026, 3, 10}, {2026, 3, 31}, {2026, 4, 30}, true, {2026, 3, 31}, {2026, 4, 30}},
        // The count moves by days: 31 January + 2 days lies in February.
        {"2 Months", {2026, 1, 1}, {2026, 1, 31}, {2026, 3, 1}, true, {2026, 1, 31}, {2026, 2, 28}},
        // The same day of another month is no new day.
        {"1 Day", {2026, 1, 1}, {2026, 1, 5}, {2026, 2, 5}, false, {}, {}},
        {"1 Day", {2026, 1, 1}, {2026, 1, 5}, {2026, 1, 7}, true, {2026, 1, 5}, {2026, 1, 6}},
        // Weeks end on Sunday; Wednesday 4 March lies in the week of 1 March's month.
        {"1 Week", {2026, 3, 4}, {}, {2026, 3, 10}, true, {2026, 3, 3}, {2026, 3, 8}},
        {"1 Week", {2026, 3, 4}, {}, {2026, 3, 6}, false, {}, {}},
        {"1 Year", {2025, 6, 1}, {}, {2026, 1, 2}, true, {2025, 5, 31}, {2025, 12, 31}},
        {"7 Days", {2025, 6, 1}, {}, {2026, 1, 2}, false, {}, {}},
        {"", {2025, 6, 1}, {}, {2026, 1, 2}, false, {}, {}},
    };
    for (const auto& c : cases) {
        const MetricPeriod p = MetricPeriods(c.label, c.first, c.last, c.today);
        // The message carries today as well, because several cases share a label and differ in
        // their dates.
        EXPECT_EQ(p.ended, c.ended) << c.label << " " << c.today.toString().toStdString();
        // A period that has not ended leaves start and end null in the table, so there is nothing
        // to compare.
        if (!c.ended)
            continue;
        EXPECT_EQ(p.start, c.start) << c.label;
        EXPECT_EQ(p.end, c.end) << c.label;
    }
}

// The score is the value as a percentage of the target: 150 of 200 gives 75. For a descending
// metric it is what remains to 100, here 25. A target of 0 gives a score of 0 instead of a
// division. Status "1" goes with 75, "2" with 50 and "3" with 25 and 0; where exactly the bounds
// lie is not pinned here.
TEST(MetricScore, ScoresAgainstTheTargetAndGivesItsStatus)
{
    const struct {
        double value, target;
        bool descending;
        double score;
        const char* status;
    } cases[] = {
        {150, 200, false, 75, "1"},
        {150, 200, true, 25, "3"},
        {150, 0, false, 0, "3"},
        {100, 200, false, 50, "2"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(MetricScore(c.value, c.target, c.descending), c.score);
        // The status is taken from the expected score, not the computed one, so an error in
        // MetricScore does not show up as one in MetricStatus too.
        EXPECT_EQ(MetricStatus(c.score), c.status);
    }
}

// The fixture gives a test its own database in a temporary directory and a clock standing at 2
// April 2026. Metrics made by metric() start on 10 March with a period of one month, so their
// first period, (9 March, 31 March], has just ended and is due. A test inserts metrics, runs the
// recalculation and reads the tables back.
class MetricRecalculation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without its directory.
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        setToday(QDate(2026, 4, 2));
        // The position has to exist before metric() is called, since that looks up its key by this
        // name.
        world->execute("INSERT INTO OV_POS (POS_D) VALUES ('Quality')");
    }

    void setToday(const QDate& day)
    {
        // The day is captured by value, so the clock stays at 9:30 of that day until a test sets
        // another one.
        world->appl->Clock = [day] { return QDateTime(day, QTime(9, 30)); };
    }

    // A monthly metric from 10 March with its columns; viewed by the position "Quality".
    QString metric(const QString& title, const QStringList& columns, const QStringList& values)
    {
        // The extra columns get placeholders numbered by position: two columns add ", :V0, :V1"
        // after the fixed values. The values must therefore come in the order of the columns and
        // in the same number, with the title in front for :T.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << ":V" + QString::number(i);
        // Without extra columns both joined parts are left out together with their comma, or the
        // statement would end in an empty list item.
        world->execute("INSERT INTO OV_METRIC (TITLE, IS_ACTIVE, DATE0, UPDAYS1, OV_PROCESS"
                           + (columns.isEmpty() ? QString() : ", " + columns.join(", "))
                           + ") VALUES (:T, '1', '2026-03-10', '1 Month', 7"
                           + (marks.isEmpty() ? QString() : ", " + marks.join(", ")) + ")",
                       QStringList{title} + values);
        // The new row is found by the highest key, which holds as long as keys grow and nothing
        // else inserts a metric in between.
        const QString key = world->value("SELECT MAX(OV_METRIC) FROM OV_METRIC");
        world->execute("INSERT INTO OV_METRIC_VIEW (OV_METRIC, OV_POS, IS_VIEWER, IS_TARGET_SET) VALUES (:M, "
                       "(SELECT OV_POS FROM OV_POS WHERE POS_D = 'Quality'), '1', '1')",
                       {key});
        return key;
    }

    // The total of a metric is its value row with OV_METRIC_REL = 0; rows of a grouping carry the
    // key of their relation there. An empty row is returned for none and also for more than one,
    // so a doubled total is not quietly reduced to its first row.
    ServiceRow total(const QString& key)
    {
        const QList<ServiceRow> rows =
            world->rows("SELECT * FROM OV_METRIC_VAL WHERE OV_METRIC = :M AND OV_METRIC_REL = 0", {key});
        return rows.size() == 1 ? rows.first() : ServiceRow{};
    }

    // Stored days are turned back into dates, so the tests compare days and not the text the
    // column happens to hold.
    QDate dateOf(const QString& stored) { return daynum::toDate(StoredDayNumber(stored, QString())); }

    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the world lets go of its files before the
    // directory is removed.
    std::unique_ptr<WorkflowWorld> world;
};

TEST_F(MetricRecalculation, AScriptMetricIsMeasuredForItsEndedPeriodScoredAndInspected)
{
    // The script hands over its value through the variables result and is_null. With the target of
    // 200, the value 150 scores 150 / 200 = 75 percent, the first case of the MetricScore table.
    const QString key = metric("Deliveries on time", {"ORVOSCRIPT", "SET_TARGET", "CURR_TARGET_VAL"},
                               {"result = 150\nis_null = \"0\"", "1", "200"});
    RecalculateMetrics(*world->session);
    const ServiceRow v = total(key);
    ASSERT_FALSE(v.isEmpty());
    EXPECT_EQ(NumberOf(v.value("VAL")), 150);
    EXPECT_EQ(v.value("VAL_IS_NULL"), "0");
    EXPECT_EQ(NumberOf(v.value("TARGET_PC")), 75);
    EXPECT_EQ(v.value("VSTATUS"), "1");
    // The value is dated with the end of its period, not with the day of the run, 2 April.
    EXPECT_EQ(dateOf(v.value("DAT")), QDate(2026, 3, 31));
    // The parts of 31 March 2026: first quarter, day 31 + 28 + 31 = 90, ISO week 14, and a
    // Tuesday, which is 2 when Monday is 1.
    EXPECT_EQ(v.value("DP_YEAR") + "/" + v.value("DP_QUARTER") + "/" + v.value("DP_MONTH") + "/"
                  + v.value("DP_DAYOFYEAR") + "/" + v.value("DP_WEEK") + "/" + v.value("DP_WEEKDAY"),
              "2026/1/3/90/14/2");
    const ServiceRow m = world->rows("SELECT * FROM OV_METRIC WHERE OV_METRIC = :M", {key}).first();
    // LAST_UPDATE becomes the end of the measured period. It is where the next period starts,
    // which is why a run on 3 April looks at April and adds nothing.
    EXPECT_EQ(dateOf(m.value("LAST_UPDATE")), QDate(2026, 3, 31));
    EXPECT_EQ(NumberOf(m.value("CURR_VAL")), 150);
    EXPECT_EQ(m.value("CURR_STATUS"), "1");
    const QList<ServiceRow> steps = world->rows("SELECT * FROM OV_STEP WHERE STEP_CODE = '_METRIC_VAL'");
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0].value("RNAME"), "Quality");
    EXPECT_EQ(steps[0].value("COMM"), "Deliveries on time");
    EXPECT_EQ(steps[0].value("REL_TABLE"), "OV_METRIC_VAL");
    // The step points at the value row through table name and key, so the inspector is led to this
    // very measurement.
    EXPECT_EQ(steps[0].value("REL_REC"), v.value("OV_METRIC_VAL"));
    EXPECT_EQ(steps[0].value("FINISHED"), "0");

    // The next day finds the new month, whose end has not come: nothing more.
    setToday(QDate(2026, 4, 3));
    RecalculateMetrics(*world->session);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_METRIC_VAL"), "1");
}

// The four metrics are measured in a single run over the same period, so the test also shows that
// one kind does not disturb another.
TEST_F(MetricRecalculation, EachKindOfMetricGivesItsValue)
{
    const QString silent = metric("silent", {"ORVOSCRIPT"}, {"x = 1"});
    const QString manual = metric("manual", {"MANUAL_INS_FLAG"}, {"1"});
    const QString composite = metric("composite", {"COMPOSIT_FLAG"}, {"1"});
    world->execute("CREATE TABLE SALES (SALES COUNTER PRIMARY KEY, REGION TEXT(20), AMOUNT DOUBLE, SDATE DATETIME)");
    // The sale of 31 March lies on the included last day and has to count. The amounts of 100 lie
    // outside the period and would stand out in the sum if a bound were off by a day.
    for (const QStringList& sale : {QStringList{"North", "10", "2026-03-10"}, QStringList{"North", "5", "2026-03-20"},
                                    QStringList{"South", "7", "2026-03-31"}, QStringList{"South", "100", "2026-04-01"},
                                    QStringList{"South", "100", "2026-03-08"}})
        world->execute("INSERT INTO SALES (REGION, AMOUNT, SDATE) VALUES (:R, :A, :D)", sale);
    // The source query names its columns for the recalculation: VAL is what the SUM adds up, DAT
    // decides whether a row lies in the period, and REGION is there for the relation to group by.
    const QString analytic =
        metric("analytic", {"IS_ANALYTIC", "SRC_QRY", "ANAL_AGGR_FUN"},
               {"1", "SELECT SALES.REGION, SALES.AMOUNT AS VAL, SALES.SDATE AS DAT\nFROM SALES", "SUM"});
    world->execute("INSERT INTO OV_METRIC_REL (OV_METRIC, FNAME) VALUES (:M, 'REGION')", {analytic});
    RecalculateMetrics(*world->session);

    EXPECT_EQ(total(silent).value("VAL_IS_NULL"), "1");  // neither result nor is_null
    EXPECT_EQ(total(silent).value("VSTATUS"), "0");
    // The manual metric has neither script nor query, yet it gets its row, with -1 as the value.
    EXPECT_EQ(NumberOf(total(manual).value("VAL")), -1);
    EXPECT_EQ(NumberOf(total(composite).value("VAL")), 0);  // no part has a value
    // (9 March, 31 March]: 10 + 5 + 7; the rows of 8 March and 1 April lie outside.
    EXPECT_EQ(NumberOf(total(analytic).value("VAL")), 22);
    QStringList groups;
    // A key other than 0 in OV_METRIC_REL marks the rows of the grouping, and REL_ID holds the
    // group: North is 10 + 5, South 7, together the total of 22.
    for (const ServiceRow& row : world->rows(
             "SELECT REL_ID, VAL FROM OV_METRIC_VAL WHERE OV_METRIC = :M AND OV_METRIC_REL <> 0 ORDER BY REL_ID",
             {analytic}))
        groups << row.value("REL_ID") + "=" + QString::number(NumberOf(row.value("VAL")));
    EXPECT_EQ(groups, (QStringList{"North=15", "South=7"}));
}

// A relation's external grouping is written into the statement the server runs: only a
// table and a field, plain names, are taken; anything else groups by nothing more.
TEST_F(MetricRecalculation, AnExternalGroupingIsATableAndAFieldOrNothing)
{
    world->execute("CREATE TABLE SALES (SALES COUNTER PRIMARY KEY, REGION TEXT(20), SHOP TEXT(20), AMOUNT DOUBLE, "
                   "SDATE DATETIME)");
    // Both sales belong to North and differ in the shop alone, so a split into 10 and 5 can come
    // only from the external grouping.
    for (const QStringList& sale : {QStringList{"North", "A", "10"}, QStringList{"North", "B", "5"}})
        world->execute("INSERT INTO SALES (REGION, SHOP, AMOUNT, SDATE) VALUES (:R, :S, :A, '2026-03-20')", sale);
    // The first entry has the plain form of table, dot and field. A list with a subquery, a
    // bracketed name and a name of three parts do not have it, and expect no external rows.
    const struct {
        const char* group;
        const char* external;
    } cases[] = {
        {"SALES.SHOP", "North/A=10,North/B=5"},
        {"SALES.SHOP, (SELECT COUNT(*) FROM OV_POS) AS N", ""},
        {"SALES.[SHOP]", ""},
        {"SALES.SHOP.X", ""},
    };
    for (const auto& c : cases) {
        // Values, relations and metrics of the case before are removed, so the rows read below
        // come from this case's own run.
        world->execute("DELETE FROM OV_METRIC_VAL");
        world->execute("DELETE FROM OV_METRIC_REL");
        world->execute("DELETE FROM OV_METRIC");
        const QString key =
            metric("analytic", {"IS_ANALYTIC", "SRC_QRY", "ANAL_AGGR_FUN"},
                   {"1", "SELECT SALES.REGION, SALES.AMOUNT AS VAL, SALES.SDATE AS DAT\nFROM SALES", "SUM"});
        world->execute("INSERT INTO OV_METRIC_REL (OV_METRIC, FNAME, EXT_GROUP) VALUES (:M, 'REGION', :G)",
                       {key, QString::fromLatin1(c.group)});
        RecalculateMetrics(*world->session);
        // The total is 10 + 5 in all four cases: a grouping that is not taken costs its own rows,
        // not the measurement.
        EXPECT_EQ(NumberOf(total(key).value("VAL")), 15) << c.group;
        QStringList external;
        for (const ServiceRow& row :
             world->rows("SELECT REL_ID, EXT_REL_ID, VAL FROM OV_METRIC_VAL WHERE OV_METRIC = :M AND EXT_REL_ID IS NOT "
                         "NULL ORDER BY EXT_REL_ID",
                         {key}))
            external << row.value("REL_ID") + "/" + row.value("EXT_REL_ID") + "="
                            + QString::number(NumberOf(row.value("VAL")));
        EXPECT_EQ(external.join(","), QLatin1String(c.external)) << c.group;
    }
}

// Both metrics run within one scheduler step. The failing one must take the good one's value with
// it, otherwise half a step would stay behind.
TEST_F(MetricRecalculation, AFailingMetricUndoesTheWholeStepAndTheNextTickTriesAgain)
{
    const QString good = metric("good", {"ORVOSCRIPT", "MLEVEL"}, {"result = 1\nis_null = \"0\"", "1"});
    const QString bad =
        metric("bad", {"ORVOSCRIPT", "MLEVEL"}, {"call raise_exception(\"no data for the month\")", "2"});
    // The recalculation goes through the scheduler instead of being called directly, because what
    // is tested is how a failed step is undone and run again.
    const SchedulerStep steps[] = {
        {"RecalculateMetrics", [](TZThread& session, const QString&) { RecalculateMetrics(session); }}};
    ServerRunScheduler(*world->session, world->session->SessionKey, steps);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_METRIC_VAL"), "0");
    // The good metric's LAST_UPDATE is empty again, so its period is still due at the next tick.
    EXPECT_EQ(world->value("SELECT LAST_UPDATE FROM OV_METRIC WHERE OV_METRIC = :M", {good}), "");

    world->execute("UPDATE OV_METRIC SET ORVOSCRIPT = 'result = 2' WHERE OV_METRIC = :M", {bad});
    ServerRunScheduler(*world->session, world->session->SessionKey, steps);
    // Two values: the good metric is measured a second time, since its first value was undone.
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_METRIC_VAL"), "2");
}

TEST_F(MetricRecalculation, AnEndedTargetPeriodOpensTheNextAndAsksForItsTarget)
{
    const QString key = metric("targets", {"TARGET_UPDAYS1", "CURR_TARGET_VAL"}, {"1 Month", "80"});
    // The metric without a target period is the counterpart: it must open nothing, so exactly one
    // target row is expected below.
    const QString without = metric("no targets", {}, {});
    OpenMetricTargetPeriods(*world->session);
    const QList<ServiceRow> opened = world->rows("SELECT * FROM OV_METRIC_TARGET");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].value("OV_METRIC"), key);
    const ServiceRow m = world->rows("SELECT * FROM OV_METRIC WHERE OV_METRIC = :M", {key}).first();
    EXPECT_EQ(dateOf(m.value("LAST_TARGET_UPDATE")), QDate(2026, 3, 31));
    // The target of 80 belonged to the ended period and does not carry over; it is reset to 0, and
    // the step asks for a new one.
    EXPECT_EQ(NumberOf(m.value("CURR_TARGET_VAL")), 0);
    const QList<ServiceRow> steps = world->rows("SELECT * FROM OV_STEP WHERE STEP_CODE = '_METRIC_VAL_SET'");
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0].value("REL_TABLE"), "OV_METRIC_TARGET");
    EXPECT_EQ(steps[0].value("REL_REC"), opened[0].value("OV_METRIC_TARGET"));
    EXPECT_EQ(steps[0].value("ACTIVITY"), "Metric Value Target Setting");
    Q_UNUSED(without);
}

}  // namespace
}  // namespace zentra::test
