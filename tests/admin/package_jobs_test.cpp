// The package builder's jobs on a session's SQLite database, the package served by a
// second process (a static HTTPS server on 127.0.0.1 with a certificate made here): build
// package 1 beside package 10, delete it (only its own rows and files go), import it back
// over HTTPS (its tables, files and actions return), and a changed cabinet, a changed
// description, an unsigned or plain-http package refused before anything is written.

#include "admin/packages/cabinet.h"
#include "admin/packages/package_builder_window.h"
#include "admin/packages/package_files.h"
#include "admin/packages/package_jobs.h"
#include "admin/packages/package_manifest.h"
#include "admin/packages/secure_download.h"
#include "core/users/user_interaction.h"
#include "devtools/control_panel.h"
#include "platform/base/ini_file.h"
#include "platform/db/connection.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_ddl.h"
#include "storage/tables/table_builtins.h"
#include "tests/comm/loopback_peers.h"
#include "tests/storage/schema_fixture.h"
#include "tests/storage/session_fixture.h"
#include "tests/support/row_texts.h"
#include "tests/support/test_support.h"
#include "tests/support/tied_child.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace zentra::test {
namespace {

class PackageJobsTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (HasFatalFailure())
            return;
        resources = dir.filePath("APP/RESOURCES");
        ASSERT_TRUE(QDir().mkpath(resources));
        server->ResourceFolder = resources;
        schema = std::make_shared<TRdb>();
        BuildSchema(*schema, tableSpecs(true));
        server->Schema = schema;
        createTables(ctx, *schema);
        for (const char* statement : {
                 "INSERT INTO OV_SYS21 (FILENAME) VALUES ('CLIENT')",
                 "INSERT INTO OV_ESYS22 ([TABLE], FLDNAME, DTYPE, LEN) VALUES ('CLIENT', 'P1_COLOUR', 1, 20)",
                 "INSERT INTO OV_ESYS22 ([TABLE], FLDNAME, DTYPE, LEN) VALUES ('CLIENT', 'P10_SHELF', 1, 20)",
                 "INSERT INTO OV_ESYS23 ([TABLE], INDEXNAME, FIELDS) VALUES ('CLIENT', 'P1_CLIENT_COLOUR', "
                 "'P1_COLOUR')",
                 "INSERT INTO OV_ZEN21 (FILENAME, DESCR) VALUES ('P1_PRODUCT', 'Products P1')",
                 "INSERT INTO OV_ZEN21 (FILENAME, DESCR) VALUES ('P10_STOCK', 'Stock P10')",
                 "INSERT INTO OV_ZEN22 ([TABLE], FLDNAME, DTYPE, LEN) VALUES ('P1_PRODUCT', 'PR_ID', 14, 0)",
                 "INSERT INTO OV_ZEN22 ([TABLE], FLDNAME, DTYPE, LEN) VALUES ('P1_PRODUCT', 'NAME', 1, 40)",
                 "INSERT INTO OV_ZEN22 ([TABLE], FLDNAME, DTYPE, LEN) VALUES ('P10_STOCK', 'ST_ID', 14, 0)",
                 "INSERT INTO OV_ZEN23 ([TABLE], INDEXNAME, FIELDS) VALUES ('P1_PRODUCT', 'P1_PRODUCT_KEY', 'PR_ID')",
                 "INSERT INTO OV_ZEN_DOC (FILENAME, DESCR) VALUES ('P1_PRODUCT', 'What we sell')",
                 "INSERT INTO OV_AGENT (AGENTNAME, AG_ID) VALUES ('P1_RESTOCK', '')",
                 "INSERT INTO OV_AGENT (AGENTNAME, AG_ID) VALUES ('P1_RESTOCK', '17')",
                 "INSERT INTO OV_AGENT (AGENTNAME) VALUES ('P10_COUNT')",
                 "INSERT INTO OV_ACTMAP (ADESCR, ACOMMAND) VALUES ('Products P1', 'call "
                 "OpenFormTop(\"ptBrowse\",\"P1_PRODUCT.FM\",\"QRY.P1_PRODUCT\")')",
                 "INSERT INTO OV_ACTMAP (ADESCR, ACOMMAND) VALUES ('Stock P10', 'call "
                 "OpenFormTop(\"ptBrowse\",\"P10_STOCK.FM\",\"QRY.P10_STOCK\")')",
             })
            ExecuteSQL(QString::fromUtf8(statement), ctx);
        for (const char* name : {"P1_PRODUCT.FM", "P1_PRODUCT.RT", "P1_PICTURE.PNG", "P10_STOCK.FM", "ZENTRA.ICO"})
            writeFile(QDir(resources).filePath(QString::fromLatin1(name)), QByteArray(name) + " contents");

