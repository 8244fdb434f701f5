// The metric server events through the server agent of a SQLite application: the reply
// layouts of a listing and of a chart group by group, the personal listing of the
// session's own user whatever the request says, the value rows of the entity and analytic
// listings, pairing of the comparison series by position, the period's bounds, and the
// refusals of names and keys that are not the application's.

#include "tests/agents/workflow_world.h"

#include "tests/agents/collecting_log.h"

#include "agents/agent.h"
#include "platform/base/day_number.h"
#include "platform/format/marked_number.h"
#include "reports/metrics/metric_events.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_literal.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Runs the metric server events inside one process, against a small SQLite application whose
// users, positions, metrics and relations the fixture inserts afresh for a test. Requests go
// through the server agent as a list of texts, and the reply comes back as a flat list: four
// leading texts, then groups of four that carry a variable's name, index and value. Layout tests
// compare the whole list with one built from groups, so a changed order fails them as much as a
// changed value; the others look single variables up. The session's user key decides whose metrics
// are listed, and tests change it before they send. The chart tests add dated values on top of the
// same set-up.
struct Group {
    QString name;
    int index;
    QString value;
};

// The texts of a reply after its message number, as the groups would make them.
QStringList replyOf(const QString& event, const QString& readerGroups, const std::vector<Group>& groups)
{
    // The head is the result word, an empty text, the event's name and the number of groups the
    // reader is told to expect. That number is given by the caller and not derived from the
    // groups: short replies say 1000 whatever they hold.
    QStringList texts{QStringLiteral("return_info"), QString(), event, readerGroups};
    for (const Group& g : groups)
        texts << QStringLiteral("1") << g.name << QString::number(g.index) << g.value;
    return texts;
}

// Writes a number as the replies do, with _ds_ for the decimal separator: 41.5 becomes 41_ds_5.
QString marked(double value)
{
    return MarkedNumberText(value);
}

// A date as the requests and replies carry it: converted to its day number, then marked like any
// other number.
QString markedDay(int year, int month, int day)
{
    return MarkedNumberText(daynum::fromDate(QDate(year, month, day)));
}

