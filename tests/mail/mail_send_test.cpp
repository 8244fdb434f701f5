// Sending through a real SMTP sink on 127.0.0.1 (STARTTLS with a certificate only this test
// trusts, AUTH): the message's MIME structure as the recipients receive it, a draft that
// sends nothing, and a refused recipient or an unreachable server that leaves the outgoing
// file for the next pass and records nothing as sent.

#include "core/users/mail_account_secrets.h"
#include "documents/document_rights.h"
#include "mail/mail_actions.h"
#include "mail/mail_campaigns.h"
#include "mail/mail_send.h"
#include "mail/mime_message.h"
#include "mail/scheduled_mail.h"
#include "mail/stored_mail_ini.h"
#include "platform/base/ini_file.h"
#include "platform/base/registry.h"
#include "remote/request_identity.h"
#include "services/file_transfer.h"
#include "tests/mail/mail_fixture.h"
#include "tests/support/mail_servers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zentra::test {
namespace {

// Drives real sends against one SMTP server that all tests of the suite share, while account,
// password and addresses are set up anew for each test. What the sink has received adds up across
// the suite, so a test looks only at messages past "sentBefore". A test writes an outgoing file
// with "outgoing", hands it to the code under test, then checks three places: what the sink got,
// which rows the database holds and where the file ended up.
class MailSendTest : public MailFixture {
protected:
    // Runs once for the suite. A failure to start is kept in "startError" and not asserted here,
    // so that SetUp reports it for each test. The folder has to exist first, as the servers are
    // given its path.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir();
        servers = new MailServers();
        // The address given here is the one recipient the sink turns down; the failed-send test
        // addresses it beside a good one.
        startError = servers->Start(folder->path(), "refused@client.test");
    }
    // The servers go before the folder whose path they were started with.
    static void TearDownTestSuite()
    {
        delete servers;
        delete folder;
    }

    void SetUp() override
    {
        // An ASSERT in SetUp also keeps the test body from running, so no test goes on to a null
        // or half-started server.
        ASSERT_EQ(startError, "") << "the local mail servers did not start";
        MailFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the lines below would use a process and a database that may not have been set up.
        if (HasFatalFailure())
            return;
        // Names the test's own certificate authority for the client. The sink's certificate is
        // trusted through nothing else, so a send over STARTTLS depends on this value being
        // written before it.
        RegistryKey key(process->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("MAIL_TLS_CA_FILE", servers->caFile);
        key.Close();
        // Account 4 belongs to user 1 and to position 10. The upload tests rest on both: Maria is
        // user 1, and Nikos reaches the account through the position. The port is known only once
        // the servers have started.
        execute("INSERT INTO OV_MAIL_POP3 (OV_MAIL_POP3, SMTP_HOST, SMTP_PORT, SMTP_USER, OV_USER, OV_POS) VALUES "
                "(4, '127.0.0.1', :P, 'office@example.test', 1, 10)",
                {QString::number(servers->smtpPort)});
        // The column takes what StoreMailAccountPassword returns, not the password itself. The
        // test of a password in the clear overwrites this value.
        execute("UPDATE OV_MAIL_POP3 SET SMTP_PASS = :R",
                {StoreMailAccountPassword(*db, "4", MailLogin::Smtp, MailServers::SinkPassword())});
        // Anna's address 60 is tied to contact 90 and business 900. That is why a mail to her is
        // expected to be filed under both, while other recipients have no such tie.
        execute("INSERT INTO OV_MAILADDRESS (OV_MAILADDRESS, MADDRESS) VALUES (60, 'anna@client.test')");
        execute("INSERT INTO OV_CONTACT_MAILADDR (OV_CONTACT_MAILADDR, OV_CONTACT, OV_BUSINESS, OV_MAILADDRESS) "
                "VALUES (9, 90, 900, 60)");
        // Taken last, so that it counts all that earlier tests left in the sink; "mid(sentBefore)"
        // then yields this test's messages alone.
        sentBefore = servers->SinkMessages().size();
    }

    QString document(const QString& name, const QByteArray& bytes)
    {
        // The empty third argument asks for a new document, whose id is returned; a later test
        // passes an existing id there to replace a file. The "1" is the user id Maria has in the
        // upload tests, where she may attach such a document.
        return StoreDocumentFile(*db, name, QString(), bytes, "1");
    }

    // An outgoing-mail file in the outbox, as a client's upload leaves it.
    QString outgoing(const QList<QPair<QString, QString>>& options)
    {
        // The path is the same for every call and the keys are written one by one. A file left by
        // an earlier call would therefore keep its other keys, which is why tests that loop remove
        // it or rely on the send to take it away.
        const QString path = dir.filePath("RESOURCES/MAILOUTBOX/MailOut_4.INI");
        QDir().mkpath(QFileInfo(path).path());
        for (const auto& [key, value] : options)
            WriteIniValue(path, "OPTIONS", key, value);
        return path;
    }

    // Static because SetUpTestSuite fills them before any fixture object exists; pointers, so that
    // TearDownTestSuite decides when and in which order they end.
    static inline QTemporaryDir* folder = nullptr;
    static inline MailServers* servers = nullptr;
    static inline QString startError;
    qsizetype sentBefore = 0;
};

TEST_F(MailSendTest, TheRecipientsReceiveTheBodyWithItsPicturesAndTheAttachments)
{
    const QString picture = document(
        "logo.png", QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQ"
                                           "GAhKmMIQAAAABJRU5ErkJggg=="));
    const QString offer = document("offer.pdf", "%PDF-1.4 offer");
    const QString path = outgoing({{"SUBJECT", "Offer"},
                                   {"FROM", "office@example.test"},
                                   {"TO", "anna@client.test;;bob@client.test"},
                                   {"CC", "carl@client.test"},
                                   {"NUMATT", "1"},
                                   {"ATT_ID0", offer},
                                   {"BODYLINES", "3"},
                                   {"BODY0", "<p>Dear Anna,</p>"},
                                   {"BODY1", "<img src=\"doc://" + picture + "\"/>"},
                                   // as a script writes the id mail_addrelatedfile gave it
                                   {"BODY2", "<img src=\"cid:zentra-doc-" + picture + "\"/>"}});
    const QString mailDocument = ServerSendMail(path, QString(), *db);
    EXPECT_FALSE(QFile::exists(path)) << "the outgoing file stays once the server took the mail";

