// Program updates: the update description written key by key, the updater's choice of
// source, and the round trip between processes: a stand-in program updates itself from a
// second process serving the update over HTTPS (certificate made here), is replaced by the
// new program and runs it with its own arguments; a changed program is refused and the old
// one stays.

#include "admin/packages/cabinet.h"
#include "admin/packages/package_manifest.h"
#include "admin/packages/program_update.h"
#include "admin/packages/update_windows.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "platform/base/ini_file.h"
#include "remote/appl_remote.h"
#include "script/engine.h"
#include "tests/comm/loopback_peers.h"
#include "tests/support/tied_child.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// A file that cannot be opened yields the text "<missing>" rather than empty bytes, so a
// comparison with the expected content fails with a readable value, and a file that is absent
// cannot pass for one that is empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Opening with WriteOnly truncates, so whatever the file held before is gone. The ASSERT leaves
// only this helper: the failure is recorded, but the calling test goes on. The bytes are flushed
// when the QFile goes out of scope, so the file is complete once the call returns.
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
    // The file starts with one key the update writes itself (newversion, at the old value 8) and
    // with a key and a section it knows nothing about, so that the comparison below shows both
    // replacing and keeping.
    writeFile(path, "[update]\r\nnewversion=8\r\nmirror=kept\r\n[other]\r\nx=1\r\n");
    WriteUpdateDescription(path, "https://updates.example", 9);
    // The comparison covers every byte, so order matters: newversion changes from 8 to 9 in its
    // old place, the missing localversion is appended to the end of [update] and not to the end of
    // the file, and the sections that did not exist follow after [other]. Lines end in CRLF, and
    // the url has a backslash between the UPDATE9 folder and the cabinet's name.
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
    // The first row sets both sources and expects the web address, the second leaves only the
    // share, the third has neither and expects None with an empty url. The kind also decides the
    // file name (HTTP_UPDATE.INF or FILE_UPDATE.INF) and the separator before UPDATE12, a slash
    // for the web and a backslash for the share.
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
    // The first entry, the program's own path, is dropped. The rest must stay separate entries:
    // "with blank" is not split and the empty argument is not lost, otherwise the restarted
    // program would see other arguments than the old one did.
    EXPECT_EQ(RestartArguments({"/opt/zentra/zentra", "DEMO", "with blank", ""}),
              QStringList({"DEMO", "with blank", ""}));
}

// Stands in for the person at the screen: each question gets the same preset answer at once, and
// questions and messages are recorded in order. A test can therefore check both that something was
// asked and that nothing was.
class AnsweringUser : public UserInteraction {
public:
    explicit AnsweringUser(bool answer) : answer(answer) {}
    bool Confirm(const QString& text) override
    {
        asked << text;
        return answer;
    }
    void ShowMessage(const QString&, const QString& text) override { shown << text; }
    bool answer;
    QStringList asked, shown;
};

// Each test creates its own instance and sets User on it before calling the code under test. Calls
// such as ForcedUpdateMayStart receive no user as a parameter, so the one they ask is the one set
// on this object.
class UpdateProcess : public ProcessContext {};

// A forced update starts at once only from a server reached over verified TLS; from any
// other the user is asked, and his "no" keeps the program.
TEST(ProgramUpdate, AForcedUpdateFromAServerWithoutVerifiedTlsAsksFirst)
{
    struct Case {
        bool verifiedTls, answer, starts, asked;
    };
    // In the first row the preset answer is "no" and the update still starts, which shows that
    // over verified TLS the answer is not consulted at all. In the other two rows the question is
    // put and the result equals the answer.
    for (const Case& c :
         {Case{true, false, true, false}, Case{false, false, false, true}, Case{false, true, true, true}}) {
        SCOPED_TRACE(std::string(c.verifiedTls ? "verified TLS" : "no TLS") + ", answer " + (c.answer ? "yes" : "no"));
        UpdateProcess process;
        auto user = std::make_shared<AnsweringUser>(c.answer);
        process.User = user;
        EXPECT_EQ(ForcedUpdateMayStart(c.verifiedTls, "7"), c.starts);
        // This has to be an ASSERT, because the block below reads asked[0], which does not exist
        // when no question was put.
        ASSERT_EQ(user->asked.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(user->asked[0].contains("install version 7")
                        && user->asked[0].contains("not reached over verified TLS"))
                << user->asked[0].toStdString();
        }
    }
}

