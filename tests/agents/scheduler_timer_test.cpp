// The scheduler's timer and tick: ticks one after another on the timer's thread, never
// two at once, an action sent to the scheduler agent never during a tick, and a zero
// interval that does not spin. The clock is driven by hand, so nothing waits for time.

#include "agents/agent_lookup.h"
#include "tests/agents/workflow_world.h"

#include "scheduling/scheduler_timer.h"

#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <future>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// A clock whose sleeps end when the test says so.
class ManualClock final : public TimerClock {
public:
    bool Sleep(std::chrono::milliseconds interval) override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_asked.push_back(interval);
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_released > 0 || m_interrupted; });
        if (m_interrupted)
            return false;
        --m_released;
        return true;
    }
    void Interrupt() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_interrupted = true;
        m_changed.notify_all();
    }
    // Waits until the timer sleeps for the n-th time, and returns what it asked for.
    std::chrono::milliseconds WaitForSleep(std::size_t n)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_asked.size() >= n; });
        return m_asked[n - 1];
    }
    void Advance()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_released;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::chrono::milliseconds> m_asked;
    int m_released = 0;
    bool m_interrupted = false;
};

TEST(SchedulerInterval, AMissingOrZeroIntervalIsRaisedToTheMinimum)
{
    const struct {
        int seconds;
        std::chrono::milliseconds interval;
    } cases[] = {
        {0, kMinimumSchedulerInterval},
        {-5, kMinimumSchedulerInterval},
        {60, std::chrono::milliseconds(60000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchedulerInterval(c.seconds), c.interval) << c.seconds;
}

TEST(SchedulerTimer, TicksOncePerIntervalOnItsThreadAndStopsAtOnce)
{
    auto clock = std::make_shared<ManualClock>();
    std::atomic<int> ticks{0};
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::thread::id tickThread;
    SchedulerTimer timer(
        [&] {
            if (inside.fetch_add(1) != 0)
                overlapped = true;
            tickThread = std::this_thread::get_id();
            ++ticks;
            inside.fetch_sub(1);
        },
        std::chrono::milliseconds(0), clock);
    // The first tick runs at once; then the timer sleeps, and a zero interval asks for
    // the minimum, not for a loop without pause.
    EXPECT_EQ(clock->WaitForSleep(1), kMinimumSchedulerInterval);
    EXPECT_EQ(ticks.load(), 1);
    EXPECT_NE(tickThread, std::this_thread::get_id());
    clock->Advance();
    clock->WaitForSleep(2);
    EXPECT_EQ(ticks.load(), 2);
    timer.Stop();
    EXPECT_EQ(ticks.load(), 2);
    EXPECT_FALSE(overlapped.load());
}

TEST(SchedulerTimer, ATickThatRaisesDoesNotStopTheTimer)
{
    auto clock = std::make_shared<ManualClock>();
    std::atomic<int> ticks{0};
    SchedulerTimer timer(
        [&] {
            if (++ticks == 1)
                throw Exception("the first tick fails");
        },
        std::chrono::seconds(60), clock);
    EXPECT_EQ(clock->WaitForSleep(1), std::chrono::milliseconds(60000));
    clock->Advance();
    clock->WaitForSleep(2);
    EXPECT_EQ(ticks.load(), 2);
}

class SchedulerTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
    }
    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
};

TEST_F(SchedulerTick, AnActionSentToTheSchedulerAgentWaitsForTheRunningTick)
{
    std::promise<void> tickEntered, releaseTick;
    std::shared_future<void> release = releaseTick.get_future().share();
    std::mutex lock;
    QStringList order;
    std::atomic<int> calls{0};
    RegisterSchedulerRun([&](TActionCall& call) -> CommandReply {
        const bool tick = calls.fetch_add(1) == 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            order << (tick ? "tick in" : "action " + call.action);
        }
        if (tick) {
            tickEntered.set_value();
            release.wait();
            std::lock_guard<std::mutex> guard(lock);
            order << "tick out";
        }
        return nullptr;
    });
    std::thread tick([&] { SchedulerTimerTick(*world->appl, nullptr, nullptr); });
    if (tickEntered.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        releaseTick.set_value();
        tick.join();
        FAIL() << "the tick did not reach the scheduler's run within 30 s";
    }
    auto action = std::async(std::launch::async, [&] {
        AgentExecute(*world->application->State<AgentDirectory>().SchedulerAgent, world->session->SessionKey, "poke",
                     {}, nullptr, world->session);
    });
    // While the tick holds the scheduler agent, the action cannot get in.
    EXPECT_EQ(action.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    releaseTick.set_value();
    tick.join();
    action.get();
    EXPECT_EQ(order, (QStringList{"tick in", "tick out", "action poke"}));
}

}  // namespace
}  // namespace zentra::test