        ASSERT_TRUE(writeLoopbackCertificate(dir.filePath("site.crt"), dir.filePath("site.key")));
        WriteSigningKeyPair(dir.filePath("publisher.pem"), dir.filePath("publisher.pub.pem"));
        site = dir.filePath("site");
        ASSERT_TRUE(QDir().mkpath(site + "/packages/1"));
        startSite();
    }

    // The platform's tables every application has, and with `packages` the tables of the
    // developer's packages 1 and 10.
    static QList<TableSpec> tableSpecs(bool packages)
    {
        const QList<FieldSpec> fields{{"FIELD", 14}, {"TABLE", 1, 30}, {"FLDNAME", 1, 30}, {"DTYPE", 3}, {"LEN", 3}};
        const QList<FieldSpec> indexes{{"INDEX", 14}, {"TABLE", 1, 30}, {"INDEXNAME", 1, 30}, {"FIELDS", 1, 250}};
        QList<TableSpec> tables{
            {"CLIENT", "CLIENT_ID", {{"CLIENT_ID", 14}, {"CODE", 1, 10}}, {{"CLIENT_KEY", "CLIENT_ID"}}},
            {"OV_SYS21", "OV_SYS21", {{"OV_SYS21", 14}, {"FILENAME", 1, 30}}, {{"SYS21_KEY", "OV_SYS21"}}},
            {"OV_SYS_DOC", "DOC_ID", {{"DOC_ID", 14}, {"FILENAME", 1, 30}, {"DESCR", 16}}, {{"SD_KEY", "DOC_ID"}}},
            {"OV_ESYS22", "FIELD", fields, {{"ESYS22_KEY", "FIELD"}}},
            {"OV_ESYS23", "INDEX", indexes, {{"ESYS23_KEY", "INDEX"}}},
            {"OV_ZEN21",
             "OV_ZEN21",
             {{"OV_ZEN21", 14}, {"FILENAME", 1, 30}, {"DESCR", 1, 60}},
             {{"ZEN21_KEY", "OV_ZEN21"}}},
            {"OV_ZEN_DOC", "DOC_ID", {{"DOC_ID", 14}, {"FILENAME", 1, 30}, {"DESCR", 16}}, {{"ZD_KEY", "DOC_ID"}}},
            {"OV_ZEN22", "FIELD", fields, {{"ZEN22_KEY", "FIELD"}}},
            {"OV_ZEN23", "INDEX", indexes, {{"ZEN23_KEY", "INDEX"}}},
            {"OV_AGENT",
             "OV_AGENT",
             {{"OV_AGENT", 14}, {"AGENTNAME", 1, 60}, {"AG_ID", 1, 20}},
             {{"AGENT_KEY", "OV_AGENT"}}},
            {"OV_ACTMAP",
             "OV_ACTMAP",
             {{"OV_ACTMAP", 14}, {"ADESCR", 1, 100}, {"ACOMMAND", 1, 250}},
             {{"ACTMAP_KEY", "OV_ACTMAP"}}},
            {"OV_PACKAGE",
             "OV_PACKAGE",
             {{"OV_PACKAGE", 14},
              {"PID", 1, 20},
              {"PTITLE0", 1, 100},
              {"PTITLE", 1, 120},
              {"PCOMM", 16},
              {"FINI", 16},
              {"EXPORT_LINK", 1, 250},
              {"IMPORT_LINK", 1, 250}},
             {{"PACKAGE_KEY", "OV_PACKAGE"}}},
        };
        if (packages) {
            tables.append({"P1_PRODUCT", "PR_ID", {{"PR_ID", 14}, {"NAME", 1, 40}}, {{"P1_PRODUCT_KEY", "PR_ID"}}});
            tables.append({"P10_STOCK", "ST_ID", {{"ST_ID", 14}, {"QTY", 3}}, {{"P10_STOCK_KEY", "ST_ID"}}});
        }
        return tables;
    }

    static void createTables(TZThread* session, TRdb& tables)
    {
        for (int t = 0; t < tables.tablecount; ++t) {
            TSTable* table = tables.Table(t);
            TZQuery create(session);
            create.SQL = ddl::CreateTableLines(session->SqlFlavour, *table, table->keyField->name);
            create.Execute();
        }
    }

    void TearDown() override
    {
        if (siteServer.state() != QProcess::NotRunning) {
            siteServer.kill();  // our own child, by its pid
            siteServer.waitForFinished(5000);
        }
        SessionFixture::TearDown();
    }

    void startSite()
    {
        test::TieToTest(siteServer);
        siteServer.start("/usr/bin/python3", {HTTPS_FOLDER_SERVER, dir.filePath("site.crt"), dir.filePath("site.key"),
                                              site, dir.filePath("requests.log")});
        ASSERT_TRUE(siteServer.waitForReadyRead(20000)) << siteServer.readAllStandardError().toStdString();
        port = siteServer.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    PackageSettings settings() const
    {
        return {QStringLiteral("https://127.0.0.1:%1/packages").arg(port), dir.filePath("publisher.pem"),
                dir.filePath("publisher.pub.pem"), dir.filePath("site.crt")};
    }

    // The running program's services for the application of `target` (the fixture's own
    // when none).
    PackageServices services(TZThread* target = nullptr)
    {
        if (!target)
            target = ctx;
        PackageServices s;
        s.exportAgentCode = [this](const QString& agent, const QString& file) {
            writeFile(file, "proc main\n// " + agent.toUtf8() + "\nendp\n");
        };
        s.replaceAgentPrototype = [this](const QString& agent, const QString& file) {
            calls << "replace agent " + agent + " from " + QFileInfo(file).fileName();
        };
        s.deleteAgentPrototype = [this](const QString& agent) { calls << "delete agent " + agent; };
        s.readSchema = [this](const QString& scope) {
            calls << "read schema " + scope;
            return QStringLiteral("schema read");
        };
        s.upgradeDatabase = [this](const QString& scope, const QString&) {
            calls << "upgrade " + scope;
            return QStringLiteral("database upgraded");
        };
        s.publishAction = [target](const QString& description, const QString& command) {
            ExecuteSQL(QStringLiteral("INSERT INTO OV_ACTMAP (ADESCR, ACOMMAND) VALUES ('%1', '%2')")
                           .arg(description, QString(command).replace("'", "''")),
                       target);
            return QString();
        };
        s.deleteAction = [this, target](const QString& description) {
            calls << "delete action " + description;
            ExecuteSQL(QStringLiteral("DELETE FROM OV_ACTMAP WHERE ADESCR = '%1'").arg(description), target);
            return QString();
        };
        s.prepareToolbars = [this] { calls << "prepare toolbars"; };
        s.showMessage = [this](const QString& text) { shown << text; };
        return s;
    }

    PackageJobs jobs(const PackageSettings& chosen)
    {
        return PackageJobs(*ctx, chosen, services(), [this](const QString& line) { log << line; });
    }
    PackageJobs jobs() { return jobs(settings()); }

    QStringList rows(const QString& sql) { return RowTexts(ctx, sql); }

    // Everything of both packages that lives in the database.
    QStringList dictionary()
    {
        return rows("SELECT [TABLE], FLDNAME FROM OV_ESYS22 ORDER BY FLDNAME, [TABLE]")
               + rows("SELECT [TABLE], INDEXNAME FROM OV_ESYS23 ORDER BY INDEXNAME")
               + rows("SELECT FILENAME, DESCR FROM OV_ZEN21 ORDER BY FILENAME")
               + rows("SELECT [TABLE], FLDNAME FROM OV_ZEN22 ORDER BY [TABLE], FLDNAME")
               + rows("SELECT ADESCR FROM OV_ACTMAP ORDER BY ADESCR");
    }

    // Publishes the package folder's files on the site, as the publisher would.
    void publish(const QString& number)
    {
        const QString target = site + "/packages/" + number;
        QDir().mkpath(target);
        const QString packages = resources + "/PACKAGES";
        for (const QString& name : QDir(packages).entryList({"*.CAB", "HTTP_UPDATE.INF", "MANIFEST.*"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(packages + "/" + name, target + "/" + name)) << name.toStdString();
    }

    // The publisher signs the published files again as they now stand (their release and
    // package kept): what a key holder could publish.
    void resign(const QString& folder)
    {
        const QByteArray manifest = readFile(folder + "MANIFEST.TXT");
        QByteArray text;
        for (const QByteArray& line : manifest.split('\n')) {
            const QByteArray entry = line.trimmed();
            if (entry.isEmpty())
                continue;
            if (entry.startsWith("release ") || entry.startsWith("package ")) {
                text += entry + "\r\n";
                continue;
            }
            const QString name = QString::fromUtf8(entry.mid(65));
            text += ManifestText({{name, readFile(folder + name)}}, {});
        }
        writeFile(folder + "MANIFEST.TXT", text);
        writeFile(folder + "MANIFEST.SIG", SignManifest(text, dir.filePath("publisher.pem")));
    }

    void buildAndPublishPackage1()
    {
        QString key;
        QByteArray ini;
        ASSERT_TRUE(jobs().Build("1", "Products", "What we sell", key, ini)) << log.join("\n").toStdString();
        publish("1");
        builtKey = key;
        builtIni = ini;
    }

    QString resources, site, builtKey;
    QByteArray builtIni;
    QProcess siteServer;
    int port = 0;
    QStringList log, calls, shown;
};

TEST_F(PackageJobsTest, BuildTakesPackageOnesObjectsAndNoneOfPackageTen)
{
    QString key;
    QByteArray ini;
    ASSERT_TRUE(jobs().Build("1", "Products", "What we sell", key, ini)) << log.join("\n").toStdString();
    const PackageDescription built = ReadPackageIni(ini);
    EXPECT_EQ(built.systemTables, QStringList{"CLIENT"});
    EXPECT_EQ(built.applicationTables, QStringList{"P1_PRODUCT"});
    EXPECT_EQ(built.agents, QStringList{"P1_RESTOCK"});  // the prototype, not its running copy
    EXPECT_EQ(built.files, QStringList({"P1_PICTURE.PNG", "P1_PRODUCT.FM", "P1_PRODUCT.RT"}));
    EXPECT_EQ(built.actions,
              QStringList{"Products P1$#@call OpenFormTop(\"ptBrowse\",\"P1_PRODUCT.FM\",\"QRY.P1_PRODUCT\")"});

    // The cabinets made, in their order; the .PNG went into the folder but travels in none.
    const QString packages = resources + "/PACKAGES";
    const QByteArray manifest = readFile(packages + "/MANIFEST.TXT");
    // It names its package and its release (the build's second) before the files.
    const QList<QByteArray> lines = manifest.trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].trimmed().startsWith("release ")) << lines[0].toStdString();
    EXPECT_GT(lines[0].trimmed().mid(8).toLongLong(), 1'700'000'000);
    EXPECT_EQ(lines[1].trimmed(), "package 1");
    QStringList listed;
    for (const QByteArray& line : lines.mid(2))
        if (!line.trimmed().isEmpty())
            listed << QString::fromLatin1(line.trimmed().mid(65));
    EXPECT_EQ(listed,
              QStringList({"HTTP_UPDATE.INF", "ZENTRAICO.CAB", "FM.CAB", "RT.CAB", "CD.CAB", "DAT.CAB", "INI.CAB"}));
    EXPECT_TRUE(QFile::exists(packages + "/P1_PICTURE.PNG"));

    EXPECT_EQ(rows("SELECT PID, PTITLE0, PTITLE, EXPORT_LINK FROM OV_PACKAGE"),
              QStringList{"1|Products|1 Products|" + settings().siteAddress});
    EXPECT_EQ(log.last(), "-job is finished");

    // A second build in the same window updates its row, never adds one.
    ASSERT_TRUE(jobs().Build("1", "Products and sizes", "", key, ini));
    EXPECT_EQ(rows("SELECT PTITLE FROM OV_PACKAGE"), QStringList{"1 Products and sizes"});
}

TEST_F(PackageJobsTest, ANumberThatIsNoNumberBuildsNothing)
{
    QString key;
    QByteArray ini;
    for (const char* number : {"", "one", "1; DROP TABLE CLIENT", "../1"})
        EXPECT_FALSE(jobs().Build(number, "T", "", key, ini)) << number;
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(rows("SELECT * FROM OV_PACKAGE").isEmpty());
}

TEST_F(PackageJobsTest, DeleteThenImportOverHttpsBringsThePackageBack)
{
    ASSERT_NO_FATAL_FAILURE(buildAndPublishPackage1());
    // A field named with package 1's prefix on a table its description does not extend.
    ExecuteSQL("INSERT INTO OV_ESYS22 ([TABLE], FLDNAME, DTYPE, LEN) VALUES ('SUPPLIER', 'P1_COLOUR', 1, 20)", ctx);
    const QStringList before = dictionary();

    // The stored description names package 10's objects too (as an edit of its row could):
    // only what carries package 1's prefix goes.
    PackageDescription stored = ReadPackageIni(builtIni);
    stored.applicationTables << "P10_STOCK";
    stored.agents << "P10_COUNT";
    stored.files << "P10_STOCK.FM";
    stored.actions << QStringLiteral("Stock P10") + QLatin1String(kActionSeparator) + "call Stock()";
    log.clear();
    ASSERT_TRUE(jobs().Delete(builtKey, PackageIniText(stored))) << log.join("\n").toStdString();
    // Only package 1's rows and files went; package 10's extension of CLIENT and the field of
    // a table the package does not extend stay.
    EXPECT_EQ(rows("SELECT [TABLE], FLDNAME FROM OV_ESYS22 ORDER BY 1"),
              QStringList({"CLIENT|P10_SHELF", "SUPPLIER|P1_COLOUR"}));
    EXPECT_TRUE(rows("SELECT * FROM OV_ESYS23").isEmpty());
    EXPECT_EQ(rows("SELECT FILENAME FROM OV_ZEN21"), QStringList{"P10_STOCK"});
    EXPECT_EQ(rows("SELECT ADESCR FROM OV_ACTMAP"), QStringList{"Stock P10"});
    EXPECT_TRUE(rows("SELECT * FROM OV_PACKAGE").isEmpty());
    EXPECT_FALSE(QFile::exists(resources + "/P1_PRODUCT.FM"));
    EXPECT_TRUE(QFile::exists(resources + "/P10_STOCK.FM"));
    EXPECT_TRUE(calls.contains("delete agent P1_RESTOCK"));
    EXPECT_FALSE(calls.contains("delete agent P10_COUNT"));
    // Actions go through the catalogue's own removal, which takes their links to positions.
    EXPECT_TRUE(calls.contains("delete action Products P1"));
    EXPECT_FALSE(calls.contains("delete action Stock P10"));
    EXPECT_EQ(log.last(), "-job is finished");

    log.clear();
    calls.clear();
    QFile::remove(resources + "/ZENTRA.ICO");
    writeFile(resources + "/P1_PRODUCT.RT", "the customer's own edit");  // an existing file is kept
    // So is a link of the customer's, even one to nothing, and nothing is written through it.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/P1_PICTURE.PNG"), resources + "/P1_PICTURE.PNG"));
    // The session has no server copy: no copy lands anywhere else, the working folder included.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("working")));
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("working")));
    QString key;
    PackageDescription imported;
    const bool done = jobs().Import("1", key, imported);
    QDir::setCurrent(working);
    ASSERT_TRUE(done) << log.join("\n").toStdString();
    EXPECT_TRUE(QDir(dir.filePath("working")).isEmpty());
    EXPECT_EQ(dictionary(), before);
    EXPECT_EQ(readFile(resources + "/P1_PRODUCT.FM"), "P1_PRODUCT.FM contents");
    EXPECT_EQ(readFile(resources + "/P1_PRODUCT.RT"), "the customer's own edit");
    EXPECT_EQ(QFileInfo(resources + "/P1_PICTURE.PNG").symLinkTarget(), dir.filePath("nowhere/P1_PICTURE.PNG"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
    EXPECT_EQ(readFile(dir.filePath("APP/ZENTRA.ICO")), "ZENTRA.ICO contents");
    EXPECT_EQ(calls, QStringList({"replace agent P1_RESTOCK from P1_RESTOCK.CD", "read schema data", "upgrade ALL",
                                  "prepare toolbars"}));
    EXPECT_EQ(rows("SELECT PID, PTITLE, IMPORT_LINK FROM OV_PACKAGE"),
              QStringList{"1|1 Products|" + settings().siteAddress});
    EXPECT_EQ(imported.FullTitle(), "1 Products");
    EXPECT_EQ(log.last(), "-job is finished");

    // The site saw only HTTPS requests within the package's folder.
    const QByteArray requests = readFile(dir.filePath("requests.log"));
    EXPECT_TRUE(requests.startsWith("GET /packages/1/MANIFEST.TXT HTTP/1.1\nGET /packages/1/MANIFEST.SIG HTTP/1.1\n"
                                    "GET /packages/1/HTTP_UPDATE.INF HTTP/1.1\n"))
        << requests.toStdString();
    EXPECT_TRUE(requests.contains("GET /packages/1/INI.CAB HTTP/1.1\n"));
    EXPECT_FALSE(requests.contains("XLS.CAB"));  // not made, not asked for
}

// A removal whose row the database refuses to delete is reported as stopped, not done.
TEST_F(PackageJobsTest, ARemovalWhoseRowStaysIsReportedAsStopped)
{
    ASSERT_NO_FATAL_FAILURE(buildAndPublishPackage1());
    ExecuteSQL("CREATE TRIGGER KEEP_PACKAGES BEFORE DELETE ON OV_PACKAGE BEGIN SELECT RAISE(ABORT, 'kept'); END", ctx);
    log.clear();
    EXPECT_FALSE(jobs().Delete(builtKey, builtIni));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "-the delete stopped: the package's row could not be deleted");
    EXPECT_EQ(rows("SELECT PID FROM OV_PACKAGE"), QStringList{"1"});
}

