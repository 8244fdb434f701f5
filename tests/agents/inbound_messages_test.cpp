// Answers from outside on a hosting instance over a SQLite file: received SMS lines that
// finish the job waiting for them and wake its agent (through a simulated gateway, and
// through the gateway's file that the server agent's action and the scheduler's tick
// read), and response files of every kind, hostile ones among them, in a drop folder,
// whose fillers may put links where the server keeps what it takes.

#include "tests/agents/collecting_log.h"
#include "tests/agents/workflow_world.h"

#include "core/users/server_accounts.h"
#include "messaging/inbound_folder.h"
#include "messaging/inbound_messages.h"
#include "messaging/inbound_sources.h"
#include "scheduling/scheduler_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

const QString kFlow = QStringLiteral("start_bpm_activity \"Approve\"\n"
                                     "start_bpm_activity \"Ship\"\n"
                                     "start_action\n"
                                     "callwait bpm_assign_job(\"Approve\", \"maria\", \"\")\n"
                                     "callwait bpm_assign_job(\"Ship\", \"admin\", \"\")\n"
                                     "end_action");

// The gateway as tests drive it: lines received stay until acknowledged.
class SimulatedSmsGateway final : public InboundSmsSource {
public:
    QStringList pending;
    QStringList Receive() override { return pending; }
    void Acknowledge() override { pending.clear(); }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class Inbound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        SetLogSink(&log);
        world->definePrototype(QStringLiteral("FLOW"), kFlow);
        for (const char* id : {"ZEN1", "ZEN2"}) {
            TSmsSenderID sender;
            sender.SenderId = QString::fromLatin1(id);
            accounts().Sms.SenderIds << sender;
        }
    }
    void TearDown() override { ClearLogSink(&log); }

    ServerAccounts& accounts() { return world->application->State<ServerAccounts>(); }

    // A new FLOW instance waiting on its "Approve" job.
    void startFlow()
    {
        world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT"});
        ASSERT_EQ(world->value("SELECT FINISHED FROM OV_STEP WHERE STEP_CODE = 'Approve'"), "0");
    }

    // The job of `stepCode` now waits for an answer to the SMS it sent from `senderId`, as
    // the start-up binds the identities of open steps.
    void bind(const QString& senderId, const QString& stepCode)
    {
        world->execute("UPDATE OV_STEP SET SMSID = :I WHERE STEP_CODE = :C", {senderId, stepCode});
        QList<QHash<QString, QString>> rows;
        for (const ServiceRow& row : world->rows(
                 "SELECT OV_STEP.OV_STEP, OV_STEP.STEP_ID, OV_STEP.UNAME, OV_STEP.SMSID, OV_PROCESS.OV_PROCESS, "
                 "OV_PROCESS.AGENT_NAME, OV_PROCESS.AGENT_ID FROM OV_STEP INNER JOIN OV_PROCESS ON "
                 "OV_STEP.OV_PROCESS = OV_PROCESS.OV_PROCESS WHERE OV_STEP.STEP_CODE = :C",
                 {stepCode}))
            rows << row;
        BindSmsSenderIds(accounts().Sms, rows);
    }

    QString stepState(const QString& code)
    {
        return world->value("SELECT FINISHED FROM OV_STEP WHERE STEP_CODE = :C", {code});
    }

    QString resources() const { return dir.filePath("RESOURCES"); }
    QString dropFolder() const { return dir.filePath("RESOURCES/INBOUND"); }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
    CollectingLog log;
};

