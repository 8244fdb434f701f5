// Mail sent from a client's scripts through a real hosting instance on 127.0.0.1, against
// the real SMTP sink: `mail_send` goes out through the account of the session's own user
// only (another user's account is refused, whatever the script names), and is filed as sent
// for the account's owner; a draft is kept and sends nothing, and a stored draft is sent by
// the server for its own user only. The clerk's mail viewer, clicked offscreen, shows his own
// mail and opens its sender's contact and business as the server finds them; another user's
// mail, its document and its addresses stay out of his reach. A mail prototype is saved
// through its form by an administrator or a developer only. A new mail starts with the
// signature of its own user's unit, and a mass mail is logged in the contact's log, both
// through the server for the request's own user.

#include "agents/agent_lookup.h"
#include "controls/browser_view.h"
#include "core/context/zthread.h"
#include "mail/mime_message.h"
#include "mail/windows/mail_composer.h"
#include "mail/windows/mail_viewer.h"
#include "mail/windows/mail_window_ports.h"
#include "mail/windows/mass_mail_sending.h"
#include "platform/base/registry.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "tests/support/demo_clients_fixture.h"
#include "tests/support/form_keys.h"
#include "tests/support/mail_servers.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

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

// Two units sign differently: each composer starts with its own user's, and the server names
// the request's own user's signature whatever the request says.
TEST_F(MailSendProcessesTest, ARemoteComposerStartsWithItsOwnUsersSignatureOnly)
{
    const QString admin = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'admin'");
    const QString clerk = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'clerk'");
    // The demo's dictionary carries organisation units; the office's own are added here.
    for (const QString& statement :
         {QStringLiteral(
              "INSERT INTO OV_ORGAN_UNIT VALUES (7, 'DESK_SIGN.HTM', 'DESK.PNG'), (8, 'BOARD_SIGN.HTM', '')"),
          QStringLiteral(
              "INSERT INTO OV_POS (OV_POS, POS_D, OV_ORGAN_UNIT) VALUES (9701, 'DESK', 7), (9702, 'BOARD', 8)"),
          QStringLiteral("UPDATE OV_USER SET DEFAULT_ROLE = 9701 WHERE OV_USER = %1").arg(clerk),
          QStringLiteral("UPDATE OV_USER SET DEFAULT_ROLE = 9702 WHERE OV_USER = %1").arg(admin)})
        hostExecute(statement);
    for (const auto& [name, greeting] :
         {std::pair{"DESK_SIGN.HTM", "The front desk"}, std::pair{"BOARD_SIGN.HTM", "The board"}}) {
        QFile sign(root.filePath(QStringLiteral("host/RESOURCES/%1").arg(name)));
        ASSERT_TRUE(sign.open(QIODevice::WriteOnly));
        sign.write(QStringLiteral("<html><body><p>%1</p>\n<?zcode\ncall message(\"<p>Signed \", __params[2], "
                                  "\"</p><p>Logo \", __params[4], \"</p>\")\n?>\n</body></html>\n")
                       .arg(greeting)
                       .toUtf8());
    }
    QImage logo(30, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    ASSERT_TRUE(logo.save(root.filePath("host/RESOURCES/DESK.PNG"), "PNG"));

    ui::SetInteractive(true);
    const std::shared_ptr<void> widgets(nullptr, [](void*) { ui::SetInteractive(false); });
    const auto newMailPage = [](TZThread& session) {
        MailWindowPorts ports;
        ports.Engine = AgentEngine();
        std::unique_ptr<TNewMailForm> composer(OpenMailComposer(ports, session, {}));
        return composer->Page()->PlainText();
    };
    asClient("clerk", kClerkPassword, [&](TZThread& session) {
        const QString page = newMailPage(session);
        EXPECT_TRUE(page.contains("The front desk")) << page.toStdString();
        EXPECT_TRUE(page.contains("Signed " + clerk)) << page.toStdString();
        EXPECT_FALSE(page.contains("The board")) << page.toStdString();
        // The unit's picture was fetched beside the signature the page shows.
        const QString logoAddress = page.section("Logo ", 1).section('\n', 0, 0).trimmed();
        EXPECT_TRUE(QFile::exists(QUrl(logoAddress).toLocalFile())) << logoAddress.toStdString();
        EXPECT_TRUE(logoAddress.startsWith(QUrl::fromLocalFile(clientFolder("clerk")).toString()))
            << logoAddress.toStdString();
        // Naming another user changes nothing: the request's own user signs.
        EXPECT_EQ(ServerAgentReplyTexts(session, "mail_signature", {admin}),
                  QStringList({"DESK_SIGN.HTM", "DESK.PNG"}));
    });
    asClient("admin", kPassword, [&](TZThread& session) {
        const QString page = newMailPage(session);
        EXPECT_TRUE(page.contains("The board")) << page.toStdString();
        EXPECT_FALSE(page.contains("The front desk")) << page.toStdString();
    });
}

// A mass mail from a remote clerk: the server writes each contact's log row, which the
// clerk's own statements may not; an address none of his mail names is refused.
TEST_F(MailSendProcessesTest, ARemoteMassMailIsLoggedInTheContactsLogByTheServer)
{
    hostExecute("INSERT INTO OV_CONTACT (OV_CONTACT, DISP_NAME) VALUES (81, 'Anna Client'), (82, 'No Mails')");
    hostExecute("UPDATE OV_CONTACT SET NOMAILS = '1' WHERE OV_CONTACT = 82");
    ASSERT_EQ(hostValue("SELECT NOMAILS FROM OV_CONTACT WHERE OV_CONTACT = 82"), "1");
    QTemporaryDir local;
    const QString prototype = local.filePath("news.eml");
    {
        QFile file(prototype);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Subject: Our news\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"p1\"\r\n\r\n"
                   "--p1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Written for @@@@@@</p>\r\n--p1\r\n"
                   "Content-Type: text/plain; name=\"terms.txt\"\r\nContent-Disposition: attachment; "
                   "filename=\"terms.txt\"\r\n\r\nPay in 30 days\r\n--p1--\r\n");
    }
    asClient("clerk", kClerkPassword, [&](TZThread& clerk) {
        const MassMailOutcome outcome = SendMassMail(
            clerk, prototype, {{"81", "anna@client.test"}, {"82", "nomail@client.test"}, {"", "walkin@client.test"}});
        EXPECT_EQ(outcome.sent, 2) << outcome.failures.join('\n').toStdString();
        EXPECT_EQ(outcome.skipped, 1);
        // The clerk's own statement cannot write the log; the server refuses an address no
        // mail of his names.
        EXPECT_THROW(ExecuteStatement(&clerk, "INSERT INTO OV_CONT_EVENT (OV_CONTACT, ETYPE) VALUES (81, 'FAKE')"),
                     std::exception);
        const QString document = hostValue("SELECT REC_ID FROM OV_CONT_EVENT WHERE OV_CONTACT = 81");
        EXPECT_EQ(ServerAgentReplyTexts(clerk, "mail_contact_sending", {"81", "stranger@client.test", document}),
                  QStringList({"error", "None of your mail has this address"}));
    });
    const QStringList envelopes = servers->SinkEnvelopes().mid(sentBefore);
    ASSERT_EQ(envelopes.size(), 2);
    EXPECT_FALSE(envelopes.join(' ').contains("nomail@client.test"));
    // Each mail carries the prototype's attachment, stored once for all of them.
    for (const QString& sent : servers->SinkMessages().mid(sentBefore)) {
        const QList<MailAttachment> attachments = MimeMessage::Parse(sent.toUtf8()).Attachments();
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_EQ(attachments[0].fileName, "terms.txt");
        EXPECT_EQ(attachments[0].bytes.trimmed(), "Pay in 30 days");
    }
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_DOC WHERE FILE_NAME = 'terms.txt'"), "1");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_CONT_EVENT"), "1");
    EXPECT_EQ(hostValue("SELECT OV_CONTACT || ' ' || ECOMM || ' ' || ETYPE || ' ' || RECNAME FROM OV_CONT_EVENT"),
              "81 anna@client.test MAIL_SENDING OV_DOC");
    EXPECT_EQ(hostValue("SELECT FILE_NAME FROM OV_DOC WHERE OV_DOC = (SELECT REC_ID FROM OV_CONT_EVENT)"), "news.eml");
}

}  // namespace
}  // namespace zentra