// Whatever was changed on the way, the import stops before its first write: no row, no
// file in the application's folders, and the log says why.
TEST_F(PackageJobsTest, TamperingIsRefusedBeforeAnythingIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(buildAndPublishPackage1());
    ExecuteSQL("DELETE FROM OV_PACKAGE", ctx);
    const QString published = site + "/packages/1/";
    const QString pristine = dir.filePath("pristine/");
    ASSERT_TRUE(QDir().mkpath(pristine));
    for (const QString& name : QDir(published).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(published + name, pristine + name));
    struct Case {
        const char* name;
        std::function<void()> change;
        PackageSettings settings;
        const char* reason;
    };
    PackageSettings plainHttp = settings();
    plainHttp.siteAddress.replace("https://", "http://");
    PackageSettings noHost = settings();
    noHost.siteAddress.replace(QRegularExpression("^https://[^/]+"), "https://");
    PackageSettings otherAuthority = settings();
    ASSERT_TRUE(writeLoopbackCertificate(dir.filePath("other.crt"), dir.filePath("other.key")));
    otherAuthority.certificateAuthorities = dir.filePath("other.crt");
    PackageSettings otherPublisher = settings();
    WriteSigningKeyPair(dir.filePath("other.pem"), dir.filePath("other.pub.pem"));
    otherPublisher.publicKeyFile = dir.filePath("other.pub.pem");
    const Case cases[] = {
        {"a changed cabinet",
         [&] {
             QByteArray bytes = readFile(published + "FM.CAB");
             bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
             writeFile(published + "FM.CAB", bytes);
         },
         settings(), "FM.CAB differs from the signed manifest"},
        {"a description pointing elsewhere",
         [&] { WriteIniValue(published + "HTTP_UPDATE.INF", "file2", "targetdir", "{APP}\\..\\..\\home"); }, settings(),
         "HTTP_UPDATE.INF differs from the signed manifest"},
        {"a manifest rewritten without the key",
         [&] { writeFile(published + "MANIFEST.TXT", readFile(published + "MANIFEST.TXT") + "00 EXTRA.CAB\r\n"); },
         settings(), "signature does not match"},
        {"no signature", [&] { QFile::remove(published + "MANIFEST.SIG"); }, settings(), "the server answered 404"},
        {"another publisher's key", [] {}, otherPublisher, "signature does not match"},
        {"a signed description fetching a cabinet outside the package's folder",
         [&] {
             WriteIniValue(published + "HTTP_UPDATE.INF", "file1", "url",
                           settings().siteAddress + "/10\\"
                               + IniTextValue(readFile(published + "HTTP_UPDATE.INF"), "file1", "descr"));
             resign(published);
         },
         settings(), "lies outside the package's folder"},
        {"a signed manifest of another package",
         [&] {
             writeFile(published + "MANIFEST.TXT",
                       readFile(published + "MANIFEST.TXT").replace("package 1\r\n", "package 10\r\n"));
             resign(published);
         },
         settings(), "is of package \"10\", not 1"},
        {"a signed manifest naming no package",
         [&] {
             writeFile(published + "MANIFEST.TXT", readFile(published + "MANIFEST.TXT").replace("package 1\r\n", ""));
             resign(published);
         },
         settings(), "is of package \"\", not 1"},
        {"a signed description naming a file that is no cabinet",
         [&] {
             WriteIniValue(published + "HTTP_UPDATE.INF", "file1", "descr", "LIBEVIL.SO");
             resign(published);
         },
         settings(), "names \"LIBEVIL.SO\", which is no cabinet of a package"},
        {"a signed description unpacking outside the package's folders",
         [&] {
             WriteIniValue(published + "HTTP_UPDATE.INF", "file2", "targetdir", "{APP}\\..\\..\\home");
             resign(published);
         },
         settings(), "lies outside the application's package folders"},
        {"a signed manifest without a release",
         [&] {
             QByteArray text = readFile(published + "MANIFEST.TXT");
             text.remove(0, text.indexOf('\n') + 1);
             writeFile(published + "MANIFEST.TXT", text);
             resign(published);
         },
         settings(), "names no release"},
        // Signed as it is, so only reading it shows it: the cabinets before it stay unwritten.
        {"a signed cabinet that cannot be read, after others",
         [&] {
             const QByteArray inf = readFile(published + "HTTP_UPDATE.INF");
             QStringList present;
             for (int i = 1; i <= IniTextValue(inf, "files", "count").toInt(); ++i)
                 if (const QString name = IniTextValue(inf, QStringLiteral("file%1").arg(i), "descr");
                     QFileInfo::exists(published + name))
                     present << name;
             ASSERT_GE(present.size(), 2);
             writeFile(published + present.last(), "MSCF and nothing a cabinet holds");
             resign(published);
         },
         settings(), "Cannot read the cabinet"},
        {"plain http", [] {}, plainHttp, "no https address"},
        {"an https address without a host", [] {}, noHost, "no https address"},
        {"a certificate not trusted", [] {}, otherAuthority, "certificate is not trusted"},
    };
    const QStringList before = dictionary();
    const QStringList files = QDir(resources).entryList(QDir::Files);
    const QStringList applicationFiles = QDir(dir.filePath("APP")).entryList(QDir::Files);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies of what the build published (every import empties the package folder).
        for (const QString& name : QDir(published).entryList(QDir::Files))
            QFile::remove(published + name);
        for (const QString& name : QDir(pristine).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(pristine + name, published + name));
        c.change();
        log.clear();
        calls.clear();
        QString key;
        PackageDescription imported;
        EXPECT_FALSE(jobs(c.settings).Import("1", key, imported));
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().startsWith("-the package was refused: ")) << log.last().toStdString();
        EXPECT_TRUE(log.last().contains(c.reason)) << log.last().toStdString();
        EXPECT_EQ(dictionary(), before);
        EXPECT_EQ(QDir(resources).entryList(QDir::Files), files);
        EXPECT_EQ(QDir(dir.filePath("APP")).entryList(QDir::Files), applicationFiles);
        EXPECT_TRUE(QDir(resources + "/PACKAGES").isEmpty());
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(rows("SELECT * FROM OV_PACKAGE").isEmpty());
    }
}

