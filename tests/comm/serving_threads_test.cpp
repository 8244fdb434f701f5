// The serving threads start as requests need them, never beyond their bound, and finish
// what they were given when shut down.

#include "comm/serving_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace zentra;
using namespace std::chrono_literals;

namespace {

// Jobs that hold their thread until opened, counting how many run at once.
struct Gate {
    // Guards the flag and both counters below.
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int running = 0;
    int finished = 0;

    // The job keeps a pointer to this gate. It counts itself as running before it waits, so a test
    // can tell a job that holds a thread from one still queued.
    std::function<void()> job()
    {
        return [this] {
            std::unique_lock<std::mutex> guard(lock);
            ++running;
            changed.notify_all();
            // Waiting gives up the lock, so other jobs can enter and be counted. Once the gate is
            // open, a job that starts later passes straight through.
            changed.wait(guard, [this] { return open; });
            --running;
            ++finished;
            changed.notify_all();
        };
    }
    bool waitFor(const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> guard(lock);
        // The condition is evaluated with the lock held, so it may read the counters but must not
        // lock again. False means 10 s went by.
        return changed.wait_for(guard, 10s, condition);
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        changed.notify_all();
    }
};

TEST(ServingThreads, OneThreadServesJobsThatComeOneAfterAnother)
{
    TServingThreads threads(64);
    EXPECT_EQ(threads.Started(), 0u);
    for (int i = 0; i < 20; ++i) {
        std::atomic<bool> done{false};
        threads.Enqueue([&] { done = true; });
        // Done, and its thread waiting again for the next.
        const auto until = std::chrono::steady_clock::now() + 10s;
        // The flag is set inside the job, before its thread is free again. Going on at that moment
        // could make the next Enqueue start a second thread, so both are awaited.
        while (!(done && threads.Free() == 1) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(done);
        ASSERT_EQ(threads.Free(), 1u);
    }
    EXPECT_EQ(threads.Started(), 1u);
}

TEST(ServingThreads, JobsRunAtOnceUpToTheBoundAndTheRestWaitForAFreeThread)
{
    TServingThreads threads(4);
    Gate gate;
    for (int i = 0; i < 6; ++i)
        threads.Enqueue(gate.job());
    ASSERT_TRUE(gate.waitFor([&] { return gate.running == 4; }));
    // Leaves time for a fifth job to start wrongly; without the pause the count could be read too
    // early to show it.
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard<std::mutex> guard(gate.lock);
        EXPECT_EQ(gate.running, 4);
    }
    EXPECT_EQ(threads.Started(), 4u);
    gate.release();
    ASSERT_TRUE(gate.waitFor([&] { return gate.finished == 6; }));
    EXPECT_EQ(threads.Started(), 4u);
}

TEST(ServingThreads, ShutdownFinishesTheJobsGivenAndRefusesLaterOnes)
{
    Gate gate;
    std::atomic<int> later{0};
    {
        TServingThreads threads(2);
        for (int i = 0; i < 5; ++i)
            threads.Enqueue(gate.job());
        ASSERT_TRUE(gate.waitFor([&] { return gate.running == 2; }));
        // Two jobs hold both threads and three are queued, so Shutdown cannot finish them until
        // the gate opens, and another thread has to open it meanwhile.
        std::thread opener([&] {
            std::this_thread::sleep_for(20ms);
            gate.release();
        });
        threads.Shutdown();
        opener.join();
        EXPECT_EQ(gate.finished, 5);
        threads.Enqueue([&] { ++later; });
    }
    // Read after the block, so a late job run as late as the destructor of the threads would be
    // counted too.
    EXPECT_EQ(later, 0);
}

}  // namespace
