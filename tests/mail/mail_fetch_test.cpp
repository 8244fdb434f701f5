// Fetching and filing against a real dovecot on 127.0.0.1 (IMAPS with a certificate only
// this test trusts): new mailboxes recorded but not fetched, each message stored once and
// left unread on the server, attachments under safe names, the account's own address
// marked, blocked senders in Junk, sent mail filed without a bounce check, bounces of a
// mail the office sent marking their address (a forged one marking nothing), a failed message rolled back whole, a Word form of a known business read
// into its table, and a wrong password or an untrusted certificate costing only that account.

#include "agents/agent_ports.h"
#include "core/users/mail_account_secrets.h"
#include "mail/mail_fetch.h"
#include "mail/mail_tables.h"
#include "office/zip_package.h"
#include "platform/base/registry.h"
#include "script/builtin_signature.h"
#include "script/engine.h"
#include "tests/mail/mail_fixture.h"
#include "tests/support/mail_servers.h"
#include "tests/support/test_support.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

namespace zentra::test {
namespace {

QByteArray message(const QString& messageId, const QString& from, const QString& subject, const QString& more = {},
                   const QString& body = "Hello.\r\n")
{
    QString text = "From: " + from + "\r\nTo: Office <box-owner@example.test>\r\nSubject: " + subject
                   + "\r\nDate: Tue, 15 Dec 2026 09:00:00 +0000\r\n";
    if (!messageId.isEmpty())
        text += "Message-ID: " + messageId + "\r\n";
    text += more + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body;
    return text.toUtf8();
}

class MailFetchTest : public MailFixture {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir();
        servers = new MailServers();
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
        MailFixture::SetUp();
        if (HasFatalFailure())
            return;
        user = MailServers::User(++nextUser);
        RegistryKey key(process->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("MAIL_TLS_CA_FILE", servers->caFile);
        key.Close();
        execute("INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, POP3_HOST, POP3_PORT, POP3_USER, SSL_FLAG, OV_USER, "
                "OV_POS) VALUES (1, '127.0.0.1', :P, :U, '1', 1, 10)",
                {QString::number(servers->imapsPort), user});
        execute("UPDATE OV_MAIL_POP3 SET POP3_PASS = :R",
                {StoreMailAccountPassword(*db, "1", MailLogin::Imap, servers->password)});
    }

    void seed(const QString& mailbox, const QList<QByteArray>& messages, const QString& flags = {})
    {
        QStringList files;
        for (const QByteArray& m : messages) {
            files << dir.filePath(QString("seed%1.eml").arg(++seeded));
            write(files.last(), m);
        }
        ASSERT_EQ(servers->Append(user, mailbox, files, flags).toStdString(), "");
    }

    // Every mailbox the account lists is recorded on the first pass; these are then fetched.
    void fetchMailboxes(const QList<QStringList>& flags)
    {
        ServerGetMail("1", "ALL", *db);
        for (const QStringList& f : flags)
            execute("UPDATE OV_MAIL_POP3_MBOX SET SYNCH_FLAG = '1', IN_FLAG = :I, OUT_FLAG = :O WHERE MBNAME = :N",
                    {f[1], f[2], f[0]});
    }

    // Postfix's shape of a delivery report to the account (marked auto-replied, as its
    // server marks it), returning the headers of `original` when there is one.
    QByteArray bounceOf(const char* id, const char* recipient, const char* original, const char* status = "5.1.1") const
    {
        QByteArray text = "From: MAILER-DAEMON@mx.client.test\r\nTo: " + user.toUtf8()
                          + "\r\nSubject: Undelivered Mail Returned to Sender\r\nMessage-ID: " + id
                          + "\r\nAuto-Submitted: auto-replied\r\nMIME-Version: 1.0\r\nContent-Type: multipart/report; "
                            "report-type=delivery-status; "
                            "boundary=\"r\"\r\n\r\n--r\r\nContent-Type: text/plain\r\n\r\nYour message could not be "
                            "delivered.\r\n--r\r\nContent-Type: message/delivery-status\r\n\r\nReporting-MTA: dns; "
                            "mx.client.test\r\n\r\nFinal-Recipient: rfc822; "
                          + recipient + "\r\nAction: failed\r\nStatus: " + status + "\r\n";
        if (*original)
            text +=
                QByteArray("--r\r\nContent-Type: text/rfc822-headers\r\n\r\nFrom: office@example.test\r\nMessage-ID: ")
                + original + "\r\nSubject: Our offer\r\n";
        return text + "--r--\r\n";
    }