TEST_F(Inbound, ReceivedLinesWakeOnlyTheJobWaitingOnTheirSenderId)
{
    startFlow();
    bind("ZEN1", "Approve");
    SimulatedSmsGateway gateway;
    const struct {
        const char* what;
        QStringList lines;
        int woken;
        const char* approve;  // FINISHED of the job
        const char* steps;    // steps of the process
    } cases[] = {
        {"no sender id field", {"+306900000\tyes"}, 0, "0", "1"},
        {"an identity no job waits on", {"+306900000\t2026-03-04\t10:00\tyes\tZEN2"}, 0, "0", "1"},
        {"an unknown identity", {"+306900000\t2026-03-04\t10:00\tyes\tNOPE"}, 0, "0", "1"},
        {"bytes that are no text", {QString::fromLatin1("\x01\x02\t\t\t\t\xff\x7f")}, 0, "0", "1"},
        {"the answer", {"+306900000\t2026-03-04\t10:00\tyes\tZEN1"}, 1, "1", "2"},
        {"the same answer twice more", {"a\tb\tc\td\tZEN1", "a\tb\tc\td\t ZEN1 "}, 0, "1", "2"},
    };
    for (const auto& c : cases) {
        gateway.pending = c.lines;
        EXPECT_EQ(GetInboundSmses(*world->session, world->session->SessionKey, gateway), c.woken) << c.what;
        EXPECT_TRUE(gateway.pending.isEmpty()) << c.what;
        EXPECT_EQ(stepState("Approve"), c.approve) << c.what;
        EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), c.steps) << c.what;
    }
    // Woken, the agent finished the job for its user and went on to its next one.
    EXPECT_EQ(world->value("SELECT UNAME FROM OV_STEP WHERE STEP_CODE = 'Approve'"), "maria");
    EXPECT_EQ(world->value("SELECT UNAME || '/' || FINISHED FROM OV_STEP WHERE STEP_CODE = 'Ship'"), "admin/0");
    EXPECT_FALSE(accounts().Sms.SenderIds[0].InUse);
}

TEST_F(Inbound, TheGatewaysFileIsReadOnceSoAnOldAnswerNeverFinishesTheNextJob)
{
    startFlow();
    bind("ZEN1", "Approve");
    const QString dropped = resources() + "/_inbound_smses.txt";
    writeFile(dropped, "+306900000\t2026-03-04\t10:00\tyes\tZEN1\r\n");
    world->serverAction("get_inbound_smses", {});
    EXPECT_EQ(stepState("Approve"), "1");
    EXPECT_FALSE(QFile::exists(dropped));
    EXPECT_EQ(QDir(dropFolder()).entryList({"sms-*.txt"}, QDir::Files).size(), 1);

    // The identity now serves the next job; the answer to the first is not read again.
    bind("ZEN1", "Ship");
    world->serverAction("get_inbound_smses", {});
    EXPECT_EQ(stepState("Ship"), "0");

    writeFile(dropped, "+306900000\t2026-03-05\t09:00\tshipped\tZEN1\r\n");
    world->serverAction("get_inbound_smses", {});
    EXPECT_EQ(stepState("Ship"), "1");
    EXPECT_EQ(world->value("SELECT FINISHED FROM OV_PROCESS"), "1");
}

TEST_F(Inbound, ATakenFileThatWasNotAcknowledgedIsReceivedAgainFirst)
{
    SmsDropFile source(resources());
    writeFile(resources() + "/_inbound_smses.txt", "first\n");
    EXPECT_EQ(source.Receive(), QStringList{"first"});
    // The server stopped before acknowledging; meanwhile the gateway started a new file.
    writeFile(resources() + "/_inbound_smses.txt", "second\n");
    EXPECT_EQ(source.Receive(), QStringList{"first"});
    source.Acknowledge();
    EXPECT_EQ(source.Receive(), QStringList{"second"});
    source.Acknowledge();
    EXPECT_TRUE(source.Receive().isEmpty());
}

// Whoever can write the drop folder plants a link where the server keeps the SMS file it
// takes over, or puts one in the gateway's place: the secret it points to is never read
// into the log, and stays as it was.
TEST_F(Inbound, ALinkInThePlaceOfTheSmsFileIsNeverFollowed)
{
    const QString secret = dir.filePath("secret.txt");
    const struct {
        const char* what;
        QString link;
    } cases[] = {
        {"the taken file", dropFolder() + "/_inbound_smses.taken"},
        {"the gateway's file", resources() + "/_inbound_smses.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(secret, "the first line of the secret\n");
        ASSERT_TRUE(QDir().mkpath(dropFolder()));
        ASSERT_TRUE(QFile::link(secret, c.link));
        world->serverAction("get_inbound_smses", {});
        EXPECT_FALSE(log.text().contains("first line of the secret")) << log.text().toStdString();
        QFile kept(secret);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "the first line of the secret\n");
        EXPECT_TRUE(QDir(dropFolder()).entryList({"sms-*.txt"}, QDir::Files).isEmpty());
        QFile::remove(c.link);
    }
}

