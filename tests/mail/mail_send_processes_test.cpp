// Mail sent from a client's scripts through a real hosting instance on 127.0.0.1, against
// the real SMTP sink: `mail_send` goes out through the account of the session's own user
// only (another user's account is refused, whatever the script names), and is filed as sent
// for the account's owner; a draft is kept and sends nothing, and a stored draft is sent by
// the server for its own user only. The clerk's mail viewer, clicked offscreen, shows his own
// mail and opens its sender's contact and business as the server finds them; another user's
// mail, its document and its addresses stay out of his reach. A mail prototype is saved
// through its form by an administrator or a developer only.

#include "agents/agent_lookup.h"
#include "core/context/zthread.h"
#include "mail/windows/mail_viewer.h"
#include "mail/windows/mail_window_ports.h"
#include "platform/base/registry.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "tests/support/demo_clients_fixture.h"
#include "tests/support/form_keys.h"
#include "tests/support/mail_servers.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kPassword = QStringLiteral("Two-Process-Mail-Pw");
const QString kClerkPassword = QStringLiteral("Clerk-Mail-Pw-5");

class MailSendProcessesTest : public test::DemoClientsFixture {
protected:
    MailSendProcessesTest() : DemoClientsFixture(kPassword, Ending::Terminate) {}

    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir();
        servers = new test::MailServers();
        startError = servers->Start(folder->path());
    }
    static void TearDownTestSuite()
    {
        delete servers;
        delete folder;
    }

    void SetUp() override
    {
        ASSERT_EQ(startError, "") << "the local mail servers did not start";
        ASSERT_NO_FATAL_FAILURE(DemoClientsFixture::SetUp());
        {
            RegistryStore store(hostRegistry());
            RegistryKey key(store, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
            key.WriteString(QStringLiteral("MAIL_TLS_CA_FILE"), servers->caFile);
            for (const char* account : {"1", "2"})
                key.WriteSecret(QStringLiteral("MAIL_ACCOUNT_%1_SMTP_PASS").arg(account),
                                test::MailServers::SinkPassword());
            key.Close();
        }
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        const QString admin = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin'");
        const QString clerk = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'clerk'");
        for (const auto& [account, owner, sender] :
             {std::tuple{"1", admin, "office@example.test"}, std::tuple{"2", clerk, "clerk@example.test"}})
            hostExecute(QStringLiteral("INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, SMTP_HOST, SMTP_PORT, SMTP_USER, "
                                       "SMTP_PASS, OV_USER) VALUES (%1, '127.0.0.1', '%2', '%3', "
                                       "'MAIL_ACCOUNT_%1_SMTP_PASS', %4)")
                            .arg(account)
                            .arg(servers->smtpPort)
                            .arg(sender, owner));
        sentBefore = servers->SinkMessages().size();
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    // A line of script run for the session; the error it raised, or empty.
    static QString run(TZThread& context, const QString& line)
    {
        RunState() = ScriptRunState{};
        try {
            AgentEngine()->RunCommandText(line, nullptr, &context);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return RunState().LastError;
    }

    // The script's mail for `account`; the error it raised, or empty.
    static QString sendMail(TZThread& context, const QString& account, const QString& subject, const QString& draft)
    {
        QString handle;
        int type = 0;
        AgentEngine()->EvaluateExpression(nullptr, QStringLiteral("=mail_create(\"%1\")").arg(account), false, handle,
                                          &context, nullptr, type);
        const char* from = account == u"1" ? "office@example.test" : "clerk@example.test";
        for (const auto& [key, value] :
             {std::pair{"FROM", from}, std::pair{"TO", "anna@client.test"}, std::pair{"BODY", "<p>Dear Anna</p>"}})
            if (QString error = run(context, QStringLiteral("call mail_setparam(\"%1\",\"%2\",\"%3\")")
                                                 .arg(handle, QString::fromLatin1(key), QString::fromLatin1(value)));
                !error.isEmpty())
                return error;
        if (QString error =
                run(context, QStringLiteral("call mail_setparam(\"%1\",\"SUBJECT\",\"%2\")").arg(handle, subject));
            !error.isEmpty())
            return error;
        return run(context, QStringLiteral("call mail_send(\"%1\",\"%2\",\"%3\")").arg(account, handle, draft));
    }

    QStringList sent() const { return servers->SinkMessages().mid(sentBefore); }

    static inline QTemporaryDir* folder = nullptr;
    static inline test::MailServers* servers = nullptr;
    static inline QString startError;
    qsizetype sentBefore = 0;
};

TEST_F(MailSendProcessesTest, AScriptSendsOnlyThroughTheSessionUsersOwnAccount)
{
    asClient("clerk", kClerkPassword, [&](TZThread& clerk) {
        EXPECT_EQ(sendMail(clerk, "2", "From the clerk", "0"), "");
        EXPECT_NE(sendMail(clerk, "1", "Through the office", "0"), "") << "another user's account was used";
    });
    const QStringList mails = sent();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].contains("Subject: From the clerk"));
    EXPECT_TRUE(mails[0].contains("Dear Anna"));
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_MAIL"), "1");
    EXPECT_EQ(hostValue("SELECT MFOLDER FROM OV_MAIL WHERE SUBJECT = 'From the clerk'"), "Send Items");
    EXPECT_EQ(hostValue("SELECT OV_USER FROM OV_MAIL"), hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'clerk'"));
}

TEST_F(MailSendProcessesTest, AScriptsDraftIsKeptAndSendsNothing)
{
    // The file says nothing of a draft: the upload into the drafts' folder decides.
    asClient("admin", kPassword, [&](TZThread& admin) { EXPECT_EQ(sendMail(admin, "1", "Offer", "1"), ""); });
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(hostValue("SELECT MFOLDER FROM OV_MAIL WHERE SUBJECT = 'Offer'"), "Drafts");
    EXPECT_FALSE(hostValue("SELECT OV_DOC FROM OV_MAIL WHERE MFOLDER = 'Drafts'").isEmpty());
}

TEST_F(MailSendProcessesTest, ARemoteClientSendsItsOwnDraftAndListsOnlyItsOwnAccounts)
{
    asClient("clerk", kClerkPassword, [&](TZThread& clerk) { EXPECT_EQ(sendMail(clerk, "2", "Later", "1"), ""); });
    asClient("admin", kPassword, [&](TZThread& admin) { EXPECT_EQ(sendMail(admin, "1", "Office draft", "1"), ""); });
    const QString clerksDraft = hostValue("SELECT OV_DOC FROM OV_MAIL WHERE SUBJECT = 'Later'");
    const QString officeDraft = hostValue("SELECT OV_DOC FROM OV_MAIL WHERE SUBJECT = 'Office draft'");
    ASSERT_FALSE(clerksDraft.isEmpty());
    ASSERT_FALSE(officeDraft.isEmpty());
    asClient("clerk", kClerkPassword, [&](TZThread& clerk) {
        EXPECT_EQ(ServerAgentReplyTexts(clerk, "mail_accounts", {}), QStringList({"2", "clerk@example.test", "0"}));
        EXPECT_NE(run(clerk, QStringLiteral("call mail_senddraft(\"%1\")").arg(officeDraft)), "")
            << "another user's draft went out";
        EXPECT_EQ(run(clerk, QStringLiteral("call mail_senddraft(\"%1\")").arg(clerksDraft)), "");
    });
    const QStringList mails = sent();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_TRUE(mails[0].contains("Subject: Later"));
    EXPECT_EQ(hostValue("SELECT MFOLDER FROM OV_MAIL WHERE SUBJECT = 'Later'"), "Send Items");
    EXPECT_EQ(hostValue("SELECT MFOLDER FROM OV_MAIL WHERE SUBJECT = 'Office draft'"), "Drafts");
}

TEST_F(MailSendProcessesTest, ARemoteViewerReachesOnlyTheClerksOwnMailAndItsSendersRecords)
{
    asClient("clerk", kClerkPassword,
             [&](TZThread& clerk) { EXPECT_EQ(sendMail(clerk, "2", "From the clerk", "0"), ""); });
    asClient("admin", kPassword, [&](TZThread& admin) { EXPECT_EQ(sendMail(admin, "1", "Office news", "0"), ""); });
    // Both senders' addresses are contacts; the clerk's of a business.
    hostExecute("INSERT INTO OV_CONTACT (OV_CONTACT, DISP_NAME) VALUES (71, 'Clerk Desk'), (72, 'Office Desk')");
    for (const auto& [contact, business, address] :
         {std::tuple{"71", "5", "clerk@example.test"}, std::tuple{"72", "NULL", "office@example.test"}})
        hostExecute(QStringLiteral("INSERT INTO OV_CONTACT_MAILADDR (OV_MAILADDRESS, OV_CONTACT, OV_BUSINESS) SELECT "
                                   "OV_MAILADDRESS, %1, %2 FROM OV_MAILADDRESS WHERE MADDRESS = '%3'")
                        .arg(contact, business, address));
    const QString clerksMail = hostValue("SELECT OV_MAIL FROM OV_MAIL WHERE SUBJECT = 'From the clerk'");
    const QString clerksDocument = hostValue("SELECT OV_DOC FROM OV_MAIL WHERE SUBJECT = 'From the clerk'");
    const QString officeMail = hostValue("SELECT OV_MAIL FROM OV_MAIL WHERE SUBJECT = 'Office news'");
    const QString officeDocument = hostValue("SELECT OV_DOC FROM OV_MAIL WHERE SUBJECT = 'Office news'");
    ASSERT_FALSE(clerksDocument.isEmpty());
    ASSERT_FALSE(officeDocument.isEmpty());

    // The windows get their widgets, as on a screen, for the length of the test.
    ui::SetInteractive(true);
    const std::shared_ptr<void> widgets(nullptr, [](void*) { ui::SetInteractive(false); });
    asClient("clerk", kClerkPassword, [&](TZThread& clerk) {
        QStringList opened;
        MailWindowPorts ports;
        ports.RunScript = [&opened](const QString& command, TZThread&) { opened << command; };
        const auto click = [](TButton* button) {
            ASSERT_NE(button, nullptr);
            QWidget* widget = test::widgetOf(button);
            ASSERT_NE(widget, nullptr);
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
            QCoreApplication::processEvents();
        };
        std::unique_ptr<TMailForm> viewer(OpenMailViewer(ports, clerk, clerksMail, clerksDocument, "1", true));
        EXPECT_EQ(viewer->SubjectEdit()->Text(), "From the clerk");
        EXPECT_EQ(viewer->FromEdit()->Text(), "clerk@example.test");
        click(viewer->ToolButton("btn_contact"));
        click(viewer->ToolButton("btn_business"));
        ASSERT_EQ(opened.size(), 2);
        EXPECT_TRUE(opened[0].contains("\"71=OV_CONTACT\"")) << opened[0].toStdString();
        EXPECT_TRUE(opened[1].contains("\"5=OV_BUSINESS\"")) << opened[1].toStdString();

        // The office's mail: nothing of it reaches the clerk's viewer, nor its document's names
        // or its sender's records asked for directly.
        OpenMailViewer(ports, clerk, officeMail, officeDocument, "1", true);
        EXPECT_EQ(viewer->SubjectEdit()->Text(), "");
        EXPECT_EQ(viewer->FromEdit()->Text(), "");
        EXPECT_EQ(ServerAgentReplyTexts(clerk, "mail_document_names", {officeDocument}).value(0), "error");
        EXPECT_EQ(ServerAgentReplyTexts(clerk, "mail_sender_records", {"office@example.test"}),
                  QStringList({"error", "None of your mail has this address"}));
        EXPECT_EQ(ServerAgentReplyTexts(clerk, "mail_sender_records", {"clerk@example.test"}).mid(1, 2),
                  QStringList({"71", "5"}));
    });
    // The administrator reaches every address.
    asClient("admin", kPassword, [&](TZThread& admin) {
        const QStringList records = ServerAgentReplyTexts(admin, "mail_sender_records", {"clerk@example.test"});
        EXPECT_EQ(records.value(1), "71") << records.join('|').toStdString();
    });
}

// The prototype form saved by each user: every composer runs a prototype's page as a
// template, so a clerk's save is refused and stores nothing.
TEST_F(MailSendProcessesTest, OnlyAdministratorsAndDevelopersSaveAMailPrototype)
{
    hostExecute(QStringLiteral("INSERT INTO OV_USER (UNAME, NUNAME, UPASSWORD, USTATUS, ISADMIN, ISDEVELOPER) VALUES "
                               "('dev', 'dev', :P, 'Logged Out', '0', '1')"),
                HashPassword(kClerkPassword, 1000));
    const auto save = [](TZThread& session, const QString& title) {
        FormSaveRequest form;
        form.mode = 2;
        form.formFile = "OV_MAILPROT_E.FM";
        form.tables << FormSaveTable{"OV_MAILPROT", "", {"TITLE", "SUBJECT"}, {{title, "Our news"}}};
        return SendFormData(session, form);
    };
    for (const auto& [login, password, title, saves] : {std::tuple{"clerk", kClerkPassword, "By the clerk", false},
                                                        std::tuple{"dev", kClerkPassword, "By the developer", true},
                                                        std::tuple{"admin", kPassword, "By the administrator", true}}) {
        SCOPED_TRACE(login);
        asClient(login, password, [&](TZThread& session) {
            const FormSaveReply reply = save(session, title);
            EXPECT_EQ(reply.ok, saves) << reply.error.toStdString();
        });
        EXPECT_EQ(hostValue(QStringLiteral("SELECT COUNT(*) FROM OV_MAILPROT WHERE TITLE = '%1'").arg(title)),
                  saves ? "1" : "0");
    }
}

}  // namespace
}  // namespace zentra