    static inline QTemporaryDir* folder = nullptr;
    static inline MailServers* servers = nullptr;
    static inline QString startError;
    static inline int nextUser = 0;
    QString user;
    int seeded = 0;
};

TEST_F(MailFetchTest, EachNewMessageIsStoredOnceLeftUnreadAndNewMailboxesWaitToBeSwitchedOn)
{
    const QByteArray withAttachment =
        "From: \"Anna Client\" <anna@client.test>\r\nTo: Office <box-owner@example.test>\r\n"
        "Cc: a@cc.test, b@cc.test, "
        + user.toUtf8()
        + "\r\nSubject: Offer\r\nMessage-ID: <offer-1@client.test>\r\n"
          "X-Priority: 3\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
          "--b1\r\nContent-Type: text/plain\r\n\r\nPlease see the offer.\r\n"
          "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"../../x\"\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\nb2ZmZXI=\r\n--b1--\r\n";
    seed("INBOX", {withAttachment, message("", "nobody@client.test", "No id"),
                   message("<offer-1@client.test>", "anna@client.test", "The same id again")});
    seed("INBOX", {message("<read-1@client.test>", "anna@client.test", "Already read")}, "\\Seen");
    const QStringList flagsBefore = servers->Flags(user, "INBOX");

    // The first pass only learns the mailboxes: none is fetched yet.
    const MailFetchCount first = ServerGetMail("1", "ALL", *db);
    EXPECT_EQ(first.stored, 0);
    EXPECT_EQ(rowsOf("SELECT MBNAME, SYNCH_FLAG FROM OV_MAIL_POP3_MBOX ORDER BY MBNAME"),
              "Archive:0 INBOX:0 Junk:0 Sent:0");
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_MAIL"), "0");

    execute("UPDATE OV_MAIL_POP3_MBOX SET SYNCH_FLAG = '1', IN_FLAG = '1' WHERE MBNAME = 'INBOX'");
    const MailFetchCount second = ServerGetMail("1", "ALL", *db);
    EXPECT_EQ(second.stored, 2) << "the message without Message-ID and the repeated id are not stored";
    EXPECT_EQ(second.failed, 0);
    EXPECT_EQ(servers->Flags(user, "INBOX"), flagsBefore) << "fetching changed the messages' flags";

    EXPECT_EQ(rowsOf("SELECT MSGID, MFOLDER, IN_FLAG, READ_FLAG, DRAFT_FLAG, ATT_FLAG, SENDER_FLAG, SUBJECT, "
                     "MAIL_FROM, BOUNCED_FLAG, OV_USER, OV_POS FROM OV_MAIL ORDER BY OV_MAIL"),
              "<offer-1@client.test>:Inbox:1:0:0:1:3:Offer:Anna Client <anna@client.test>:0:1:10 "
              "<read-1@client.test>:Inbox:1:0:0:0::Already read:anna@client.test:0:1:10");
    // One To, three Cc: the account's own Cc marked.
    EXPECT_EQ(rowsOf("SELECT MTYPE, MADDRESS, MNAME, MBOX_FLAG FROM OV_MAIL_ADDR INNER JOIN OV_MAILADDRESS ON "
                     "OV_MAIL_ADDR.OV_MAILADDRESS = OV_MAILADDRESS.OV_MAILADDRESS WHERE OV_MAIL = 1 ORDER BY "
                     "OV_MAIL_ADDR"),
              "FROM:anna@client.test:Anna Client:0 TO:box-owner@example.test:Office:0 CC:a@cc.test::0 "
              "CC:b@cc.test::0 CC:"
                  + user + "::1");

    // The message and its attachment are documents; the attachment's name is a plain name in
    // its own folder, tied to the mail.
    EXPECT_EQ(rowsOf("SELECT OV_DOC.FILE_NAME, REL_TABLE_NAME, RTYPE FROM OV_DOC_REL INNER JOIN OV_DOC ON "
                     "OV_DOC_REL.OV_DOC = OV_DOC.OV_DOC ORDER BY OV_DOC_REL"),
              "x:OV_DOC:Att File");
    const QString attachment = value("SELECT OV_DOC FROM OV_DOC WHERE FILE_NAME = 'x'");
    QFile stored(dir.filePath("DOCS/OrvoDocuments/DOC" + attachment + "/x"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), "offer");
    EXPECT_FALSE(QFile::exists(dir.filePath("DOCS/x")));
    EXPECT_FALSE(QFile::exists(dir.filePath("x")));
    const QString mailDocument = value("SELECT OV_DOC FROM OV_MAIL WHERE OV_MAIL = 1");
    QFile eml(dir.filePath("DOCS/OrvoDocuments/DOC" + mailDocument + "/Mail.eml"));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    EXPECT_EQ(eml.readAll(), withAttachment);

    // A pass over the unchanged mailbox stores nothing.
    const MailFetchCount third = ServerGetMail("1", "ALL", *db);
    EXPECT_EQ(third.stored, 0);
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_MAIL"), "2");
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_DOC"), "3");
}

TEST_F(MailFetchTest, MailIsFiledByItsMailboxAndItsSenderAndBouncesMarkTheirAddress)
{
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS, BLOCK_FLAG) VALUES (50, 'spam@bad.test', '1')");
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (51, 'gone@client.test')");
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (52, 'anna@client.test')");
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (53, 'office@example.test')");
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (54, 'full@client.test')");
    execute("INSERT INTO OV_CONTACT_MAILADDR (OV_CONTACT_MAILADDR, OV_CONTACT, OV_BUSINESS, OV_MAILADDRESS, "
            "ACTIVE_FLAG) VALUES (7, 70, 700, 51, '1')");
    execute("INSERT INTO OV_CONTACT_MAILADDR (OV_CONTACT_MAILADDR, OV_CONTACT, OV_BUSINESS, OV_MAILADDRESS, "
            "ACTIVE_FLAG) VALUES (8, 80, 800, 52, '1')");
    execute("INSERT INTO OV_CONTACT_MAILADDR (OV_CONTACT_MAILADDR, OV_CONTACT, OV_BUSINESS, OV_MAILADDRESS, "
            "ACTIVE_FLAG) VALUES (9, 90, 900, 54, '1')");
    useParameters({{"OV_MAIL_AUTOCLEARHARDBOUNCED", "TRUE"}});
    // The office's offer went from office@example.test to gone@client.test and full@client.test
    // (not to anna@client.test).
    execute("INSERT INTO OV_MAIL (OV_MAIL, MSGID, OUT_FLAG, MFOLDER, SENT_MSGID) VALUES (40, '1000', '1', "
            "'Send Items', '<offer-1@example.test>')");
    execute("INSERT INTO OV_MAIL_ADDR (OV_MAIL, OV_MAILADDRESS, MTYPE) VALUES (40, 51, 'TO')");
    execute("INSERT INTO OV_MAIL_ADDR (OV_MAIL, OV_MAILADDRESS, MTYPE) VALUES (40, 53, 'FROM')");
    execute("INSERT INTO OV_MAIL_ADDR (OV_MAIL, OV_MAILADDRESS, MTYPE) VALUES (40, 54, 'CC')");
    // Postfix's shape of a report (marked auto-replied, as its server marks it). A real bounce
    // of the offer, forged ones about an address the offer never went to and
    // about its sender, and a soft bounce, which leaves the contact's tie as it was.
    seed("INBOX", {message("<spam-1@bad.test>", "spam@bad.test", "Win"),
                   bounceOf("<dsn-1@mx.client.test>", "gone@client.test", "<offer-1@example.test>"),
                   bounceOf("<dsn-2@mx.client.test>", "anna@client.test", "<offer-1@example.test>"),
                   bounceOf("<dsn-3@mx.client.test>", "office@example.test", "<offer-1@example.test>"),
                   bounceOf("<dsn-4@mx.client.test>", "full@client.test", "<offer-1@example.test>", "4.2.2"),
                   message("<hello-1@client.test>", "Anna <anna@client.test>", "Hello")});
    seed("Sent", {message("<sent-1@example.test>", user, "Our offer")});
    seed("Archive", {message("<old-1@client.test>", "spam@bad.test", "Old")});
    fetchMailboxes({{"INBOX", "1", ""}, {"Sent", "", "1"}, {"Archive", "", ""}});