    const QStringList sent = servers->SinkMessages().mid(sentBefore);
    // Fatal, since "sent[0]" is read below.
    ASSERT_EQ(sent.size(), 1);
    const QString envelope = servers->SinkEnvelopes().mid(sentBefore).value(0);
    for (const char* r : {"anna@client.test", "bob@client.test", "carl@client.test"})
        EXPECT_TRUE(envelope.contains(r)) << r << " " << envelope.toStdString();
    // The sink writes its envelopes as JSON text, so this compares the literal spelling, blank
    // included.
    EXPECT_TRUE(envelope.contains("\"tls\": true"));
    const MimeMessage received = MimeMessage::Parse(sent[0].toUtf8());
    EXPECT_EQ(received.Subject(), "Offer");
    EXPECT_EQ(received.To().size(), 2);
    EXPECT_EQ(received.Cc().size(), 1);
    // Each picture's "cid:" names an inline part's Content-ID; the offer is attached.
    int pictures = 0;
    for (auto it = QRegularExpression("src=\"cid:([^\"]+)\"").globalMatch(received.HtmlBody()); it.hasNext();) {
        const QString cid = it.next().captured(1);
        ++pictures;
        // Header names do not depend on case, so neither does the comparison.
        EXPECT_TRUE(sent[0].contains("Content-Id: <" + cid + ">", Qt::CaseInsensitive)) << sent[0].toStdString();
    }
    EXPECT_EQ(pictures, 2) << received.HtmlBody().toStdString();
    EXPECT_TRUE(sent[0].contains("multipart/related"));
    QStringList names;
    for (const MailAttachment& a : received.Attachments())
        names << a.fileName;
    EXPECT_TRUE(names.contains("offer.pdf")) << names.join(',').toStdString();

    // "rowsOf" joins columns with ":" and rows with a blank. The mail's MSGID is the id of the
    // document ServerSendMail returned, and there is exactly one row.
    EXPECT_EQ(rowsOf("SELECT MSGID, MFOLDER, OUT_FLAG, DRAFT_FLAG, ATT_FLAG, SUBJECT FROM OV_MAIL"),
              mailDocument + ":Send Items:1:0:1:Offer");
    // One row for each address, in the order FROM, TO, CC; only the sender's carries MBOX_FLAG 1.
    // The empty item of "TO" leaves no row here either.
    EXPECT_EQ(rowsOf("SELECT MTYPE, MADDRESS, MBOX_FLAG FROM OV_MAIL_ADDR INNER JOIN OV_MAILADDRESS ON "
                     "OV_MAIL_ADDR.OV_MAILADDRESS = OV_MAILADDRESS.OV_MAILADDRESS ORDER BY OV_MAIL_ADDR"),
              "FROM:office@example.test:1 TO:anna@client.test:0 TO:bob@client.test:0 CC:carl@client.test:0");
    // Both rows come from Anna's address, through contact 90 and business 900. Bob and Carl are
    // tied to neither, so they add nothing.
    EXPECT_EQ(rowsOf("SELECT REL_TABLE_NAME, REL_REC_ID, RTYPE FROM OV_DOC_REL WHERE OV_DOC = " + mailDocument),
              "OV_CONTACT:90:Outbound Mail OV_BUSINESS:900:Outbound Mail");
}

