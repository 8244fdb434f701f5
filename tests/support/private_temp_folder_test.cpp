// A test killed outright leaves no temporary folder behind for long: copies of this test
// each make a temporary folder in the private folder every test process gets; one copy is
// killed with SIGKILL, as a time-out kills it, and the next test process to start removes
// its folder while the folder of a copy still running stays. A copy that ends normally
// removes its own.

#include "tests/support/test_support.h"
#include "tests/support/tied_child.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace zentra::test {
namespace {

const char* const kHolderMode = "ZENTRA_TEMP_FOLDER_HOLDER";

// A copy started by the test below: makes a temporary folder, says where, and then either
// waits to be killed or ends at once.
TEST(PrivateTempFolder, HolderMakesATemporaryFolder)
{
    const QByteArray mode = qgetenv(kHolderMode);
    if (mode.isEmpty())
        GTEST_SKIP() << "started only by the test below";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    printf("private %s\ntemporary %s\n", qPrintable(QDir::tempPath()), qPrintable(dir.path()));
    fflush(stdout);
    if (mode == "wait")
        QThread::sleep(120);  // killed long before
}

struct Copy {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString privateFolder, temporaryFolder;
};

// Starts a copy of this test as a holder in `mode` and reads the folders it names.
Copy startHolder(const char* mode)
{
    Copy copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHolderMode), QString::fromLatin1(mode));
    environment.remove("GTEST_TOTAL_SHARDS");
    environment.remove("GTEST_SHARD_INDEX");
    copy.process->setProcessEnvironment(environment);
    TieToTest(*copy.process);
    copy.process->start(QStringLiteral("/proc/self/exe"),
                        {"--gtest_filter=PrivateTempFolder.HolderMakesATemporaryFolder", "--gtest_color=no"});
    if (!copy.process->waitForStarted(10000 * kWaitScale))
        return copy;
    QByteArray said;
    const QDeadlineTimer deadline(30000 * kWaitScale);
    while (!said.contains("temporary ") && !deadline.hasExpired() && copy.process->state() == QProcess::Running)
        if (copy.process->waitForReadyRead(200))
            said += copy.process->readAllStandardOutput();
    said += copy.process->readAllStandardOutput();
    for (const QByteArray& line : said.split('\n')) {
        if (line.startsWith("private "))
            copy.privateFolder = QString::fromLocal8Bit(line.mid(8)).trimmed();
        if (line.startsWith("temporary "))
            copy.temporaryFolder = QString::fromLocal8Bit(line.mid(10)).trimmed();
    }
    return copy;
}

// A test process that starts and ends without running a test.
void startAndEndAnotherTest()
{
    QProcess other;
    other.start(QStringLiteral("/proc/self/exe"), {"--gtest_filter=-*"});
    ASSERT_TRUE(other.waitForFinished(30000 * kWaitScale));
}

void killCopy(Copy& copy)
{
    ASSERT_EQ(::kill(pid_t(copy.process->processId()), SIGKILL), 0);
    ASSERT_TRUE(copy.process->waitForFinished(10000 * kWaitScale));
}

TEST(PrivateTempFolder, AKilledTestsFolderGoesAtTheNextStartAndALiveTestsStays)
{
    // This process has its own folder, short enough for the servers' sockets below it.
    const QString own = QDir::tempPath();
    const QString root = qEnvironmentVariable("ZENTRA_TEST_TMP_ROOT");
    ASSERT_FALSE(root.isEmpty());
    EXPECT_EQ(QFileInfo(own).dir().path(), QDir(root).path());
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(u"zt-")) << own.toStdString();
    EXPECT_LE(own.size(), root.size() + 10);
    ASSERT_TRUE(QFile::exists(own + "/.owner"));

    Copy killed = startHolder("wait");
    Copy live = startHolder("wait");
    for (const Copy* copy : {&killed, &live}) {
        ASSERT_FALSE(copy->temporaryFolder.isEmpty()) << "a copy did not make its folder";
        EXPECT_TRUE(copy->temporaryFolder.startsWith(copy->privateFolder + u'/'));
        EXPECT_NE(copy->privateFolder, own);
    }
    EXPECT_NE(killed.privateFolder, live.privateFolder);
    // A folder that names a live process as its owner but whose owner holds no lock is left
    // over from a process whose pid was used again: it goes too.
    const QString reused = root + QStringLiteral("/zt-reuse%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(reused));
    {
        QFile owner(reused + "/.owner");
        ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
        owner.write(QByteArray::number(QCoreApplication::applicationPid()) + " 1\n");
    }

    killCopy(killed);
    startAndEndAnotherTest();
    EXPECT_FALSE(QFileInfo::exists(killed.privateFolder)) << "the killed test's folder is left";
    EXPECT_FALSE(QFileInfo::exists(reused)) << "a folder without a live owner is left";
    EXPECT_TRUE(QDir(live.temporaryFolder).exists()) << "a running test's folder was removed";
    EXPECT_TRUE(QDir(own).exists()) << "this test's own folder was removed";

    // A copy that ends normally takes its folder with it.
    Copy ended = startHolder("exit");
    ASSERT_FALSE(ended.privateFolder.isEmpty());
    ASSERT_TRUE(ended.process->waitForFinished(10000 * kWaitScale));
    EXPECT_EQ(ended.process->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(ended.privateFolder)) << "a test that ended left its folder";

    killCopy(live);
    startAndEndAnotherTest();
    EXPECT_FALSE(QFileInfo::exists(live.privateFolder));
}

}  // namespace
}  // namespace zentra::test