// A package imported once is not imported again from the same signed files, nor from an
// older signed build: only a newer release of it.
TEST_F(PackageJobsTest, OnlyANewerSignedReleaseOfAPackageImports)
{
    ASSERT_NO_FATAL_FAILURE(buildAndPublishPackage1());
    // Another package's release, however new, holds package 1 back in nothing.
    ExecuteSQL("INSERT INTO OV_PACKAGE (PID, FINI, IMPORT_LINK) VALUES ('10', '[MANIFEST]' || char(13, 10) || "
               "'RELEASE=99999999999' || char(13, 10), 'https://elsewhere.test/packages')",
               ctx);
    const QString published = site + "/packages/1/";
    const QString older = dir.filePath("older/");
    ASSERT_TRUE(QDir().mkpath(older));
    for (const QString& name : QDir(published).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(published + name, older + name));
    QString key;
    PackageDescription imported;
    ASSERT_TRUE(jobs().Import("1", key, imported)) << log.join("\n").toStdString();
    const QString release = QString::fromUtf8(readFile(published + "MANIFEST.TXT").split('\r').value(0)).mid(8);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM OV_PACKAGE WHERE PID = '1' AND IMPORT_LINK IS NOT NULL"), QStringList{"1"});

    log.clear();
    EXPECT_FALSE(jobs().Import("1", key, imported));
    EXPECT_TRUE(log.last().contains("The signed release " + release + " is not newer than the installed " + release))
        << log.last().toStdString();

    // A later build of the same package is newer (its release is its build's second).
    QThread::sleep(1);
    QString builtAgain;
    QByteArray ini;
    ASSERT_TRUE(jobs().Build("1", "Products", "What we sell", builtAgain, ini));
    for (const QString& name : QDir(published).entryList(QDir::Files))
        QFile::remove(published + name);
    publish("1");
    log.clear();
    ASSERT_TRUE(jobs().Import("1", key, imported)) << log.join("\n").toStdString();

    // The first build, signed as it was, is older now.
    for (const QString& name : QDir(older).entryList(QDir::Files)) {
        QFile::remove(published + name);
        ASSERT_TRUE(QFile::copy(older + name, published + name));
    }
    log.clear();
    EXPECT_FALSE(jobs().Import("1", key, imported));
    EXPECT_TRUE(log.last().contains("is not newer than the installed")) << log.last().toStdString();
}