// "TO" and "CC" each give their first 100 items, an empty item counted among them; the
// items past the 100th are left out of the envelope, the headers and the mail's rows.
TEST_F(MailSendTest, TheFirstHundredItemsOfEachRecipientListAreSentAndTheRestLeftOut)
{
    QStringList to, cc;
    for (int i = 1; i <= 101; ++i)
        to << QStringLiteral("t%1@client.test").arg(i);
    // Item 50 is empty, so "CC" has 101 items but only 100 addresses. Were empty items skipped
    // before counting, c101 would be the 100th address and would go out; as they count, c101 is
    // item 101 and is dropped, which leaves 99.
    for (int i = 1; i <= 100; ++i)
        cc << (i == 50 ? QString() : QStringLiteral("c%1@client.test").arg(i));
    cc << QStringLiteral("c101@client.test");
    const QString path = outgoing({{"SUBJECT", "Many"},
                                   {"FROM", "office@example.test"},
                                   {"TO", to.join(';')},
                                   {"CC", cc.join(';')},
                                   {"BODYLINES", "1"},
                                   {"BODY0", "x"}});
    ServerSendMail(path, QString(), *db);

    const QStringList sent = servers->SinkMessages().mid(sentBefore);
    ASSERT_EQ(sent.size(), 1);
    QStringList envelope;
    // Reads the recipients as a list and not as text, so that their order and any duplicate are
    // checked as well.
    for (const QJsonValue& r :
         QJsonDocument::fromJson(servers->SinkEnvelopes().mid(sentBefore).value(0).toUtf8())["to"].toArray())
        envelope << r.toString();
    // 100 items of "TO" and 100 of "CC" make 200; without the empty one 199 are expected, "TO"
    // before "CC".
    QStringList expected = to.mid(0, 100) + cc.mid(0, 100);
    expected.removeAll(QString());
    EXPECT_EQ(envelope, expected);
    const MimeMessage received = MimeMessage::Parse(sent[0].toUtf8());
    EXPECT_EQ(received.To().size(), 100);
    EXPECT_EQ(received.Cc().size(), 99);
    // Searches the whole raw message, so a header that still listed a dropped address would fail
    // here even with a correct envelope.
    EXPECT_FALSE(sent[0].contains("t101@") || sent[0].contains("c101@"));
    // 100 and 99 as in the envelope, with one row for the sender.
    EXPECT_EQ(rowsOf("SELECT MTYPE, COUNT(*) FROM OV_MAIL_ADDR GROUP BY MTYPE ORDER BY MTYPE"), "CC:99 FROM:1 TO:100");
}

TEST_F(MailSendTest, ADraftIsKeptWithItsFileAndSendsNothing)
{
    const QString path = outgoing({{"SUBJECT", "Later"},
                                   {"FROM", "office@example.test"},
                                   {"TO", "anna@client.test"},
                                   {"DRAFT_FLAG", "1"},
                                   {"BODYLINES", "1"},
                                   {"BODY0", "<p>draft</p>"}});
    const QString mailDocument = ServerSendMail(path, QString(), *db);
    EXPECT_EQ(servers->SinkMessages().size(), sentBefore);
    EXPECT_EQ(rowsOf("SELECT MFOLDER, OUT_FLAG, DRAFT_FLAG FROM OV_MAIL"), "Drafts:0:1");
    // A draft keeps its outgoing file as "MAIL.INI" in the folder of the mail's document; a
    // scheduled mail is later sent from this kept file.
    EXPECT_TRUE(QFile::exists(dir.filePath("DOCS/OrvoDocuments/DOC" + mailDocument + "/MAIL.INI")));

    // Sent later from the draft: the same row becomes a sent mail.
    const QString again = outgoing({{"SUBJECT", "Later"},
                                    {"FROM", "office@example.test"},
                                    {"TO", "anna@client.test"},
                                    {"DRAFT_FLAG", ""},
                                    {"BODYLINES", "1"},
                                    {"BODY0", "<p>now</p>"}});
    // With the draft's document id given, the send reuses that mail and returns the same id. The
    // single row expected below shows that no second mail was stored beside the draft.
    EXPECT_EQ(ServerSendMail(again, mailDocument, *db), mailDocument);
    EXPECT_EQ(servers->SinkMessages().size(), sentBefore + 1);
    EXPECT_EQ(rowsOf("SELECT MFOLDER, OUT_FLAG, DRAFT_FLAG FROM OV_MAIL"), "Send Items:1:0");
}

TEST_F(MailSendTest, AFailedSendKeepsTheOutgoingFileShowsItInTheOutboxAndTheNextPassSendsIt)
{
    // One good and one refused recipient: the refusal holds back the whole mail, so Anna gets
    // nothing either. This way the retry cannot send her a second copy.
    const QString refused = outgoing({{"SUBJECT", "Refused"},
                                      {"FROM", "office@example.test"},
                                      {"TO", "anna@client.test;refused@client.test"},
                                      {"BODYLINES", "1"},
                                      {"BODY0", "x"}});
    EXPECT_THROW(ServerSendMail(refused, QString(), *db), std::exception);
    // A failed send moves its file to RETRY, where RetryMailOutbox picks it up.
    const QDir retry(dir.filePath("RESOURCES/MAILOUTBOX/RETRY"));
    EXPECT_EQ(retry.entryList(QDir::Files).size(), 1) << "the refused mail's file was not kept";
    EXPECT_EQ(servers->SinkMessages().size(), sentBefore);
    // No address row and no document may remain from the failed attempt. The one trace is the
    // Outbox row checked below, whose empty OV_DOC shows as the trailing ":".
    for (const char* table : {"OV_MAIL_ADDR", "OV_DOC"})
        EXPECT_EQ(rowsOf(QString("SELECT COUNT(*) FROM %1").arg(table)), "0") << table;
    // Nothing is recorded as sent; the owner sees the mail waiting in his Outbox.
    EXPECT_EQ(rowsOf("SELECT SUBJECT, MFOLDER, SENDER_FLAG, OUT_FLAG, OV_USER, OV_DOC FROM OV_MAIL"),
              "Refused:Outbox:FAILED:0:1:");
    // The return value is the number of mails sent, so a retry that fails again gives 0 and does
    // not throw.
    EXPECT_EQ(RetryMailOutbox(*db), 0) << "a refused recipient stays refused";
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_MAIL"), "1") << "a second failure adds no second row";
    // Clears the refused mail's file and row. Left in place, it would be tried again in each later
    // pass and would spoil the counts of one file and one row below.
    for (const QString& name : retry.entryList(QDir::Files))
        QFile::remove(retry.filePath(name));
    execute("DELETE FROM OV_MAIL");

    // The server cannot be reached: the file waits; once it can, the next pass sends it once.
    execute("UPDATE OV_MAIL_POP3 SET SMTP_PORT = '1'");
    // Written after the port was changed to one that no mail server answers, so this send fails at
    // connecting and not at a recipient.
    const QString waiting = outgoing({{"SUBJECT", "Waits"},
                                      {"FROM", "office@example.test"},
                                      {"TO", "anna@client.test"},
                                      {"BODYLINES", "1"},
                                      {"BODY0", "x"}});
    EXPECT_THROW(ServerSendMail(waiting, QString(), *db), std::exception);
    // A pass while the server is away sends nothing, loses nothing and adds nothing: still one
    // file and one row.
    EXPECT_EQ(RetryMailOutbox(*db), 0);
    EXPECT_EQ(retry.entryList(QDir::Files).size(), 1);
    EXPECT_EQ(rowsOf("SELECT SUBJECT, MFOLDER FROM OV_MAIL"), "Waits:Outbox");
    execute("UPDATE OV_MAIL_POP3 SET SMTP_PORT = :P", {QString::number(servers->smtpPort)});
    // The first pass sends the mail and takes its file away; the second finds none. Together with
    // the sink's count of one more message this rules out a double send.
    EXPECT_EQ(RetryMailOutbox(*db), 1);
    EXPECT_EQ(RetryMailOutbox(*db), 0);
    EXPECT_EQ(servers->SinkMessages().size(), sentBefore + 1);
    // The row that waited in the Outbox becomes the sent mail, so the owner does not see it twice.
    EXPECT_EQ(rowsOf("SELECT SUBJECT, MFOLDER FROM OV_MAIL"), "Waits:Send Items");
}