// Builds the application anew for a test, so rows and session changes do not carry over. Its
// requests are sent by data and graph, and variable reads their replies.
class MetricEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<test::WorkflowWorld>(dir.path(), true);
        // The dictionary holds CUSTOMER and nothing else, so another table name in a request is
        // unknown to it. The count is set by hand beside the placed table.
        auto schema = std::make_shared<TRdb>();
        auto customer = std::make_unique<TSTable>();
        customer->name = QStringLiteral("CUSTOMER");
        schema->Place(schema->tables, 0, std::move(customer));
        schema->tablecount = 1;
        world->application->Schema = schema;
        // The session starts as admin. Tests that need maria set this key to 2.
        world->session->UserKey = QStringLiteral("1");

        // admin (1) holds Sales and Stock, maria (2) Sales.
        run("INSERT INTO OV_POS (OV_POS, POS_D) VALUES (1, 'Sales')");
        run("INSERT INTO OV_POS (OV_POS, POS_D) VALUES (2, 'Stock')");
        run("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (1, 1)");
        run("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (2, 1)");
        run("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (1, 2)");
        // The one metric with current value, target and status filled in; metric 2 lacks the value
        // and the target, to show what a listing sends for them.
        run("INSERT INTO OV_METRIC (OV_METRIC, TITLE, COMM, IS_ACTIVE, MLEVEL, DECIMALS, UNITMEAS, CURR_VAL, "
            "CURR_TARGET_VAL, CURR_TARGET_PC, SET_TARGET, CURR_STATUS, OWNER_ROLE) VALUES (1, 'Orders per month', "
            "'Orders taken', '1', 1, 0, 'orders', 12, 20, 60, '1', '2', 1)");
        run("INSERT INTO OV_METRIC (OV_METRIC, TITLE, COMM, IS_ACTIVE, MLEVEL, DECIMALS, UNITMEAS, SET_TARGET, "
            "CURR_STATUS) VALUES (2, 'Order value', 'Value of the orders', '1', 2, 2, 'EUR', '0', '0')");
        // Shared with Sales below but not active, so it would appear if a listing forgot to check
        // IS_ACTIVE.
        run("INSERT INTO OV_METRIC (OV_METRIC, TITLE, IS_ACTIVE, MLEVEL) VALUES (3, 'Retired', '0', 3)");
        run("INSERT INTO OV_METRIC_VIEW (OV_METRIC, OV_POS, IS_VIEWER) VALUES (1, 1, '1')");
        // Metric 1 is shared with both positions, and admin holds both: his personal listing names
        // it twice.
        run("INSERT INTO OV_METRIC_VIEW (OV_METRIC, OV_POS, IS_VIEWER) VALUES (1, 2, '1')");
        run("INSERT INTO OV_METRIC_VIEW (OV_METRIC, OV_POS, IS_VIEWER) VALUES (2, 2, '1')");
        // A sharing row that does not grant viewing. Maria holds Sales alone, so metric 2 stays
        // out of her listing although a row for her position exists.
        run("INSERT INTO OV_METRIC_VIEW (OV_METRIC, OV_POS, IS_VIEWER) VALUES (2, 1, '0')");
        run("INSERT INTO OV_METRIC_VIEW (OV_METRIC, OV_POS, IS_VIEWER) VALUES (3, 1, '1')");
        run("INSERT INTO OV_METRIC_REL (OV_METRIC_REL, OV_METRIC, TNAME, FNAME, EXT_GROUP) VALUES (1, 1, 'CUSTOMER', "
            "'CUSTOMER', '')");
        // Relation 2 names an external group, which the analytic listing sends back; relation 1
        // has none.
        run("INSERT INTO OV_METRIC_REL (OV_METRIC_REL, OV_METRIC, TNAME, FNAME, EXT_GROUP) VALUES (2, 2, 'CUSTOMER', "
            "'CUSTOMER', 'PRODUCT.PRODUCT')");
    }

    void run(const QString& sql) { world->execute(sql); }

    // A value row: metric, relation, record, external record (empty: none), value (empty:
    // NULL), date.
    void value(int key, int metric, int relation, const QString& record, const QString& external, const QString& val,
               const QDate& date, const QString& extra = {})
    {
        // The literal follows the session's SQL flavour, and the statement below wraps it in
        // CDATE.
        const QString literal = sql::SqlDateLiteral(world->session->SqlFlavour, daynum::fromDate(date));
        // Markers are filled from the lowest number up, so the order of the arg calls is the order
        // of the columns. A non-empty extra adds five columns and has to list five values: target,
        // its per cent, its flag, the null flag and the status. Without it both %1 and %15 become
        // empty. The date parts are worked out from the date, as in November: (11 - 1) / 3 + 1 is
        // quarter 4.
        run(QStringLiteral(
                "INSERT INTO OV_METRIC_VAL (OV_METRIC_VAL, OV_METRIC, OV_METRIC_REL, REL_ID, EXT_REL_ID, VAL, "
                "DAT, DP_YEAR, DP_QUARTER, DP_MONTH, DP_DAYOFYEAR, DP_WEEK, DP_WEEKDAY%1) VALUES (%2, %3, "
                "%4, %5, %6, %7, CDATE('%8'), %9, %10, %11, %12, %13, %14%15)")
                .arg(extra.isEmpty() ? QString()
                                     : QStringLiteral(", TARGET_VAL, TARGET_PC, TARGET_FLAG, "
                                                      "VAL_IS_NULL, VSTATUS"))
                .arg(key)
                .arg(metric)
                .arg(relation)
                .arg(record.isEmpty() ? QStringLiteral("NULL") : u'\'' + record + u'\'')
                .arg(external.isEmpty() ? QStringLiteral("NULL") : u'\'' + external + u'\'')
                .arg(val.isEmpty() ? QStringLiteral("NULL") : val)
                .arg(literal)
                .arg(date.year())
                .arg((date.month() - 1) / 3 + 1)
                .arg(date.month())
                .arg(date.dayOfYear())
                .arg(date.weekNumber())
                .arg(date.dayOfWeek())
                .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra));
    }

    // The first three texts are the session key, the event and "synch"; the event's own arguments
    // follow in this order. The requested user is passed on as given, so that a test can name
    // somebody other than the session's user.
    QStringList data(const QString& requestUser, const QString& mode, const QString& table = {},
                     const QString& record = {}, const QString& metric = {})
    {
        return world->serverAction(QStringLiteral("GetMetricData"),
                                   {world->session->SessionKey, QStringLiteral("GetMetricData"),
                                    QStringLiteral("synch"), requestUser, mode, table, record, metric});
    }

    // An empty relation, record or external record leaves that comparison out; empty bounds ask
    // for the default period.
    QStringList graph(const QString& metric, const QString& from, const QString& to, const QString& relation = {},
                      const QString& record = {}, const QString& external = {})
    {
        return world->serverAction(QStringLiteral("GetMetricGraph"),
                                   {world->session->SessionKey, QStringLiteral("GetMetricGraph"),
                                    QStringLiteral("synch"), metric, from, to, relation, record, external});
    }

    // The value of a variable of a reply, as the client's agent would hold it.
    static QString variable(const QStringList& reply, const QString& name, int index)
    {
        // The list starts at the result word, so the first group is at 4, where a whole command
        // has it at 6. A group is a leading "1", the name, the index and the value; the bound
        // stops at an incomplete last group.
        for (qsizetype i = 4; i + 3 < reply.size(); i += 4)
            if (reply[i + 1] == name && reply[i + 2] == QString::number(index))
                return reply[i + 3];
        // Tells a variable that was not sent from one sent empty. Several tests below depend on
        // the difference.
        return QStringLiteral("<none>");
    }

    // Declared before the world so that it is destroyed after it: the database is let go before
    // its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
};

