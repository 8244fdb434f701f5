// "GetFile" and "SendFile" between a client and its server over 127.0.0.1: whole files of
// the application's folders by plain names only, within the size and the daily quota the
// installation allows, documents registered in OV_DOC under plain-digit keys and reached
// only with their rights, a failed upload leaving the file it would have replaced; a file
// of 50 MB goes both ways.

#include "app/agent_services.h"
#include "platform/base/registry.h"
#include "query_fixture.h"
#include "services/file_transfer.h"
#include "storage/query/service_queries.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace zentra::test {
namespace {

// Sends files from a client to a server and fetches them back, then checks the folders and the
// OV_DOC tables, not just the reply. The test's folder holds RESOURCES and DOCS, which the
// application serves, and "outside", which it must not reach. useToken decides who the client is
// for the calls that follow, and send turns a refusal into text that can be compared. Documents
// get their keys in the order they are stored, so the literal keys and DOC folders in the tests
// depend on the order of the sends.
class FileTransferTest : public QueryFixture {
protected:
    FileTransferTest() { rows = 0; }

    void SetUp() override
    {
        QueryFixture::SetUp();
        // The lines below use application and appl, which a base SetUp that failed need not have
        // made.
        if (HasFatalFailure())
            return;
        application->ResourceFolder = dir.filePath("RESOURCES");
        application->DocumentsFolder = dir.filePath("DOCS");
        application->RegistryKeyName = "DEMO";
        {
            RegistryKey key(appl->Registry, "Software\\zentravel\\DEMO\\", true);
            key.WriteString("FILE_TRANSFER_MAX_BYTES", "");  // the default, whatever an earlier run left
        }
        QDir().mkpath(dir.filePath("RESOURCES"));
        QDir().mkpath(dir.filePath("outside"));
        write(dir.filePath("RESOURCES/Orders.FM"), "form bytes");
        write(dir.filePath("outside/secret.txt"), "secret");
        // The link has a plain name inside RESOURCES but its target lies outside, so a check of
        // the name alone would let it through.
        QFile::link(dir.filePath("outside/secret.txt"), dir.filePath("RESOURCES/leak.txt"));
        serverExecute("CREATE TABLE OV_DOC (OV_DOC INTEGER PRIMARY KEY, FILE_NAME TEXT(100), STORED_FILE_NAME "
                      "TEXT(200), DDIR TEXT(200), ISEDITED TEXT(1), EDITING_USER TEXT(40), DESCR TEXT(80))");
        // A right can belong to a user or to a position, hence both columns; the rights test fills
        // one or the other and leaves the rest NULL.
        serverExecute("CREATE TABLE OV_DOC_PERM (OV_DOC_PERM INTEGER PRIMARY KEY, OV_DOC INTEGER, OV_USER INTEGER, "
                      "OV_POS INTEGER, ISOWNER TEXT(1), ISEDITOR TEXT(1), ISVIEWER TEXT(1))");
        serverExecute("CREATE TABLE OV_DOC_PERM_USER (OV_DOC INTEGER, OV_USER INTEGER, ISOWNER TEXT(1), ISEDITOR "
                      "TEXT(1), ISVIEWER TEXT(1))");
        serverExecute("CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME TEXT(40))");
        // Key 1 and this name are the defaults of useToken, so the rows here and the token speak
        // of the same user.
        serverExecute("INSERT INTO OV_USER (OV_USER, UNAME) VALUES (1, 'Maria')");
        serverExecute("CREATE TABLE OV_ORGAN (OV_ORGAN INTEGER PRIMARY KEY, KUSER INTEGER, OV_POS INTEGER)");
        serverExecute("INSERT INTO OV_ORGAN (KUSER, OV_POS) VALUES (1, 5)");  // Maria holds position 5
        RegisterAgentServiceFamilies(*appl);
    }