class ResponseFiles : public Inbound {
protected:
    void SetUp() override
    {
        Inbound::SetUp();
        ASSERT_TRUE(QDir().mkpath(dropFolder()));
        for (int i = 0; i < 3; ++i)
            world->execute("INSERT INTO OV_CAL_USER (OV_CAL, CONFIRMED, PROPOSE) VALUES (1, '', '')");
        world->execute("INSERT INTO OV_CONTACT (DISP_NAME, MAIL) VALUES ('Ann', 'ann@example.com')");
        ann = world->value("SELECT OV_CONTACT FROM OV_CONTACT");
    }

    void drop(const QString& name, const QByteArray& bytes) { writeFile(dropFolder() + "/" + name, bytes); }

    QStringList events()
    {
        QStringList list;
        for (const ServiceRow& row :
             world->rows("SELECT OV_CONTACT, ETYPE, ECOMM, EDATE FROM OV_CONT_EVENT ORDER BY OV_CONT_EVENT"))
            list << row.value("OV_CONTACT") + "|" + row.value("ETYPE") + "|" + row.value("ECOMM");
        return list;
    }

    QStringList left(const QString& sub = {}) { return QDir(dropFolder() + sub).entryList(QDir::Files, QDir::Name); }

    QString ann;
};

TEST_F(ResponseFiles, EachKindHasItsEffectAndWhatCannotBeUsedIsSetAside)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool applied;  // else set aside, or never listed
    } files[] = {
        {"a-accepted.zen",
         "[VALUES]\r\nrecname=confirminvitation\r\nrecid=1\r\naccept=accepted\r\npropose=Tue 10:00\r\n", true},
        {"b-declined.zen", "[VALUES]\nrecname=confirminvitation\nrecid=2\naccept=maybe\n", true},
        {"c-contact.zen", "[VALUES]\nrecname=setcontactinfo\nrecid=ann@example.com\nname=Ann B\ntelephone=555 12\n",
         true},
        {"d-twice.zen",
         "[VALUES]\nrecname=setcontactinfo\n?recname=setcontactinfo\nrecid=ann@example.com\nname=Ann\ntelephone=1\n",
         true},
        // A name with "mail." is a link click whatever else the file says.
        {"e-mail.click.zen",
         "[VALUES]\nrecname=confirminvitation\nrecid=3\naccept=accepted\n[MAILVALUES]\nMAIL=ann@example.com\n"
         "HREF=https://example.com/offer\n",
         true},
        // Texts from outside stay values: the quote is part of the address looked up.
        {"f-quote.zen", "[VALUES]\nrecname=setcontactinfo\nrecid=x' OR '1'='1\nname=Eve\ntelephone=0\n", true},
        {"g-injection.zen", "[VALUES]\nrecname=confirminvitation\nrecid=1) OR (1=1\naccept=accepted\n", false},
        {"h-binary.zen", QByteArray("[VALUES]\nrecname=setcontactinfo\n") + QByteArray(3, '\0') + "recid=1\n", false},
        {"i-huge.zen",
         "[VALUES]\nrecname=setcontactinfo\nrecid=ann@example.com\nname=" + QByteArray(kMaxInboundFileBytes, 'x')
             + "\n",
         false},
        // A line of a contact the chat invited, never of the user the file names.
        {"j-chat.zen", "[VALUES]\nrecname=chatting\nrecid=1\nuserid=1\ncontactid=1\nurgent=1\nsubtext=hi\n", true},
        {"j-stranger.zen", "[VALUES]\nrecname=chatting\nrecid=1\ncontactid=7\nurgent=0\nsubtext=let me in\n", false},
        {"k-unknown.zen", "[VALUES]\nrecname=formatdisk\n", false},
        {"l-truncated.zen", "[VALU", false},
        {"m-mail.nothing.zen", "[MAILVALUES]\nHREF=https://example.com\n", false},
        {"n-notes.txt", "[VALUES]\nrecname=confirminvitation\nrecid=3\naccept=accepted\n", false},
    };
    world->execute("INSERT INTO OV_CHAT (CSUBJECT, COWNER) VALUES ('Offer', 'admin')");
    world->execute("INSERT INTO OV_CHAT_USER (OV_CHAT, OV_CONTACT) VALUES (1, :K)", {ann});
    ASSERT_EQ(ann, "1");
    for (const auto& f : files)
        drop(f.name, f.bytes);
    // A link leading out of the folder is never read.
    QFile::link(dir.filePath("DEMO.sqlite"), dropFolder() + "/o-link.zen");

    world->serverAction("get_inbound_mails", {});

    EXPECT_EQ(world->value("SELECT CONFIRMED || '/' || PROPOSE FROM OV_CAL_USER WHERE OV_CAL_USER = 1"), "1/Tue 10:00");
    EXPECT_EQ(world->value("SELECT CONFIRMED FROM OV_CAL_USER WHERE OV_CAL_USER = 2"), "0");
    EXPECT_EQ(world->value("SELECT CONFIRMED FROM OV_CAL_USER WHERE OV_CAL_USER = 3"), "");
    EXPECT_EQ(events(),
              (QStringList{ann + "|GOT_CONTACT_INFO|Ann B, 555 12", ann + "|GOT_CONTACT_INFO|Ann, 1",
                           ann + "|GOT_CONTACT_INFO|Ann, 1", ann + "|MAIL_LINK_CLICKED|https://example.com/offer",
                           "|GOT_CONTACT_INFO|Eve, 0"}));
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_CONT_EVENT WHERE EDATE IS NULL OR ETIME IS NULL"), "0");

    // Applied files are gone, the others set aside; only what was never a response file stays.
    EXPECT_EQ(left(), QStringList{"n-notes.txt"});
    const QStringList aside = left("/rejected");
    for (const auto& f : files) {
        const QString name = QString::fromLatin1(f.name);
        if (name.endsWith(".zen")) {
            EXPECT_EQ(aside.contains(name), !f.applied) << f.name;
        }
    }
    EXPECT_EQ(aside.size(), 8);  // seven files and the link
    EXPECT_TRUE(QFile::exists(dir.filePath("DEMO.sqlite")));
    EXPECT_TRUE(log.text().contains("i-huge.zen is set aside: it is longer than"));
    EXPECT_TRUE(log.text().contains("j-stranger.zen is set aside: contact 7 takes no part in chat 1"));
    EXPECT_EQ(
        world->value("SELECT OV_CHAT || '|' || COALESCE(OV_USER, '') || '|' || OV_CONTACT || '|' || ETEXT || '|' || "
                     "OPEN_FLAG FROM OV_CHAT_ENTRY"),
        "1||1|hi|1");
    // The local copies of what was read.
    EXPECT_TRUE(QFile::exists(resources() + "/INBOUND/read/a-accepted.zen"));
}