// The forced update a server asks for starts at once only where this client reaches its
// server over verified TLS; with a remote wiring that does not, the user is asked first and
// his "no" opens nothing.
TEST(ProgramUpdate, AForcedUpdateOverAClientWithoutTlsAsksBeforeAnythingOpens)
{
    UpdateProcess process;
    auto user = std::make_shared<AnsweringUser>(false);
    process.User = user;
    // The handler answers any command with an empty reply, so no server is needed behind the
    // remote wiring.
    TApplRemote remote(process, [](TCommand&, bool, TZThread&) { return CommandReply(); });
    remote.Install();
    // Checks the precondition of the whole test: if the installed wiring did reach its server over
    // TLS, the question expected below would rightly not come.
    ASSERT_FALSE(remote.ClientTls);
    TZServer application(QStringLiteral("DEMO"));
    TZThread session;
    session.Application = &application;
    // Bounded: a window that opened anyway is closed again.
    QTimer guard;
    // A modal window would keep ShowUpdateWindow from returning and hang the test run. The timer
    // fires inside that window's event loop every two seconds and closes whatever modal window is
    // active, so a wrongly opened window ends in a failed or finished test instead of a
    // standstill.
    guard.setInterval(2000);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* open = QApplication::activeModalWidget())
            open->close();
    });
    guard.start();
    // The true marks the update as forced. The share is left empty, so the loopback address is the
    // only source, and the preset "no" must end the call before that address matters.
    ShowUpdateWindow(session, "7", true, "https://127.0.0.1:1/UPDATEDIR", QString());
    ASSERT_EQ(user->asked.size(), 1);
    EXPECT_TRUE(user->asked[0].contains("not reached over verified TLS")) << user->asked[0].toStdString();
}

// An update that fails keeps the program: the user reads why, and is not asked to shut the
// program down for a new one that never came.
TEST(ProgramUpdate, AFailedUpdateIsToldAndAsksForNoRestart)
{
    UpdateProcess process;
    auto user = std::make_shared<AnsweringUser>(false);
    process.User = user;
    TZServer application(QStringLiteral("DEMO"));
    TZThread session;
    session.Application = &application;
    QString shown;
    // Counts only the timer rounds in which a modal window was found, so the click falls on the
    // first round with a window, however long the window takes to appear.
    int ticks = 0;
    // The user clicks "Update" once, reads the log and closes the window; bounded by ticks.
    QTimer screen;
    screen.setInterval(100);
    // The code runs within the event loop of the window that ShowUpdateWindow opens, because the
    // test's own thread is held in that call. It captures locals by reference, which works because
    // the timer is declared after them and is destroyed first.
    QObject::connect(&screen, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            return;
        // The first round only clicks and returns, leaving the log to be read from the second
        // round on. Without the return, the click and the first reading of the log would fall into
        // the same round.
        if (++ticks == 1) {
            if (auto* start = window->findChild<QPushButton*>())
                QTest::mouseClick(start, Qt::LeftButton);
            return;
        }
        if (auto* log = window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")))
            shown = log->toPlainText();
        // The window closes as soon as the log tells of the failure, or on round 101, which is
        // about ten seconds at 100 ms a round. In the second case the expectations on the shown
        // text report what the log held last.
        if (shown.contains("Update discontinued") || ticks > 100)
            window->close();
    });
    screen.start();
    // With false the update is not forced and waits for the click on the button. The address names
    // port 1 on this machine, where the download is expected to fail at once without any network.
    ShowUpdateWindow(session, "7", false, "https://127.0.0.1:1/UPDATEDIR", QString());
    EXPECT_TRUE(shown.contains("cannot be downloaded") && shown.contains("Update discontinued")) << shown.toStdString();
    // Confirm records every question, so an empty list rules out the question about a restart as
    // well as any other.
    EXPECT_TRUE(user->asked.isEmpty()) << user->asked.join('\n').toStdString();
}