// The site's answer that the file is elsewhere (a folder without its "/") is not followed.
TEST_F(PackageJobsTest, ADownloadFollowsNoRedirect)
{
    ASSERT_NO_FATAL_FAILURE(buildAndPublishPackage1());
    try {
        DownloadFile(settings().siteAddress + "/1", {dir.filePath("site.crt")});
        ADD_FAILURE() << "the redirect was followed";
    } catch (const EDownloadError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("the server answered 301")) << e.what();
    }
}

// A download is bounded: a file of exactly the limit comes whole, one byte more is refused.
TEST_F(PackageJobsTest, ADownloadTakesAFileAtItsLimitAndRefusesOneByteMore)
{
    const QByteArray bytes(100000, 'z');
    ASSERT_TRUE(QDir().mkpath(site + "/packages"));
    QFile file(site + "/packages/sized.bin");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    DownloadSettings bounded{dir.filePath("site.crt")};
    bounded.maxBytes = bytes.size();
    EXPECT_EQ(DownloadFile(settings().siteAddress + "/sized.bin", bounded), bytes);
    bounded.maxBytes = bytes.size() - 1;
    try {
        DownloadFile(settings().siteAddress + "/sized.bin", bounded);
        ADD_FAILURE() << "a file past the limit was taken";
    } catch (const EDownloadError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("the file is larger than allowed")) << e.what();
    }
}

