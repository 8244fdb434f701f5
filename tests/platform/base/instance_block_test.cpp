#include "platform/base/instance_block.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace zentra {
namespace {

// Each test uses its own executable path and lock folder, so tests never see each other.
class InstanceBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        m_path = QStringLiteral("/opt/zentra-test-%1/zentra").arg(QUuid::createUuid().toString(QUuid::Id128));
    }

    QTemporaryDir m_runtime;
    QString m_path;
};

TEST(InstanceBlockName, RemovesEverySeparatorAndKeepsTheRest)
{
    EXPECT_EQ(InstanceBlock::BlockName("/opt/Demo/zentra"), "optDemozentra");
    EXPECT_EQ(InstanceBlock::BlockName("C:\\Apps\\Demo\\zentra.exe"), "C:AppsDemozentra.exe");
}

TEST(InstanceBlockName, LongNamesAreHashedToAValidSharedMemoryName)
{
    const QString folder = QStringLiteral("/run/user/1000");
    const QString shortName = InstanceBlock::SharedMemoryName("optdemozentra", folder);
    EXPECT_TRUE(shortName.startsWith(QStringLiteral("/optdemozentra.%1.").arg(::getuid()))) << shortName.toStdString();
    EXPECT_NE(shortName, InstanceBlock::SharedMemoryName("optdemozentra", QStringLiteral("/tmp/runtime-other")));
    const QString longPath = "/" + QString("x").repeated(300) + "/zentra";
    const QString a = InstanceBlock::SharedMemoryName(InstanceBlock::BlockName(longPath), folder);
    const QString b = InstanceBlock::SharedMemoryName(InstanceBlock::BlockName(longPath + "2"), folder);
    EXPECT_LT(a.toUtf8().size(), 255);
    EXPECT_EQ(a.count('/'), 1);
    EXPECT_NE(a, b);
}

TEST_F(InstanceBlockTest, SecondStartOfTheSamePathIsRefusedUntilTheFirstReleases)
{
    InstanceBlock first;
    EXPECT_FALSE(first.CheckPreviousInstance(m_path, 111, 1));
    {
        InstanceBlock second;
        EXPECT_TRUE(second.CheckPreviousInstance(m_path, 222, 1));
        EXPECT_EQ(second.RunningWindow(), 111u);
    }
    // The refused start ended without lowering the count.
    InstanceBlock third;
    EXPECT_TRUE(third.CheckPreviousInstance(m_path, 333, 1));

    first.Release();
    InstanceBlock fourth;
    EXPECT_FALSE(fourth.CheckPreviousInstance(m_path, 444, 1));
}

TEST_F(InstanceBlockTest, OtherPathsAndHigherLimitsRunSideBySide)
{
    InstanceBlock a, b, c, d;
    EXPECT_FALSE(a.CheckPreviousInstance(m_path, 1, 1));
    EXPECT_FALSE(b.CheckPreviousInstance(m_path + "-copy", 2, 1));
    EXPECT_FALSE(c.CheckPreviousInstance(m_path, 3, 2));  // limit 2: the second is allowed
    EXPECT_TRUE(d.CheckPreviousInstance(m_path, 4, 2));
    EXPECT_EQ(d.RunningWindow(), 3u);  // the window of the instance that registered last
}

TEST_F(InstanceBlockTest, AnInstanceThatDiedWithoutReleasingLeavesNoStaleCount)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* block = new InstanceBlock;  // never destroyed: the process dies registered
        const bool refused = block->CheckPreviousInstance(m_path, 7, 1);
        ::_exit(refused ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    InstanceBlock next;
    EXPECT_FALSE(next.CheckPreviousInstance(m_path, 8, 1));
    InstanceBlock refused;
    EXPECT_TRUE(refused.CheckPreviousInstance(m_path, 9, 1));
    EXPECT_EQ(refused.RunningWindow(), 8u);
}

TEST_F(InstanceBlockTest, SimultaneousStartsRegisterExactlyOne)
{
    // Each child holds its registration until every child has tried: however late a
    // loaded machine runs the last of them, the first is still registered then.
    constexpr int kStarts = 8;
    int tried[2], release[2];
    ASSERT_EQ(::pipe(tried), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(tried[0]);
            ::close(release[1]);
            InstanceBlock block;
            const bool refused = block.CheckPreviousInstance(m_path, uint32_t(i), 1);
            const char done = 'x';
            [[maybe_unused]] const ssize_t written = ::write(tried[1], &done, 1);
            char go = 0;
            [[maybe_unused]] const ssize_t read = ::read(release[0], &go, 1);  // ends when the parent closes
            block.Release();
            ::_exit(refused ? 1 : 0);
        }
        children.push_back(child);
    }
    ::close(tried[1]);
    ::close(release[0]);
    int triedCount = 0;
    char done = 0;
    while (triedCount < kStarts && ::read(tried[0], &done, 1) == 1)
        ++triedCount;
    ::close(tried[0]);
    ::close(release[1]);
    EXPECT_EQ(triedCount, kStarts);
    int allowed = 0;
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        allowed += WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    EXPECT_EQ(allowed, 1);
}

// The lock files that tell a live instance from a stale count, and the activation socket,
// are in the runtime folder: the block must belong to that folder too. A start under
// another folder (another session, or a test's private one) must neither take this
// folder's registration away nor be refused by it.
TEST_F(InstanceBlockTest, AStartUnderAnotherRuntimeFolderLeavesThisFoldersInstanceRegistered)
{
    InstanceBlock here;
    EXPECT_FALSE(here.CheckPreviousInstance(m_path, 1, 1));
    {
        QTemporaryDir otherRuntime;
        ASSERT_TRUE(otherRuntime.isValid());
        qputenv("XDG_RUNTIME_DIR", otherRuntime.path().toUtf8());
        InstanceBlock there;
        EXPECT_FALSE(there.CheckPreviousInstance(m_path, 2, 1));
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        // Given back after the variable changed: the registration keeps its own folder.
        there.Release();
    }
    InstanceBlock second;
    EXPECT_TRUE(second.CheckPreviousInstance(m_path, 3, 1));
    EXPECT_EQ(second.RunningWindow(), 1u);
}

TEST_F(InstanceBlockTest, SimultaneousStartsUnderRuntimeFoldersOfTheirOwnAreAllAllowed)
{
    // The starts are released together, again and again, so that one's test falls between
    // another's look at the block and its creation of it.
    constexpr int kRounds = 20;
    constexpr int kStarts = 8;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        for (int i = 0; i < kStarts; ++i) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            ASSERT_TRUE(folders.back()->isValid());
        }
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kStarts; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go[1]);
                qputenv("XDG_RUNTIME_DIR", folders[size_t(i)]->path().toUtf8());
                char byte = 0;
                [[maybe_unused]] const ssize_t read = ::read(go[0], &byte, 1);  // ends when the parent closes
                InstanceBlock block;
                ::_exit(block.CheckPreviousInstance(m_path, uint32_t(i), 1) ? 1 : 0);
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(go[1]);
        int refused = 0;
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            refused += WEXITSTATUS(status);
        }
        ASSERT_EQ(refused, 0) << "in round " << round;
    }
}

}  // namespace
}  // namespace zentra