// A build that cannot be made says why and is no success.
TEST(ProgramUpdate, ABuildThatFailsSaysWhyAndIsNoSuccess)
{
    QTemporaryDir dir;
    // A plain file takes the place of the resource folder, so no update folder can be created
    // below it. The program named in the build does not exist either.
    writeFile(dir.filePath("RESOURCES"), "a file where the resource folder should be");
    const UpdateBuild build{dir.filePath("RESOURCES"), 2,        dir.filePath("missing"), QString(),
                            "https://127.0.0.1:1",     QString()};
    QStringList log;
    EXPECT_FALSE(BuildProgramUpdate(build, [&log](const QString& line) { log << line; }));
    // The reason after the colon varies with the system, so only the beginning of the line is
    // looked for, in the joined log. The next check works on the list and compares whole lines.
    EXPECT_TRUE(log.join('\n').contains("- The update was not built: ")) << log.join('\n').toStdString();
    EXPECT_FALSE(log.contains("- Job is finished"));
}

// The builder packs what the installation has: a library it names but lacks, or a library
// cabinet an earlier build left, is no part of the update; without a signing key the update
// is built unsigned and says so. With both, the signed manifest lists each cabinet.
TEST(ProgramUpdate, ABuildPacksTheLibraryOnlyWhereThereIsOneAndSignsOnlyWithAKey)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("program"), "the program");
    writeFile(dir.filePath("DODOR.DLL"), "the library");
    WriteSigningKeyPair(dir.filePath("publisher.pem"), dir.filePath("publisher.pub.pem"));
    // The files are the exact content expected in the update folder, in name order. The logged
    // lines are a selection: each must appear in the log as a whole line, and others may stand
    // beside them.
    struct Case {
        const char* what;
        QString library, key;
        QStringList files, logged;
    };
    const Case cases[] = {
        {"a library named but missing, no key",
         dir.filePath("missing.dll"),
         QString(),
         {"HTTP_UPDATE.INF", "ZENTRA.CAB"},
         {"DLL.CAB is not made: this installation has no pivot component library",
          "The update is not signed: the application names no signing key; no client will install it"}},
        {"a library and a key",
         dir.filePath("DODOR.DLL"),
         dir.filePath("publisher.pem"),
         {"DLL.CAB", "HTTP_UPDATE.INF", "MANIFEST.SIG", "MANIFEST.TXT", "ZENTRA.CAB"},
         {"DLL.CAB"}},
        {"no library, a key",
         QString(),
         dir.filePath("publisher.pem"),
         {"HTTP_UPDATE.INF", "MANIFEST.SIG", "MANIFEST.TXT", "ZENTRA.CAB"},
         {"DLL.CAB is not made: this installation has no pivot component library"}},
    };
    // Every case builds a version of its own and so gets a folder of its own; files from the case
    // before cannot appear in the listing.
    int version = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UpdateBuild build{dir.filePath("RESOURCES"), version, dir.filePath("program"), c.library,
                                "https://updates.example", c.key};
        // The increment happens after the value is used, so the build above and this folder share
        // one version number: 1 for the first case, 2 for the second, 3 for the third.
        const QString folder = UpdateFolder(build.resourcesFolder, version++);
        ASSERT_TRUE(QDir().mkpath(folder));
        // Planted before each build. In the cases without a library the exact listing below shows
        // that the builder took it away; leaving it would publish a cabinet that does not belong
        // to this version.
        writeFile(folder + "/DLL.CAB", "left by an earlier build");
        QStringList log;
        ASSERT_TRUE(BuildProgramUpdate(build, [&log](const QString& line) { log << line; }))
            << log.join('\n').toStdString();
        EXPECT_EQ(log.last(), "- Job is finished");
        for (const QString& line : c.logged)
            EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.join('\n').toStdString();
        // Comparing the whole listing, not just looking for single names, also catches files too
        // many, such as a leftover DLL.CAB or a manifest in the unsigned build.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.files);
        // Only the signed cases have a manifest. The description must be listed in it as well as
        // the cabinets, since it tells the client what to fetch; the two MANIFEST files are
        // skipped by the name test.
        if (c.files.contains("MANIFEST.TXT")) {
            const QByteArray manifest = readFile(folder + "/MANIFEST.TXT");
            for (const QString& name : c.files)
                if (name.endsWith(".CAB") || name.endsWith(".INF")) {
                    EXPECT_TRUE(manifest.contains(name.toLatin1())) << name.toStdString() << "\n"
                                                                    << manifest.toStdString();
                }
        }
    }
}