TEST_F(MetricEvents, AllModeListsTheActiveMetricsByLevelInTheReplyLayout)
{
    // Three leading groups, then ten for a metric. OV_METRIC at index 0 repeats the key of the
    // first row, here metric 2. The inactive metric 3 is absent although its level is the highest.
    const std::vector<Group> expected = {
        {"count", 0, "2"},
        {"caption", 0, "Metrics Dashboard"},
        {"OV_METRIC", 0, "2"},
        // Level 2 first; the value and target it lacks are sent as 0.
        {"TITLE", 1, "Order value"},
        {"DECIMALS", 1, "2"},
        {"COMM", 1, "Value of the orders"},
        {"CURR_VAL", 1, "0"},
        {"UNITMEAS", 1, "EUR"},
        {"CURR_TARGET_VAL", 1, "0"},
        {"CURR_TARGET_PC", 1, "0"},
        {"SET_TARGET", 1, "0"},
        {"CURR_STATUS", 1, "0"},
        {"OV_METRIC", 1, "2"},
        {"TITLE", 2, "Orders per month"},
        {"DECIMALS", 2, "0"},
        {"COMM", 2, "Orders taken"},
        {"CURR_VAL", 2, "12"},
        {"UNITMEAS", 2, "orders"},
        {"CURR_TARGET_VAL", 2, "20"},
        {"CURR_TARGET_PC", 2, "60"},
        {"SET_TARGET", 2, "1"},
        {"CURR_STATUS", 2, "2"},
        {"OV_METRIC", 2, "1"},
    };
    EXPECT_EQ(data("", "ALL_MODE"), replyOf("GetMetricData", "1000", expected));
}

