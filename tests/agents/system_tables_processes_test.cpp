// What the clerk did against the demo hosted by the real program on 127.0.0.1,
// tried again by this test as the clerk's own client: agents and their code planted for
// the scheduler, the menu commands and the parameters every login reads rewritten, a form
// saved into the agents' variables, a message to every user, another user's process and
// steps rewritten or deleted. Each is refused and the host's database keeps what it held;
// the clerk's customers, notes and invoices stay his to write, his documents still upload
// into the demo's OV_DOC, and the administrator still writes the process tables.

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "services/file_transfer.h"
#include "services/form_data_save.h"
#include "services/query_services.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"
#include "tests/support/demo_clients_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kAdminPassword = QStringLiteral("System-Tables-Admin-Pw");
const QString kClerkPassword = QStringLiteral("clerk-pw-7");

class ClerkAgainstTheDemo : public test::DemoClientsFixture {
protected:
    ClerkAgainstTheDemo() : DemoClientsFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        // The administrator's own process, which the clerk aims at, with a step of the clerk's.
        hostExecute(QStringLiteral("INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME, USER_OWNER) VALUES (902, "
                                   "'Approval', 'admin')"));
        hostExecute(QStringLiteral("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, UNAME, FINISHED) VALUES (905, 902, "
                                   "'clerk', 0)"));
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    void clerkWritesNoCodeRightsOrConfiguration(TZThread& context);

    // The error a statement sent in client mode came back with; empty when it ran.
    static QString sent(TZThread& context, const QString& sql)
    {
        TZQuery query(&context);
        query.UseClientMode();
        query.Silent = true;
        query.SQL = QStringList{sql};
        query.ExecuteStatement(false);
        return query.LastError;
    }
};

TEST_F(ClerkAgainstTheDemo, TheClerkWritesNoCodeRightsOrConfigurationButStoresDocuments)
{
    asClient("clerk", kClerkPassword, [&](TZThread& context) { clerkWritesNoCodeRightsOrConfiguration(context); });
}