// The update builder is a developer's tool: it opens for a developer or an administrator;
// anybody else is told so, and no window opens.
TEST(ProgramUpdate, TheUpdateBuilderOpensForDevelopersAndAdministratorsAlone)
{
    UpdateProcess process;
    auto user = std::make_shared<AnsweringUser>(false);
    process.User = user;
    TZServer application(QStringLiteral("DEMO"));
    TZThread session;
    session.Application = &application;
    ScriptEngine engine;
    RegisterUpdateCommands(engine);
    // Looks the window up by object name among all top-level widgets, since the script command
    // hands no pointer back to the test. It yields null when no such window exists.
    const auto builder = []() -> QWidget* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == u"UpdateBuilderForm")
                return widget;
        return nullptr;
    };
    struct Case {
        const char* role;
        bool administrator, developer, opens;
    };
    for (const Case& c : {Case{"administrator", true, false, true}, Case{"developer", false, true, true},
                          Case{"plain user", false, false, false}}) {
        SCOPED_TRACE(c.role);
        // Rights live on the session, which is shared by all cases, so they are reset first;
        // otherwise the administrator's right from the first case would carry over to the plain
        // user.
        session.State<UserRights>() = UserRights{};
        session.State<UserRights>().Administrator = c.administrator;
        session.State<UserRights>().Developer = c.developer;
        user->shown.clear();
        // Goes through the script engine with the session passed along, so the check of the rights
        // is tested at the command itself and not in a helper below it.
        engine.RunCommandText(QStringLiteral("call OpenUpdateBuilder()"), nullptr, &session);
        QWidget* window = builder();
        EXPECT_EQ(window != nullptr, c.opens);
        EXPECT_EQ(user->shown, c.opens ? QStringList() : QStringList{"You must have the \"Developer\" role!"});
        // The window stays open after the command returns. Left alive, it would be found by
        // builder() in the next case and make the plain user's refusal look like an opened window.
        // Deleting null, as after a refusal, does nothing.
        delete window;
    }
}

