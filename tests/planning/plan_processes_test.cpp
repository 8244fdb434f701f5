// The optimiser's plan input between two processes on 127.0.0.1: a hosting instance of the
// program with the demo, and this test as a clerk's client. The durations a clerk sends are
// stored as the clerk's, whatever user and session the request names, and the
// administrator's own stored input stays as it was.

#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/session_pool.h"
#include "core/zthread.h"
#include "planning/plan_protocol.h"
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

}  // namespace
}  // namespace zentra::planning