// A site whose certificate another authority issued is trusted through that certificate
// alone: the file of trusted certificates may hold the site's own, without its issuer.
TEST_F(PackageJobsTest, ADownloadTrustsTheSitesOwnCertificateWithoutItsIssuer)
{
    ASSERT_TRUE(writeLoopbackCertificate(dir.filePath("authority.crt"), dir.filePath("authority.key")));
    ASSERT_TRUE(writeLoopbackCertificate(dir.filePath("issued.crt"), dir.filePath("issued.key"),
                                         dir.filePath("authority.crt"), dir.filePath("authority.key")));
    const QByteArray bytes("the package's bytes");
    ASSERT_TRUE(QDir().mkpath(site + "/packages"));
    writeFile(site + "/packages/issued.bin", bytes);
    QProcess issuedSite;
    test::TieToTest(issuedSite);
    issuedSite.start("/usr/bin/python3", {HTTPS_FOLDER_SERVER, dir.filePath("issued.crt"), dir.filePath("issued.key"),
                                          site, dir.filePath("issued.log")});
    ASSERT_TRUE(issuedSite.waitForReadyRead(20000)) << issuedSite.readAllStandardError().toStdString();
    const int issuedPort = issuedSite.readLine().trimmed().toInt();
    ASSERT_GT(issuedPort, 0);
    const QString address = QStringLiteral("https://127.0.0.1:%1/packages/issued.bin").arg(issuedPort);
    try {
        EXPECT_EQ(DownloadFile(address, {dir.filePath("issued.crt")}), bytes);
    } catch (const EDownloadError& e) {
        ADD_FAILURE() << e.what();
    }
    issuedSite.kill();
    issuedSite.waitForFinished(5000);
}

TEST_F(PackageJobsTest, ImportWithoutANumberAsksForOne)
{
    QString key;
    PackageDescription imported;
    EXPECT_FALSE(jobs().Import(" ", key, imported));
    EXPECT_EQ(shown, QStringList{"Define Package No"});
    EXPECT_TRUE(log.isEmpty());
}

// A description its publisher signed is still held to its package's bounds: a table without
// the package's prefix, an extension of a table the application lacks, another package's
// number. The import stops before the dictionary, the resources or the rows change.
TEST_F(PackageJobsTest, ASignedDescriptionReachingBeyondItsPackageIsNotImported)
{
    ASSERT_NO_FATAL_FAILURE(buildAndPublishPackage1());
    ExecuteSQL("DELETE FROM OV_PACKAGE", ctx);
    const QString published = site + "/packages/1/";
    const QByteArray pristineCabinet = readFile(published + "INI.CAB");
    struct Change {
        const char* section;
        const char* key;
        const char* value;
    };
    const struct {
        const char* what;
        std::vector<Change> changes;
        const char* reason;
    } cases[] = {
        {"a table without the prefix",
         {{"TABLES1", "0", "CLIENT"}},
         "the package's table \"CLIENT\" does not carry its prefix P1_"},
        {"an extension of no table",
         {{"TABLES0", "0", "P1_NOWHERE"}},
         "the package extends \"P1_NOWHERE\", which is no table of this application"},
        {"a file name leading out of the resources",
         {{"FILES", "0", "P1_X/../../P1_EVIL.SH"}},
         "the package's object \"P1_X/../../P1_EVIL.SH\" is no plain name with its prefix P1_"},
        {"another package's number",
         {{"PACKAGE", "PID", "10"},
          {"TABLES0", "COUNT", "0"},
          {"TABLES1", "COUNT", "0"},
          {"AGENTS", "COUNT", "0"},
          {"FILES", "COUNT", "0"}},
         "the description is of package 10, not 1"},
    };
    const QStringList before = dictionary();
    const QStringList files = QDir(resources).entryList(QDir::Files);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString unpacked = dir.filePath(QStringLiteral("ini-") + c.what);
        ASSERT_TRUE(QDir().mkpath(unpacked));
        std::vector<CabinetSource> sources;
        for (const QString& name : ExtractCabinet(pristineCabinet, unpacked))
            sources.push_back({name, unpacked + "/" + name});
        for (const Change& change : c.changes)
            WriteIniValue(unpacked + "/PACKAGE.INI", change.section, change.key, change.value);
        WriteCabinet(published + "INI.CAB", sources);
        resign(published);
        log.clear();
        calls.clear();
        QString key;
        PackageDescription imported;
        EXPECT_FALSE(jobs().Import("1", key, imported));
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().contains(c.reason)) << log.last().toStdString();
        EXPECT_EQ(dictionary(), before);
        EXPECT_EQ(QDir(resources).entryList(QDir::Files), files);
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(rows("SELECT * FROM OV_PACKAGE").isEmpty());
    }
}