    EXPECT_EQ(ServerGetMail("1", "ALL", *db).stored, 8);
    EXPECT_EQ(rowsOf("SELECT MSGID, MFOLDER, BOUNCED_FLAG, OV_MAILBOUNCETYPE, BOUNCED_ADDR FROM OV_MAIL WHERE OV_MAIL "
                     "<> 40 ORDER BY MSGID"),
              "<dsn-1@mx.client.test>:Inbox:1:1:51 <dsn-2@mx.client.test>:Inbox:0:: <dsn-3@mx.client.test>:Inbox:0:: "
              "<dsn-4@mx.client.test>:Inbox:1:2:54 <hello-1@client.test>:Inbox:0:: "
              "<old-1@client.test>:::: <sent-1@example.test>:Send Items::: <spam-1@bad.test>:Junk:0::");
    const QString bounceMail = value("SELECT OV_MAIL FROM OV_MAIL WHERE MSGID = '<dsn-1@mx.client.test>'");
    EXPECT_EQ(value("SELECT OV_MAIL_BOUNCED FROM OV_MAILADDRESS WHERE OV_MAILADDRESS = 51"), bounceMail);
    EXPECT_EQ(rowsOf("SELECT OV_CONTACT_MAILADDR, ACTIVE_FLAG FROM OV_CONTACT_MAILADDR ORDER BY 1"), "7:0 8:1 9:1");
    // The known sender's mail is tied to his contact and business.
    const QString hello = value("SELECT OV_DOC FROM OV_MAIL WHERE MSGID = '<hello-1@client.test>'");
    EXPECT_EQ(rowsOf("SELECT REL_TABLE_NAME, REL_REC_ID, RTYPE, IS_DATACOLLECTMAIL FROM OV_DOC_REL WHERE OV_DOC = "
                     + hello + " ORDER BY OV_DOC_REL"),
              "OV_CONTACT:80:Inbound Mail:0 OV_BUSINESS:800:Inbound Mail:");
}

// Without the application's word a hard bounce ends no contact's tie; and a report that
// returns no mail is no bounce of a sent mail whose id was never recorded.
TEST_F(MailFetchTest, AHardBounceEndsATieOnlyWhenTheApplicationSaysSo)
{
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (51, 'gone@client.test')");
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (52, 'lost@client.test')");
    execute("INSERT INTO OV_CONTACT_MAILADDR (OV_CONTACT_MAILADDR, OV_CONTACT, OV_BUSINESS, OV_MAILADDRESS, "
            "ACTIVE_FLAG) VALUES (7, 70, 700, 51, '1')");
    execute("INSERT INTO OV_CONTACT_MAILADDR (OV_CONTACT_MAILADDR, OV_CONTACT, OV_BUSINESS, OV_MAILADDRESS, "
            "ACTIVE_FLAG) VALUES (8, 80, 800, 52, '1')");
    execute("INSERT INTO OV_MAIL (OV_MAIL, MSGID, OUT_FLAG, MFOLDER, SENT_MSGID) VALUES (40, '1000', '1', "
            "'Send Items', '<offer-1@example.test>')");
    execute("INSERT INTO OV_MAIL_ADDR (OV_MAIL, OV_MAILADDRESS, MTYPE) VALUES (40, 51, 'TO')");
    execute("INSERT INTO OV_MAIL (OV_MAIL, MSGID, OUT_FLAG, MFOLDER, SENT_MSGID) VALUES (41, '1001', '1', "
            "'Send Items', '')");
    execute("INSERT INTO OV_MAIL_ADDR (OV_MAIL, OV_MAILADDRESS, MTYPE) VALUES (41, 52, 'TO')");
    seed("INBOX", {bounceOf("<dsn-1@mx.client.test>", "gone@client.test", "<offer-1@example.test>"),
                   bounceOf("<dsn-2@mx.client.test>", "lost@client.test", "")});
    fetchMailboxes({{"INBOX", "1", ""}});

    EXPECT_EQ(ServerGetMail("1", "ALL", *db).stored, 2);
    EXPECT_EQ(rowsOf("SELECT MSGID, BOUNCED_FLAG, OV_MAILBOUNCETYPE, BOUNCED_ADDR FROM OV_MAIL WHERE MSGID LIKE "
                     "'<dsn-%' ORDER BY MSGID"),
              "<dsn-1@mx.client.test>:1:1:51 <dsn-2@mx.client.test>:0::");
    EXPECT_EQ(rowsOf("SELECT OV_CONTACT_MAILADDR, ACTIVE_FLAG FROM OV_CONTACT_MAILADDR ORDER BY 1"), "7:1 8:1");
}

// A filled Word form as word processors store it: each form field's result between its
// "separate" and "end" field characters.
QByteArray wordForm(const QList<QPair<QByteArray, QByteArray>>& fields)
{
    QByteArray body = "<?xml version=\"1.0\"?><w:document "
                      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>";
    for (const auto& [name, value] : fields)
        body += "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"" + name
                + "\"/><w:textInput/></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMTEXT </w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>"
                + value + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    body += "</w:p></w:body></w:document>";
    QTemporaryDir folder;
    office::ZipPackage package;
    package.Put(QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>");
    package.Put(QStringLiteral("word/document.xml"), body);
    package.WriteFile(folder.filePath("form.docx"));
    QFile file(folder.filePath("form.docx"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(MailFetchTest, AWordFormFromAKnownBusinessBecomesARowOfItsTable)
{
    execute("CREATE TABLE OV_FORMINPUTTYPE (OV_FORMINPUTTYPE INTEGER PRIMARY KEY, TABLE_NAME TEXT(60), "
            "PROCESS_NAME TEXT(60), DOC_NAME TEXT(250))");
    execute("CREATE TABLE OV_DOC_RELTYPE2 (OV_DOC_RELTYPE2 INTEGER PRIMARY KEY, OV_FORMINPUTTYPE INTEGER)");
    execute("CREATE TABLE ORDERS (ORDERS INTEGER PRIMARY KEY, CUSTOMER TEXT(60), QTY TEXT(10))");
    execute("INSERT INTO OV_FORMINPUTTYPE VALUES (3, 'ORDERS', 'ORDER_INTAKE', 'order.docx')");
    execute("INSERT INTO OV_FORMINPUTTYPE VALUES (4, 'ORDERS; DROP TABLE OV_MAIL', '', 'evil.docx')");
    execute("INSERT INTO OV_DOC_RELTYPE2 VALUES (31, 3)");
    execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (52, 'anna@client.test')");
    execute("INSERT INTO OV_CONTACT_MAILADDR (OV_CONTACT_MAILADDR, OV_CONTACT, OV_BUSINESS, OV_MAILADDRESS, "
            "ACTIVE_FLAG) VALUES (8, 80, 800, 52, '1')");
    const auto withForm = [](const char* id, const char* from, const char* name, const QByteArray& form) {
        return QByteArray("From: ") + from + "\r\nSubject: Order\r\nMessage-ID: " + id
               + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                 "Content-Type: text/plain\r\n\r\nour order\r\n--b\r\nContent-Type: application/octet-stream\r\n"
                 "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\""
               + name + "\"\r\n\r\n" + form.toBase64() + "\r\n--b--\r\n";
    };
    // A field that is no column of the table is left out, as is one still holding "?" (here
    // the table's own key).
    const QByteArray filled =
        wordForm({{"CUSTOMER", "Nordwind Handel"}, {"QTY", "12"}, {"UNKNOWN", "x"}, {"ORDERS", "fill in ?"}});
    seed("INBOX", {withForm("<order-1@client.test>", "anna@client.test", "order.docx", filled),
                   withForm("<order-2@unknown.test>", "bob@unknown.test", "order.docx", filled),
                   withForm("<order-3@client.test>", "anna@client.test", "evil.docx", filled)});
    fetchMailboxes({{"INBOX", "1", ""}});
    // The agents' engine, whose bpm_startagent here only records what it was handed.
    ScriptEngine agents;
    QStringList started;
    agents.commands().add(
        "bpm_startagent",
        Takes(builtin_kinds::Text).Optional({builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text}),
        [&started](CommandCall& call) {
            QStringList args;
            for (int i = 0; i < call.count; ++i)
                args << call.args.at(i);
            started << args.join(',');
        });
    process->State<AgentPorts>().Engine = &agents;

    EXPECT_EQ(ServerGetMail("1", "ALL", *db).stored, 3);
    process->State<AgentPorts>().Engine = nullptr;
    // The form type's agent started once, for the new row, the contact and the business.
    EXPECT_EQ(started, QStringList{"ORDER_INTAKE," + value("SELECT ORDERS FROM ORDERS") + ",80,800"});
    // Only the known business's form became a row; the one naming no plain table did nothing.
    EXPECT_EQ(rowsOf("SELECT CUSTOMER, QTY FROM ORDERS"), "Nordwind Handel:12");
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_MAIL"), "3");
    const QString form = value("SELECT OV_DOC_REL.OV_DOC FROM OV_DOC_REL WHERE RTYPE = 'Activ Form'");
    EXPECT_EQ(rowsOf("SELECT REL_TABLE_NAME, REL_REC_ID FROM OV_DOC_REL WHERE RTYPE = 'Activ Form'"),
              "ORDERS:" + value("SELECT ORDERS FROM ORDERS"));
    EXPECT_EQ(value("SELECT FILE_NAME FROM OV_DOC WHERE OV_DOC = " + form), "order.docx");
    EXPECT_EQ(
        rowsOf("SELECT OV_DOC_RELTYPE2 FROM OV_DOC_REL WHERE OV_DOC = " + form + " AND REL_TABLE_NAME = 'OV_BUSINESS'"),
        "31");
}

// More new messages than one fetch command asks for, a Message-ID repeated across two of
// its commands' worth: every message is stored once, none is marked read.
TEST_F(MailFetchTest, AMailboxLargerThanOneFetchIsStoredWholeOnceAndUnread)
{
    QList<QByteArray> many;
    for (int i = 1; i <= 120; ++i)
        many << message(QString("<note-%1@client.test>").arg(i), "anna@client.test", QString("Note %1").arg(i));
    many << message("<note-7@client.test>", "anna@client.test", "Note 7 again");
    seed("INBOX", many);
    const QStringList flagsBefore = servers->Flags(user, "INBOX");
    fetchMailboxes({{"INBOX", "1", ""}});
    const MailFetchCount pass = ServerGetMail("1", "ALL", *db);
    EXPECT_EQ(pass.stored, 120);
    EXPECT_EQ(pass.skipped, 1);
    EXPECT_EQ(pass.failed, 0);
    EXPECT_EQ(rowsOf("SELECT COUNT(*), MIN(SUBJECT) FROM OV_MAIL WHERE MSGID = '<note-7@client.test>'"), "1:Note 7");
    EXPECT_EQ(rowsOf("SELECT COUNT(DISTINCT MSGID) FROM OV_MAIL"), "120");
    EXPECT_EQ(servers->Flags(user, "INBOX"), flagsBefore) << "fetching changed the messages' flags";
}

// "Get Mail" while the scheduler's pass is fetching the same account: the user's fetch waits
// for that pass and returns with the mail stored, instead of returning at once with nothing.
TEST_F(MailFetchTest, AUsersFetchWaitsForTheServersPassOverTheSameAccount)
{
    QList<QByteArray> many;
    for (int i = 1; i <= 200; ++i)
        many << message(QString("<pass-%1@client.test>").arg(i), "anna@client.test", QString("Pass %1").arg(i));
    seed("INBOX", many);
    fetchMailboxes({{"INBOX", "1", ""}});
    std::thread schedulerPass([this] {
        TSessionLease session(*pool, "DEMO", "exe");
        ASSERT_TRUE(session);
        ServerGetMail(QString(), "ALL", *session.get());
    });
    const QDeadlineTimer started(30000 * kWaitScale);
    while (value("SELECT COUNT(*) FROM OV_MAIL").toInt() == 0 && !started.hasExpired())
        QThread::msleep(2);
    ServerGetMail("1", "ALL", *db);
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_MAIL"), "200");
    schedulerPass.join();
    EXPECT_EQ(value("SELECT COUNT(DISTINCT MSGID) FROM OV_MAIL"), "200");
}

TEST_F(MailFetchTest, AMessageThatFailsToStoreLeavesNothingAndIsFetchedAgain)
{
    seed("INBOX", {"From: anna@client.test\r\nSubject: Broken\r\nMessage-ID: <broken-1@client.test>\r\n"
                   "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                   "Content-Type: text/plain\r\n\r\nsee file\r\n--b\r\nContent-Disposition: attachment; "
                   "filename=\"a.txt\"\r\n\r\nA\r\n--b--\r\n"});
    fetchMailboxes({{"INBOX", "1", ""}});
    execute("CREATE TRIGGER refuse BEFORE INSERT ON OV_MAIL BEGIN SELECT RAISE(ABORT, 'refused'); END");

    const MailFetchCount failed = ServerGetMail("1", "ALL", *db);
    EXPECT_EQ(failed.failed, 1);
    for (const char* table : {"OV_MAIL", "OV_DOC", "OV_DOC_REL", "OV_MAILADDRESS", "OV_MAIL_ADDR"})
        EXPECT_EQ(rowsOf(QString("SELECT COUNT(*) FROM %1").arg(table)), "0") << table;
    EXPECT_FALSE(QDirIterator(dir.filePath("DOCS/OrvoDocuments"), QDir::Files, QDirIterator::Subdirectories).hasNext())
        << "a file of the rolled-back message was left";

    execute("DROP TRIGGER refuse");
    EXPECT_EQ(ServerGetMail("1", "ALL", *db).stored, 1);
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_DOC"), "2");
}

TEST_F(MailFetchTest, AWrongPasswordOrAnUntrustedCertificateCostsOnlyThatAccount)
{
    seed("INBOX", {message("<m-1@client.test>", "anna@client.test", "One")});
    fetchMailboxes({{"INBOX", "1", ""}});
    // A second account with a wrong password, listed first.
    execute("INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, POP3_HOST, POP3_PORT, POP3_USER, SSL_FLAG) VALUES (0, "
            "'127.0.0.1', :P, :U, '1')",
            {QString::number(servers->imapsPort), user});
    execute("UPDATE OV_MAIL_POP3 SET POP3_PASS = :R WHERE OV_MAIL_POP3 = 0",
            {StoreMailAccountPassword(*db, "0", MailLogin::Imap, "wrong")});
    sink.lines.clear();
    EXPECT_EQ(ServerGetMail("", "ALL", *db).stored, 1);
    EXPECT_TRUE(sink.lines.contains("get mail pos (3)")) << sink.lines.join('\n').toStdString();

    // Without the test's certificate among the trusted ones, the connection is refused.
    RegistryKey key(process->Registry, "Software\\zentravel\\DEMO\\", true);
    key.WriteString("MAIL_TLS_CA_FILE", "");
    key.Close();
    execute("DELETE FROM OV_MAIL");
    sink.lines.clear();
    EXPECT_EQ(ServerGetMail("1", "ALL", *db).stored, 0);
    EXPECT_TRUE(sink.lines.contains("get mail pos (2)")) << sink.lines.join('\n').toStdString();
}

TEST_F(MailFetchTest, APlainPasswordLeftInTheTableMovesToTheSecretsStore)
{
    execute("UPDATE OV_MAIL_POP3 SET POP3_PASS = :P", {servers->password});
    seed("INBOX", {message("<m-2@client.test>", "anna@client.test", "Two")});
    fetchMailboxes({{"INBOX", "1", ""}});
    EXPECT_EQ(ServerGetMail("1", "ALL", *db).stored, 1);
    EXPECT_EQ(value("SELECT POP3_PASS FROM OV_MAIL_POP3"), "MAIL_ACCOUNT_1_IMAP_PASS");
    EXPECT_EQ(ReadMailAccountPassword(*db, "MAIL_ACCOUNT_1_IMAP_PASS"), servers->password);
}

TEST_F(MailFetchTest, AnAccountWithoutSslUpgradesTheConnectionWithStartTls)
{
    execute("UPDATE OV_MAIL_POP3 SET SSL_FLAG = '', POP3_PORT = :P", {QString::number(servers->imapPort)});
    seed("INBOX", {message("<m-3@client.test>", "anna@client.test", "Three")});
    fetchMailboxes({{"INBOX", "1", ""}});
    EXPECT_EQ(ServerGetMail("1", "ALL", *db).stored, 1) << sink.lines.join('\n').toStdString();
}

// A peer that hides the server's "STARTTLS" collects no password: without TLS the fetch ends
// before the login, unless the account's own setting allows clear text (and then says so).
TEST_F(MailFetchTest, APeerStrippingStartTlsGetsNoPasswordUnlessTheAccountAllowsClearText)
{
    execute("UPDATE OV_MAIL_POP3 SET SSL_FLAG = '', POP3_PORT = :P", {QString::number(servers->imapPort)});
    seed("INBOX", {message("<m-4@client.test>", "anna@client.test", "Four")});
    fetchMailboxes({{"INBOX", "1", ""}});
    const int stripper = servers->StripStartTls(servers->imapPort);
    ASSERT_GT(stripper, 0) << "the STARTTLS stripper did not start";
    execute("UPDATE OV_MAIL_POP3 SET POP3_PORT = :P", {QString::number(stripper)});

    struct Case {
        const char* clearTextAccounts;
        int stored;
    };
    for (const Case& c : {Case{"", 0}, Case{"2, 3", 0}, Case{"3 1", 1}}) {
        SCOPED_TRACE(c.clearTextAccounts);
        RegistryKey key(process->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("MAIL_CLEAR_TEXT_ACCOUNTS", c.clearTextAccounts);
        key.Close();
        sink.lines.clear();
        EXPECT_EQ(ServerGetMail("1", "ALL", *db).stored, c.stored) << sink.lines.join('\n').toStdString();
        const bool passwordSent =
            servers->ClientBytesThroughStripper(servers->imapPort).contains(servers->password.toUtf8());
        EXPECT_EQ(passwordSent, c.stored == 1);
        EXPECT_EQ(sink.lines.join('\n').contains("mail account 1: logs in to 127.0.0.1 without TLS"), c.stored == 1)
            << sink.lines.join('\n').toStdString();
    }
}

// What a peer on the path sends in clear text right behind the server's go-ahead to
// STARTTLS (here the answers to the login and the listing that follow, with a mailbox of its
// own) is never read as if it had come over TLS: the fetch logs the attack and drops the
// connection before the handshake, and no mailbox of the peer's is recorded.
TEST_F(MailFetchTest, ClearTextBehindTheStartTlsGoAheadEndsTheConnectionUnread)
{
    execute("UPDATE OV_MAIL_POP3 SET SSL_FLAG = '', POP3_PORT = :P", {QString::number(servers->imapPort)});
    seed("INBOX", {message("<m-5@client.test>", "anna@client.test", "Five")});
    fetchMailboxes({{"INBOX", "1", ""}});
    const int injector =
        servers->InjectAfterStartTls(servers->imapPort, "Z3 OK done\r\n* LIST () \"/\" Injected\r\nZ4 OK done\r\n");
    ASSERT_GT(injector, 0) << "the injecting peer did not start";
    execute("UPDATE OV_MAIL_POP3 SET POP3_PORT = :P", {QString::number(injector)});
    sink.lines.clear();

    EXPECT_EQ(ServerGetMail("1", "ALL", *db).stored, 0);
    EXPECT_EQ(rowsOf("SELECT MBNAME FROM OV_MAIL_POP3_MBOX ORDER BY MBNAME"), "Archive INBOX Junk Sent");
    const QString log = sink.lines.join('\n');
    EXPECT_TRUE(log.contains("IMAP server 127.0.0.1: 48 bytes came in clear text before the TLS handshake"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("STARTTLS with 127.0.0.1 failed: clear text came before the TLS handshake"))
        << log.toStdString();
}

}  // namespace
}  // namespace zentra::test