TEST_F(MetricEvents, AnalyticModeSendsTheNewestValueOfEveryExternalRecordInTheReplyLayout)
{
    // Customer 7 has two values for external record 3: 40 in October and 41.5 in November. The
    // later one is expected, together with the single value of record 4.
    value(1, 2, 2, "7", "3", "40", {2026, 10, 31});
    value(2, 2, 2, "7", "3", "41.5", {2026, 11, 3});
    value(3, 2, 2, "7", "4", "10", {2026, 11, 3});
    value(4, 2, 2, "7", "", "51.5", {2026, 11, 3});  // the record's own total: not per external record
    value(5, 2, 2, "8", "3", "99", {2026, 11, 3});   // another record
    // The analytic listing has a fourth leading group, the external group of the relation.
    std::vector<Group> expected = {{"count", 0, "2"},
                                   {"caption", 0, "Metrics Dashboard"},
                                   {"OV_METRIC", 0, "2"},
                                   {"EXT_GROUP", 0, "PRODUCT.PRODUCT"}};
    for (const auto& [n, val, external] : {std::tuple{1, 41.5, "3"}, std::tuple{2, 10.0, "4"}}) {
        // No COMM here, unlike the listing of all metrics; the value, its relation, the external
        // record and the date parts follow instead. CURR_VAL is the metric's own current value,
        // which metric 2 lacks, and so 0, while VAL is the one read from the value row.
        const std::vector<Group> row = {
            {"TITLE", n, "Order value"},
            {"DECIMALS", n, "2"},
            {"CURR_VAL", n, "0"},
            {"UNITMEAS", n, "EUR"},
            {"CURR_TARGET_VAL", n, "0"},
            {"CURR_TARGET_PC", n, "0"},
            {"SET_TARGET", n, "0"},
            {"CURR_STATUS", n, "0"},
            {"OV_METRIC", n, "2"},
            {"VAL", n, marked(val)},
            {"EXT_GROUP", n, "PRODUCT.PRODUCT"},
            {"OV_METRIC_REL", n, "2"},
            {"EXT_REL_ID", n, external},
            // 3 November 2026 is the Tuesday of ISO week 45.
            {"DP_YEAR", n, "2026"},
            {"DP_QUARTER", n, "4"},
            {"DP_MONTH", n, "11"},
            {"DP_DAYOFYEAR", n, "307"},
            {"DP_WEEK", n, "45"},
            {"DP_WEEKDAY", n, "2"},
        };
        expected.insert(expected.end(), row.begin(), row.end());
    }
    EXPECT_EQ(data("", "ANALYTIC_MODE", "CUSTOMER", "7", "2"), replyOf("GetMetricData", "1000", expected));
    // Pins the marked form itself, since the expected rows are made by the same helper and would
    // follow a change in it.
    EXPECT_EQ(marked(41.5), "41_ds_5");
}

TEST_F(MetricEvents, PersonalModeListsWhatTheSessionsOwnUserMayViewWhateverTheRequestNames)
{
    // maria sees metric 1 through Sales; naming admin in the request changes nothing.
    world->session->UserKey = QStringLiteral("2");
    // A key with a recognisable text, so that its absence from the log can be checked below.
    world->session->SessionKey = QStringLiteral("maria;10.0.0.7");
    test::CollectingLog log;
    // The sink is a local object, so it is taken out again straight after the request, before the
    // log goes out of scope. The collected text stays readable.
    SetLogSink(&log);
    QStringList reply = data("1", "PERSONAL_MODE");
    ClearLogSink(&log);
    // The trace of the request names its mode but not the session key a reader could use.
    EXPECT_TRUE(log.text().contains("***-GetMetricData-synch-1-PERSONAL_MODE")) << log.text().toStdString();
    // The key followed by the event's name is how the trace would read if it were not masked.
    EXPECT_FALSE(log.text().contains("maria;10.0.0.7-GetMetricData")) << log.text().toStdString();
    EXPECT_EQ(variable(reply, "count", 0), "1");
    EXPECT_EQ(variable(reply, "OV_METRIC", 1), "1");
    EXPECT_EQ(variable(reply, "COMM", 1), "Orders taken");

    // admin sees metric 2 through Stock and metric 1 once per position; never the inactive 3.
    world->session->UserKey = QStringLiteral("1");
    // Now the request names maria and the session is admin's. Metric 2 comes first by its level,
    // through Stock; metric 1 follows twice, through Sales and Stock: three rows for two metrics.
    reply = data("2", "PERSONAL_MODE");
    EXPECT_EQ(variable(reply, "count", 0), "3");
    EXPECT_EQ(variable(reply, "OV_METRIC", 1), "2");
    EXPECT_EQ(variable(reply, "OV_METRIC", 2), "1");
    EXPECT_EQ(variable(reply, "OV_METRIC", 3), "1");
}

