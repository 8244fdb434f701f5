// A server a test started ends with the test even when the test is killed outright: a
// copy of this test starts a local web server tied to it and is then killed with SIGKILL,
// as a time-out kills it; the server stops answering and its process is gone.

#include "tests/support/reserved_port.h"
#include "tests/support/test_support.h"
#include "tests/support/tied_child.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace zentra::test {
namespace {

const char* const kHolderPort = "ZENTRA_TIED_CHILD_PORT";

bool answers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(200);
}

// Gone, or a zombie left for whoever adopted it to reap: either way it serves nothing.
bool gone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2;
    return state < 2 || state >= text.size() || text.at(state) == 'Z';
}

// The killed test: starts the server tied to itself, says the server's pid once it
// answers, and waits to be killed.
TEST(TiedChild, HolderStartsAServerAndWaits)
{
    const quint16 port = quint16(qEnvironmentVariableIntValue(kHolderPort));
    if (port == 0)
        GTEST_SKIP() << "started only by the test below";
    QProcess server;
    TieToTest(server);
    server.start(QStringLiteral("/usr/bin/python3"),
                 {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1", "--directory", "/"});
    ASSERT_TRUE(server.waitForStarted(10000 * kWaitScale));
    const QDeadlineTimer up(20000 * kWaitScale);
    while (!answers(port) && !up.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(answers(port)) << "the server did not answer";
    printf("server %lld\n", static_cast<long long>(server.processId()));
    fflush(stdout);
    QThread::sleep(120);  // killed long before
}

TEST(TiedChild, AServerEndsWhenTheTestThatStartedItIsKilled)
{
    const quint16 port = ReservedPort();
    ASSERT_NE(port, 0);
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHolderPort), QString::number(port));
    environment.remove("GTEST_TOTAL_SHARDS");
    environment.remove("GTEST_SHARD_INDEX");
    holder.setProcessEnvironment(environment);
    TieToTest(holder);
    holder.start(QStringLiteral("/proc/self/exe"),
                 {"--gtest_filter=TiedChild.HolderStartsAServerAndWaits", "--gtest_color=no"});
    ASSERT_TRUE(holder.waitForStarted(10000 * kWaitScale));
    QByteArray said;
    const QDeadlineTimer started(30000 * kWaitScale);
    while (!said.contains("server ") && !started.hasExpired() && holder.state() == QProcess::Running)
        if (holder.waitForReadyRead(200))
            said += holder.readAllStandardOutput();
    const qsizetype at = said.indexOf("server ");
    ASSERT_GE(at, 0) << "the holder did not start its server: " << said.toStdString();
    const qint64 server = said.mid(at + 7).split('\n').value(0).trimmed().toLongLong();
    ASSERT_GT(server, 0);
    ASSERT_TRUE(answers(port));

    ASSERT_EQ(::kill(pid_t(holder.processId()), SIGKILL), 0);
    ASSERT_TRUE(holder.waitForFinished(10000 * kWaitScale));
    const QDeadlineTimer ended(10000 * kWaitScale);
    while ((answers(port) || !gone(server)) && !ended.hasExpired())
        QThread::msleep(50);
    EXPECT_FALSE(answers(port)) << "the killed test's server still answers";
    EXPECT_TRUE(gone(server)) << "the killed test's server " << server << " still runs";
    if (!gone(server))
        ::kill(pid_t(server), SIGKILL);
}

}  // namespace
}  // namespace zentra::test
