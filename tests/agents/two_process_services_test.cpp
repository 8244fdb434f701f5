// The server agent's services between two processes on 127.0.0.1: a hosting instance of
// the program with the demo, and this test as a logged-in client. A pop-up sent to the
// client's user waits on the host until the client's idle poll fetches it and its
// terminal agent shows it; a form's master and child rows are saved on the host; a user
// who is no administrator writes no agent code on the host.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "app/agent_services.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "application/appl_idle.h"
#include "comm/command.h"
#include "core/context/local_ip.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "platform/base/registry.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "remote/appl_remote.h"
#include "services/form_data_save.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace zentra {
namespace {

const QString kPassword = QStringLiteral("Two-Process-Services-Pw");

// The hosting instance runs for the whole test and is asked to quit at its end.
class TwoProcessServicesTest : public test::DemoHostFixture {
protected:
    TwoProcessServicesTest() : DemoHostFixture(kPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(startHost());
    }
};

TEST_F(TwoProcessServicesTest, APopupReachesTheClientThroughItsIdlePollAndAFormIsSaved)
{
    // This test is the client, logged in as the demo's administrator.
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
    RegisterStartUpSession(appl, sessions);
    QStringList shown;
    appl.Services.ShowUserMessage = [&](const QString& key, const QString& text) { shown << key + ": " + text; };
    TZThread& context = test::AddRemoteDemoApplication(appl, port, root.filePath("client"), "admin");
    const test::ClientTrace trace(appl);
    TZServer* application = context.Application;
    context.Password = kPassword;
    appl.LoginUser(true, context);
    ASSERT_EQ(appl.Login.Result, 1) << trace.Text();
    application->State<AgentDirectory>().TerminalAgent =
        CreateAgent(*application, {1, "TERMINAL_AG", context.UserName, false});

    // Nothing waits: the poll brings nothing to show.
    ApplicationIdleAfter(appl, 10);
    EXPECT_TRUE(shown.isEmpty());

    const CommandReply sent = SendAgentMessage("SERVER_AG", "show_popup_to_user", {"admin", "from the host", ""},
                                               QString(), context.SessionKey, true, false, context);
    ASSERT_TRUE(sent);
    EXPECT_EQ(GetCommandString(*sent, 1), "ok");
    EXPECT_TRUE(shown.isEmpty());  // queued on the host until the client asks
    ApplicationIdleAfter(appl, 10);
    EXPECT_EQ(shown, QStringList{"A_USERS_MESSAGE: admin : from the host"});  // with its sender
    ApplicationIdleAfter(appl, 10);
    EXPECT_EQ(shown.size(), 1);  // one delivery

    // A form of ORDERS with two lines, saved on the host in one go.
    const QString customer = hostValue("SELECT MIN(CUSTOMER) FROM CUSTOMER");
    const QString product = hostValue("SELECT MIN(PRODUCT) FROM PRODUCT");
    FormSaveRequest form;
    form.mode = 2;
    form.formFile = "ORDERS.FM";
    form.tables << FormSaveTable{"ORDERS", "", {"ORDER_NO", "CUSTOMER", "TOTAL"}, {{"TP-1", customer, "30_ds_5"}}};
    form.tables << FormSaveTable{
        "ORDER_LINE",
        "ORDERS",
        {"ORDER_LINE", "PRODUCT", "QTY", "PRICE", "_delkey", "xxEdited", "_order"},
        {{"", product, "1", "10", "0", "1", "1"}, {"0", product, "2", "10_ds_25", "0", "1", "2"}}};
    const FormSaveReply saved = SendFormData(context, form);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(hostValue("SELECT TOTAL FROM ORDERS WHERE ORDER_NO = 'TP-1'"), "30.5");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM ORDER_LINE WHERE ORDERS = " + saved.key), "2");
    EXPECT_EQ(hostValue("SELECT UMODE FROM OV_DATAUPDATE_LOG WHERE REC_NAME = 'ORDERS'"), "append");

    appl.EndSession();
    FreeAgent(application->State<AgentDirectory>().TerminalAgent, false, nullptr);
    application->State<AgentDirectory>().TerminalAgent = nullptr;
}

// A user who is no administrator, logged in on the demo's host from this process: the
// code he would plant in the host's planner never arrives, so neither the expert call he
// sends next nor the scheduler's tick runs it, and the planner, which is not his, does not
// answer him.
TEST_F(TwoProcessServicesTest, AClerkPlantsNoCodeInTheHostsAgentsAndAsksNoneThatIsNotHis)
{
    const QString clerkPassword = QStringLiteral("Clerk-Pw-7");
    {
        db::Connection connection;
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                       + root.filePath("host/DEMO.sqlite"));
        connection.open();
        connection.execute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, USTATUS, ISADMIN, ISDEVELOPER, UPASSWORD) "
                           "VALUES (2, 'clerk', 'clerk', 'Logged Out', '0', '0', '"
                           + HashPassword(clerkPassword, 1000) + "')");
    }
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
    RegisterStartUpSession(appl, sessions);
    TZThread& context = test::AddRemoteDemoApplication(appl, port, root.filePath("client"), "clerk");
    const test::ClientTrace trace(appl);
    TZServer* application = context.Application;
    context.Password = clerkPassword;
    appl.LoginUser(true, context);
    ASSERT_EQ(appl.Login.Result, 1) << trace.Text();

    // The client's copy of the planner, its action code changed and sent as the designer would.
    std::unique_ptr<TAgent> planner(CreateAgent(*application, {0, "DEMO_REMINDER", "", false}));
    planner->SetVar("__action_code", 0, &context,
                    "start_action\ncall ExecuteSQL(\"UPDATE OV_USER SET ISADMIN = '1' WHERE NUNAME = 'clerk'\")\n"
                    "end_action");
    SendUpdateInfo(*planner, context);
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_STATUS WHERE VVAL LIKE '%ISADMIN%'"), "0");

    const CommandReply asked =
        SendAgentMessage("SERVER_AG", "AskExpert", {context.SessionKey, "AskExpert", "synch", "DEMO_REMINDER", "", "1"},
                         QString(), context.SessionKey, true, false, context);
    ASSERT_TRUE(asked);
    EXPECT_EQ(GetCommandString(*asked, 2), "error");
    EXPECT_EQ(hostValue("SELECT ISADMIN FROM OV_USER WHERE NUNAME = 'clerk'"), "0");
    appl.EndSession();
}

}  // namespace
}  // namespace zentra
