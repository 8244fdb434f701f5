/*
 * Checks how resource files are placed, fetched from the application's server, kept as local
 * copies and sent back. The local copies lie in a folder under RESOURCES named after the server
 * address, and each session remembers which of them it has fetched. A fake server hands out bytes
 * from a map and records the requests, and the fixture registers it in the application's state
 * before a test runs. Tests put files on either side, call the functions, then compare the local
 * bytes with the recorded requests. A new session starts without a record of fetches, which is how
 * a test makes a file be asked for again.
 */
#include "storage/resources/project_resources.h"

#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "storage/resources/project_session.h"
#include "storage/resources/project_transfer.h"
#include "tests/storage/appl_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

using namespace zentra;

namespace {

const QString kServer = QStringLiteral("10.0.0.5");

// The application's server: its resource files, and what it was asked and sent.
class FakeServer : public ResourceFileTransfer {
public:
    // A name missing from files gives an empty array, and that stands for a failed fetch. Tests
    // make a fetch fail by leaving the name out.
    QByteArray Fetch(TZThread& context, const QString& folderKind, const QString& fileName, const QString&,
                     const QString&) override
    {
        EXPECT_EQ(folderKind, QStringLiteral("Resource"));
        fetched << fileName;
        fetchContexts << &context;
        return files.value(fileName);
    }
    void Send(TZThread& context, const QString& folderKind, const QString& fileName, const QByteArray& bytes,
              const QString& documentKey) override
    {
        sent.append({&context, folderKind, fileName, bytes, documentKey});
    }