// Links in the places of the folders the server keeps in the drop folder, both leading
// to the pages' templates: no copy and no set-aside lands there.
TEST_F(ResponseFiles, LinksInThePlacesOfTheServersFoldersAreNeverFollowed)
{
    const QString html = resources() + "/HTML";
    ASSERT_TRUE(QDir().mkpath(html));
    ASSERT_TRUE(QFile::link(html, dropFolder() + "/read"));
    ASSERT_TRUE(QFile::link(html, dropFolder() + "/rejected"));
    drop("a-page.zen", QByteArray("<?zcode\ncall message(\"planted\")\n?>\n") + '\0');  // set aside: no text
    drop("mail.b.zen", "[MAILVALUES]\nMAIL=ann@example.com\nHREF=https://example.com/b\n");
    world->serverAction("get_inbound_mails", {});
    EXPECT_TRUE(QDir(html).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Nothing was lost either: both wait where they were dropped.
    EXPECT_EQ(left(), (QStringList{"a-page.zen", "mail.b.zen"}));
    EXPECT_TRUE(log.text().contains("a-page.zen could not be set aside")) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("no local copy of mail.b.zen")) << log.text().toStdString();
}

TEST_F(ResponseFiles, APollReadsAHundredFilesAndTheRestWaitForTheNext)
{
    for (int i = 0; i < 105; ++i)
        drop(QStringLiteral("c%1.zen").arg(i, 3, 10, QLatin1Char('0')),
             "[VALUES]\nrecname=setcontactinfo\nrecid=ann@example.com\nname=Ann\ntelephone=" + QByteArray::number(i)
                 + "\n");
    LocalResponseFolder folder(dropFolder());
    EXPECT_EQ(GetInboundMails(*world->session, QString(), folder), 100);
    EXPECT_EQ(left(), (QStringList{"c100.zen", "c101.zen", "c102.zen", "c103.zen", "c104.zen"}));
    EXPECT_EQ(GetInboundMails(*world->session, QString(), folder), 5);
    EXPECT_TRUE(left().isEmpty());
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_CONT_EVENT"), "105");
}