    void TearDown() override
    {
        // The families are taken back before the base fixture is torn down, the reverse of the
        // order in SetUp.
        UnregisterAgentServiceFamilies();
        QueryFixture::TearDown();
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // ASSERT_TRUE needs a function that returns void, and its failure ends only this helper:
        // the calling test goes on. The file is flushed and closed when it goes out of scope, so
        // the bytes are on disk once the call returns.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void useToken(bool developer, const QString& user = "Maria", const QString& userKey = "1", bool admin = false)
    {
        // The token takes administrator before developer, the other way round from this function's
        // parameters. Two bools swapped by mistake would still compile and give the wrong role.
        remote->SetClientToken(
            "DEMO", remote->Tokens().Issue({QString(), "DEMO", user, user.toLower(), admin, developer, userKey}));
    }
    void setRegistry(const QString& name, const QString& value)
    {
        // The value outlives the call and the test, so a test that sets a limit has to think of
        // those that run after it.
        RegistryKey key(appl->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString(name, value);
    }
    QString serverValue(const QString& sql) { return QueryValue(db, sql); }
    // SendFile's reason, or "ok:<key>".
    QString send(const QString& kind, const QString& localPath, const QString& target, const QString& key = {})
    {
        // SendFileToServer reports a refusal by throwing. On success the key follows "ok:", and it
        // is empty for a kind that registers no document, so a Temp upload gives exactly "ok:".
        try {
            return "ok:" + SendFileToServer(client, kind, localPath, target, key);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
};

TEST_F(FileTransferTest, AResourceComesByItsPlainNameInAnyLetterCase)
{
    const QString local = dir.filePath("local.FM");
    // The file on disk is Orders.FM, so the server has to match the name without regard to case
    // even where the file system does not.
    ASSERT_TRUE(GetFileFromServer(client, "Resource", "orders.fm", local));
    EXPECT_EQ(read(local), "form bytes");
    EXPECT_FALSE(GetFileFromServer(client, "Resource", "missing.fm", local));
}

TEST_F(FileTransferTest, NamesThatLeaveTheFolderAndUnservedKindsAreRefused)
{
    // A developer may store resources, so each refusal below comes from the name or the kind and
    // not from a missing right.
    useToken(true);
    const QString local = dir.filePath("local.txt");
    write(local, "payload");
    QDir().mkpath(dir.filePath("RESOURCES/TEMP"));
    const char* names[] = {"../outside/secret.txt",
                           "..",
                           ".",
                           "sub/x.txt",
                           "sub\\x.txt",
                           "/etc/passwd",
                           "C:\\x.txt",
                           "",
                           "leak.txt",
                           "a\nb",
                           "TEMP"};  // a folder is no file
    for (const char* name : names) {
        EXPECT_FALSE(GetFileFromServer(client, "Resource", QString::fromUtf8(name), dir.filePath("got"))) << name;
        EXPECT_FALSE(send("Resource", local, QString::fromUtf8(name)).startsWith("ok")) << name;
    }
    for (const char* kind : {"Path", "Mail_INI", "Bogus", ""}) {
        // Orders.FM exists and would be served as a Resource, so only the kind can be the reason
        // for the refusal.
        EXPECT_FALSE(GetFileFromServer(client, QString::fromLatin1(kind), "Orders.FM", dir.filePath("got"))) << kind;
        EXPECT_FALSE(send(QString::fromLatin1(kind), local, "x.txt").startsWith("ok")) << kind;
    }
    // All the downloads above share this one target, so a single check after the loops covers
    // them.
    EXPECT_FALSE(QFile::exists(dir.filePath("got")));
    EXPECT_EQ(read(dir.filePath("outside/secret.txt")), "secret");
    // TEMP is a folder and is not counted. QDir::System also lists links whose target is gone, so
    // leak.txt would be counted even if its target had been removed.
    EXPECT_EQ(QDir(dir.filePath("RESOURCES")).entryList(QDir::Files | QDir::System).size(), 2);  // form and link
    EXPECT_TRUE(QDir(dir.filePath("RESOURCES/TEMP")).isEmpty());
}

// Links that stay near the folder are refused as well: one into its own subfolder (the
// name would reach a file the kind does not serve), and ones to a folder or a file beside
// it whose name begins with the folder's.
TEST_F(FileTransferTest, LinksIntoASubfolderOrASiblingFolderAreRefused)
{
    useToken(true);
    QDir().mkpath(dir.filePath("RESOURCES/AGENTS"));
    // The folder's path is the beginning of this one's text, so a prefix comparison without the
    // closing separator would take RESOURCES-old for a place inside RESOURCES.
    QDir().mkpath(dir.filePath("RESOURCES-old"));
    write(dir.filePath("RESOURCES/AGENTS/job.ag"), "agent code");
    write(dir.filePath("RESOURCES-old/old.txt"), "old secret");
    QFile::link(dir.filePath("RESOURCES/AGENTS/job.ag"), dir.filePath("RESOURCES/inner.txt"));
    QFile::link(dir.filePath("RESOURCES-old/old.txt"), dir.filePath("RESOURCES/sibling.txt"));
    write(dir.filePath("RESOURCES-notes.txt"), "old secret");
    QFile::link(dir.filePath("RESOURCES-notes.txt"), dir.filePath("RESOURCES/beside.txt"));
    QFile::link(dir.filePath("RESOURCES/Orders.FM"), dir.filePath("RESOURCES/alias.FM"));
    const QString local = dir.filePath("local.txt");
    write(local, "payload");
    for (const char* name : {"inner.txt", "sibling.txt", "beside.txt"}) {
        EXPECT_FALSE(GetFileFromServer(client, "Resource", name, dir.filePath("got"))) << name;
        EXPECT_FALSE(send("Resource", local, name).startsWith("ok")) << name;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("got")));
    // An upload that followed a link would change the target and leave the link as it was, so the
    // targets are what has to be read.
    EXPECT_EQ(read(dir.filePath("RESOURCES/AGENTS/job.ag")), "agent code");
    EXPECT_EQ(read(dir.filePath("RESOURCES-old/old.txt")), "old secret");
    EXPECT_EQ(read(dir.filePath("RESOURCES-notes.txt")), "old secret");
    // A link to a file of the folder itself is that file.
    ASSERT_TRUE(GetFileFromServer(client, "Resource", "alias.FM", dir.filePath("got")));
    EXPECT_EQ(read(dir.filePath("got")), "form bytes");
}

// A user stores the files he works with; the application's code only its developers and
// administrators.
TEST_F(FileTransferTest, AUserStoresWhatHeWorksWithButNeverCode)
{
    const QString local = dir.filePath("x.txt");
    write(local, "payload");
    // The last column says whether a plain user may store the kind; an administrator may store all
    // three. The Temp folder ends in the user key of the token, 1.
    const struct {
        const char* kind;
        const char* folder;
        bool user;
    } kinds[] = {
        {"Resource", "RESOURCES", false},
        {"Agents", "RESOURCES/AGENTS", false},
        {"Temp", "RESOURCES/TEMP/USERS/1", true},  // his own: the server's files are in TEMP
    };  // "Import_<sheet>" uploads are administrators' master-data imports (tests/admin);
    // "Mailoutbox" and "Maildraft" uploads are mail handed to the sender (tests/mail)
    for (const bool administrator : {false, true})
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(k.kind) + (administrator ? " (administrator)" : " (user)"));
            // Without this the Temp file of the user's round would still be there in the
            // administrator's round, and the check on the disk would pass even if nothing had been
            // stored.
            QFile::remove(dir.filePath(k.folder) + "/x.txt");
            useToken(false, "Maria", "1", administrator);
            const bool stored = send(k.kind, local, "x.txt").startsWith("ok");
            EXPECT_EQ(stored, k.user || administrator);
            // Ties the reply to the disk: a refusal that left a file fails here, and so does an
            // "ok" without one.
            EXPECT_EQ(QFile::exists(dir.filePath(k.folder) + "/x.txt"), stored);
        }
}

// A master-data sheet changes the whole application: only an administrator's upload gets
// as far as the import; a developer's is refused like a plain user's.
TEST_F(FileTransferTest, OnlyAnAdministratorsSheetReachesTheMasterDataImport)
{
    const QString local = dir.filePath("sheet.csv");
    write(local, "CODE;NAME\n1;One\n");
    const struct {
        const char* role;
        bool developer, administrator;
        bool refused;
    } roles[] = {
        {"plain user", false, false, true},
        {"developer", true, false, true},
        {"administrator", false, true, false},
    };
    for (const auto& r : roles) {
        SCOPED_TRACE(r.role);
        useToken(r.developer, "Maria", "1", r.administrator);
        const QString reply = send("Import_Businesses", local, "sheet.csv");
        // Only the role check is tested. The administrator's upload may end in any other reply,
        // since this fixture makes no tables for the import itself.
        EXPECT_EQ(reply.contains("Only administrators import master data"), r.refused) << reply.toStdString();
    }
}

TEST_F(FileTransferTest, AnEmptyResourceAnswersErrorAndGoesOnlyForWhoMayStoreResources)
{
    write(dir.filePath("RESOURCES/empty.cd"), "");
    EXPECT_FALSE(GetFileFromServer(client, "Resource", "empty.cd", dir.filePath("got")));
    EXPECT_TRUE(QFile::exists(dir.filePath("RESOURCES/empty.cd"))) << "a user may not remove the application's files";
    useToken(true);
    // The reply is the same failure as before, but fetching an empty resource now also deletes it,
    // because this token may store resources.
    EXPECT_FALSE(GetFileFromServer(client, "Resource", "empty.cd", dir.filePath("got")));
    EXPECT_FALSE(QFile::exists(dir.filePath("RESOURCES/empty.cd")));
}

TEST_F(FileTransferTest, OnlyDevelopersStoreTheApplicationsCode)
{
    const QString local = dir.filePath("script.cd");
    write(local, "call Anything()");
    useToken(false);
    EXPECT_EQ(send("Resource", local, "script.cd"), "Only developers store files of the kind \"Resource\"");
    EXPECT_EQ(send("Temp", local, "script.cd"), "ok:");
    EXPECT_EQ(read(dir.filePath("RESOURCES/TEMP/USERS/1/script.cd")), "call Anything()");
    useToken(true);
    // The key is 1 because neither the refused upload nor the Temp one above took a row in OV_DOC.
    EXPECT_EQ(send("Resource", local, "script.cd"), "ok:1");
    EXPECT_EQ(read(dir.filePath("RESOURCES/script.cd")), "call Anything()");
}

TEST_F(FileTransferTest, AStoredResourceIsRegisteredOnceAsADocument)
{
    // Sent again, the resource keeps the one document of its name.
    const QString local = dir.filePath("script.cd");
    write(local, "call Anything()");
    useToken(true);
    EXPECT_EQ(send("Resource", local, "script.cd"), "ok:1");
    EXPECT_EQ(send("Resource", local, "script.cd"), "ok:1");
    // The count and the columns come back as one string, so a second row or a changed column fails
    // the same comparison. The folder is kept as the mark [RESOURCE] and not as a real path.
    EXPECT_EQ(
        serverValue("SELECT COUNT(*) || '|' || FILE_NAME || '|' || STORED_FILE_NAME || '|' || DDIR || '|' || DESCR "
                    "FROM OV_DOC"),
        "1|script.cd|[RESOURCE]\\script.cd|[RESOURCE]|script.cd");
}

TEST_F(FileTransferTest, ADocumentGetsItsRowAndIsReplacedUnderItsKey)
{
    const QString local = dir.filePath("letter.txt");
    write(local, "first");
    // Key 0 asks for a new document, and the reply carries the key it was given, which also names
    // its folder, DOC1. Sending with key 1 then replaces the file in that folder and adds no row.
    EXPECT_EQ(send("Documents", local, "letter.txt", "0"), "ok:1");
    EXPECT_EQ(read(dir.filePath("DOCS/OrvoDocuments/DOC1/letter.txt")), "first");
    write(local, "second");
    EXPECT_EQ(send("Documents", local, "letter.txt", "1"), "ok:1");
    EXPECT_EQ(read(dir.filePath("DOCS/OrvoDocuments/DOC1/letter.txt")), "second");
    TZQuery query(db);
    query.SQL = QStringList{"SELECT FILE_NAME FROM OV_DOC"};
    query.Activate(true);
    EXPECT_EQ(query.RecordCount(), 1);
    ASSERT_TRUE(GetFileFromServer(client, "Documents", "letter.txt", dir.filePath("back.txt"), "1"));
    EXPECT_EQ(read(dir.filePath("back.txt")), "second");
    EXPECT_EQ(send("Documents", local, "letter.txt", "1 OR 1=1"), "\"1 OR 1=1\" is not a document key");
}

TEST_F(FileTransferTest, DocumentKeysArePlainDigits)
{
    const QString local = dir.filePath("letter.txt");
    write(local, "first");
    ASSERT_EQ(send("Documents", local, "letter.txt", "0"), "ok:1");
    write(local, "second");
    // A lenient number conversion would read several of these as 1, the document just stored, and
    // "second" would then replace "first". The last one is all digits and fits in 64 bits, so it
    // shows that the length is limited too.
    for (const char* key : {" 1", "1 ", "+1", "-1", "0x1", "1.0", "1234567890123456789"}) {
        const QString text = QString::fromUtf8(key);
        EXPECT_EQ(send("Documents", local, "letter.txt", text), "\"" + text + "\" is not a document key") << key;
        EXPECT_FALSE(GetFileFromServer(client, "Documents", "letter.txt", dir.filePath("got"), text)) << key;
    }
    EXPECT_EQ(read(dir.filePath("DOCS/OrvoDocuments/DOC1/letter.txt")), "first");
    EXPECT_FALSE(QFile::exists(dir.filePath("got")));
}

TEST_F(FileTransferTest, ADocumentIsReadAndReplacedOnlyWithItsRights)
{
    useToken(false);
    const QString local = dir.filePath("letter.txt");
    write(local, "open to all");
    ASSERT_EQ(send("Documents", local, "letter.txt", "0"), "ok:1");
    ASSERT_EQ(send("Documents", local, "plan.txt", "0"), "ok:2");
    ASSERT_EQ(send("Documents", local, "memo.txt", "0"), "ok:3");
    // Each upload made Maria its owner; now document 1 Maria's position may view, 2 only
    // somebody else may reach, 3 is hers to edit.
    TZQuery owners(db);
    owners.SQL = QStringList{"SELECT COUNT(*) FROM OV_DOC_PERM WHERE OV_USER = 1 AND ISOWNER = '1'"};
    owners.Activate(true);
    EXPECT_EQ(owners.Field(0).asString(), "3");
    owners.Close();
    // The owner rows made by the uploads have to go first, or Maria would keep full rights on all
    // three documents whatever is inserted next.
    serverExecute("DELETE FROM OV_DOC_PERM");
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_POS, ISVIEWER) VALUES (1, 5, '1')");
    serverExecute(
        "INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISOWNER, ISEDITOR, ISVIEWER) VALUES (2, 9, '1', '1', '1')");
    // Only ISEDITOR is filled: the edit right alone must be enough to replace the file, without
    // being owner or viewer.
    serverExecute("INSERT INTO OV_DOC_PERM (OV_DOC, OV_USER, ISEDITOR) VALUES (3, 1, '1')");
    write(local, "replaced");

