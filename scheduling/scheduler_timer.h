#pragma once
// The scheduler agent's timer: one thread of its own that runs the tick, then sleeps the
// interval, until stopped. The next sleep starts only after the tick has returned, so two
// ticks never overlap. The interval is "OV_SCHEDULER_TIMER_SEC" seconds; a missing, zero
// or negative value would make the ticks follow each other without pause, so it is raised
// to kMinimumSchedulerInterval.
//
// The sleeping goes through a TimerClock: the system's by default, a clock the test
// advances by hand in tests, so no test waits for real time.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zentra {

class ProcessContext;
class TZServer;
class TZThread;

inline constexpr std::chrono::milliseconds kMinimumSchedulerInterval{1000};

// The interval of a timer configured with `seconds`.
std::chrono::milliseconds SchedulerInterval(int seconds);

class TimerClock {
public:
    virtual ~TimerClock() = default;
    // Blocks for `interval`, or until Interrupt(); false once interrupted (and from then on).
    virtual bool Sleep(std::chrono::milliseconds interval) = 0;
    virtual void Interrupt() = 0;
};

// Real time, waking at once when interrupted.
class SystemTimerClock final : public TimerClock {
public:
    bool Sleep(std::chrono::milliseconds interval) override;
    void Interrupt() override;

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_interrupted = false;
};

class SchedulerTimer {
public:
    // Starts at once: the first tick runs without a sleep before it. A tick that raises
    // is logged and the timer goes on.
    SchedulerTimer(std::function<void()> tick, std::chrono::milliseconds interval,
                   std::shared_ptr<TimerClock> clock = std::make_shared<SystemTimerClock>());
    ~SchedulerTimer();  // Stop()
    SchedulerTimer(const SchedulerTimer&) = delete;
    SchedulerTimer& operator=(const SchedulerTimer&) = delete;

    // Ends the thread after the tick that runs now, if any.
    void Stop();
    std::chrono::milliseconds Interval() const { return m_interval; }

private:
    void run();

    std::function<void()> m_tick;
    std::chrono::milliseconds m_interval;
    std::shared_ptr<TimerClock> m_clock;
    std::thread m_thread;
};

// TAgent.StartSchedulerTimer: a timer over the scheduler tick of the process
// (every installed application in turn) with the interval the application's parameter
// names. `acquire` and `release` lend the tick its session contexts.
std::unique_ptr<SchedulerTimer> StartSchedulerTimer(ProcessContext& process, TZServer& application,
                                                    std::function<TZThread*(TZServer&)> acquire,
                                                    std::function<void(TZThread*)> release,
                                                    std::shared_ptr<TimerClock> clock = nullptr);

}  // namespace zentra