TEST_F(MetricEvents, EntityModeTakesTheNewestValueWithoutAnExternalRecord)
{
    // The newest value of customer 7 is the 6 of 30 November. The 99 belongs to customer 8, and
    // metric 2's value has an external record, which leaves that metric out of an entity listing.
    value(1, 1, 1, "7", "", "5", {2026, 10, 31});
    value(2, 1, 1, "7", "", "6", {2026, 11, 30});
    value(3, 1, 1, "8", "", "99", {2026, 11, 30});
    value(4, 2, 2, "7", "3", "41.5", {2026, 11, 30});
    const QStringList reply = data("", "ENTITY_MODE", "customer", "7");
    ASSERT_EQ(variable(reply, "count", 0), "1");
    EXPECT_EQ(variable(reply, "OV_METRIC", 1), "1");
    EXPECT_EQ(variable(reply, "VAL", 1), "6");
    // Sent but empty, whereas COMM below is not sent at all in this mode.
    EXPECT_EQ(variable(reply, "EXT_REL_ID", 1), "");
    EXPECT_EQ(variable(reply, "DP_MONTH", 1), "11");
    EXPECT_EQ(variable(reply, "EXT_GROUP", 0), "");
    EXPECT_EQ(variable(reply, "COMM", 1), "<none>");

    // A record without values: the count, the caption and empty first-row variables alone.
    EXPECT_EQ(
        data("", "ENTITY_MODE", "CUSTOMER", "999"),
        replyOf("GetMetricData", "1000",
                {{"count", 0, "0"}, {"caption", 0, "Metrics Dashboard"}, {"OV_METRIC", 0, ""}, {"EXT_GROUP", 0, ""}}));
}

// The table is the dictionary's, found whatever way the request writes it, and the
// statement reads it as the dictionary spells it.
TEST_F(MetricEvents, TheTableIsTakenAsTheDictionarySpellsIt)
{
    value(1, 1, 1, "7", "", "5", {2026, 10, 31});
    // Differences in case and surrounding spaces do not matter when the table is looked up.
    for (const char* written : {"CUSTOMER", "customer", " Customer "}) {
        const QStringList reply = data("", "ENTITY_MODE", written, "7");
        EXPECT_EQ(variable(reply, "count", 0), "1") << '"' << written << '"';
        EXPECT_EQ(variable(reply, "VAL", 1), "5") << '"' << written << '"';
    }
}

// A listing holds at most ten thousand metrics: that many arrive, one more is refused.
TEST_F(MetricEvents, AListingHoldsTenThousandMetricsAndNoMore)
{
    // Keys 10 to 10009 make ten thousand metrics, inserted by one statement. They are active at
    // level 0, so with the two of the set-up there are 10002 at first.
    run("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 10009) "
        "INSERT INTO OV_METRIC (OV_METRIC, TITLE, IS_ACTIVE, MLEVEL) SELECT i, 'Metric ' || i, '1', 0 FROM n");
    // Returns the refusal's text or else the count, so one call can check either outcome.
    const auto listed = [this] {
        const QStringList reply = data("", "ALL_MODE");
        return reply.value(0) == u"error" ? reply.value(1) : variable(reply, "count", 0);
    };
    // With the two active metrics of the set-up: ten thousand active, then one more.
    run("UPDATE OV_METRIC SET IS_ACTIVE = '0' WHERE OV_METRIC > 10007");
    // Switching off 10008 and 10009 leaves 9998 of the new metrics and the two old ones, exactly
    // the limit. This is asserted first, since otherwise the next check would not test the
    // boundary.
    ASSERT_EQ(world->value("SELECT COUNT(*) FROM OV_METRIC WHERE IS_ACTIVE = '1'").toInt(), kMetricDataMaxRows);
    EXPECT_EQ(listed(), QString::number(kMetricDataMaxRows));
    // One more makes 10001, which is refused as a whole and not cut to the limit.
    run("UPDATE OV_METRIC SET IS_ACTIVE = '1' WHERE OV_METRIC = 10008");
    EXPECT_TRUE(listed().contains("More than 10000 metrics")) << listed().toStdString();
}

