// A hosting process killed while its agent goes from step to step: this test binary runs
// itself again as the host (the test below with its folder in the environment), lets it
// finish steps as fast as it can, kills it by its pid at a random moment and restarts over
// the same folder. Whatever the kill cut, the database and the run-state files must agree:
// one open step carrying the loop's next number, and the agent must wake from it.

#include "tests/agents/workflow_world.h"
#include "tests/support/test_support.h"
#include "tests/support/tied_child.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <sys/types.h>

namespace zentra::test {
namespace {

const char* const kHostFolder = "ZENTRA_ACTIVATION_KILL_FOLDER";

// Each step's job carries the loop's number, so the step open after a restart says which
// iteration the resumed state must go on from.
const QString kTick = QStringLiteral("start_bpm_activity \"Tick\"\n"
                                     "start_action\n"
                                     "for i = 1 to 100000\n"
                                     "callwait bpm_assign_job(\"Tick\", \"admin\", \"\", \"0\", i)\n"
                                     "next\n"
                                     "end_action");

QString instanceOf(WorkflowWorld& world)
{
    return world.value("SELECT AGENTNAME FROM OV_AGENT WHERE AG_ID <> ''");
}

QString openStep(WorkflowWorld& world)
{
    return world.value("SELECT MAX(OV_STEP) FROM OV_STEP WHERE FINISHED = 0");
}

// The user finishing the open step: the agent wakes, goes round its loop and sleeps on
// the next step.
QStringList finishOpenStep(WorkflowWorld& world)
{
    return world.agentAction(
        instanceOf(world), "agent_rerun",
        {"userstependded", openStep(world), "1", world.value("SELECT OV_PROCESS FROM OV_PROCESS"), "admin"});
}

// The loop number the open step's job was given.
QString openLoopNumber(WorkflowWorld& world)
{
    return world.value("SELECT PARAMS FROM OV_STEP WHERE FINISHED = 0").section(QStringLiteral("#$%"), 0, 0);
}

// The host the test kills: finishes steps until it is killed, saying "step" after each.
TEST(ActivationKill, HostFinishingSteps)
{
    const QByteArray folder = qgetenv(kHostFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ActivationKill.AKilledHostResumesFromItsLastCommittedStep";
    WorkflowWorld world(QString::fromLocal8Bit(folder), false);
    for (int step = 0; step < 5000; ++step) {
        if (finishOpenStep(world) != QStringList{"ok"}) {
            std::printf("failed\n");
            std::fflush(stdout);
            std::_Exit(1);
        }
        std::printf("step\n");
        std::fflush(stdout);
    }
}

TEST(ActivationKill, AKilledHostResumesFromItsLastCommittedStep)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        WorkflowWorld world(dir.path(), true);
        world.definePrototype("TICK", kTick);
        world.serverAction("start_agent", {"TICK", "admin", "", "", "NOWAIT"});
        ASSERT_EQ(openLoopNumber(world), "1");
    }
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> pause(0, 40);  // milliseconds after the host's first step
    for (int round = 0; round < 6; ++round) {
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kHostFolder), dir.path());
        // The host must run its one test, whichever shard this one is.
        environment.remove("GTEST_TOTAL_SHARDS");
        environment.remove("GTEST_SHARD_INDEX");
        host.setProcessEnvironment(environment);
        test::TieToTest(host);
        host.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                   {"--gtest_filter=ActivationKill.HostFinishingSteps", "--gtest_color=no"});
        ASSERT_TRUE(host.waitForStarted(10000 * test::kWaitScale));
        // Killed only once it finished a step of its own, however slow the machine is.
        while (!host.readAllStandardOutput().contains("step"))
            ASSERT_TRUE(host.waitForReadyRead(15000 * test::kWaitScale))
                << "round " << round << ": the host finished no step";
        QThread::msleep(static_cast<unsigned long>(pause(random)));
        ASSERT_EQ(::kill(static_cast<pid_t>(host.processId()), SIGKILL), 0);
        host.waitForFinished(10000);
        EXPECT_FALSE(host.readAllStandardOutput().contains("failed")) << "round " << round;

        WorkflowWorld world(dir.path(), false);
        const qint64 finished = world.value("SELECT COUNT(*) FROM OV_STEP WHERE FINISHED = 1").toLongLong();
        ASSERT_EQ(world.value("SELECT COUNT(*) FROM OV_STEP WHERE FINISHED = 0"), "1") << "round " << round;
        ASSERT_EQ(openLoopNumber(world), QString::number(finished + 1)) << "round " << round;
        // The state saved with the last committed step is the one the agent wakes from.
        ASSERT_EQ(finishOpenStep(world), QStringList{"ok"}) << "round " << round;
        EXPECT_EQ(openLoopNumber(world), QString::number(finished + 2)) << "round " << round;
        EXPECT_EQ(world.value("SELECT COUNT(*) FROM OV_STEP WHERE FINISHED = 0"), "1");
    }
}

}  // namespace
}  // namespace zentra::test
