// The costing server events on what the shop floor logged: a work item's resources and
// resource groups priced at their valid rates, the activity's cost script's own lines,
// the work item's total and unit cost; a step without work items charged its fixed
// closing time; a failure leaves nothing of the calculation.

#include "tests/erp/record_trigger_fixture.h"

#include "agents/agent_execute.h"
#include "comm/command.h"
#include "erp/activity_costing.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class ActivityCostingTest : public RecordTriggerFixture {
protected:
    void SetUp() override
    {
        RecordTriggerFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        erp::RegisterActivityCosting();
        agent->Name = QStringLiteral("SERVER_AG");
        exec(QStringLiteral("INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME) VALUES (1, 'Assembly')"));
        // The script adds a line of glue: its quantity the mode it was called with (1 for a
        // work item, 2 for a step), its comment the step's first parameter.
        exec(QStringLiteral("INSERT INTO OV_ACTIVITY (OV_ACTIVITY, ATITLE, APROC, COST_SCRIPT, FIXED_CLOSING_TIME, "
                            "FIXED_CLOSING_TIME_DEP) VALUES (1, 'Drill', 'Assembly', 'proc cost(a, b, c, mode)\n"
                            "__count = 1\n__ccur[1] = \"1\"\n__cquant[1] = mode\n__cprice[1] = \"2.5\"\n"
                            "__ccomm[1] = __params[1]\nend', 2.5, '1')"));
        exec(
            QStringLiteral("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_DESCR, PARAMS, UNAME, RNAME, QUANT1) VALUES "
                           "(1, 1, 'Drill', 'glue#$%x', 'Maria', 'Workshop', 4)"));
        exec(QStringLiteral("INSERT INTO OV_POS (OV_POS, POS_D) VALUES (7, 'Workshop')"));
        // Resources: 1 Maria at 20, 2 a drill whose only rate is out of force, 3 the workshop at 30.
        exec(QStringLiteral("INSERT INTO OV_RESOURCE (OV_RESOURCE, RECID, RTYPE) VALUES (1, '5', 'OV_USER'), "
                            "(2, '9', 'OV_EQUIPMENT'), (3, '7', 'OV_POS')"));
        exec(QStringLiteral(
            "INSERT INTO OV_RESOURCE_COST (OV_RESOURCE_COST, OV_RESOURCE, RCOST0, OV_CURRENCY, IS_VALID) "
            "VALUES (11, 1, 20, 1, '1'), (12, 2, 99, 1, '0'), (13, 3, 30, 1, '1')"));
        exec(QStringLiteral("INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, RTYPE) VALUES (4, 'OV_POS')"));
        exec(QStringLiteral("INSERT INTO OV_RESOURCE_GROUP_ITM (OV_RESOURCE_GROUP, OV_RESOURCE) VALUES (4, 1)"));
    }
    void TearDown() override
    {
        erp::UnregisterActivityCosting();
        RecordTriggerFixture::TearDown();
    }
    // The action as the server agent runs it; its error text, empty when it went through.
    QString ask(const QString& action, QStringList arguments)
    {
        const QString caller = QStringLiteral("maria;127.0.0.1");
        arguments = QStringList{caller, action, QStringLiteral("synch")} + arguments;
        const CommandReply reply = AgentExecute(*agent, caller, action, arguments, nullptr, ctx);
        QStringList texts;
        for (int i = 0; reply && i < 4; ++i)
            texts << GetCommandString(*reply, i);
        return texts.contains(QStringLiteral("error")) ? texts.join(u' ') : QString();
    }
    QStringList costs()
    {
        return rows(
            QStringLiteral("SELECT OV_STEP_SCHED, OV_RESOURCE_COST, OV_RESOURCE, CQUANT, CPRICE, CVALUE, COMM FROM "
                           "OV_COST ORDER BY OV_COST"));
    }
};