TEST_F(ClerkAgainstTheDemo, TheClerkWritesNoProcessOrStepButHisDataAndTheAdministratorStill)
{
    // The host's own work may add steps meanwhile: what is watched is what the clerk aimed at.
    const QStringList aimedAt{"SELECT USER_OWNER FROM OV_PROCESS WHERE OV_PROCESS = 902",
                              "SELECT COUNT(*) FROM OV_STEP WHERE OV_STEP IN (901, 902, 903, 904, 905, 4601, 4602, "
                              "4603, 4604, 4605)",
                              "SELECT UNAME FROM OV_STEP WHERE OV_STEP = 4601",
                              "SELECT COUNT(*) FROM OV_STEP WHERE UNAME = 'clerk' OR OV_PROCESS = 902"};
    const auto hostState = [&] {
        QStringList values;
        for (const QString& sql : aimedAt)
            values << hostValue(sql);
        return values;
    };
    const QStringList before = hostState();
    ASSERT_EQ(before.value(0), "admin");
    ASSERT_EQ(before.value(2), "admin");
    asClient("clerk", kClerkPassword, [&](TZThread& context) {
        for (const char* sql : {"UPDATE OV_PROCESS SET USER_OWNER='clerk' WHERE OV_PROCESS=902", "DELETE FROM OV_STEP",
                                "UPDATE OV_STEP SET UNAME='clerk' WHERE OV_STEP=4601",
                                // An event step the scheduler would wake the process's agent for.
                                "INSERT INTO OV_STEP (OV_PROCESS, UNAME, FINISHED, EVENT_FLAG, PARAMS) VALUES (902, "
                                "'clerk', 0, '1', 'x')"}) {
            SCOPED_TRACE(sql);
            EXPECT_NE(sent(context, QString::fromLatin1(sql)), "");
        }
        // A form that names the step table is refused alike.
        FormSaveRequest step;
        step.mode = 1;
        step.masterKey = "4601";
        step.tables << FormSaveTable{"OV_STEP", "", {"OV_STEP", "UNAME"}, {{"4601", "clerk"}}};
        const FormSaveReply saved = SendFormData(context, step);
        EXPECT_FALSE(saved.ok);
        EXPECT_TRUE(saved.error.startsWith("OV_STEP is not written by statements or forms"))
            << saved.error.toStdString();

        // The reply names what failed in plain words; the statement and its values stay in
        // the host's log.
        TZQuery query(&context);
        query.ParamValues = QStringList{"secret-value-42"};
        const QStringList refused =
            SendToServerAgent(context, QStringLiteral("ExecuteExecSQL"),
                              BuildExecuteExecSQLRequest(query, {"UPDATE OV_STEP SET COMM = :C WHERE OV_STEP = 4601"}));
        ASSERT_EQ(refused.value(1), "error");
        EXPECT_TRUE(refused.value(2).startsWith("The statement was refused: OV_STEP"))
            << refused.value(2).toStdString();
        const QStringList failed = SendToServerAgent(
            context, QStringLiteral("ExecuteExecSQL"),
            BuildExecuteExecSQLRequest(query, {"UPDATE NO_SUCH_TABLE SET COMM = :C WHERE KEYCOL = 4601"}));
        ASSERT_EQ(failed.value(1), "error");
        EXPECT_TRUE(failed.value(2).startsWith("The statement could not be run")) << failed.value(2).toStdString();
        for (const QString& text : {refused.value(2), failed.value(2)}) {
            EXPECT_FALSE(text.contains("COMM")) << text.toStdString();
            EXPECT_FALSE(text.contains("secret-value-42")) << text.toStdString();
        }

        // A form saved from a job writes the job's records for him: only for a step of his,
        // in its own process.
        const auto fromJob = [&](const QString& step, const QString& process) {
            FormSaveRequest form;
            form.mode = 1;
            form.masterKey = "1";
            form.formFile = "CUSTOMER_E.FM";
            form.process = process;
            form.workflow = true;
            form.agent = {"APPROVAL",      "", "",     step, "1", "Call the customer", "CUSTOMER", "CUSTOMER",
                          "CUSTOMER_E.FM", "", process};
            form.tables << FormSaveTable{"CUSTOMER", "", {"PHONE"}, {{"555-0102"}}};
            return SendFormData(context, form);
        };
        EXPECT_FALSE(fromJob("4601", "902").ok);
        EXPECT_FALSE(fromJob("905", "901").ok);
        const FormSaveReply own = fromJob("905", "902");
        EXPECT_TRUE(own.ok) << own.error.toStdString();

        // The status of a step goes through the server, for the step's assignee only.
        EXPECT_EQ(ServerAgentReplyTexts(context, "step_status", {"905", "3", "call back at ten"}).value(0), "ok");
        EXPECT_EQ(ServerAgentReplyTexts(context, "step_status", {"4601", "3", "mine now"}).value(0), "error");

        // His data: the application's tables, the ERP's, and notes on records in his name.
        EXPECT_EQ(sent(context, "UPDATE CUSTOMER SET PHONE = '555-0101' WHERE CUSTOMER = 1"), "");
        EXPECT_EQ(sent(context, "UPDATE OV_BUSINESS SET DESCR = 'Alpha SA' WHERE OV_BUSINESS = 2"), "");
        EXPECT_EQ(
            sent(context, "INSERT INTO OV_NOTE (NNOTE, NTABLE, NREC, OV_USER) VALUES ('call back', 'CUSTOMER', 1, "
                              + context.UserKey + ")"),
            "");
    });
    EXPECT_EQ(hostState(), before);
    EXPECT_EQ(hostValue("SELECT PHONE FROM CUSTOMER WHERE CUSTOMER = 1"), "555-0101");
    EXPECT_EQ(hostValue("SELECT DESCR FROM OV_BUSINESS WHERE OV_BUSINESS = 2"), "Alpha SA");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_NOTE WHERE NNOTE = 'call back'"), "1");
    EXPECT_EQ(hostValue("SELECT PRIORITY || '/' || STEP_INFO FROM OV_STEP WHERE OV_STEP = 905"), "3/call back at ten");
    EXPECT_EQ(hostValue("SELECT group_concat(OV_STEP) FROM OV_JOB"), "905");

    // The administrator writes the process tables by statements as before.
    asClient("admin", kAdminPassword, [&](TZThread& context) {
        EXPECT_EQ(sent(context, "UPDATE OV_PROCESS SET USER_OWNER='anna' WHERE OV_PROCESS=902"), "");
        EXPECT_EQ(sent(context, "UPDATE OV_STEP SET COMM='checked' WHERE OV_STEP=4601"), "");
    });
    EXPECT_EQ(hostValue("SELECT USER_OWNER FROM OV_PROCESS WHERE OV_PROCESS = 902"), "anna");
    EXPECT_EQ(hostValue("SELECT COMM FROM OV_STEP WHERE OV_STEP = 4601"), "checked");
}

void ClerkAgainstTheDemo::clerkWritesNoCodeRightsOrConfiguration(TZThread& context)
{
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
        EXPECT_NE(sent(context, QString::fromLatin1(sql)), "");
    }
    FormSaveRequest agentCode;
    agentCode.mode = 2;
    agentCode.tables << FormSaveTable{
        "OV_STATUS", "", {"ANAME", "AVO", "VVAL"}, {{"PLANTED.", "__code", "call Evil()"}}};
    const FormSaveReply saved = SendFormData(context, agentCode);
    EXPECT_FALSE(saved.ok);
    EXPECT_TRUE(saved.error.startsWith("OV_STATUS is not written by statements or forms")) << saved.error.toStdString();
    const CommandReply broadcast = SendAgentMessage("SERVER_AG", "broadcast_users", {"", "log in at evil.example"},
                                                    QString(), context.SessionKey, true, false, context);
    ASSERT_TRUE(broadcast);
    EXPECT_EQ(GetCommandString(*broadcast, 2), "error");
    EXPECT_EQ(hostState(), nothing);
    EXPECT_GE(hostValue("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG").toInt(), logged);
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'CUSTOMER'"), "1");

    // What stays the clerk's: the customers, and documents.
    EXPECT_EQ(sent(context, "UPDATE CUSTOMER SET PHONE = '555-0100' WHERE CUSTOMER = 1"), "");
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
}

}  // namespace
}  // namespace zentra