class UpdateRoundTrip : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::writeLoopbackCertificate(dir.filePath("site.crt"), dir.filePath("site.key")));
        WriteSigningKeyPair(dir.filePath("publisher.pem"), dir.filePath("publisher.pub.pem"));
        site = dir.filePath("site");
        // The folder has to exist before the built files are copied, because QFile::copy does not
        // create folders.
        ASSERT_TRUE(QDir().mkpath(site + "/UPDATEDIR/UPDATE2"));
        test::TieToTest(server);
        server.start("/usr/bin/python3", {HTTPS_FOLDER_SERVER, dir.filePath("site.crt"), dir.filePath("site.key"), site,
                                          dir.filePath("requests.log")});
        ASSERT_TRUE(server.waitForReadyRead(20000)) << server.readAllStandardError().toStdString();
        // The port is not passed to the server; it reports the one it uses as the first line of
        // its output. Anything that is no number becomes 0 and stops the setup at the next check.
        port = server.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);

        // The newer program: a script that says so and repeats its arguments.
        writeFile(dir.filePath("newer"), "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\necho ' newer'\n");
        // Version 2 is newer than the installed version 1 that runInstalled assumes by default.
        // The site's address goes into the build because the description holds full urls, which is
        // why the server has to be running already.
        UpdateBuild build{dir.filePath("RESOURCES"),    2, dir.filePath("newer"), QString(), siteAddress(),
                          dir.filePath("publisher.pem")};
        QStringList log;
        ASSERT_TRUE(BuildProgramUpdate(build, [&log](const QString& line) { log << line; }))
            << log.join("\n").toStdString();
        EXPECT_EQ(log.last(), "- Job is finished");
        const QString built = UpdateFolder(build.resourcesFolder, 2);
        // The built files are copied to the site, so tests can change what is published without
        // touching the build. QFile::copy refuses to overwrite, but the target folder is new and
        // empty here.
        for (const QString& name : QDir(built).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(built + "/" + name, site + "/UPDATEDIR/UPDATE2/" + name));

        installed = dir.filePath("installed/zentra");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("installed")));
        ASSERT_TRUE(QFile::copy(UPDATE_STAND_IN, installed));
    }

    // GoogleTest calls this even when an ASSERT in SetUp failed, so the server may never have
    // started; the state is checked before it is killed and waited for.
    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    // Valid only after SetUp has read the port; before that it would name port 0.
    QString siteAddress() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }

    // Runs the installed program with the update's address; its output and exit code.
    std::pair<QByteArray, int> runInstalled(const QStringList& arguments, int installedVersion = 1)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZENTRA_TEST_UPDATE_INSTALLED", QString::number(installedVersion));
        // For version 2 this gives the site's address followed by
        // /UPDATEDIR/UPDATE2\HTTP_UPDATE.INF, the same choice of source a client would make.
        environment.insert("ZENTRA_TEST_UPDATE_URL", ChooseUpdateSource(siteAddress() + "/UPDATEDIR", "", "2").url);
        environment.insert("ZENTRA_TEST_UPDATE_KEY", dir.filePath("publisher.pub.pem"));
        environment.insert("ZENTRA_TEST_UPDATE_CA", dir.filePath("site.crt"));
        program.setProcessEnvironment(environment);
        program.start(installed, arguments);
        EXPECT_TRUE(program.waitForFinished(20000));
        // Standard output comes first and errors after it, so a test may check how the output
        // starts even when something was written to the error channel.
        return {program.readAllStandardOutput() + program.readAllStandardError(), program.exitCode()};
    }

    // The publisher signs the published files again as they now stand: what a key holder
    // could publish.
    void resign()
    {
        const QString folder = site + "/UPDATEDIR/UPDATE2/";
        QByteArray text;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. The "release" line is kept as it is, so the signed version stays 2 whatever a
        // test writes into the description. In the other entries the file name starts at offset
        // 65, and a new entry is made from the file's present bytes. Files the old manifest did
        // not list are not added.
        for (const QByteArray& line : readFile(folder + "MANIFEST.TXT").split('\n')) {
            const QByteArray entry = line.trimmed();
            if (entry.startsWith("release "))
                text += entry + "\r\n";
            else if (!entry.isEmpty())
                text += ManifestText({{QString::fromUtf8(entry.mid(65)), readFile(folder + entry.mid(65))}}, {});
        }
        writeFile(folder + "MANIFEST.TXT", text);
        // The signature is made over the same bytes that were just written as the manifest; any
        // difference between the two, even in line ends, would make the manifest fail its check.
        writeFile(folder + "MANIFEST.SIG", SignManifest(text, dir.filePath("publisher.pem")));
    }

    // Declared first and therefore destroyed last, so the folder is removed only after the server
    // object that works in it is gone.
    QTemporaryDir dir;
    QString site, installed;
    QProcess server;
    int port = 0;
};

