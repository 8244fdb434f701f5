// The optimiser's plan input between two processes on 127.0.0.1: a hosting instance of the
// program with the demo, and this test as a clerk's client. The durations a clerk sends are
// stored as the clerk's, whatever user and session the request names, and the
// administrator's own stored input stays as it was. A plan is written and taken back only
// for the process's owner, a holder of its position, a user with the planner right
// (ACTPLANOWNER) or an administrator.

#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "planning/plan_protocol.h"
#include "planning/production_plan.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_login.h"

#include <gtest/gtest.h>

namespace zentra::planning {
namespace {

const QString kAdminPassword = QStringLiteral("Plan-Processes-Admin-Pw");
const QString kClerkPassword = QStringLiteral("clerk-pw-46");

class PlanAcrossProcesses : public zentra::test::DemoHostFixture {
protected:
    PlanAcrossProcesses() : DemoHostFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        addHostClerk(QStringLiteral("planner"), kClerkPassword);
        hostExecute("UPDATE OV_USER SET ACTPLANOWNER = '1' WHERE UNAME = 'planner'");
        // The administrator's process 901 with his plan's item; the clerk's own 902; 903 of
        // the position "Sales", which the clerk holds.
        hostExecute("UPDATE OV_PROCESS SET USER_OWNER = 'admin', ROLE_OWNER = NULL WHERE OV_PROCESS = 901");
        hostExecute("INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME, USER_OWNER) VALUES (902, 'Clerk plan', 'clerk')");
        hostExecute("INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME, USER_OWNER, ROLE_OWNER) VALUES (903, 'Sales "
                    "plan', 'admin', 'Sales')");
        hostExecute("INSERT INTO OV_ORGAN (KUSER, OV_POS) SELECT OV_USER, 4602 FROM OV_USER WHERE UNAME = 'clerk'");
        hostExecute("INSERT INTO OV_STEP_SCHED (OV_PROCESS, BUDGET_FLAG, FINISHED) VALUES (901, '1', 0)");
        hostExecute("DELETE FROM OV_SCHEDULING");
        hostExecute("INSERT INTO OV_SCHEDULING (UNAME, PROD_ID, STATION_ID, SETUP_ID, D_SETUP, D_RATE, HD_SETUP, "
                    "HD_RATE) VALUES ('admin', 9, 9, 0, 1, 1, 1, 1)");
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    TZThread& logIn(const QString& login, const QString& password)
    {
        return zentra::test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), login, password);
    }

    TDAppl appl;
    TSessionPool sessions{appl};
    AgentServicesPtr agents;
};

TEST_F(PlanAcrossProcesses, AClerksDurationsAreStoredAsHisWhateverUserTheRequestNames)
{
    TZThread& context = logIn("clerk", kClerkPassword);
    PlanInput input;
    input.resize(2, 1);
    input.stationKey[0] = "901";
    for (int p = 0; p < 2; ++p) {
        input.quantity[static_cast<size_t>(p)] = 10;
        PlanCell& cell = input.cell(p, 0);
        cell.productKey = QString::number(p + 1);
        cell.setupMinutes = 30;
        cell.setupPersons = 1;
        cell.ratePerHour = 20;
        cell.productionPersons = 1;
    }
    input.derive();
    // The request names the administrator and his session: the host goes by the connection's.
    const QStringList arguments = StorePlanInputArguments("admin;127.0.0.1", "admin", input);
    const CommandReply reply = SendAgentMessage("SERVER_AG", arguments.value(1), arguments, QString(),
                                                context.SessionKey, true, false, context);
    ASSERT_NE(reply, nullptr);
    EXPECT_NE(GetCommandString(*reply, 2), "error") << GetCommandString(*reply, 3).toStdString();

    EXPECT_EQ(hostValue("SELECT GROUP_CONCAT(UNAME || ':' || PROD_ID, ',') FROM (SELECT UNAME, PROD_ID FROM "
                        "OV_SCHEDULING ORDER BY UNAME, PROD_ID)"),
              "admin:9,clerk:1,clerk:2");
}

// A plan of two products at station 901, as the optimiser's window sends it.
QString TwoProductPlan()
{
    PlanInput input;
    input.resize(2, 1);
    input.stationKey[0] = "901";
    for (int p = 0; p < 2; ++p) {
        input.quantity[static_cast<size_t>(p)] = 10;
        PlanCell& cell = input.cell(p, 0);
        cell.productKey = QString::number(p + 1);
        cell.setupMinutes = 30;
        cell.setupPersons = 1;
        cell.ratePerHour = 20;
        cell.productionPersons = 1;
    }
    input.derive();
    std::vector<SchedRow> rows;
    DecodePlan(input, u"\u0001\u0002", &rows);
    return PlanText(input, rows, QStringLiteral("2026"), QStringLiteral("1"));
}

// The reply's status and message: empty for the plain acknowledgement.
QString Send(TZThread& context, const QStringList& arguments)
{
    const CommandReply reply = SendAgentMessage("SERVER_AG", arguments.value(1), arguments, QString(),
                                                context.SessionKey, true, false, context);
    return reply && GetCommandString(*reply, 2) == u"error" ? GetCommandString(*reply, 3) : QString();
}

TEST_F(PlanAcrossProcesses, AClerkPlansOnlyTheProcessesHeOwnsOrHisPositionHolds)
{
    TZThread& context = logIn("clerk", kClerkPassword);
    const QString plan = TwoProductPlan();
    const auto planned = [&](const char* process) {
        return hostValue(
            QStringLiteral("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_PROCESS = %1 AND BUDGET_FLAG = '1'")
                .arg(QLatin1String(process)));
    };
    struct Case {
        const char* process;
        bool allowed;
    };
    for (const Case& c : {Case{"901", false}, Case{"902", true}, Case{"903", true}}) {
        const QString created = Send(context, CreatePlanArguments("clerk;127.0.0.1", "clerk", c.process, plan));
        if (c.allowed) {
            EXPECT_EQ(created, QString()) << c.process;
            EXPECT_EQ(planned(c.process), "3") << c.process;  // the plan's rows
        } else {
            EXPECT_EQ(created, QStringLiteral("The plan of process %1 is for its owner, a holder of its position, a "
                                              "planner or an administrator")
                                   .arg(QLatin1String(c.process)));
            EXPECT_EQ(planned(c.process), "1") << "the administrator's own item stays";
        }
        const QString taken = Send(context, DeletePlanArguments("clerk;127.0.0.1", "clerk", c.process, "", "", ""));
        EXPECT_EQ(taken.isEmpty(), c.allowed) << c.process << " " << taken.toStdString();
        EXPECT_EQ(planned(c.process), c.allowed ? "0" : "1") << c.process;
    }
}

TEST_F(PlanAcrossProcesses, AUserWithThePlannerRightPlansAnyProcess)
{
    TZThread& context = logIn("planner", kClerkPassword);
    EXPECT_EQ(Send(context, CreatePlanArguments("planner;127.0.0.1", "planner", "901", TwoProductPlan())), QString());
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_PROCESS = 901 AND BUDGET_FLAG = '1'"), "3");
}

}  // namespace
}  // namespace zentra::planning