// The drop folder of a server that cannot delete what it read.
class UndeletableFolder final : public ResponseFileStore {
public:
    explicit UndeletableFolder(const QString& path) : inner(path) {}
    QStringList List(int limit) override { return inner.List(limit); }
    std::optional<QByteArray> Read(const QString& name, qint64 max, bool& tooLarge) override
    {
        return inner.Read(name, max, tooLarge);
    }
    bool Remove(const QString&) override { return false; }
    bool SetAside(const QString& name) override { return inner.SetAside(name); }
    LocalResponseFolder inner;
};

TEST_F(ResponseFiles, AFileThatCannotBeDeletedIsLoggedAndReadAgainAtTheNextPoll)
{
    drop("mail.1.zen", "[MAILVALUES]\nMAIL=ann@example.com\nHREF=https://example.com/a\n");
    UndeletableFolder folder(dropFolder());
    EXPECT_EQ(GetInboundMails(*world->session, QString(), folder), 1);
    EXPECT_TRUE(log.text().contains("FtpDeleteFile failed on file mail.1.zen"));
    EXPECT_EQ(GetInboundMails(*world->session, QString(), folder), 1);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_CONT_EVENT WHERE ETYPE = 'MAIL_LINK_CLICKED'"), "2");
}

TEST_F(ResponseFiles, ADatabaseErrorRollsBackItsFileAndLeavesItForTheNextPoll)
{
    drop("a.zen", "[VALUES]\nrecname=confirminvitation\nrecid=1\naccept=accepted\n");
    drop("b.zen", "[VALUES]\nrecname=setcontactinfo\nrecid=ann@example.com\nname=Ann\ntelephone=1\n");
    world->execute("DROP TABLE OV_CONT_EVENT");
    LocalResponseFolder folder(dropFolder());
    EXPECT_ANY_THROW(GetInboundMails(*world->session, QString(), folder));
    EXPECT_EQ(world->value("SELECT CONFIRMED FROM OV_CAL_USER WHERE OV_CAL_USER = 1"), "1");  // a.zen committed
    EXPECT_EQ(left(), QStringList{"b.zen"});
    EXPECT_TRUE(left("/rejected").isEmpty());

    // Through the server agent the failure is reported, never answered as done.
    const QStringList reply = world->serverAction("get_inbound_mails", {});
    EXPECT_TRUE(log.text().contains(" ERROR get_inbound_mails ")) << log.text().toStdString();
    Q_UNUSED(reply);

    world->execute("CREATE TABLE OV_CONT_EVENT (OV_CONT_EVENT COUNTER PRIMARY KEY, OV_CONTACT INTEGER, EDATE DATETIME, "
                   "ETIME DATETIME, ETYPE TEXT(40), ECOMM MEMO)");
    EXPECT_EQ(GetInboundMails(*world->session, QString(), folder), 1);
    EXPECT_TRUE(left().isEmpty());
}