// The window as the developer meets it: the number and title typed, "Build Package" chosen
// from the "Actions" menu with the mouse; the log, the description and the row show it.
TEST_F(PackageJobsTest, TheBuilderWindowBuildsWhatIsTypedIntoIt)
{
    PackageBuilderWindow window(*ctx, settings(), services(), QString(), false, false);
    window.show();
    auto* number = window.findChild<QLineEdit*>("Edit1");
    auto* title = window.findChild<QLineEdit*>("Edit2");
    ASSERT_TRUE(number && title);
    QTest::keyClicks(number, "1");
    QTest::keyClicks(title, "Products");
    EXPECT_EQ(window.windowTitle(), "Package Builder : 1 Products");

    auto* bar = window.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* actions = bar->actions().value(0);
    ASSERT_TRUE(actions && actions->menu());
    // Only the build is offered in build mode.
    QStringList offered;
    for (QAction* item : actions->menu()->actions())
        if (item->isVisible())
            offered << item->text();
    EXPECT_EQ(offered, QStringList{"Build Package"});
    QTimer::singleShot(0, [menu = actions->menu()] {
        QAction* build = menu->actions().value(0);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(build).center());
    });
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(actions).center());
    for (int waited = 0; waited < 10000 && rows("SELECT PTITLE FROM OV_PACKAGE").isEmpty(); waited += 50)
        QTest::qWait(50);
    EXPECT_EQ(rows("SELECT PTITLE FROM OV_PACKAGE"), QStringList{"1 Products"});

    auto* log = window.findChild<QPlainTextEdit*>("Memo1");
    auto* description = window.findChild<QPlainTextEdit*>("Memo2");
    ASSERT_TRUE(log && description);
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(log->toPlainText().endsWith("-job is finished")) << log->toPlainText().toStdString();
    EXPECT_TRUE(description->toPlainText().startsWith("[PACKAGE]\nPTITLE0=Products\n"))
        << description->toPlainText().toStdString();
    window.grab().save(outputFolder() + "/package_builder_built.png");
}

