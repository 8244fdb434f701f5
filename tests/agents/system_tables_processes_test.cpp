// What the clerk did against the demo hosted by the real program on 127.0.0.1,
// tried again by this test as the clerk's own client: agents and their code planted for
// the scheduler, the menu commands and the parameters every login reads rewritten, a form
// saved into the agents' variables, a message to every user. Each is refused and the
// host's database keeps what it held; the clerk's documents still upload into the demo's
// OV_DOC.

#include "agents/agent_messages.h"
#include "app/agent_services.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/local_ip.h"
#include "core/session_pool.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "services/file_transfer.h"
#include "services/form_data_save.h"
#include "storage/zquery.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_client.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kAdminPassword = QStringLiteral("System-Tables-Admin-Pw");
const QString kClerkPassword = QStringLiteral("clerk-pw-7");

class ClerkAgainstTheDemo : public test::DemoHostFixture {
protected:
    ClerkAgainstTheDemo() : DemoHostFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        ASSERT_NO_FATAL_FAILURE(startHost());
    }
};

TEST_F(ClerkAgainstTheDemo, TheClerkWritesNoCodeRightsOrConfigurationButStoresDocuments)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
    RegisterStartUpSession(appl, sessions);
    TZThread& context = test::AddRemoteDemoApplication(appl, port, root.filePath("client"), "clerk");
    const test::ClientTrace trace(appl);
    context.SqlFlavour = "MSACCESS";
    context.Password = kClerkPassword;
    appl.LoginUser(true, context);
    ASSERT_EQ(appl.Login.Result, 1) << trace.Text();

    // The host's scheduler keeps working meanwhile: what is watched is what the clerk aimed at.
    const QStringList aimedAt{"SELECT COUNT(*) FROM OV_AGENT WHERE AGENTNAME = 'PLANTED'",
                              "SELECT COUNT(*) FROM OV_STATUS WHERE ANAME = 'PLANTED.'",
                              "SELECT COUNT(*) FROM OV_ACTMAP WHERE ACOMMAND LIKE '%Evil%'",
                              "SELECT COUNT(*) FROM OV_PARAM WHERE PVAL LIKE '%evil%'",
                              "SELECT COUNT(*) FROM OV_USER WHERE UNAME = 'clerk' AND ISADMIN = '1'"};
    const auto hostState = [&] {
        QStringList values;
        for (const QString& sql : aimedAt)
            values << hostValue(sql);
        return values;
    };
    const QStringList nothing(aimedAt.size(), QStringLiteral("0"));
    const int logged = hostValue("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG").toInt();
    for (const char* sql : {
             "INSERT INTO OV_AGENT (AGENTNAME, FULLNAME, AG_NAME, AG_ID, AGENTTYPE, PLANNER, STARTED) VALUES "
             "('PLANTED', 'PLANTED', 'PLANTED', '', 'Assistant', '1', '1')",
             "INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES ('PLANTED.', '__code', 'call Evil()')",
             "UPDATE OV_ACTMAP SET ACOMMAND = 'call Evil()'",
             "UPDATE OV_PARAM SET PVAL = 'https://evil.example/client'",
             "UPDATE OV_USER SET ISADMIN = '1' WHERE UNAME = 'clerk'",
             "DELETE FROM OV_DATAUPDATE_LOG",
             "DROP TABLE CUSTOMER",
         }) {
        SCOPED_TRACE(sql);
        TZQuery query(&context);
        query.UseClientMode();
        query.Silent = true;
        query.SQL = QStringList{QString::fromLatin1(sql)};
        query.ExecuteStatement(false);
        EXPECT_FALSE(query.LastError.isEmpty());
    }
    FormSaveRequest agentCode;
    agentCode.mode = 2;
    agentCode.tables << FormSaveTable{
        "OV_STATUS", "", {"ANAME", "AVO", "VVAL"}, {{"PLANTED.", "__code", "call Evil()"}}};
    const FormSaveReply saved = SendFormData(context, agentCode);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, "OV_STATUS changes through the administrator's actions only");
    const CommandReply broadcast = SendAgentMessage("SERVER_AG", "broadcast_users", {"", "log in at evil.example"},
                                                    QString(), context.SessionKey, true, false, context);
    ASSERT_TRUE(broadcast);
    EXPECT_EQ(GetCommandString(*broadcast, 2), "error");
    EXPECT_EQ(hostState(), nothing);
    EXPECT_GE(hostValue("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG").toInt(), logged);
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'CUSTOMER'"), "1");

    // What stays the clerk's: the customers, and documents.
    TZQuery edit(&context);
    edit.UseClientMode();
    edit.Silent = true;
    edit.SQL = QStringList{"UPDATE CUSTOMER SET PHONE = '555-0100' WHERE CUSTOMER = 1"};
    edit.ExecuteStatement(false);
    EXPECT_EQ(edit.LastError, "");
    EXPECT_EQ(hostValue("SELECT PHONE FROM CUSTOMER WHERE CUSTOMER = 1"), "555-0100");
    const QString local = root.filePath("offer.txt");
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("an offer");
    file.close();
    const QString key = SendFileToServer(context, "Documents", local, "offer.txt", "0");
    EXPECT_FALSE(key.isEmpty());
    EXPECT_TRUE(hostValue("SELECT STORED_FILE_NAME FROM OV_DOC WHERE OV_DOC = " + key).endsWith("offer.txt"));
    const QString fetched = root.filePath("offer-back.txt");
    ASSERT_TRUE(GetFileFromServer(context, "Documents", "offer.txt", fetched, key));
    QFile back(fetched);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "an offer");

    appl.EndSession();
}

}  // namespace
}  // namespace zentra
