// Program updates: the update description written key by key, the updater's choice of
// source, and the round trip between processes: a stand-in program updates itself from a
// second process serving the update over HTTPS (certificate made here), is replaced by the
// new program and runs it with its own arguments; a changed program is refused and the old
// one stays.

#include "admin/packages/package_manifest.h"
#include "admin/packages/program_update.h"
#include "platform/base/ini_file.h"
#include "tests/comm/loopback_peers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ProgramUpdate, DescriptionIsWrittenKeyByKeyAndKeepsForeignKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("HTTP_UPDATE.INF");
    writeFile(path, "[update]\r\nnewversion=8\r\nmirror=kept\r\n[other]\r\nx=1\r\n");
    WriteUpdateDescription(path, "https://updates.example", 9);
    EXPECT_EQ(readFile(path), QByteArray("[update]\r\n"
                                         "newversion=9\r\n"
                                         "mirror=kept\r\n"
                                         "localversion=zentra.exe\r\n"
                                         "[other]\r\n"
                                         "x=1\r\n"
                                         "[files]\r\n"
                                         "count=2\r\n"
                                         "[file1]\r\n"
                                         "url=https://updates.example/UPDATEDIR/UPDATE9\\DLL.CAB\r\n"
                                         "descr=DLL.CAB\r\n"
                                         "targetdir={APP}\r\n"
                                         "compressed=1\r\n"
                                         "[file2]\r\n"
                                         "url=https://updates.example/UPDATEDIR/UPDATE9\\ZENTRA.CAB\r\n"
                                         "descr=ZENTRA.CAB\r\n"
                                         "targetdir={APP}\r\n"
                                         "compressed=1\r\n"
                                         "[application]\r\n"
                                         "appparam=dummy\r\n"
                                         "appupdate=1\r\n"
                                         "appname=ZENTRA.EXE\r\n"
                                         "appcomps=ZENTRA.CAB DLL.CAB\r\n"));
}

TEST(ProgramUpdate, TheWebAddressWinsOverTheShare)
{
    struct Case {
        const char* web;
        const char* share;
        UpdateSource::Kind kind;
        const char* url;
    };
    const Case cases[] = {
        {"https://s/UPDATEDIR", "\\\\srv\\share", UpdateSource::Http, "https://s/UPDATEDIR/UPDATE12\\HTTP_UPDATE.INF"},
        {"", "\\\\srv\\share", UpdateSource::File, "\\\\srv\\share\\UPDATE12\\FILE_UPDATE.INF"},
        {"", "", UpdateSource::None, ""},
    };
    for (const Case& c : cases) {
        const UpdateSource source = ChooseUpdateSource(c.web, c.share, "12");
        EXPECT_EQ(source.kind, c.kind) << c.web << c.share;
        EXPECT_EQ(source.url, QString::fromLatin1(c.url));
    }
    EXPECT_EQ(RestartArguments({"/opt/zentra/zentra", "DEMO", "with blank", ""}),
              QStringList({"DEMO", "with blank", ""}));
}

class UpdateRoundTrip : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::writeLoopbackCertificate(dir.filePath("site.crt"), dir.filePath("site.key")));
        WriteSigningKeyPair(dir.filePath("publisher.pem"), dir.filePath("publisher.pub.pem"));
        site = dir.filePath("site");
        ASSERT_TRUE(QDir().mkpath(site + "/UPDATEDIR/UPDATE2"));
        server.start("/usr/bin/python3", {HTTPS_FOLDER_SERVER, dir.filePath("site.crt"), dir.filePath("site.key"), site,
                                          dir.filePath("requests.log")});
        ASSERT_TRUE(server.waitForReadyRead(20000)) << server.readAllStandardError().toStdString();
        port = server.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);

        // The newer program: a script that says so and repeats its arguments.
        writeFile(dir.filePath("newer"), "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\necho ' newer'\n");
        UpdateBuild build{dir.filePath("RESOURCES"),    2, dir.filePath("newer"), QString(), siteAddress(),
                          dir.filePath("publisher.pem")};
        QStringList log;
        ASSERT_TRUE(BuildProgramUpdate(build, [&log](const QString& line) { log << line; }))
            << log.join("\n").toStdString();
        EXPECT_EQ(log.last(), "- Job is finished");
        const QString built = UpdateFolder(build.resourcesFolder, 2);
        for (const QString& name : QDir(built).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(built + "/" + name, site + "/UPDATEDIR/UPDATE2/" + name));

        installed = dir.filePath("installed/zentra");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("installed")));
        ASSERT_TRUE(QFile::copy(UPDATE_STAND_IN, installed));
    }

    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    QString siteAddress() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }

    // Runs the installed program with the update's address; its output and exit code.
    std::pair<QByteArray, int> runInstalled(const QStringList& arguments)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZENTRA_TEST_UPDATE_URL", ChooseUpdateSource(siteAddress() + "/UPDATEDIR", "", "2").url);
        environment.insert("ZENTRA_TEST_UPDATE_KEY", dir.filePath("publisher.pub.pem"));
        environment.insert("ZENTRA_TEST_UPDATE_CA", dir.filePath("site.crt"));
        program.setProcessEnvironment(environment);
        program.start(installed, arguments);
        EXPECT_TRUE(program.waitForFinished(20000));
        return {program.readAllStandardOutput() + program.readAllStandardError(), program.exitCode()};
    }

    QTemporaryDir dir;
    QString site, installed;
    QProcess server;
    int port = 0;
};

TEST_F(UpdateRoundTrip, TheProgramIsReplacedAndRestartedWithItsArguments)
{
    const auto [output, code] = runInstalled({"DEMO", "two words", ""});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.startsWith("stand-in 1 DEMO two words \n")) << output.toStdString();
    EXPECT_TRUE(output.contains("[DEMO][two words][] newer\n")) << output.toStdString();
    EXPECT_EQ(readFile(installed), readFile(dir.filePath("newer")));
    EXPECT_TRUE(QFileInfo(installed).isExecutable());
    EXPECT_EQ(QDir(dir.filePath("installed")).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"zentra"});  // nothing left beside it
}

TEST_F(UpdateRoundTrip, AChangedProgramIsRefusedAndTheOldOneStays)
{
    const QString cabinet = site + "/UPDATEDIR/UPDATE2/ZENTRA.CAB";
    QByteArray bytes = readFile(cabinet);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    writeFile(cabinet, bytes);
    const QByteArray before = readFile(installed);
    const auto [output, code] = runInstalled({"DEMO"});
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(output.contains("ZENTRA.CAB differs from the signed manifest")) << output.toStdString();
    EXPECT_TRUE(output.contains("Update discontinued"));
    EXPECT_EQ(readFile(installed), before);
}

}  // namespace
}  // namespace zentra