    EXPECT_TRUE(GetFileFromServer(client, "Documents", "letter.txt", dir.filePath("1.txt"), "1"));
    EXPECT_EQ(send("Documents", local, "letter.txt", "1"), "The user is not owner or editor of the document");
    EXPECT_FALSE(GetFileFromServer(client, "Documents", "plan.txt", dir.filePath("2.txt"), "2"));
    EXPECT_EQ(send("Documents", local, "plan.txt", "2"), "The user is not owner or editor of the document");
    EXPECT_EQ(send("Documents", local, "memo.txt", "3"), "ok:3");
    EXPECT_EQ(read(dir.filePath("DOCS/OrvoDocuments/DOC1/letter.txt")), "open to all");
    EXPECT_EQ(read(dir.filePath("DOCS/OrvoDocuments/DOC2/plan.txt")), "open to all");
    EXPECT_EQ(read(dir.filePath("DOCS/OrvoDocuments/DOC3/memo.txt")), "replaced");
    // This also makes sure that the 2.txt read below can only come from the administrator's
    // download.
    EXPECT_FALSE(QFile::exists(dir.filePath("2.txt")));

    // User 2 has no row in OV_DOC_PERM, so only the administrator flag can open document 2.
    useToken(false, "Admin", "2", true);
    EXPECT_TRUE(GetFileFromServer(client, "Documents", "plan.txt", dir.filePath("2.txt"), "2"));
    EXPECT_EQ(read(dir.filePath("2.txt")), "open to all");
}

// The demo's OV_DOC once lacked STORED_FILE_NAME: every upload failed after its file was
// already replaced.
TEST_F(FileTransferTest, AFailedUploadLeavesTheFileItWouldHaveReplaced)
{
    const QString local = dir.filePath("letter.txt");
    write(local, "first");
    ASSERT_EQ(send("Documents", local, "letter.txt", "0"), "ok:1");
    // The table comes back with the same key and file name but without the other columns. The
    // document is still found, and the upload fails only when the server needs a column that is
    // not there.
    serverExecute("DROP TABLE OV_DOC");
    serverExecute("CREATE TABLE OV_DOC (OV_DOC INTEGER PRIMARY KEY, FILE_NAME TEXT(100))");
    serverExecute("INSERT INTO OV_DOC VALUES (1, 'letter.txt')");
    write(local, "second");
    const QString refused = send("Documents", local, "letter.txt", "1");
    EXPECT_EQ(refused, "The file letter.txt could not be stored") << "no folder or statement of the server";
    EXPECT_EQ(read(dir.filePath("DOCS/OrvoDocuments/DOC1/letter.txt")), "first");
    // QDir::Hidden is needed to see a leftover whose name begins with a dot.
    EXPECT_EQ(QDir(dir.filePath("DOCS/OrvoDocuments/DOC1")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"letter.txt"})
        << "no temporary file is left";
}

TEST_F(FileTransferTest, EachUserHasADailyQuotaPerFolder)
{
    // With 10 bytes a day the first file of 6 fits, and the second would make 12 and is refused.
    setRegistry("FILE_UPLOAD_DAILY_BYTES", "10");
    // A shared_ptr calls its deleter even for a null pointer, so the setting is cleared on every
    // way out of the test, an early return included. A unique_ptr would skip the call.
    const std::shared_ptr<void> unset(nullptr, [&](void*) { setRegistry("FILE_UPLOAD_DAILY_BYTES", ""); });
    const QString local = dir.filePath("six.txt");
    write(local, "123456");
    useToken(false, "Quota-Petros", "7");
    EXPECT_EQ(send("Temp", local, "a.txt"), "ok:");
    EXPECT_EQ(send("Temp", local, "b.txt"), "The day's upload quota of the folder is used up");
    EXPECT_FALSE(QFile::exists(dir.filePath("RESOURCES/TEMP/b.txt")));
    // The 6 bytes count against the quota of the documents folder alone, though the Temp quota has
    // only 4 left.
    EXPECT_EQ(send("Documents", local, "c.txt", "0"), "ok:1") << "another folder has its own";
    useToken(false, "Quota-Anna", "8");
    EXPECT_EQ(send("Temp", local, "b.txt"), "ok:") << "another user has her own";
}

TEST_F(FileTransferTest, SizesAreBoundedByTheInstallationsSetting)
{
    useToken(false);
    {
        RegistryKey key(appl->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("FILE_TRANSFER_MAX_BYTES", "5");
    }
    const QString local = dir.filePath("big.txt");
    write(local, "123456");
    EXPECT_EQ(send("Temp", local, "big.txt"), "The file is larger than the transfer allows");
    // Orders.FM holds 10 bytes, so the limit of 5 stops downloads as well as uploads.
    EXPECT_FALSE(GetFileFromServer(client, "Resource", "Orders.FM", dir.filePath("got")));
    // Exactly 5 bytes pass: the limit itself is still allowed.
    write(local, "12345");
    EXPECT_EQ(send("Temp", local, "big.txt"), "ok:");
}

TEST_F(FileTransferTest, AFileOf50MegabytesGoesBothWays)
{
    useToken(false);
    // The first limit leaves room above the 50 MB of the file.
    remote->Host().Service().SetLimits({80 * 1024 * 1024, 256 * 1024});
    // Compressing 50 MB of noise each way is slow on a loaded test machine: what is tested
    // is that the file arrives whole, not how fast.
    remote->FetchTimeoutSeconds = 300;
    QByteArray bytes(50 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    // The buffer starts uninitialized, so it has to be filled to the end: 52428800 bytes are
    // exactly 13107200 values of 4 bytes, with no rest. The fixed seed gives the same bytes on
    // each run.
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString local = dir.filePath("large.bin");
    write(local, bytes);
    const QString sent = send("Temp", local, "large.bin");
    ASSERT_EQ(sent, "ok:") << sent.toStdString() << traceText().right(600).toStdString();
    // Compared inside EXPECT_TRUE, so that a failure reports just "false" and not the contents.
    EXPECT_TRUE(read(dir.filePath("RESOURCES/TEMP/USERS/1/large.bin")) == bytes);
    // The plain name is enough: with the same token the server looks in the user's own folder,
    // where the upload put the file.
    ASSERT_TRUE(GetFileFromServer(client, "Temp", "large.bin", dir.filePath("large-back.bin")));
    EXPECT_TRUE(read(dir.filePath("large-back.bin")) == bytes);
}

}  // namespace
}  // namespace zentra::test