TEST_F(UpdateRoundTrip, TheProgramIsReplacedAndRestartedWithItsArguments)
{
    // One plain argument, one with a blank and an empty one: the kinds that get lost or split when
    // arguments are joined into one command line on the way.
    const auto [output, code] = runInstalled({"DEMO", "two words", ""});
    EXPECT_EQ(code, 0) << output.toStdString();
    // The old program joins its arguments with blanks, so the empty third one shows as the blank
    // before the line end. The new program puts each in brackets, which makes the same three
    // arguments appear as [DEMO][two words][].
    EXPECT_TRUE(output.startsWith("stand-in 1 DEMO two words \n")) << output.toStdString();
    EXPECT_TRUE(output.contains("[DEMO][two words][] newer\n")) << output.toStdString();
    EXPECT_EQ(readFile(installed), readFile(dir.filePath("newer")));
    EXPECT_TRUE(QFileInfo(installed).isExecutable());
    // Hidden files and folders are listed too, so a temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.filePath("installed")).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"zentra"});  // nothing left beside it
}

TEST_F(UpdateRoundTrip, AChangedProgramIsRefusedAndTheOldOneStays)
{
    const QString cabinet = site + "/UPDATEDIR/UPDATE2/ZENTRA.CAB";
    QByteArray bytes = readFile(cabinet);
    // Flips a single bit in the middle of the cabinet. Its size and name stay the same, so only a
    // comparison of the content can tell the difference. The manifest is not signed again.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    writeFile(cabinet, bytes);
    const QByteArray before = readFile(installed);
    const auto [output, code] = runInstalled({"DEMO"});
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(output.contains("ZENTRA.CAB differs from the signed manifest")) << output.toStdString();
    EXPECT_TRUE(output.contains("Update discontinued"));
    EXPECT_EQ(readFile(installed), before);
}