    // One recorded call of Send; the context tells which session the transfer ran through.
    struct Sent {
        TZThread* context;
        QString kind, name;
        QByteArray bytes;
        QString key;
    };
    QMap<QString, QByteArray> files;
    QStringList fetched;
    QList<TZThread*> fetchContexts;
    QList<Sent> sent;
};

class ProjectResources : public test::ApplFixture {
protected:
    void SetUp() override
    {
        // The order matters: the base sets up the folder and app, and Initialize() has to run
        // before Server(0) and MainContext are taken from app.
        ApplFixture::SetUp();
        app.Initialize();
        application = app.Server(0);
        application->ServerAddress = kServer;
        context = app.MainContext;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("RESOURCES/My Edits")));
        ProjectResourceServices services;
        services.Transfer = server;
        // Reads documentKey when it is called, not when it is set up, so a test can still choose
        // the key after SetUp().
        services.SelectFrom = [this](const QString& sql, TZThread& c) {
            queries << sql;
            queryContexts << &c;
            return documentKey;
        };
        services.LastFormResourceFile = [this](TZThread&) { return lastForm; };
        application->State<ProjectResourceServices>() = services;
    }
    // Ends the session records while their threads still exist; otherSessions is destroyed only
    // after this.
    void TearDown() override
    {
        EndProjectSession(*context);
        for (const auto& session : otherSessions)
            EndProjectSession(*session);
    }

    // A second session of the same application.
    TZThread& newSession()
    {
        // The vector holds pointers, so a reference returned earlier stays valid when the vector
        // grows.
        otherSessions.push_back(std::make_unique<TZThread>());
        otherSessions.back()->Application = application;
        return *otherSessions.back();
    }
    // Real path of a file under RESOURCES.
    QString real(const QString& relative) const { return path(QStringLiteral("RESOURCES/") + relative); }
    // The stored form of a path under RESOURCES.
    QString stored(const QString& relative) const
    {
        // Uses backslashes as in stored paths, so it needs ResolvePath() before it can be compared
        // with a real file.
        return application->ResourceFolder + QLatin1Char('\\') + QString(relative).replace('/', '\\');
    }
    // Creates the parent folders as needed and overwrites an existing file. The file is closed on
    // return, so the bytes can be read at once.
    void put(const QString& relative, const QByteArray& bytes) const
    {
        QFileInfo info(real(relative));
        ASSERT_TRUE(QDir().mkpath(info.absolutePath()));
        QFile f(info.filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives "<missing>" for a file that cannot be opened, which keeps it apart from an empty one.
    QByteArray content(const QString& relative) const
    {
        QFile f(real(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Keeps the created flag in lastCreated, so a test can use the result in one expression and
    // check the flag afterwards.
    std::unique_ptr<TRes> open(const QString& name, TZThread& session, bool fullPath = false)
    {
        bool created = false;
        std::unique_ptr<TRes> res = OpenResourceFile(name, fullPath, created, session);
        lastCreated = created;
        return res;
    }

    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    TZServer* application = nullptr;
    TZThread* context = nullptr;
    std::vector<std::unique_ptr<TZThread>> otherSessions;
    QStringList queries;
    QList<TZThread*> queryContexts;
    QString documentKey;
    QString lastForm;
    bool lastCreated = false;
};

}  // namespace

TEST_F(ProjectResources, EachKindOfFileHasItsPlace)
{
    // The special names go straight into RESOURCES in any letter case, even when a full path names
    // another folder, as with OV_DATASYS.DB. Other bare names go to the local copies. In help mode
    // only the bare name counts, and it is looked up in RESOURCES.
    struct Case {
        bool help;
        bool fullPath;
        QString name;    // "<R>" stands for the resource folder
        QString placed;  // relative to RESOURCES
        bool askedTheServer;
    } const cases[] = {
        {false, false, "CUSTOMER.FM", "10.0.0.5/CUSTOMER.FM", true},
        {false, false, "zentra.apl", "zentra.apl", false},
        {false, false, "First.Th", "First.Th", false},
        {false, true, "<R>\\10.0.0.5\\ORDERS.FM", "10.0.0.5/ORDERS.FM", true},
        {false, true, "<R>\\OTHER\\OV_DATASYS.DB", "OV_DATASYS.DB", false},
        // A full path outside the local copies is opened as it is, without the server.
        {false, true, "<R>\\My Edits\\NOTE.FM", "My Edits/NOTE.FM", false},
        {true, false, "HELP.FM", "HELP.FM", false},
        {true, true, "<R>\\My Edits\\GUIDE.FM", "GUIDE.FM", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        app.HelpMode = c.help;
        server->fetched.clear();
        const QString bare = c.name.section('\\', -1);
        // The server has a copy in each case, so an empty result below shows that it was not
        // asked, not that it lacked the file.
        server->files[bare] = "server copy of " + bare.toLatin1();
        QString name = c.name;
        name.replace(QStringLiteral("<R>"), application->ResourceFolder);
        // Starts the count afresh in each round, so the handle expected below is 1 and does not
        // depend on the rounds before.
        app.OpenResourceHandle = -1;

        const std::unique_ptr<TRes> res = open(name, *context, c.fullPath);
        // Canonical paths are compared, so slashes and symbolic links in the way to the test
        // folder make no difference.
        EXPECT_EQ(QFileInfo(ResolvePath(res->FileName)).canonicalFilePath(),
                  QFileInfo(real(c.placed)).canonicalFilePath());
        EXPECT_EQ(server->fetched, c.askedTheServer ? QStringList{bare} : QStringList{});
        // Fetched, or created empty where the server was not asked.
        EXPECT_EQ(lastCreated, !c.askedTheServer);
        // For CUSTOMER.FM the 15 bytes of "server copy of " and the 11 of the name give 26;
        // zentra.apl gives 0.
        EXPECT_EQ(res->Size(), c.askedTheServer ? server->files[bare].size() : 0);
        EXPECT_EQ(res->Handle, 1);
        EXPECT_EQ(res->Version, 2);
        EXPECT_EQ(app.OpenResourceHandle.load(), 1);
    }
}

TEST_F(ProjectResources, TheServerCopyIsFetchedOncePerSession)
{
    server->files["FORM.FM"] = "version 1";
    EXPECT_EQ(open("FORM.FM", *context)->Memory(), QByteArray("version 1"));
    EXPECT_FALSE(lastCreated);

    // The second open uses the local copy, even when it changed meanwhile.
    put("10.0.0.5/FORM.FM", "local edit");
    // Both sides differ from the first fetch now, so the bytes read next tell which one was used.
    server->files["FORM.FM"] = "version 2";
    EXPECT_EQ(open("FORM.FM", *context)->Memory(), QByteArray("local edit"));
    EXPECT_EQ(server->fetched.size(), 1);

    // A new session fetches again and, without the developer right, replaces local changes.
    EXPECT_EQ(open("FORM.FM", newSession())->Memory(), QByteArray("version 2"));
    EXPECT_EQ(content("10.0.0.5/FORM.FM"), QByteArray("version 2"));
    EXPECT_EQ(server->fetched, (QStringList{"FORM.FM", "FORM.FM"}));
}

TEST_F(ProjectResources, AFailedFetchIsTriedAgainOnTheNextOpen)
{
    // The server lacks the file, so the open makes an empty one and reports it as created. The
    // pair is not recorded as fetched, otherwise the next open would settle for the empty file.
    EXPECT_EQ(open("MENU.MN", *context)->Size(), 0);
    EXPECT_TRUE(lastCreated);
    EXPECT_FALSE(IsResourceFetched("MENU.MN", kServer, *context));

    server->files["MENU.MN"] = "menu";
    EXPECT_EQ(open("MENU.MN", *context)->Memory(), QByteArray("menu"));
    EXPECT_FALSE(lastCreated);
    EXPECT_TRUE(IsResourceFetched("MENU.MN", kServer, *context));
    EXPECT_EQ(server->fetched.size(), 2);

    // A failed fetch leaves the local copy as it was.
    put("10.0.0.5/OLD.FM", "old copy");
    EXPECT_EQ(open("OLD.FM", *context)->Memory(), QByteArray("old copy"));
    // Two requests for MENU.MN and one for OLD.FM.
    EXPECT_EQ(server->fetched.size(), 3);
}

TEST_F(ProjectResources, ADeveloperKeepsLocalCopies)
{
    // Set before the first open, because the right decides whether that open asks the server at
    // all.
    ProjectSessionOf(*context).Developer = true;
    put("10.0.0.5/MINE.FM", "my work");
    server->files["MINE.FM"] = "server";
    server->files["NEW.FM"] = "from server";

    EXPECT_EQ(open("MINE.FM", *context)->Memory(), QByteArray("my work"));
    // The local copy counts as fetched although no request was made.
    EXPECT_TRUE(IsResourceFetched("MINE.FM", kServer, *context));
    // Without a local copy the developer fetches like anyone else.
    EXPECT_EQ(open("NEW.FM", *context)->Memory(), QByteArray("from server"));
    EXPECT_EQ(server->fetched, QStringList{"NEW.FM"});
}

TEST_F(ProjectResources, ExistsLooksWhereItsOwnRulesSay)
{
    put("ZENTRA.APL", "apl");
    put("zentra.apl", "apl");  // only in RESOURCES: the lower-case name is no special name here
    server->files["OV_DATASYS.DB"] = "schema";
    server->files["REPORT.RP"] = "report";
    // The name is passed by reference and comes back without its folder: "C:\Elsewhere\REPORT.RP"
    // becomes "REPORT.RP". Only the upper-case ZENTRA.APL is looked up in RESOURCES without a
    // request. OV_DATASYS.DB is asked of the server here, unlike when it is opened.
    struct Case {
        QString name;
        bool exists;
        QString bare;
        QStringList asked;
    } const cases[] = {
        {"", false, "", {}},
        {"ZENTRA.APL", true, "ZENTRA.APL", {}},
        {"zentra.apl", false, "zentra.apl", {"zentra.apl"}},
        {"OV_DATASYS.DB", true, "OV_DATASYS.DB", {"OV_DATASYS.DB"}},
        {"C:\\Elsewhere\\REPORT.RP", true, "REPORT.RP", {"REPORT.RP"}},
        {"MISSING.FM", false, "MISSING.FM", {"MISSING.FM"}},
    };
    for (const bool developer : {false, true}) {
        // Drops the record of fetches, and the removals below drop the local copies. Without both,
        // the second round would find the files at hand and the expected requests would not come.
        EndProjectSession(*context);
        ProjectSessionOf(*context).Developer = developer;
        QFile::remove(real("10.0.0.5/OV_DATASYS.DB"));
        QFile::remove(real("10.0.0.5/REPORT.RP"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.toStdString() + (developer ? " developer" : ""));
            server->fetched.clear();
            QString name = c.name;
            EXPECT_EQ(ResourceFileExists(name, *context), c.exists);
            EXPECT_EQ(name, c.bare);
            EXPECT_EQ(server->fetched, c.asked);
        }
    }
    // Never creates what it looks for.
    EXPECT_FALSE(QFileInfo::exists(real("10.0.0.5/MISSING.FM")));

    // In help mode every file is looked for in RESOURCES, without the server.
    app.HelpMode = true;
    server->fetched.clear();
    put("GUIDE.FM", "help");
    QString guide = QStringLiteral("X\\GUIDE.FM");
    EXPECT_TRUE(ResourceFileExists(guide, *context));
    QString report = QStringLiteral("REPORT.RP");
    // The server has this file, but RESOURCES itself does not, and in help mode only that folder
    // counts.
    EXPECT_FALSE(ResourceFileExists(report, *context));
    EXPECT_TRUE(server->fetched.isEmpty());
}

TEST_F(ProjectResources, ACreatedFileIsNotReplacedByTheServersCopy)
{
    app.ResourceSavePermission = true;
    server->files["NEW.FM"] = "server";
    {
        const std::unique_ptr<TRes> res = CreateResourceFile("NEW.FM", false, *context);
        EXPECT_NE(res->Handle, -1);
        EXPECT_EQ(res->Version, 2);
        EXPECT_EQ(res->Size(), 0);
        res->WriteVersionByte(4);
    }
    // Holds just the version byte 4 written above. Creating the file is enough for this session to
    // use the local one without a request.
    EXPECT_EQ(open("NEW.FM", *context)->Memory(), QByteArray("\x04"));
    EXPECT_TRUE(server->fetched.isEmpty());
}

TEST_F(ProjectResources, ASaveRefusedForLackOfPermissionKeepsTheStoredFile)
{
    put("10.0.0.5/FORM.FM", "stored form");
    app.ResourceSavePermission = false;
    {
        // Without the permission the caller still gets an object that takes writes. The stored
        // file is compared right after the call, since creating must not empty it, and again after
        // the object is gone.
        const std::unique_ptr<TRes> res = CreateResourceFile("FORM.FM", false, *context);
        EXPECT_EQ(content("10.0.0.5/FORM.FM"), QByteArray("stored form"));
        res->WriteVersionByte(4);
        res->WriteKindWord(10000);
        res->WriteEndTag();
    }
    EXPECT_EQ(content("10.0.0.5/FORM.FM"), QByteArray("stored form"));
    // No handle was given out for the refused save.
    EXPECT_EQ(app.OpenResourceHandle.load(), -1);

    // A full path under AGENTS is written all the same.
    const QString runState = stored("AGENTS/JOB.pr");
    ASSERT_TRUE(QDir().mkpath(real("AGENTS")));
    // The permission is still off here. The temporary object is destroyed at the end of the
    // statement, before the file is read back.
    CreateResourceFile(runState, true, *context)->WriteVersionByte(2);
    EXPECT_EQ(content("AGENTS/JOB.pr"), QByteArray("\x02"));
}

TEST_F(ProjectResources, AForgottenFileIsFetchedAgain)
{
    server->files["data.db"] = "schema 1";
    open("data.db", *context);
    put("OTHER.FM", "unrelated");

    // Removes both the local copy and the record of the fetch, so the next open has to ask the
    // server and gets the new schema.
    ForgetResourceFile("data.db", kServer, *context);
    EXPECT_FALSE(QFileInfo::exists(real("10.0.0.5/data.db")));
    EXPECT_FALSE(IsResourceFetched("data.db", kServer, *context));

    server->files["data.db"] = "schema 2";
    EXPECT_EQ(open("data.db", *context)->Memory(), QByteArray("schema 2"));
    EXPECT_EQ(server->fetched.size(), 2);

    // A pair that is not recorded deletes nothing.
    put("10.0.0.5/KEEP.FM", "keep");
    ForgetResourceFile("KEEP.FM", kServer, *context);
    EXPECT_EQ(content("10.0.0.5/KEEP.FM"), QByteArray("keep"));
}

TEST_F(ProjectResources, RefreshFetchesTheLocalFilesAgainThroughTheMainSession)
{
    put("10.0.0.5/A.FM", "old a");
    put("10.0.0.5/B.MN", "old b");
    put("10.0.0.5/SUB/C.FM", "in a subfolder");
    server->files = {{"A.FM", "new a"}, {"B.MN", "new b"}, {"ONLY_ON_SERVER.FM", "x"}};
    TZThread& session = newSession();
    // A file already recorded as fetched has to be refreshed all the same, so the record must not
    // hold back the request.
    MarkResourceFetched("A.FM", kServer, session);

    RefreshResourceFolder(kServer, session);
    EXPECT_EQ(content("10.0.0.5/A.FM"), QByteArray("new a"));
    EXPECT_EQ(content("10.0.0.5/B.MN"), QByteArray("new b"));
    // Only files that already have a local copy are refreshed, and only those directly in the
    // folder: SUB/C.FM is not asked for either.
    EXPECT_FALSE(QFileInfo::exists(real("10.0.0.5/ONLY_ON_SERVER.FM")));
    EXPECT_EQ(server->fetched, (QStringList{"A.FM", "B.MN"}));
    for (TZThread* c : server->fetchContexts)
        EXPECT_EQ(c, context);
    // The requests go through the main session, but the fetches are recorded in the session that
    // was passed: A.FM and B.MN, each counted once.
    EXPECT_EQ(ProjectSessionOf(session).FetchedCount(), 2);
    EXPECT_TRUE(IsResourceFetched("B.MN", kServer, session));
}

TEST_F(ProjectResources, SaveToServerSendsTheLocalFileWithItsDocumentKey)
{
    // The apostrophe has to be doubled in the SQL text, or it would end the string literal early.
    put("10.0.0.5/O'NEIL.FM", "form bytes");
    put("ARCHIVE/LAST.FM", "last form");
    documentKey = "42";
    lastForm = "C:\\somewhere\\LAST.FM";
    TZThread& session = newSession();

    // An empty folder argument means the folder of the server address. An empty name, as in the
    // next call, means the file of the last form without its path, here LAST.FM.
    SaveResourceToServer("O'NEIL.FM", "", session);
    SaveResourceToServer("", "ARCHIVE", session);

    ASSERT_EQ(server->sent.size(), 2);
    EXPECT_EQ(queries.value(0),
              QStringLiteral("SELECT OV_DOC FROM OV_DOC WHERE (STORED_FILE_NAME='[RESOURCE]\\O''NEIL.FM')"));
    // The query and the transfer both run in the main session, although another session was
    // passed.
    EXPECT_EQ(queryContexts.value(0), context);
    const FakeServer::Sent& first = server->sent[0];
    EXPECT_EQ(first.context, context);
    EXPECT_EQ(first.kind, QStringLiteral("Resource"));
    EXPECT_EQ(first.name, QStringLiteral("O'NEIL.FM"));
    EXPECT_EQ(first.bytes, QByteArray("form bytes"));
    EXPECT_EQ(first.key, QStringLiteral("42"));
    EXPECT_EQ(server->sent[1].name, QStringLiteral("LAST.FM"));
    EXPECT_EQ(server->sent[1].bytes, QByteArray("last form"));

    // A missing local file is logged, and nothing is sent.
    app.DebugLog = 1;
    // Logging has to be switched on before this call for the message to reach the daily log.
    SaveResourceToServer("GONE.FM", "", session);
    EXPECT_EQ(server->sent.size(), 2);
    EXPECT_TRUE(dailyLog().contains("GONE.FM"));
}

TEST_F(ProjectResources, NamesThatLeaveTheirFolderAreRefused)
{
    // Files with contents of their own lie on both sides, so a name that got through would show as
    // a changed file or a recorded request.
    put("SECRET.TXT", "resources only");
    put("10.0.0.5/x", "a local copy");
    server->files = {{"SECRET.TXT", "from server"}, {"x", "from server"}};
    const QString outside = path("OUTSIDE.TXT");  // beside RESOURCES

    bool created = false;
    // The names cover one step up, two steps up, a way down and out again, and a path that ends at
    // the folder itself.
    for (const char* name : {"..\\SECRET.TXT", "../../OUTSIDE.TXT", "sub\\..\\..\\SECRET.TXT", "x\\.."}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(OpenResourceFile(QString::fromUtf8(name), false, created, *context), EInOutError);
        EXPECT_THROW(CreateResourceFile(QString::fromUtf8(name), false, *context), EInOutError);
    }
    QString dotdot = QStringLiteral("..");
    // Opening and creating throw on such names; the calls from here on return false or do nothing.
    // The checks after them show that no file was touched and no request made.
    EXPECT_FALSE(ResourceFileExists(dotdot, *context));
    EXPECT_FALSE(FetchResourceFile("x", "..", *context));
    EXPECT_FALSE(FetchResourceFile("..", kServer, *context));
    MarkResourceFetched("x", "..", *context);
    ForgetResourceFile("x", "..", *context);
    RefreshResourceFolder("..", *context);
    SaveResourceToServer("SECRET.TXT", "..", *context);
    SaveResourceToServer("x", "10.0.0.5\\..", *context);

    EXPECT_TRUE(server->fetched.isEmpty());
    EXPECT_TRUE(server->sent.isEmpty());
    EXPECT_EQ(content("SECRET.TXT"), QByteArray("resources only"));
    EXPECT_EQ(content("10.0.0.5/x"), QByteArray("a local copy"));
    EXPECT_FALSE(QFileInfo::exists(outside));

    // A server address that is no plain name cannot name the folder of local copies.
    application->ServerAddress = QStringLiteral("..");
    EXPECT_THROW(OpenResourceFile("FORM.FM", false, created, *context), EInOutError);
}

// What the loaders read: a client's files come from its copies of the server's, fetched on
// their first use in the session (a file the server lacks is asked again, and the
// installation's own file stands in); the hosting instance reads its own folder.
TEST_F(ProjectResources, AClientReadsTheServersFilesAndTheHostItsOwn)
{
    server->files["CUSTOMER_B.FM"] = "server's form";
    put("zentra.ico", "installation's icon");
    // Before the login nothing is asked of the server.
    EXPECT_EQ(ProjectFolderToRead({"CUSTOMER_B.FM"}, *context), application->ResourceFolder);
    EXPECT_TRUE(server->fetched.isEmpty());
    // A user key marks the session as logged in; from here on the server is asked.
    context->UserKey = "7";
    const QStringList form{"CUSTOMER_B.FM", "E_CUSTOMER_B.FR"};

    EXPECT_EQ(ProjectFolderToRead(form, *context), stored("10.0.0.5"));
    EXPECT_EQ(content("10.0.0.5/CUSTOMER_B.FM"), QByteArray("server's form"));
    EXPECT_EQ(ProjectFolderToRead(form, *context), stored("10.0.0.5"));
    // The first call asks for both names. The second asks only for the one the server lacks, since
    // the other is recorded, which makes three requests.
    EXPECT_EQ(server->fetched, (QStringList{"CUSTOMER_B.FM", "E_CUSTOMER_B.FR", "E_CUSTOMER_B.FR"}));

    server->fetched.clear();
    // The server lacks the icon, so the path leads to the installation's file. This function
    // returns a resolved path, while ProjectFolderToRead() returns the stored form.
    EXPECT_EQ(ProjectFileToRead("zentra.ico", *context), ResolvePath(stored("zentra.ico")));
    EXPECT_EQ(server->fetched, QStringList{"zentra.ico"});

    server->fetched.clear();
    application->HostedHere = true;
    server->files["ZENTRA.BMP"] = "server's wallpaper";
    // ZENTRA.BMP exists only on the server, yet the host gets the path in its own folder and makes
    // no request.
    EXPECT_EQ(ProjectFileToRead("ZENTRA.BMP", *context), ResolvePath(stored("ZENTRA.BMP")));
    EXPECT_EQ(ProjectFolderToRead({"ORDERS.FM"}, *context), application->ResourceFolder);
    EXPECT_TRUE(server->fetched.isEmpty());
}