// Chooses an item of the builder window's "Actions" menu with the mouse and waits until
// `done` holds.
void chooseAction(PackageBuilderWindow& window, const QString& item, const std::function<bool()>& done)
{
    auto* bar = window.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* actions = bar->actions().value(0);
    ASSERT_TRUE(actions && actions->menu());
    QTimer::singleShot(0, [menu = actions->menu(), item] {
        for (QAction* action : menu->actions())
            if (action->text() == item && action->isVisible())
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(actions).center());
    for (int waited = 0; waited < 10000 && !done(); waited += 50)
        QTest::qWait(50);
}

QStringList shownChildren(const ControlPanel& panel, const QString& folder)
{
    QStringList out;
    if (QTreeWidgetItem* item = panel.findNode(folder))
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->text(0);
    return out;
}

// A folder of the control panel opened as the developer opens it: a click on it and the
// right arrow.
QStringList openFolder(ControlPanel& panel, const QString& folder)
{
    QTreeWidgetItem* item = panel.findNode(folder);
    if (!item)
        return {"<no folder " + folder + ">"};
    QTreeWidget* tree = panel.tree();
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    QTest::keyClick(tree, Qt::Key_Right);
    return shownChildren(panel, folder);
}

// A second application, fresh from its installation in a folder of its own, imports the
// package the first one built, over HTTPS from the site; its control panel, open on its
// packages, tables and forms, shows what arrived and, after the delete, that it went.
TEST_F(PackageJobsTest, AFreshApplicationImportsThePackageAndItsControlPanelFollows)
{
    ASSERT_NO_FATAL_FAILURE(buildAndPublishPackage1());
    const QStringList builderRows = dictionary();

    TZServer* second = app.AddServer("SECOND");
    second->Local = true;
    const QString freshResources = dir.filePath("SECOND/RESOURCES");
    ASSERT_TRUE(QDir().mkpath(freshResources));
    second->ResourceFolder = freshResources;
    second->DbConnection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("second.mdb");
    second->ServerContext = std::make_unique<TZThread>();
    auto freshSchema = std::make_shared<TRdb>();
    BuildSchema(*freshSchema, tableSpecs(false));
    second->Schema = freshSchema;
    TZThread* fresh = pool->AcquireSessionContext("SECOND", "exe", second->ServerContext.get());
    ASSERT_TRUE(fresh && fresh->Connection && fresh->Connection->isConnected());
    const std::shared_ptr<void> release(nullptr, [&](void*) { pool->ReleaseSessionContext(fresh); });
    createTables(fresh, *freshSchema);
    // The fresh application has an extension of CLIENT of its own, which the package leaves.
    ExecuteSQL("INSERT INTO OV_ESYS22 ([TABLE], FLDNAME, DTYPE, LEN) VALUES ('CLIENT', 'LOCAL_NOTE', 1, 20)", fresh);
    // The fresh application's server: a schema read builds the schema again from the
    // dictionary (the platform's tables and every table OV_ZEN21 lists, with its OV_ZEN22
    // fields, keyed by the first); an upgrade creates the tables it lacks.
    QStringList created;
    for (int t = 0; t < freshSchema->tablecount; ++t)
        created << freshSchema->Table(t)->name;
    PackageServices freshServices = services(fresh);
    freshServices.readSchema = [&](const QString& scope) {
        calls << "read schema " + scope;
        QList<TableSpec> specs = tableSpecs(false);
        for (const QString& table : RowTexts(fresh, "SELECT FILENAME FROM OV_ZEN21 ORDER BY FILENAME")) {
            QList<FieldSpec> fields;
            for (const QString& row : RowTexts(fresh, "SELECT FLDNAME, DTYPE, LEN FROM OV_ZEN22 WHERE [TABLE] = '"
                                                          + table + "' ORDER BY FIELD")) {
                const QStringList values = row.split('|');
                fields.append(
                    FieldSpec(values.at(0).toLatin1().constData(), values.at(1).toInt(), values.at(2).toInt()));
            }
            if (fields.isEmpty())
                continue;
            const QByteArray name = table.toLatin1(), key = fields.first().name.toLatin1();
            specs.append(TableSpec(name.constData(), key.constData(), fields,
                                   {{(table + "_KEY").toLatin1().constData(), key.constData()}}));
        }
        auto rebuilt = std::make_shared<TRdb>();
        BuildSchema(*rebuilt, specs);
        second->Schema = rebuilt;
        return QStringLiteral("schema read");
    };
    freshServices.upgradeDatabase = [&](const QString& scope, const QString&) {
        calls << "upgrade " + scope;
        for (int t = 0; t < second->Schema->tablecount; ++t) {
            TSTable* table = second->Schema->Table(t);
            if (created.contains(table->name))
                continue;
            TZQuery create(fresh);
            create.SQL = ddl::CreateTableLines(fresh->SqlFlavour, *table, table->keyField->name);
            create.Execute();
            created << table->name;
        }
        return QStringLiteral("database upgraded");
    };

    ControlPanelPort port;
    port.list = [&](int folder) -> QStringList {
        switch (folder) {
        case panel::Packages: return RowTexts(fresh, "SELECT PTITLE FROM OV_PACKAGE ORDER BY PTITLE");
        case panel::Tables: return RowTexts(fresh, "SELECT FILENAME FROM OV_ZEN21 ORDER BY FILENAME");
        case panel::Forms: return QDir(freshResources).entryList({"*.FM"}, QDir::Files, QDir::Name);
        default: return {};
        }
    };
    UserInteraction user;
    ControlPanel panel(port, {"SECOND", false, false}, user);
    panel.resize(800, 900);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(openFolder(panel, "Packages"), QStringList());
    EXPECT_EQ(openFolder(panel, "Tables"), QStringList());
    EXPECT_EQ(openFolder(panel, "Forms"), QStringList());

    calls.clear();
    {
        PackageBuilderWindow importer(*fresh, settings(), freshServices, QString(), true, false);
        importer.show();
        QTest::keyClicks(importer.findChild<QLineEdit*>("Edit1"), "1");
        chooseAction(importer, "Import Package",
                     [&] { return !RowTexts(fresh, "SELECT PTITLE FROM OV_PACKAGE").isEmpty(); });
        auto* importLog = importer.findChild<QPlainTextEdit*>("Memo1");
        ASSERT_NE(importLog, nullptr);
        EXPECT_TRUE(importLog->toPlainText().endsWith("-job is finished")) << importLog->toPlainText().toStdString();
    }
    EXPECT_EQ(shownChildren(panel, "Packages"), QStringList{"1 Products"});
    EXPECT_EQ(shownChildren(panel, "Tables"), QStringList{"P1_PRODUCT"});
    EXPECT_EQ(shownChildren(panel, "Forms"), QStringList{"P1_PRODUCT.FM"});
    panel.grab().save(outputFolder() + "/package_imported_control_panel.png");

    // Package 1's rows and files only, in the fresh application and nowhere else.
    EXPECT_EQ(RowTexts(fresh, "SELECT [TABLE], FLDNAME FROM OV_ESYS22 ORDER BY FLDNAME"),
              QStringList({"CLIENT|LOCAL_NOTE", "CLIENT|P1_COLOUR"}))
        << "the package carried another package's extension or wiped the application's own";
    EXPECT_EQ(RowTexts(fresh, "SELECT [TABLE], FLDNAME FROM OV_ZEN22 ORDER BY FLDNAME"),
              QStringList({"P1_PRODUCT|NAME", "P1_PRODUCT|PR_ID"}));
    EXPECT_EQ(RowTexts(fresh, "SELECT ADESCR FROM OV_ACTMAP"), QStringList{"Products P1"});
    EXPECT_EQ(readFile(freshResources + "/P1_PRODUCT.FM"), "P1_PRODUCT.FM contents");
    EXPECT_FALSE(QFile::exists(freshResources + "/P10_STOCK.FM"));
    EXPECT_TRUE(calls.contains("read schema data") && calls.contains("upgrade ALL")) << calls.join("; ").toStdString();
    // The feature works there: its table was made.
    ExecuteSQL("INSERT INTO P1_PRODUCT (NAME) VALUES ('Lamp')", fresh);
    EXPECT_EQ(RowTexts(fresh, "SELECT NAME FROM P1_PRODUCT"), QStringList{"Lamp"});
    EXPECT_EQ(dictionary(), builderRows);
    EXPECT_EQ(rows("SELECT PTITLE FROM OV_PACKAGE"), QStringList{"1 Products"});

    // The developer selects the package in the panel and deletes it in the builder.
    ASSERT_TRUE(panel.selectNode("Packages", "1 Products"));
    {
        PackageBuilderWindow remover(*fresh, settings(), freshServices, panel.tree()->currentItem()->text(0), false,
                                     true);
        remover.show();
        chooseAction(remover, "Delete Package",
                     [&] { return RowTexts(fresh, "SELECT PTITLE FROM OV_PACKAGE").isEmpty(); });
    }
    EXPECT_EQ(shownChildren(panel, "Packages"), QStringList());
    EXPECT_EQ(panel.tree()->currentItem(), panel.findNode("Packages"));
    EXPECT_EQ(shownChildren(panel, "Tables"), QStringList());
    EXPECT_EQ(shownChildren(panel, "Forms"), QStringList());
    EXPECT_EQ(RowTexts(fresh, "SELECT FLDNAME FROM OV_ESYS22"), QStringList{"LOCAL_NOTE"});
    EXPECT_TRUE(RowTexts(fresh, "SELECT * FROM OV_ZEN21").isEmpty());
    EXPECT_TRUE(RowTexts(fresh, "SELECT * FROM OV_ZEN22").isEmpty());
    EXPECT_TRUE(RowTexts(fresh, "SELECT * FROM OV_ACTMAP").isEmpty());
    EXPECT_FALSE(QFile::exists(freshResources + "/P1_PRODUCT.FM"));
    EXPECT_EQ(dictionary(), builderRows);
}

}  // namespace
}  // namespace zentra::test