TEST_F(ActivityCostingTest, AWorkItemIsCostedFromItsLogsAndItsActivitysScript)
{
    exec(QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP_SCHED, OV_STEP, QUANT1) VALUES (3, 1, 10)"));
    exec(QStringLiteral("INSERT INTO OV_RESOURCE_LOG (OV_RESOURCE_LOG, OV_STEP_SCHED, OV_RESOURCE, FTIME, TIME1, "
                        "TIME2) VALUES (1, 3, 1, 2, '08:00', '10:00'), (2, 3, 2, 1.5, '10:00', '11:30')"));
    exec(QStringLiteral("INSERT INTO OV_STEP_LOG (OV_STEP_LOG, OV_STEP_SCHED, OV_RESOURCE_GROUP, FTIME, TIME1, TIME2) "
                        "VALUES (1, 3, 4, 3, '08:00', '11:00')"));
    for (int run = 0; run < 2; ++run) {  // a second run replaces the first's rows
        ASSERT_EQ(ask(QStringLiteral("abc_schedcalculation"), {"3", "1", "45444"}), "");
        EXPECT_EQ(costs(), (QStringList{"3|11|1|2|20|40|working (08:00 - 10:00)",
                                        "3||2|1.5|0|0|working (10:00 - 11:30)" /* no rate in force */,
                                        "3|11|1|3|20|60|operating (08:00 - 11:00)", "3|||1|2.5|2.5|glue"}))
            << run;
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT RCOST FROM OV_RESOURCE_LOG ORDER BY 1")), (QStringList{"0", "40"}));
    EXPECT_EQ(value(QStringLiteral("SELECT RGCOST FROM OV_STEP_LOG")), "60");
    EXPECT_EQ(rows(QStringLiteral("SELECT SCOST, SUCOST FROM OV_STEP_SCHED")), QStringList{"102.5|10.25"});
}

// A work item reads of its step only the process, the title and the parameters: an
// application whose steps carry nothing more (no quantity, user or position) costs it.
TEST_F(ActivityCostingTest, AWorkItemIsCostedOnStepsThatCarryOnlyTheirActivityAndParameters)
{
    exec(QStringLiteral("DROP TABLE OV_STEP"));
    exec(QStringLiteral("CREATE TABLE OV_STEP (OV_STEP INTEGER PRIMARY KEY, OV_PROCESS INTEGER, STEP_DESCR TEXT, "
                        "PARAMS TEXT)"));
    exec(QStringLiteral("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_DESCR, PARAMS) VALUES (1, 1, 'Drill', "
                        "'glue')"));
    exec(QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP_SCHED, OV_STEP, QUANT1) VALUES (3, 1, 2)"));
    exec(QStringLiteral("INSERT INTO OV_RESOURCE_LOG (OV_STEP_SCHED, OV_RESOURCE, FTIME, TIME1, TIME2) VALUES "
                        "(3, 1, 2, '08:00', '10:00')"));
    ASSERT_EQ(ask(QStringLiteral("abc_schedcalculation"), {"3", "1", "45444"}), "");
    EXPECT_EQ(costs(), (QStringList{"3|11|1|2|20|40|working (08:00 - 10:00)", "3|||1|2.5|2.5|glue"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT SCOST, SUCOST FROM OV_STEP_SCHED")), QStringList{"42.5|21.25"});
}

TEST_F(ActivityCostingTest, AStepWithoutWorkItemsIsChargedItsFixedTimeAtItsPositionsRateAndItsExtras)
{
    // A step's cost script is called with the step, the date and its mode (2).
    exec(QStringLiteral("UPDATE OV_ACTIVITY SET COST_SCRIPT = 'proc cost(s, d, m)\n__count = 1\n"
                        "__cquant[1] = m\n__cprice[1] = \"2.5\"\n__ccomm[1] = __params[1]\nend'"));
    exec(QStringLiteral("INSERT INTO OV_UNITMEAS (OV_UNITMEAS, CODE) VALUES (1, 'KG')"));
    exec(QStringLiteral("UPDATE OV_RESOURCE_COST SET OV_UNITMEAS = 1 WHERE OV_RESOURCE_COST = 11"));
    exec(QStringLiteral(
        "INSERT INTO OV_STEP_COST (OV_STEP, QUANT, OV_RESOURCE, OV_RESOURCE_COST) VALUES (1, 4, 1, 11)"));
    ASSERT_EQ(ask(QStringLiteral("abc_stepcalculation"), {"1", "45444"}), "");
    EXPECT_EQ(costs(),
              (QStringList{"|13|3|2.5|30|75|working (2.5 Hrs)", "|11|1|4|20|80|extra (4) KG", "|||2|2.5|5|glue"}));
}

TEST_F(ActivityCostingTest, AFailingCostScriptLeavesNothingOfTheCalculation)
{
    exec(QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP_SCHED, OV_STEP, QUANT1) VALUES (3, 1, 0)"));
    exec(QStringLiteral("INSERT INTO OV_RESOURCE_LOG (OV_STEP_SCHED, OV_RESOURCE, FTIME) VALUES (3, 1, 2)"));
    ASSERT_EQ(ask(QStringLiteral("abc_schedcalculation"), {"3", "1", "45444"}), "");
    EXPECT_EQ(rows(QStringLiteral("SELECT SCOST, SUCOST FROM OV_STEP_SCHED")), QStringList{"42.5|0"})
        << "a quantity of 0 has unit cost 0";
    const QStringList before = costs();
    exec(QStringLiteral(
        "UPDATE OV_ACTIVITY SET COST_SCRIPT = 'proc cost(a, b, c, d)\ncall raise_exception(\"no glue\")\nend'"));
    exec(QStringLiteral("UPDATE OV_RESOURCE_COST SET RCOST0 = 50"));
    EXPECT_NE(ask(QStringLiteral("abc_schedcalculation"), {"3", "1", "45444"}), "");
    EXPECT_EQ(costs(), before);
    EXPECT_NE(ask(QStringLiteral("abc_schedcalculation"), {"3 OR 1=1", "1", "45444"}), "");
    EXPECT_EQ(costs(), before);
}

}  // namespace
}  // namespace zentra::test