TEST_F(ResponseFiles, TheSchedulersTickReadsBothAndARemoteFtpServerIsNotGuessedAt)
{
    startFlow();
    bind("ZEN1", "Approve");
    writeFile(resources() + "/_inbound_smses.txt", "+306900000\t2026-03-04\t10:00\tyes\tZEN1\n");
    drop("mail.x.zen", "[MAILVALUES]\nMAIL=ann@example.com\nHREF=https://example.com/x\n");
    ServerRunScheduler(*world->session, world->session->SessionKey);
    EXPECT_EQ(stepState("Approve"), "1");
    EXPECT_EQ(events(), QStringList{ann + "|MAIL_LINK_CLICKED|https://example.com/x"});

    // A folder the registry names, under the resource folder.
    accounts().Ftp.Folder = "answers";
    ASSERT_TRUE(QDir().mkpath(resources() + "/answers"));
    writeFile(resources() + "/answers/mail.y.zen", "[MAILVALUES]\nMAIL=ann@example.com\nHREF=https://example.com/y\n");
    ServerRunScheduler(*world->session, world->session->SessionKey);
    EXPECT_EQ(events().size(), 2);

    accounts().Ftp.Host = "ftp.example.com";
    writeFile(resources() + "/answers/mail.z.zen", "[MAILVALUES]\nMAIL=ann@example.com\nHREF=https://example.com/z\n");
    ServerRunScheduler(*world->session, world->session->SessionKey);
    EXPECT_EQ(events().size(), 2);
    EXPECT_TRUE(log.text().contains("the FTP server ftp.example.com cannot be reached"));
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

// The size bound at its exact value: a file of that many bytes is read, one more is set aside.
TEST_F(ResponseFiles, AFileOfTheBoundsSizeIsReadAndOneByteMoreIsSetAside)
{
    const auto sized = [](const QByteArray& telephone, qint64 size) {
        QByteArray bytes =
            "[VALUES]\nrecname=setcontactinfo\nrecid=ann@example.com\nname=Ann\ntelephone=" + telephone + "\npad=";
        bytes += QByteArray(size - bytes.size() - 1, 'x') + "\n";
        return bytes;
    };
    drop("a-exact.zen", sized("1", kMaxInboundFileBytes));
    drop("b-over.zen", sized("2", kMaxInboundFileBytes + 1));
    ASSERT_EQ(QFileInfo(dropFolder() + "/a-exact.zen").size(), kMaxInboundFileBytes);
    world->serverAction("get_inbound_mails", {});
    EXPECT_EQ(events(), QStringList{ann + "|GOT_CONTACT_INFO|Ann, 1"});
    EXPECT_EQ(left("/rejected"), QStringList{"b-over.zen"});
    EXPECT_TRUE(left().isEmpty());
}

// What is set aside keeps whatever was set aside before under the same name.
TEST_F(ResponseFiles, ASetAsideFileNeverReplacesAnEarlierOne)
{
    for (const char* text : {"first", "second", "third"}) {
        drop("bad.zen", QByteArray("[VALUES]\nrecname=formatdisk\n; ") + text + "\n");
        world->serverAction("get_inbound_mails", {});
    }
    EXPECT_EQ(left("/rejected"), (QStringList{"bad-1.zen", "bad-2.zen", "bad.zen"}));
    QStringList kept;
    for (const QString& name : left("/rejected")) {
        QFile file(dropFolder() + "/rejected/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        kept << QString::fromLatin1(file.readAll()).section("; ", 1).trimmed();
    }
    EXPECT_EQ(kept, (QStringList{"second", "third", "first"}));
}

// A file that would have its effect is set aside as a whole when it holds a NUL byte or
// names no invitation a key could: 0 and negative keys are no keys.
TEST_F(ResponseFiles, NulBytesAndKeysBelowOneSetTheFileAside)
{
    const QByteArray accept = "[VALUES]\nrecname=confirminvitation\naccept=accepted\n";
    drop("a-nul.zen", accept + "recid=1\n" + QByteArray(1, '\0'));
    drop("b-zero.zen", accept + "recid=0\n");
    drop("c-negative.zen", accept + "recid=-2\n");
    drop("d-good.zen", accept + "recid=3\n");
    world->serverAction("get_inbound_mails", {});
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_CAL_USER WHERE CONFIRMED = '1'"), "1");
    EXPECT_EQ(world->value("SELECT CONFIRMED FROM OV_CAL_USER WHERE OV_CAL_USER = 3"), "1");
    EXPECT_EQ(left("/rejected"), (QStringList{"a-nul.zen", "b-zero.zen", "c-negative.zen"}));
    EXPECT_TRUE(log.text().contains("a-nul.zen is set aside: it is not a text")) << log.text().toStdString();
}

// A link in the drop folder to a response file outside it is never read as one: it is set
// aside, and the file it names keeps its place and has no effect.
TEST_F(ResponseFiles, ALinkToAResponseFileOutsideIsSetAsideUnread)
{
    const QString outside = dir.filePath("outside.zen");
    writeFile(outside, "[VALUES]\nrecname=confirminvitation\nrecid=3\naccept=accepted\n");
    ASSERT_TRUE(QFile::link(outside, dropFolder() + "/a-link.zen"));
    drop("b-good.zen", "[VALUES]\nrecname=confirminvitation\nrecid=2\naccept=accepted\n");
    world->serverAction("get_inbound_mails", {});
    EXPECT_EQ(world->value("SELECT CONFIRMED FROM OV_CAL_USER WHERE OV_CAL_USER = 3"), "");
    EXPECT_EQ(world->value("SELECT CONFIRMED FROM OV_CAL_USER WHERE OV_CAL_USER = 2"), "1");
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(left().isEmpty());
    const QStringList aside = QDir(dropFolder() + "/rejected").entryList(QDir::Files | QDir::System);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QFileInfo(dropFolder() + "/rejected/" + aside.first()).isSymLink());
}

// The folder handle never follows a link in the place of a file or a folder.
TEST(InboundFolder, ALinkIsNeitherReadNorWrittenThrough)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("secret.txt");
    writeFile(target, "secret");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("drop")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("elsewhere")));
    ASSERT_TRUE(QFile::link(target, dir.filePath("drop/file.zen")));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("drop/sub")));
    const TInboundFolder drop = TInboundFolder::Open(dir.filePath("drop"));
    ASSERT_TRUE(drop.IsOpen());
    EXPECT_TRUE(drop.Holds("file.zen"));
    EXPECT_FALSE(drop.HoldsFile("file.zen"));
    EXPECT_FALSE(drop.Read("file.zen", 100).has_value());
    EXPECT_FALSE(drop.Sub("sub", true).IsOpen());
    EXPECT_TRUE(drop.Write("file.zen", "mine"));
    EXPECT_FALSE(QFileInfo(dir.filePath("drop/file.zen")).isSymLink());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "secret");
    // The bound reads one byte past it, so that a longer file shows.
    EXPECT_EQ(drop.Read("file.zen", 4), QByteArray("mine"));
    EXPECT_EQ(drop.Read("file.zen", 3), QByteArray("mine"));
    EXPECT_EQ(drop.Read("file.zen", 2), QByteArray("min"));
}