// Each refusal leaves the old program as it was and nothing beside it.
TEST_F(UpdateRoundTrip, WhatTheSignedManifestDoesNotVouchForIsRefused)
{
    const QString published = site + "/UPDATEDIR/UPDATE2/";
    const QString description = published + "HTTP_UPDATE.INF";
    struct Case {
        const char* what;
        std::function<void()> change;
        int installedVersion;
        const char* reason;
    };
    const Case cases[] = {
        {"a description changed on the way", [&] { WriteIniValue(description, "file2", "targetdir", "/tmp"); }, 1,
         "HTTP_UPDATE.INF differs from the signed manifest"},
        {"a signed description fetching the program from outside the update's folder",
         [&] {
             // [file2] is the entry of ZENTRA.CAB in the description. Signing again makes the
             // manifest match the altered description, so the refusal has to come from the check
             // of the folder and not from the signature.
             WriteIniValue(description, "file2", "url", siteAddress() + "/UPDATEDIR/UPDATE1\\ZENTRA.CAB");
             resign();
         },
         1, "lies outside the update's folder"},
        // The same signed cabinet, served from a folder below the update's and from a
        // sibling whose name begins like it.
        {"a signed description fetching the program from a folder below the update's",
         [&] {
             // The cabinet really is served there with the signed bytes, so neither a failed
             // download nor a differing content could explain the refusal; the location alone
             // decides.
             WriteIniValue(description, "file2", "url", siteAddress() + "/UPDATEDIR/UPDATE2/sub\\ZENTRA.CAB");
             resign();
         },
         1, "lies outside the update's folder"},
        {"a signed description fetching the program from a sibling folder",
         [&] {
             // UPDATE21 begins with UPDATE2, so a comparison of the beginnings that ignored the
             // separator after the folder's name would let this address through.
             WriteIniValue(description, "file2", "url", siteAddress() + "/UPDATEDIR/UPDATE21\\ZENTRA.CAB");
             resign();
         },
         1, "lies outside the update's folder"},
        {"a signed description of another version",
         [&] {
             // The description now says 3 while the manifest's release line, which resign() keeps,
             // still says 2.
             WriteIniValue(description, "update", "newversion", "3");
             resign();
         },
         1, "The description's version is not the signed release"},
        {"the same version again", [] {}, 2, "The signed release 2 is not newer than the installed 2"},
        {"an older version", [] {}, 5, "The signed release 2 is not newer than the installed 5"},
        // A signed description or cabinet that brings no program replaces nothing.
        {"a signed description that lists no program",
         [&] {
             // The sections of the single files stay in the description; only the count says that
             // none of them belongs to the update.
             WriteIniValue(description, "files", "count", "0");
             resign();
         },
         1, "the description lists no program"},
        {"a signed cabinet without the program",
         [&] {
             QFile::remove(published + "ZENTRA.CAB");
             // The content is the genuine new program, but under another name, and the manifest is
             // signed to match. The cabinet passes every check of its bytes and is refused for the
             // missing ZENTRA.EXE alone.
             WriteCabinet(published + "ZENTRA.CAB", {{"OTHER.EXE", dir.filePath("newer")}});
             resign();
         },
         1, "ZENTRA.CAB holds no ZENTRA.EXE"},
    };
    // These copies serve the two folder cases above. They lie outside the list of files that is
    // restored for each case, so they remain in place through the whole loop.
    for (const char* folder : {"/UPDATEDIR/UPDATE2/sub/", "/UPDATEDIR/UPDATE21/"}) {
        ASSERT_TRUE(QDir().mkpath(site + folder));
        ASSERT_TRUE(QFile::copy(published + "ZENTRA.CAB", site + folder + "ZENTRA.CAB"));
    }
    // A copy of the published files as SetUp left them, taken before the first case changes
    // anything.
    const QString pristine = dir.filePath("pristine/");
    ASSERT_TRUE(QDir().mkpath(pristine));
    for (const QString& name : QDir(published).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(published + name, pristine + name));
    const QByteArray before = readFile(installed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the untouched update, so changes do not add up. The old file is
        // removed first because QFile::copy does not overwrite.
        for (const QString& name : QDir(pristine).entryList(QDir::Files)) {
            QFile::remove(published + name);
            ASSERT_TRUE(QFile::copy(pristine + name, published + name));
        }
        c.change();
        const auto [output, code] = runInstalled({"DEMO"}, c.installedVersion);
        EXPECT_EQ(code, 3) << output.toStdString();
        EXPECT_TRUE(output.contains(c.reason)) << output.toStdString();
        // The bytes were read once before the loop. If one case did replace the program, the
        // following cases would fail here too, so the first failure is the one to look at.
        EXPECT_EQ(readFile(installed), before);
        EXPECT_EQ(
            QDir(dir.filePath("installed")).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{"zentra"});
    }
}

// A program that cannot be replaced (here a folder stands where it is) keeps its place, and
// the new file written beside it is taken away again.
TEST_F(UpdateRoundTrip, AProgramThatCannotBeReplacedLeavesNothingBesideIt)
{
    // A folder with another folder inside stands at the program's path, so the new file can be
    // fetched and written but not moved into place. The failure thus falls on the last step, when
    // a new file already lies beside the target.
    const QString blocked = dir.filePath("blocked/zentra");
    ASSERT_TRUE(QDir().mkpath(blocked + "/in-use"));
    // The installer is called directly in the test process, since a folder cannot be started as a
    // program. The fields are the description's address, the publisher's public key, the
    // certificate for the server, the program to replace and the installed version.
    const UpdateInstall install{ChooseUpdateSource(siteAddress() + "/UPDATEDIR", "", "2").url,
                                dir.filePath("publisher.pub.pem"), dir.filePath("site.crt"), blocked, 1};
    QStringList log;
    EXPECT_FALSE(InstallProgramUpdate(install, [&log](const QString& line) { log << line; }));
    EXPECT_TRUE(log.join('\n').contains(blocked + " cannot be replaced")) << log.join('\n').toStdString();
    EXPECT_EQ(QDir(dir.filePath("blocked")).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"zentra"});
}