TEST_F(MetricEvents, RefusesModesTablesAndKeysThatAreNotTheApplications)
{
    // A value that matches customer 7, so that a request let through would have something to
    // return.
    value(1, 1, 1, "7", "", "5", {2026, 10, 31});
    // In turn: an unknown mode, a table name with SQL in it, a well-formed name the dictionary
    // lacks, and a metric key that is not a number.
    const struct {
        const char* mode;
        const char* table;
        const char* metric;
    } refused[] = {
        {"SOME_MODE", "", ""},
        {"ENTITY_MODE", "CUSTOMER' OR '1'='1", ""},
        {"ENTITY_MODE", "OV_NO_SUCH_TABLE", ""},
        {"ANALYTIC_MODE", "CUSTOMER", "2) OR (1=1"},
    };
    for (const auto& r : refused) {
        const QStringList reply = data("", r.mode, r.table, "7", r.metric);
        EXPECT_EQ(reply.value(0), "error") << r.mode << " " << r.table << " " << r.metric;
    }
    // A record id that is no key finds nothing, and reaches no statement's text.
    EXPECT_EQ(variable(data("", "ENTITY_MODE", "CUSTOMER", "7' OR '1'='1"), "count", 0), "0");
}

TEST_F(MetricEvents, AListLongerThanTheReadersThousandGroupsNamesItsRealCountAndArrivesWhole)
{
    // Keys 10 to 129 are 120 metrics; with the two active ones of the set-up the listing has 122.
    run("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 129) "
        "INSERT INTO OV_METRIC (OV_METRIC, TITLE, IS_ACTIVE, MLEVEL) SELECT i, 'Metric ' || i, '1', 0 FROM n");
    // The agent is called directly because the whole command is needed here: its string 5 holds
    // the number of groups, and LoadVarsFromCommand reads a command and not a list of texts.
    const CommandReply reply = AgentExecute(*world->application->State<AgentDirectory>().ServerAgent,
                                            world->session->SessionKey, QStringLiteral("GetMetricData"),
                                            {world->session->SessionKey, QStringLiteral("GetMetricData"),
                                             QStringLiteral("synch"), QString(), QStringLiteral("ALL_MODE")},
                                            nullptr, world->session);
    ASSERT_TRUE(reply);
    // 3 leading groups and 10 per metric for 122 metrics.
    EXPECT_EQ(GetCommandString(*reply, 5), "1223");
    // A plain pointer that FreeAgent releases at the end. The checks in between do not stop the
    // test on failure, so that call is reached.
    TAgent* holder = CreateAgent(*world->application, {0, "METRIC_REPLY", "", false});
    holder->LoadVarsFromCommand(*reply, 6, world->session);
    EXPECT_EQ(holder->GetVar(QStringLiteral("count"), 0), "122");
    // The last row. The new metrics share level 0 and come after metrics 2 and 1, so key 10 is row
    // 3 and key 129 is row 122.
    EXPECT_EQ(holder->GetVar(QStringLiteral("OV_METRIC"), 122), "129");
    FreeAgent(holder, false, nullptr);
}