// An entry name with a folder part or a step out of the folder reaches nothing: not read,
// written, removed, moved or opened, inside the drop folder or beside it.
TEST(InboundFolder, NamesWithAFolderPartOrAStepOutReachNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("drop/sub")));
    writeFile(dir.filePath("beside.zen"), "beside");
    writeFile(dir.filePath("drop/sub/inner.zen"), "inner");
    writeFile(dir.filePath("drop/plain.zen"), "plain");
    const TInboundFolder drop = TInboundFolder::Open(dir.filePath("drop"));
    ASSERT_TRUE(drop.IsOpen());
    for (const char* name : {"../beside.zen", "sub/inner.zen", "./plain.zen", "..", ".", "", "/tmp"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(drop.Holds(name));
        EXPECT_FALSE(drop.HoldsFile(name));
        EXPECT_FALSE(drop.Read(name, 100).has_value());
        EXPECT_FALSE(drop.Sub(name, false).IsOpen());
        EXPECT_FALSE(drop.Write(name, "planted"));
        EXPECT_FALSE(drop.MoveTo(name, drop, "moved.zen"));
        EXPECT_FALSE(drop.MoveTo("plain.zen", drop, name));
        EXPECT_FALSE(drop.Remove(name));
    }
    // A new name that steps out of the folder, where nothing stands in the way.
    EXPECT_FALSE(drop.MoveTo("plain.zen", drop, "../moved.zen"));
    EXPECT_FALSE(QFile::exists(dir.filePath("moved.zen")));
    EXPECT_TRUE(drop.HoldsFile("plain.zen"));
    EXPECT_FALSE(drop.Holds("moved.zen"));
    for (const char* path : {"beside.zen", "drop/sub/inner.zen"}) {
        QFile file(dir.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        EXPECT_NE(file.readAll(), "planted") << path;
    }
}

TEST(ResponseFileNames, OnlyPlainZenNamesOfTheFolderItself)
{
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {"answer.zen", true},
        {"ANSWER.ZEN", true},
        {"answer 2.zen", true},
        {QString(196, u'a') + ".zen", true},
        {QString(197, u'a') + ".zen", false},
        {"../answer.zen", false},
        {"sub/answer.zen", false},
        {"sub\\answer.zen", false},
        {"..", false},
        {".zen", false},
        {".hidden.zen", false},
        {"answer.zen.txt", false},
        {"answer.txt", false},
        {"an\tswer.zen", false},
        {QStringLiteral("an") + QChar(0) + "swer.zen", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(IsResponseFileName(c.name), c.plain);
    }
}

}  // namespace
}  // namespace zentra::test