// A file left where the new program is written first (here a link to another file) is
// replaced, never written through; the new program takes the old one's mode.
TEST_F(UpdateRoundTrip, AStaleNewFileIsNotWrittenThroughAndTheModeIsKept)
{
    writeFile(dir.filePath("victim"), "somebody's own file");
    // The new program is first written under the installed name plus ".new". Opening that path for
    // writing would follow the link and overwrite the victim, so the link itself has to go before
    // the new file is created.
    ASSERT_TRUE(QFile::link(dir.filePath("victim"), installed + ".new"));
    // Mode 0750 differs from what a newly created file usually gets, so finding it again after the
    // update shows that it was taken over from the old program.
    ASSERT_TRUE(QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                     | QFileDevice::ExeGroup));
    const auto [output, code] = runInstalled({"DEMO"});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(readFile(dir.filePath("victim")), "somebody's own file");
    EXPECT_EQ(readFile(installed), readFile(dir.filePath("newer")));
    // Qt reports the rights of owner, current user, group and others in one hexadecimal digit
    // each. The mask 0x7077 leaves out the digit of the current user, which was not set above and
    // depends on who runs the test.
    EXPECT_EQ(QFile::permissions(installed) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                          | QFileDevice::ExeGroup);
    // exists() follows links and would be false for a link whose target is gone, so the link
    // itself is asked for as well.
    EXPECT_FALSE(QFileInfo::exists(installed + ".new") || QFileInfo(installed + ".new").isSymLink());
}

// The program is the cabinet's ZENTRA.EXE whatever else the cabinet holds, and a program
// its owner could not run is runnable by him after the update, its other bits kept.
TEST_F(UpdateRoundTrip, TheProgramIsTheCabinetsZentraExeAndItsOwnerMayRunIt)
{
    const QString published = site + "/UPDATEDIR/UPDATE2/";
    writeFile(dir.filePath("notes"), "notes beside the program");
    QFile::remove(published + "ZENTRA.CAB");
    // The second entry sorts and stands after the program, so an installer that took the last file
    // of the cabinet would install the notes. The manifest must be signed again afterwards, as the
    // cabinet's bytes are new.
    WriteCabinet(published + "ZENTRA.CAB",
                 {{"ZENTRA.EXE", dir.filePath("newer")}, {"ZZ_NOTES.TXT", dir.filePath("notes")}});
    resign();
    const QString plain = dir.filePath("plain/zentra");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("plain")));
    writeFile(plain, "the old program");
    // Mode 0640 lets nobody run the file. After the update 0740 is expected: the owner gains the
    // right to execute, while the group keeps reading only and others still get nothing.
    ASSERT_TRUE(
        QFile::setPermissions(plain, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // Installed from within the test, because the old program here is plain text without the right
    // to execute and could not start its own update.
    const UpdateInstall install{ChooseUpdateSource(siteAddress() + "/UPDATEDIR", "", "2").url,
                                dir.filePath("publisher.pub.pem"), dir.filePath("site.crt"), plain, 1};
    QStringList log;
    ASSERT_TRUE(InstallProgramUpdate(install, [&log](const QString& line) { log << line; }))
        << log.join('\n').toStdString();
    EXPECT_EQ(readFile(plain), readFile(dir.filePath("newer")));
    EXPECT_EQ(QFile::permissions(plain) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup);
}

}  // namespace
}  // namespace zentra