TEST_F(MailSendTest, APasswordLeftInTheClearMovesToTheSecretsAndTheNextSendStillLogsIn)
{
    // As an older import left it: the SMTP password itself in the account's row.
    execute("UPDATE OV_MAIL_POP3 SET SMTP_PASS = :P WHERE OV_MAIL_POP3 = 4", {MailServers::SinkPassword()});
    // Two sends, because each proves something else. The first finds the password in the column
    // and must replace it with a reference; the second has only that reference to log in with.
    for (const char* subject : {"First", "Second"}) {
        const QString path = outgoing({{"SUBJECT", subject},
                                       {"FROM", "office@example.test"},
                                       {"TO", "anna@client.test"},
                                       {"BODYLINES", "1"},
                                       {"BODY0", "<p>Hello</p>"}});
        ServerSendMail(path, QString(), *db);
        // Read after each send: the column must hold a reference after the first and still hold
        // one after the second, never the password's text.
        const QString column = value("SELECT SMTP_PASS FROM OV_MAIL_POP3 WHERE OV_MAIL_POP3 = 4");
        EXPECT_TRUE(IsMailPasswordReference(column)) << column.toStdString();
        EXPECT_FALSE(column.contains(MailServers::SinkPassword()));
    }
    const QStringList sent = servers->SinkMessages().mid(sentBefore);
    ASSERT_EQ(sent.size(), 2) << "the sink takes only the right password";
    EXPECT_TRUE(sent[1].contains("Subject: Second"));
}

