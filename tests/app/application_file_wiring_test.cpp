// The program's services read the real application file at start-up.

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/resources/appl_file.h"
#include "storage/resources/project_transfer.h"
#include "storage/resources/res_stream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Settings travel a full circle through the disk: written by WriteApplicationFile, read by
// InitializeMainForm, changed in memory, written again by SaveApplicationDesign, and read back
// into a fresh object, so the last check sees the file and not appl.Settings.
TEST(ApplicationFileWiring, StartUpReadsZentraAplAndTheDesignSaveWritesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Set before appl exists, so code that reads the variable from here on gets a folder that goes
    // away with dir.
    qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
    TDAppl appl;
    RegisterApplicationServices(appl);
    TZServer* server = appl.AddServer("DEMO");
    server->ServerContext = std::make_unique<TZThread>();
    // The server owns its context, while the context's pointer back and appl.MainContext are plain
    // pointers that own nothing.
    server->ServerContext->Application = server;
    // The folder is given with a backslash but created and checked with forward slashes, so the
    // test also relies on the program converting the separator.
    server->ResourceFolder = dir.path() + "\\RESOURCES";
    appl.MainContext = server->ServerContext.get();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("RESOURCES")));

    ApplSettings stored;
    stored.FetchTimeout = 75;
    stored.WebSite = "http://www.example/";
    {
        // The block ends before the start-up step so that f is closed, and its buffered bytes are
        // on disk, when the file is read.
        TRes res;
        WriteApplicationFile(res, stored);
        QFile f(dir.filePath("RESOURCES/ZENTRA.APL"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(res.Memory());
    }
    ASSERT_TRUE(appl.InitializeMainForm(nullptr, *appl.MainContext));
    EXPECT_EQ(appl.Settings.FetchTimeout, 75);
    EXPECT_EQ(appl.Settings.WebSite, "http://www.example/");
    EXPECT_EQ(appl.Settings.CharacterSet, 1);
    EXPECT_NE(appl.DebugLog.load(), 0);

    appl.ResourceSavePermission = true;
    appl.Settings.SupportMail = "help@example.com";
    EXPECT_TRUE(appl.SaveApplicationDesign(true));
    ApplSettings reread;
    LoadApplicationFile(dir.filePath("RESOURCES/ZENTRA.APL"), reread);
    EXPECT_EQ(reread.SupportMail, "help@example.com");
    // The backup's name is in lower case, unlike the file's own, which matters on a case-sensitive
    // file system.
    EXPECT_TRUE(QFile::exists(dir.filePath("RESOURCES/BACKUP/zentra.apl")));

    // A truncated file stops the step with a read error; nothing is rewritten.
    QFile f(dir.filePath("RESOURCES/ZENTRA.APL"));
    ASSERT_TRUE(f.resize(20));
    EXPECT_ANY_THROW(appl.InitializeMainForm(nullptr, *appl.MainContext));
    EXPECT_EQ(QFileInfo(f).size(), 20);
}

// Records each request as "kind:name" and returns whatever answer holds; an empty answer plays the
// failed fetch.
class FakeTransfer : public ResourceFileTransfer {
public:
    QByteArray answer;
    QStringList asked;
    QByteArray Fetch(TZThread&, const QString& kind, const QString& name, const QString&, const QString&) override
    {
        asked << kind + ":" + name;
        return answer;
    }
    void Send(TZThread&, const QString&, const QString&, const QByteArray&, const QString&) override {}
};

TEST(ApplicationFileWiring, SchemaFileIsFetchedThroughTheRegisteredTransfer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
    TDAppl appl;
    RegisterApplicationServices(appl);
    TZServer* server = appl.AddServer("DEMO");
    server->ServerContext = std::make_unique<TZThread>();
    server->ServerContext->Application = server;
    server->ResourceFolder = dir.path() + "\\RESOURCES";
    server->ServerAddress = "192.0.2.7";
    appl.Services.LoadSchema = {};  // the fetched bytes are no schema: only the copy is looked at
    appl.MainContext = server->ServerContext.get();

    // The test keeps its own pointer so it can change the answer after the server has the
    // services.
    auto transfer = std::make_shared<FakeTransfer>();
    transfer->answer = "schema bytes";
    ProjectResourceServices services;
    services.Transfer = transfer;
    server->State<ProjectResourceServices>() = services;
    // RESOURCES is not created in this test: the fetch has to make it and the subfolder named
    // after ServerAddress.
    appl.FetchSchemaFile(*appl.MainContext);
    const QString local = dir.filePath("RESOURCES/192.0.2.7/data.db");
    QFile fetched(local);
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), "schema bytes");
    // A QFile that is still open cannot be opened again, as happens below.
    fetched.close();
    EXPECT_EQ(transfer->asked, QStringList{"Resource:data.db"});

    // A failed fetch leaves the previous local copy.
    transfer->answer.clear();
    appl.FetchSchemaFile(*appl.MainContext);
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), "schema bytes");
    server->State<ProjectResourceServices>() = {};
}

}  // namespace
}  // namespace zentra
