// The single-instance start with real processes of the program.

#include "app/instance_activation.h"
#include "platform/base/instance_block.h"
#include "platform/base/registry.h"
#include "tests/support/tied_child.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace zentra {
namespace {

// A ceiling on waits for a condition, generous for a machine under load: a wait that
// succeeds ends as soon as its condition holds.
constexpr int kWaitMs = 60000;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const QString runtime = m_root.filePath("run");
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The lock files and sockets of the program and of this test are in one folder.
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

        RegistryStore store(m_root.filePath("registry"));
        RegistryKey key(store, "Software\\zentravel\\DEMO", true);
        key.WriteString("INSTALLED", m_root.filePath("demo"));
        key.WriteString("LANGUAGE", "GREEK");
        key.Close();

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("ZENTRA_REGISTRY_ROOT", m_root.filePath("registry"));
        m_env.insert("XDG_RUNTIME_DIR", runtime);
    }

    void TearDown() override
    {
        for (auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kWaitMs);
            }
        }
    }

    // A copy of the program in its own folder, as an installation would have it.
    QString installCopy(const QString& folder)
    {
        const QString dir = m_root.filePath(folder);
        QDir().mkpath(dir);
        const QString path = dir + "/zentra";
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy(ZENTRA_EXECUTABLE, path));
        }
        return path;
    }

    QProcess* start(const QString& program, const QStringList& args)
    {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess* p = m_processes.back().get();
        p->setProcessEnvironment(m_env);
        test::TieToTest(*p);
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(kWaitMs));
        return p;
    }

    static QString socketOf(const QString& program) { return ActivationSocketName(InstanceBlock::BlockName(program)); }

    // True once the instance registered for `program` answers on its socket.
    static bool waitUntilListening(const QString& program, QProcess* process)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kWaitMs && process->state() == QProcess::Running) {
            QLocalSocket socket;
            socket.connectToServer(socketOf(program));
            if (socket.waitForConnected(200))
                return true;
            process->waitForFinished(50);  // a sleep would never see the process end
        }
        return false;
    }

    static bool waitForOutput(QProcess* process, const QByteArray& text)
    {
        QElapsedTimer timer;
        timer.start();
        QByteArray seen;
        while (timer.elapsed() < kWaitMs) {
            process->waitForReadyRead(100);
            seen += process->readAllStandardError();
            if (seen.contains(text))
                return true;
        }
        return false;
    }

    QTemporaryDir m_root;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(SingleInstanceTest, NoArgumentEndsAtOnce)
{
    QProcess* p = start(installCopy("a"), {});
    ASSERT_TRUE(p->waitForFinished(kWaitMs));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(SingleInstanceTest, AnApplicationThatIsNotInstalledEndsWithoutAWindow)
{
    // The role word is compared exactly: "__server" is an application name.
    for (const char* name : {"NOTINSTALLED", "__server", "demo"}) {
        QProcess* p = start(installCopy("a"), {name});
        ASSERT_TRUE(p->waitForFinished(kWaitMs)) << name;
        EXPECT_EQ(p->exitCode(), 1) << name;
        EXPECT_TRUE(p->readAllStandardError().contains("is not an installed application")) << name;
    }
}

struct RoleRun {
    QStringList arguments;
    int exitCode;        // -1: still running (its message loop) until asked to end
    QByteArray message;  // on stderr
};

TEST_F(SingleInstanceTest, RolesOfTheCommandLine)
{
    const QList<RoleRun> runs = {
        {{"INSTALL_CLIENT"}, 2, "INSTALL_CLIENT needs the name of the application to install"},
        // Installing is what makes an application installed: its wizard starts.
        {{"INSTALL_SERVER", "NOTINSTALLED"}, 0, "needs a screen to show its wizard"},
        {{"INSTALL_CLIENT", "NEWAPP"}, 0, "needs a screen to show its wizard"},
        // Its name becomes a registry key: one plain name.
        {{"INSTALL_CLIENT", "A\\B"}, 2, "\"A\\B\" is no application name"},
        {{"INSTALL_CLIENT", "../X"}, 2, "\"../X\" is no application name"},
        // The client's application has no database: its login is refused and it ends
        // with an exit code that says so.
        {{"DEMO"}, 1, "Wrong User Name or Password !"},
        // An installation ends once done: the wizard's cannot be shown without a screen,
        // the demo client's needs none.
        {{"INSTALL_CLIENT", "DEMO"}, 0, "needs a screen to show its wizard"},
        {{"INSTALL_DEMO_CLIENT", "DEMO"}, 0, ""},
        {{"__SERVER"}, -1, ""},
    };
    const QString program = installCopy("a");
    for (const RoleRun& run : runs) {
        SCOPED_TRACE(run.arguments.join(' ').toStdString());
        QProcess* p = start(program, run.arguments);
        if (run.exitCode >= 0) {
            ASSERT_TRUE(p->waitForFinished(kWaitMs));
            EXPECT_EQ(p->exitCode(), run.exitCode);
            EXPECT_TRUE(p->readAllStandardError().contains(run.message));
            continue;
        }
        ASSERT_TRUE(waitUntilListening(program, p));
        EXPECT_EQ(p->state(), QProcess::Running);
        p->terminate();
        ASSERT_TRUE(p->waitForFinished(kWaitMs));
        EXPECT_EQ(p->exitCode(), 0);
    }
}

TEST_F(SingleInstanceTest, ServerWithoutInstalledApplicationsEnds)
{
    m_env.insert("ZENTRA_REGISTRY_ROOT", m_root.filePath("empty-registry"));
    QProcess* p = start(installCopy("a"), {"__SERVER"});
    ASSERT_TRUE(p->waitForFinished(kWaitMs));
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(p->readAllStandardError().contains("no application is installed"));
}

TEST_F(SingleInstanceTest, SecondStartOfTheSamePathEndsAndRaisesTheFirst)
{
    const QString program = installCopy("a");
    QProcess* first = start(program, {"__SERVER"});
    ASSERT_TRUE(waitUntilListening(program, first));

    QProcess* second = start(program, {"__SERVER"});
    ASSERT_TRUE(second->waitForFinished(kWaitMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitForOutput(first, "brought the main window to the front"));
    EXPECT_EQ(first->state(), QProcess::Running);

    // A copy in another folder has its own block and runs beside the first.
    const QString copy = installCopy("b");
    QProcess* other = start(copy, {"__SERVER"});
    EXPECT_TRUE(waitUntilListening(copy, other));
    EXPECT_EQ(other->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, ARefusedStartWhoseRunningInstanceDoesNotAnswerSaysSo)
{
    // Registered here, in this test's runtime folder, by a process with no window to raise.
    const QString program = installCopy("a");
    InstanceBlock running;
    ASSERT_FALSE(running.CheckPreviousInstance(program, 1, 1));

    QProcess* refused = start(program, {"__SERVER"});
    ASSERT_TRUE(refused->waitForFinished(kWaitMs));
    EXPECT_EQ(refused->exitCode(), 0);
    EXPECT_TRUE(refused->readAllStandardError().contains("already runs for this user and did not answer"));
}

TEST_F(SingleInstanceTest, StartIsAllowedAgainAfterTheFirstEnds)
{
    const QString program = installCopy("a");
    QProcess* first = start(program, {"__SERVER"});
    ASSERT_TRUE(waitUntilListening(program, first));
    first->terminate();  // ends the message loop: a normal program end
    ASSERT_TRUE(first->waitForFinished(kWaitMs));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);

    QProcess* again = start(program, {"__SERVER"});
    EXPECT_TRUE(waitUntilListening(program, again));
    EXPECT_EQ(again->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, StartIsAllowedAgainAfterTheFirstWasKilled)
{
    const QString program = installCopy("a");
    QProcess* first = start(program, {"__SERVER"});
    ASSERT_TRUE(waitUntilListening(program, first));
    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(kWaitMs));
    EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);

    QProcess* again = start(program, {"__SERVER"});
    EXPECT_TRUE(waitUntilListening(program, again));
    EXPECT_EQ(again->state(), QProcess::Running);
    QProcess* refused = start(program, {"__SERVER"});
    ASSERT_TRUE(refused->waitForFinished(kWaitMs));
    EXPECT_EQ(refused->exitCode(), 0);
    EXPECT_EQ(again->state(), QProcess::Running);
}

}  // namespace
}  // namespace zentra