// Adds the values that the charts of metric 1 draw. Between 31 August and 30 November its own
// series has three points and the comparisons have fewer or other dates, so pairing can be told
// from matching by date.
class MetricGraph : public MetricEvents {
protected:
    void SetUp() override
    {
        // The metrics and relations have to exist before their values are added, and a failed base
        // set-up has to stop this one.
        ASSERT_NO_FATAL_FAILURE(MetricEvents::SetUp());
        // The metric's own values (relation 0) and those of customer 7.
        value(1, 1, 0, "", "", "9", {2026, 9, 30}, "20, 45, '1', '0', '3'");
        value(2, 1, 0, "", "", "12", {2026, 10, 31}, "20, 60, '1', '0', '2'");
        // A month without a value: VAL is NULL and the null flag is 1. The chart sends it as 0
        // with the flag, so the point keeps its place.
        value(3, 1, 0, "", "", "", {2026, 11, 30}, "20, 0, '1', '1', '0'");
        value(4, 1, 0, "", "", "30", {2026, 8, 31}, "20, 100, '1', '0', '1'");  // before the period
        value(5, 1, 1, "7", "", "5", {2026, 10, 31});
        value(6, 1, 1, "7", "", "6", {2026, 11, 30});
        // The one value of customer 7 for external record 3. It counts in the customer's
        // comparison when the request names no external record.
        value(7, 1, 1, "7", "3", "2", {2026, 11, 15});
        // A value of record 3 itself under relation 1. It becomes y4 when 3 is the external record
        // of a request.
        value(8, 1, 1, "3", "", "8", {2026, 11, 30});
    }
};

TEST_F(MetricGraph, SendsTheSettingsAndThePeriodsValuesInTheReplyLayout)
{
    // The metric's settings and the number of points come first, at index 0. The count of 3 leaves
    // out the value of 31 August, the period's first day.
    std::vector<Group> expected = {
        {"SET_TARGET", 0, "1"},      {"CURR_TARGET_VAL", 0, "20"},
        {"CURR_TARGET_PC", 0, "60"}, {"DESC_FLAG", 0, ""},
        {"CURR_VAL", 0, "12"},       {"UNITMEAS", 0, "orders"},
        {"DECIMALS", 0, "0"},        {"title", 0, "Orders per month"},
        {"count", 0, "3"},           {"line1", 0, "sfsfasfasf"},
    };
    // The rows in date order, as expected in the reply. The empty month stands as value 0 with its
    // null flag 1.
    const struct {
        QDate date;
        const char *value, *pc, *isNull, *status;
    } rows[] = {{{2026, 9, 30}, "9", "45", "0", "3"},
                {{2026, 10, 31}, "12", "60", "0", "2"},
                {{2026, 11, 30}, "0", "0", "1", "0"}};
    int n = 0;
    for (const auto& r : rows) {
        ++n;
        // Seven groups a point, with indexes from 1. y1 is the value and y2 the target, which is
        // 20 on all three dates.
        const std::vector<Group> row = {{"x", n, markedDay(r.date.year(), r.date.month(), r.date.day())},
                                        {"y1", n, r.value},
                                        {"y2", n, "20"},
                                        {"target_pc", n, r.pc},
                                        {"target_flag", n, "1"},
                                        {"val_is_null", n, r.isNull},
                                        {"vstatus", n, r.status}};
        expected.insert(expected.end(), row.begin(), row.end());
    }
    // The period runs from after 31 August to 30 November, both ends as marked day numbers.
    EXPECT_EQ(graph("1", markedDay(2026, 8, 31), markedDay(2026, 11, 30)), replyOf("GetMetricGraph", "1000", expected));
}