// A peer that hides the sink's "STARTTLS" gets no mail and no login: without TLS the send
// fails before anything is said, unless the account's own setting allows clear text.
TEST_F(MailSendTest, APeerStrippingStartTlsGetsNothingUnlessTheAccountAllowsClearText)
{
    // The stripper stands between client and sink on a port of its own, which is returned; the
    // account is pointed to that port, so all its traffic passes through there.
    const int stripper = servers->StripStartTls(servers->smtpPort);
    ASSERT_GT(stripper, 0) << "the STARTTLS stripper did not start";
    execute("UPDATE OV_MAIL_POP3 SET SMTP_PORT = :P", {QString::number(stripper)});
    struct Case {
        const char* clearTextAccounts;
        bool sent;
    };
    // The setting names accounts by id. "40" begins with the account's "4" and must still not
    // allow it, so ids have to be compared whole and not as part of the text. The allowed case
    // comes last: the first two are checked before any mail has passed the stripper, and the last
    // envelope is then the one sent in clear.
    for (const Case& c : {Case{"", false}, Case{"40", false}, Case{"4", true}}) {
        SCOPED_TRACE(c.clearTextAccounts);
        RegistryKey key(process->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("MAIL_CLEAR_TEXT_ACCOUNTS", c.clearTextAccounts);
        key.Close();
        // "sink" collects log lines and is not the SMTP sink. It is emptied so that the log check
        // below speaks of this case only.
        sink.lines.clear();
        const QString path = outgoing({{"SUBJECT", "Stripped"},
                                       {"FROM", "office@example.test"},
                                       {"TO", "anna@client.test"},
                                       {"BODYLINES", "1"},
                                       {"BODY0", "<p>Hello</p>"}});
        // A refusal shows as an exception, so the flag starts true and only the catch lowers it.
        bool sent = true;
        try {
            ServerSendMail(path, QString(), *db);
        } catch (const std::exception&) {
            sent = false;
        }
        EXPECT_EQ(sent, c.sent) << sink.lines.join('\n').toStdString();
        // What the client said, as the stripper saw it. The sink's own count could not show that a
        // refused send had already given away its subject or a login.
        const QByteArray said = servers->ClientBytesThroughStripper(servers->smtpPort);
        EXPECT_EQ(said.contains("Subject: Stripped"), c.sent);
        // Holds for the allowed case too: the setting lets the mail through without TLS, but not
        // the password.
        EXPECT_FALSE(said.contains("AUTH")) << "no login crosses in clear";
        // Counted from the start of the test, which works because only one of the three cases
        // sends.
        EXPECT_EQ(servers->SinkMessages().size(), sentBefore + (c.sent ? 1 : 0));
        EXPECT_EQ(sink.lines.join('\n').contains("mail account 4: may send through 127.0.0.1 without TLS"), c.sent);
        // The failed cases leave their file in RETRY; removing it lets the next case start with an
        // empty folder.
        QDir retry(dir.filePath("RESOURCES/MAILOUTBOX/RETRY"));
        for (const QString& name : retry.entryList(QDir::Files))
            QFile::remove(retry.filePath(name));
    }
    EXPECT_TRUE(servers->SinkEnvelopes().last().contains("\"tls\": false"));
}

TEST_F(MailSendTest, ScheduledMailGoesOutOnItsDayAtMostTheLimitPerPass)
{
    // Sets the limit for one pass to 5, below the seven mails that are due, so that the limit is
    // reached.
    useParameters({{"OV_MAIL_NUMSCHEDSEND", "5"}});
    // Dates are stored as days since 30 December 1899, so 1 January 1900 is 2. SCHED_DATE expects
    // this number.
    const int today = int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    // Seven due (one of them from a day already past), one for tomorrow.
    for (int i = 1; i <= 8; ++i) {
        // Mail 1 is three days late, 2 to 7 are due today and 8 is for tomorrow: seven due, one
        // not. The late one shows that a day on which no pass ran does not lose its mail.
        const int day = i == 1 ? today - 3 : (i == 8 ? today + 1 : today);
        // DRAFT_FLAG together with SCHED_FLAG stores the mail without sending it; the checks after
        // the loop confirm eight drafts and an untouched sink.
        ServerSendMail(outgoing({{"SUBJECT", QString("Scheduled %1").arg(i)},
                                 {"FROM", "office@example.test"},
                                 {"TO", "anna@client.test"},
                                 {"DRAFT_FLAG", "1"},
                                 {"SCHED_FLAG", "1"},
                                 {"SCHED_DATE", QString::number(day)},
                                 {"BODYLINES", "1"},
                                 {"BODY0", "x"}}),
                       QString(), *db);
    }
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_MAIL WHERE SCHEDULED_FLAG = '1' AND MFOLDER = 'Drafts'"), "8");
    EXPECT_EQ(servers->SinkMessages().size(), sentBefore);

    // Seven due mails at five a pass give 5, then 2, then 0. The rest waits for the next pass and
    // is not dropped, and no mail goes out twice.
    EXPECT_EQ(SendScheduledMails(*db), 5);
    EXPECT_EQ(SendScheduledMails(*db), 2);
    EXPECT_EQ(SendScheduledMails(*db), 0);
    EXPECT_EQ(servers->SinkMessages().size(), sentBefore + 7);
    // Sending clears SCHEDULED_FLAG, so only tomorrow's mail still has it and stays in Drafts.
    EXPECT_EQ(rowsOf("SELECT SUBJECT, MFOLDER FROM OV_MAIL WHERE SCHEDULED_FLAG = '1'"), "Scheduled 8:Drafts");
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_MAIL WHERE MFOLDER = 'Send Items' AND OUT_FLAG = '1'"), "7");
}

TEST_F(MailSendTest, AnUploadedMailGoesOnlyThroughTheUploadersAccountWithDocumentsHeMayRead)
{
    execute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (3, 'Anna', 'anna')");
    const QString hers = document("anna.pdf", "Anna's own");
    // The document was stored for user 1, so the rights it got are removed before user 3 is made
    // its only owner. Otherwise Maria could still read it and the refusals below would not happen.
    execute("DELETE FROM OV_DOC_PERM WHERE OV_DOC = :D", {hers});
    execute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (:D, 3, '1')", {hers});
    const QString mine = document("mine.pdf", "Maria's own");
    // The two flags are administrator and developer, in that order, and the last value is the user
    // id. Neither user here has a flag, so only ordinary rights count.
    const TSessionIdentity maria{QString(), "DEMO", "Maria", "maria", false, false, "1"};
    const TSessionIdentity nikos{QString(), "DEMO", "Nikos", "nikos", false, false, "2"};
    const auto mail = [&](const QString& attachment) {
        return outgoing({{"SUBJECT", "Upload"},
                         {"FROM", "office@example.test"},
                         {"TO", "anna@client.test"},
                         {"NUMATT", "1"},
                         {"ATT_ID0", attachment},
                         {"BODYLINES", "1"},
                         {"BODY0", "x"}});
    };
    const struct {
        const char* what;
        const TSessionIdentity* uploader;
        QString attachment;
        bool sent;
    } cases[] = {
        {"another user's account", &nikos, mine, false},
        {"a document the uploader may not read", &maria, hers, false},
        {"a picture the uploader may not read", &maria, QString(), false},
        {"his own account and document", &maria, mine, true},
    };
    for (const auto& c : cases) {
        QString path = mail(c.attachment);
        if (c.attachment.isEmpty())
            WriteIniValue(path, "OPTIONS", "BODY0", "<img src=\"doc://" + hers + "\"/>");
        // Taken for each case, so that the expected count does not depend on how many cases before
        // it sent.
        const qsizetype before = servers->SinkMessages().size();
        bool sent = true;
        try {
            SendUploadedMail(*db, path, QString(), c.uploader);
        } catch (const std::exception&) {
            sent = false;
        }
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_EQ(servers->SinkMessages().size(), before + (c.sent ? 1 : 0)) << c.what;
        // Each case writes to the same path, so a file that a refusal left behind must not reach
        // the next one. Removing a file that is already gone does no harm.
        QFile::remove(path);
    }
}

// Through his own account a user sends only as himself: every address of FROM (the
// envelope's and the header's) is a sender of an account of his, and a name shown beside
// it is his own or none; an administrator may send as anybody.
TEST_F(MailSendTest, AnUploadedMailIsSentOnlyFromTheUploadersOwnAddresses)
{
    const TSessionIdentity maria{QString(), "DEMO", "Maria", "maria", false, false, "1"};
    // The same user as Maria but with the developer flag, which gives no right to send under a
    // foreign address.
    const TSessionIdentity developer{QString(), "DEMO", "Maria", "maria", false, true, "1"};
    const TSessionIdentity administrator{QString(), "DEMO", "Admin", "admin", true, false, "7"};
    // Nikos shares the account through his position; user 3 holds neither it nor the position.
    const TSessionIdentity another{QString(), "DEMO", "Eve", "eve", false, false, "3"};
    const TSessionIdentity nikos{QString(), "DEMO", "Nikos", "nikos", false, false, "2"};
    // An accepted address keeps its spelling (OFFICE stays as written) but is compared without
    // regard to case, while a foreign name beside it gives way to the user's own. A group label is
    // dropped. One foreign address among several refuses the whole mail, in either order, and an
    // own address inside a quoted name does not count as the sender. An empty FROM is refused too.
    const struct {
        const TSessionIdentity* uploader;
        const char* from;
        const char* headerFrom;  // as received; empty: refused
    } cases[] = {
        {&maria, "office@example.test", "office@example.test"},
        {&maria, "Maria Sales <OFFICE@example.test>", "Maria <OFFICE@example.test>"},
        {&maria, "\"The CEO ceo@example.com\" <office@example.test>", "Maria <office@example.test>"},
        {&maria, "The CEO: <office@example.test>;", "office@example.test"},
        {&maria, "The Director <director@example.com>", ""},
        {&maria, "director@example.com", ""},
        {&maria, "office@example.test, director@example.com", ""},
        {&maria, "\"office@example.test\" <director@example.com>", ""},
        {&maria, "The Director <director@example.com>, <office@example.test>", ""},
        {&maria, "Board: director@example.com;", ""},
        {&maria, "", ""},
        {&developer, "The Director <director@example.com>", ""},
        {&another, "office@example.test", ""},  // the account is not hers
        {&nikos, "nikos <office@example.test>", "nikos <office@example.test>"},
        {&nikos, "The Director <director@example.com>", ""},
        {&administrator, "The Director <director@example.com>", "The Director <director@example.com>"},
        // the application's own scripts on the hosting instance
        {nullptr, "The Director <director@example.com>", "The Director <director@example.com>"},
    };
    for (const auto& c : cases) {
        // The null uploader has to be tested first, as the other branches read through the
        // pointer.
        SCOPED_TRACE(std::string(c.from) + " by "
                     + (!c.uploader               ? std::string("the hosting instance")
                        : c.uploader->isAdmin     ? "an administrator"
                        : c.uploader->isDeveloper ? "a developer"
                                                  : c.uploader->loginName.toStdString()));
        const QString path = outgoing(
            {{"SUBJECT", "As whom"}, {"FROM", c.from}, {"TO", "anna@client.test"}, {"BODYLINES", "1"}, {"BODY0", "x"}});
        const qsizetype before = servers->SinkMessages().size();
        // Looks at the first character: an empty expected header means that the send must be
        // refused.
        const bool expected = *c.headerFrom != 0;
        bool sent = true;
        try {
            SendUploadedMail(*db, path, QString(), c.uploader);
        } catch (const std::exception&) {
            sent = false;
        }
        EXPECT_EQ(sent, expected);
        // Fatal, because "last()" below would otherwise read the message of an earlier case and
        // compare the wrong one.
        ASSERT_EQ(servers->SinkMessages().size(), before + (expected ? 1 : 0));
        if (expected) {
            EXPECT_EQ(MimeMessage::Parse(servers->SinkMessages().last().toUtf8()).Header("From"), c.headerFrom);
            // The envelope carries the bare address, so it is compared apart from the header. It
            // is lowered because one case writes OFFICE. Each accepted case with "director" in its
            // FROM expects that address, the others the office's.
            EXPECT_EQ(QJsonDocument::fromJson(servers->SinkEnvelopes().last().toUtf8())["from"].toString().toLower(),
                      QString(c.from).contains("director") ? "director@example.com" : "office@example.test");
        }
        QFile::remove(path);
    }
}

// A scheduled mail goes out only as the user who stored it may send it on its day,
// whatever its kept file says by then: he stores it from his own address, then rewrites the
// kept file (his upload of the document's "MAIL.INI", which his edit right on it allows)
// before the pass sends it.
TEST_F(MailSendTest, AScheduledMailGoesOutOnlyAsTheUserWhoStoredItMaySendIt)
{
    // SendScheduledMails gets no session identity, unlike SendUploadedMail. What the owner may do
    // has to be known from the database, so the users and the administrator flag are given here as
    // rows.
    execute("ALTER TABLE OV_USER ADD COLUMN ISADMIN TEXT(1)");
    execute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, ISADMIN) VALUES (3, 'Anna', 'anna', '0')");
    execute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, ISADMIN) VALUES (7, 'Admin', 'admin', '1')");
    const QString hers = document("anna.pdf", "Anna's own");
    execute("DELETE FROM OV_DOC_PERM WHERE OV_DOC = :D", {hers});
    execute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER) VALUES (:D, 3, '1')", {hers});
    const TSessionIdentity maria{QString(), "DEMO", "Maria", "maria", false, false, "1"};
    const TSessionIdentity administrator{QString(), "DEMO", "Admin", "admin", true, false, "7"};
    const int today = int(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    // "rewritten" holds only the keys changed after the mail was stored; the rest of the kept file
    // stays as it was. An empty list is the control case: storing the file again without a change
    // must not stop the mail.
    const struct {
        const char* what;
        const TSessionIdentity* owner;
        QList<QPair<QString, QString>> rewritten;
        const char* headerFrom;  // as received; empty: nothing is sent
        const char* envelopeFrom;
    } cases[] = {
        {"another's address", &maria, {{"FROM", "ceo@example.com"}}, "", ""},
        {"another's name beside her address",
         &maria,
         {{"FROM", "\"The CEO ceo@example.com\" <office@example.test>"}},
         "Maria <office@example.test>",
         "office@example.test"},
        {"a document she may not read", &maria, {{"NUMATT", "1"}, {"ATT_ID0", hers}}, "", ""},
        {"her own address as it was", &maria, {}, "office@example.test", "office@example.test"},
        {"anybody, by an administrator",
         &administrator,
         {{"FROM", "The Director <director@example.com>"}},
         "The Director <director@example.com>",
         "director@example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same acceptable mail, sent from the office address and due
        // today, so that only the later rewriting can make the difference.
        const QString draft = dir.filePath("RESOURCES/MAILDRAFT/MailOut_4.INI");
        QDir().mkpath(QFileInfo(draft).path());
        for (const auto& [key, value] : QList<QPair<QString, QString>>{{"SUBJECT", "Later"},
                                                                       {"FROM", "office@example.test"},
                                                                       {"TO", "anna@client.test"},
                                                                       {"DRAFT_FLAG", "1"},
                                                                       {"SCHED_FLAG", "1"},
                                                                       {"SCHED_DATE", QString::number(today)},
                                                                       {"BODYLINES", "1"},
                                                                       {"BODY0", "x"}})
            WriteIniValue(draft, "OPTIONS", key, value);
        const QString mail = SendUploadedMail(*db, draft, QString(), c.owner);
        // Checks the ground the test stands on: the owner may edit the stored mail, so rewriting
        // its file is something he can really do.
        ASSERT_EQ(DocumentAccessRefusal(*db, mail, *c.owner, DocumentAccess::Edit), "");
        const QString kept = dir.filePath("DOCS/OrvoDocuments/DOC" + mail + "/MAIL.INI");
        const QString rewritten = dir.filePath("rewritten.INI");
        // QFile::copy does not overwrite, so the copy from the case before has to go first.
        QFile::remove(rewritten);
        ASSERT_TRUE(QFile::copy(kept, rewritten));
        for (const auto& [key, value] : c.rewritten)
            WriteIniValue(rewritten, "OPTIONS", key, value);
        QFile file(rewritten);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Given the mail's document id, this replaces the kept "MAIL.INI" of that document, as an
        // upload by the owner would.
        StoreDocumentFile(*db, "MAIL.INI", mail, file.readAll(), QString());

        const qsizetype before = servers->SinkMessages().size();
        const bool sent = *c.headerFrom != 0;
        // The rights are judged by what the file says now. A foreign address or an unreadable
        // document gives 0, while a foreign name beside her own address is replaced by hers and
        // the mail still goes.
        EXPECT_EQ(SendScheduledMails(*db), sent ? 1 : 0) << sink.lines.join('\n').toStdString();
        ASSERT_EQ(servers->SinkMessages().size(), before + (sent ? 1 : 0));
        // A sent mail loses its flag; a refused one stays scheduled and is not recorded as sent.
        EXPECT_EQ(value("SELECT SCHEDULED_FLAG FROM OV_MAIL WHERE OV_DOC = :D", {mail}), sent ? "" : "1");
        if (sent) {
            EXPECT_EQ(MimeMessage::Parse(servers->SinkMessages().last().toUtf8()).Header("From"), c.headerFrom);
            EXPECT_EQ(QJsonDocument::fromJson(servers->SinkEnvelopes().last().toUtf8())["from"].toString(),
                      c.envelopeFrom);
        }
        // A refused mail is still due and would be tried again in the next case's pass. Clearing
        // the flag keeps each pass to the one mail of its case.
        execute("UPDATE OV_MAIL SET SCHEDULED_FLAG = ''");
    }
}

// What a peer on the path sends in clear text behind the SMTP server's go-ahead to STARTTLS
// ends the send before the handshake: the server gets nothing, the mail waits.
TEST_F(MailSendTest, ClearTextBehindTheStartTlsGoAheadEndsTheSend)
{
    // The second argument is the clear text placed behind the go-ahead. Bytes read before the
    // handshake and kept would later pass for the server's answer from inside the encrypted
    // session, so the send has to stop there.
    const int injector = servers->InjectAfterStartTls(servers->smtpPort, "250 OK\r\n");
    ASSERT_GT(injector, 0) << "the injecting peer did not start";
    execute("UPDATE OV_MAIL_POP3 SET SMTP_PORT = :P", {QString::number(injector)});
    const QString path = outgoing({{"SUBJECT", "Injected"},
                                   {"FROM", "office@example.test"},
                                   {"TO", "anna@client.test"},
                                   {"BODYLINES", "1"},
                                   {"BODY0", "x"}});
    EXPECT_ANY_THROW(ServerSendMail(path, QString(), *db));
    EXPECT_EQ(servers->SinkMessages().size(), sentBefore);
    // As with any other failed send, the mail shows once in the Outbox.
    EXPECT_EQ(rowsOf("SELECT MFOLDER, SUBJECT FROM OV_MAIL"), "Outbox:Injected");
}

TEST_F(MailSendTest, QueuedCampaignMailGoesOnThePassFromItsStoredValuesAndTheQueueEmpties)
{
    // The stored-values layout: mode, recipient, sender, subject, process, flags, day,
    // template, then the further values. The second row's sender has no account.
    execute("INSERT INTO OV_MAIL_BUFFER (PARAM1, PARAM2, PARAM3, PARAM4, PARAM5, PARAM6, PARAM7, PARAM8, PARAM9) "
            "VALUES ('after_receiving', 'anna@client.test', 'office@example.test', 'Spring offer', '12', '0', '0', "
            "'', '')");
    execute("INSERT INTO OV_MAIL_BUFFER (PARAM1, PARAM2, PARAM3, PARAM4) VALUES ('after_receiving', "
            "'bob@client.test', 'nobody@example.test', 'Lost')");
    // Counts the mails sent, not the rows handled: two rows were queued and one went out.
    EXPECT_EQ(ProcessMailBuffer(*db, nullptr), 1);
    const QStringList sent = servers->SinkMessages().mid(sentBefore);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(MimeMessage::Parse(sent[0].toUtf8()).Subject(), "Spring offer");
    EXPECT_TRUE(servers->SinkEnvelopes().mid(sentBefore).value(0).contains("anna@client.test"));
    // The 12 comes from PARAM5. There is one row only, so the mail without an account left nothing
    // in OV_MAIL.
    EXPECT_EQ(rowsOf("SELECT SUBJECT, OUT_FLAG, OV_PROCESS FROM OV_MAIL"), "Spring offer:1:12");
    // Both rows are gone, the unsendable one too, so it is not tried again on each later pass.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_MAIL_BUFFER"), "0");
}

TEST_F(MailSendTest, AStoredDraftIsDescribedForTheClientThatOpensIt)
{
    const QString offer = document("offer.pdf", "%PDF-1.4 offer");
    // The attachment's name is given with a folder of the client's machine, to see what the
    // description makes of it.
    const QString path = outgoing({{"SUBJECT", "Later"},
                                   {"FROM", "office@example.test"},
                                   {"TO", "anna@client.test;bob@client.test"},
                                   {"PROCESS", "12"},
                                   {"DRAFT_FLAG", "1"},
                                   {"NUMATT", "1"},
                                   {"ATT_NAME0", "C:\\Offers\\offer.pdf"},
                                   {"ATT_ID0", offer},
                                   {"BODYLINES", "2"},
                                   {"BODY0", "<p>Dear Anna,</p>"},
                                   {"BODY1", "<p>the offer</p>"}});
    const QString mailDocument = ServerSendMail(path, QString(), *db);
    // The description is read with the same OPTIONS keys the outgoing file uses, so the client
    // gets a draft back in the form it sent it.
    const QString description = StoredMailIni(*db, mailDocument);
    const auto option = [&](const char* key) { return ReadIniValue(description, "OPTIONS", key); };
    EXPECT_EQ(option("FROM"), "office@example.test");
    EXPECT_EQ(option("TO"), "anna@client.test;bob@client.test");
    EXPECT_EQ(option("SUBJECT"), "Later");
    EXPECT_EQ(option("PROCESS"), "12");
    // No day was given, and the description says 0 instead of leaving the value empty.
    EXPECT_EQ(option("SCHED_DATE"), "0");
    EXPECT_EQ(option("NUMATT"), "1");
    // Only the file name comes back, without the client's folder, and the id below still names the
    // same stored document.
    EXPECT_EQ(option("ATT_NAME0"), "offer.pdf");
    EXPECT_EQ(option("ATT_ID0"), offer);
    EXPECT_TRUE(option("BODY0").contains("Dear Anna,")) << option("BODY0").toStdString();
    EXPECT_GE(option("TEXTBODYLINES").toInt(), 0);
    // An id that belongs to no mail is an error and does not give an empty description.
    EXPECT_ANY_THROW(StoredMailIni(*db, "999"));
}

}  // namespace
}  // namespace zentra::test
