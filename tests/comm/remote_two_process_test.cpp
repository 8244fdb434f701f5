// The remote service between two real processes on loopback: this test is the sender, the
// peer program (remote_service_peer.cpp) the hosting instance.

#include "comm/command_codec.h"
#include "comm/remote_client.h"
#include "comm/send_command.h"
#include "tests/support/tied_child.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/types.h>

using namespace zentra;
using namespace std::chrono_literals;

namespace {

// Starts the peer program afresh for each test, reads from its output the port it listens on, and
// aims a sender at that port over loopback. SetUp fills the target that the tests send to through
// the pool, so it must succeed before a test body runs. One test sends commands one after another
// and checks what comes back; the other kills the peer during a call and checks the error and how
// soon it arrives. TearDown ends a peer that is still running.
class TwoProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zentra::test::TieToTest(peer);
        peer.start(QStringLiteral(ZENTRA_REMOTE_PEER), {});
        ASSERT_TRUE(peer.waitForStarted(10000));
        QByteArray line;
        // At most 100 waits of 100 ms, about 10 s in all. A read may return only part of the line,
        // so the pieces are joined until the newline arrives.
        for (int i = 0; i < 100 && !line.endsWith('\n'); ++i) {
            peer.waitForReadyRead(100);
            line += peer.readLine();
        }
        ASSERT_TRUE(line.startsWith("PORT ")) << line.toStdString();
        // Skips the five characters of "PORT " and trims the line end: "PORT 40123\n" gives 40123.
        target.endpoint = {QStringLiteral("127.0.0.1"), line.mid(5).trimmed().toInt()};
        target.applicationName = QStringLiteral("PEER");
        target.sessionToken = QStringLiteral("0123456789abcdef");
        target.timeoutSeconds = 10;
    }
    void TearDown() override
    {
        if (peer.state() != QProcess::NotRunning) {
            // The peer sees the end of its input and can leave by itself; it is killed only if it
            // has not done so within 10 s.
            peer.closeWriteChannel();
            if (!peer.waitForFinished(10000)) {
                peer.kill();
                peer.waitForFinished(5000);
            }
        }
    }

    QProcess peer;
    TSendTarget target;
    TROClientPool pool{4};
};

TEST_F(TwoProcessTest, CommandsAndTokenCrossTheProcessBoundary)
{
    for (int i = 0; i < 20; ++i) {
        TCommand command = NewCommand(-1);
        AddCommandString(command, QStringLiteral("agent_execute"));
        AddCommandString(command, QString::number(i));
        ASSERT_TRUE(SendCommand(pool, target, command, true));
        // The answer comes back in the same command object, so these indexes read the reply and
        // not the strings added above.
        EXPECT_EQ(GetCommandString(command, 2), QStringLiteral("ok"));
        EXPECT_EQ(GetCommandString(command, 3), target.sessionToken);
        EXPECT_EQ(GetCommandString(command, 5), QString::number(i));
        EXPECT_EQ(command.applicationName, QStringLiteral("PEER"));
    }
    EXPECT_EQ(pool.Count(), 4);
    EXPECT_EQ(pool.BusyCount(), 0);

    peer.closeWriteChannel();
    ASSERT_TRUE(peer.waitForFinished(10000));
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 0);
}

TEST_F(TwoProcessTest, AHostThatDiesMidCallGivesAClearErrorWellBeforeTheTimeOut)
{
    TCommand command = NewCommand(-1);
    AddCommandString(command, QStringLiteral("sleep"));
    const QByteArray request = EncodeCommand(kEncodingStandard1, QStringLiteral("PEER"), command, 1, 0);
    // The kill has to come from a second thread, because this one is blocked inside Call.
    std::thread killer([this] {
        std::this_thread::sleep_for(300ms);
        ::kill(pid_t(peer.processId()), SIGKILL);
    });
    const auto started = std::chrono::steady_clock::now();
    // Stays empty if Call returns without throwing, and the check for the message then fails.
    QString failure;
    try {
        pool.Acquire(target.endpoint)->Call(target.endpoint, request, true, 60);
    } catch (const ERemoteServiceError& e) {
        failure = e.message();
    }
    killer.join();
    EXPECT_TRUE(failure.contains(QStringLiteral("closed before the answer"))) << failure.toStdString();
    // Half the call's time: a client that waited for its time-out instead of noticing the
    // closed connection would take all of it; a loaded machine needs a fraction of a second.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    peer.waitForFinished(5000);
}

}  // namespace