TEST_F(MetricGraph, PairsTheComparisonValuesByPositionNotByDate)
{
    const QStringList reply = graph("1", markedDay(2026, 8, 31), markedDay(2026, 11, 30), "1", "7");
    EXPECT_EQ(variable(reply, "count", 0), "3");
    // Customer 7's values of 31 October, 15 November (for external record 3, which a
    // comparison without one includes) and 30 November stand beside the main series' three.
    EXPECT_EQ(variable(reply, "y3", 1), "5");
    // Position 2 is 31 October in the main series but 15 November in the customer's: the two
    // values share an index and not a date.
    EXPECT_EQ(variable(reply, "y3", 2), "2");
    EXPECT_EQ(variable(reply, "y3", 3), "6");
    EXPECT_EQ(variable(reply, "y4", 1), "<none>");

    // With an external record: its value for customer 7, and the external record's own.
    const QStringList external = graph("1", markedDay(2026, 8, 31), markedDay(2026, 11, 30), "1", "7", "3");
    EXPECT_EQ(variable(external, "y3", 1), "2");
    // The main series has three points and this comparison one. The missing places are sent as
    // empty texts, not left out.
    EXPECT_EQ(variable(external, "y3", 2), "");
    EXPECT_EQ(variable(external, "y4", 1), "8");

    // Without a relation or a record there is no comparison at all, and no external series
    // drawn beside a comparison that is not there.
    for (const QStringList& plain : {graph("1", markedDay(2026, 8, 31), markedDay(2026, 11, 30), "1", ""),
                                     graph("1", markedDay(2026, 8, 31), markedDay(2026, 11, 30), "", "7"),
                                     graph("1", markedDay(2026, 8, 31), markedDay(2026, 11, 30), "1", "", "3"),
                                     graph("1", markedDay(2026, 8, 31), markedDay(2026, 11, 30), "", "7", "3")}) {
        EXPECT_EQ(variable(plain, "y3", 1), "<none>");
        EXPECT_EQ(variable(plain, "y4", 1), "<none>");
        // The metric's own series still arrives, so an incomplete comparison is dropped without
        // refusing the chart.
        EXPECT_EQ(variable(plain, "y1", 1), "9");
    }
}

TEST_F(MetricGraph, ThePeriodExcludesItsFirstDayAndWithoutOneEndsTodayAfter372Days)
{
    // The value of 30 September is on the first day and left out; that of 31 October is on the
    // last day and counted.
    EXPECT_EQ(variable(graph("1", markedDay(2026, 9, 30), markedDay(2026, 10, 31)), "count", 0), "1");
    // The same two values with both bounds a day earlier: now September's is inside and October's
    // outside. The count is 1 again, but for the other value.
    EXPECT_EQ(variable(graph("1", markedDay(2026, 9, 29), markedDay(2026, 10, 30)), "count", 0), "1");

    const QDate today = QDate::currentDate();
    // Metric 2 has no values of its own until now. The default period begins 372 days ago and
    // leaves out that first day, so the value at 371 days is the oldest one counted and the one at
    // 372 falls outside.
    value(20, 2, 0, "", "", "1", today.addDays(-371));
    value(21, 2, 0, "", "", "2", today);
    value(22, 2, 0, "", "", "3", today.addDays(-372));
    const QStringList reply = graph("2", "", "");
    EXPECT_EQ(variable(reply, "count", 0), "2");
    // The points run from old to new, so the first is the one of 371 days ago.
    EXPECT_EQ(variable(reply, "y1", 1), "1");
}

TEST_F(MetricGraph, RefusesAPeriodWithMoreValuesThanAChartDrawsAndAKeyThatIsNone)
{
    const QString day = sql::SqlDateLiteral(world->session->SqlFlavour, daynum::fromDate(QDate(2026, 10, 1)));
    // Keys 100 to 1100 are 1001 values of metric 2 on a single day inside the period asked for.
    // They start at 100 to stay clear of the keys the set-up used.
    run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 1100) "
                       "INSERT INTO OV_METRIC_VAL (OV_METRIC_VAL, OV_METRIC, OV_METRIC_REL, DAT, VAL) SELECT i, 2, 0, "
                       "CDATE('%1'), i FROM n")
            .arg(day));
    const QStringList reply = graph("2", markedDay(2026, 9, 1), markedDay(2026, 11, 1));
    EXPECT_EQ(reply.value(0), "error");
    // The refusal names the number of values found, so the reader learns why there is no chart.
    EXPECT_TRUE(reply.value(1).contains("1001 values")) << reply.value(1).toStdString();
    // The key has to be a number as a whole; one that merely begins with a digit is refused as
    // well.
    EXPECT_EQ(graph("1 OR 1=1", markedDay(2026, 9, 1), markedDay(2026, 11, 1)).value(0), "error");
}

}  // namespace
}  // namespace zentra
