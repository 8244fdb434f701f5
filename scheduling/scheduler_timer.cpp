/*
 * Runs a tick callback again and again on a thread of its own and sleeps on a clock between runs.
 * The interrupted flag inside the clock is the stop signal: Stop() sets it, the next or current
 * Sleep returns false and run() leaves its loop.
 */
#include "scheduling/scheduler_timer.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"

#include <algorithm>

namespace zentra {

std::chrono::milliseconds SchedulerInterval(int seconds)
{
    // Clamped twice: 0 and -3 both end at 1000 ms, 5 gives 5000 ms.
    return std::max(std::chrono::milliseconds(std::chrono::seconds(std::max(seconds, 0))), kMinimumSchedulerInterval);
}

bool SystemTimerClock::Sleep(std::chrono::milliseconds interval)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The predicate is tested before waiting, so an interrupt that came during the tick ends this
    // sleep at once, and a spurious wake-up does not shorten it.
    m_wake.wait_for(guard, interval, [this] { return m_interrupted; });
    return !m_interrupted;
}

void SystemTimerClock::Interrupt()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_interrupted = true;
    }
    m_wake.notify_all();
}

SchedulerTimer::SchedulerTimer(std::function<void()> tick, std::chrono::milliseconds interval,
                               std::shared_ptr<TimerClock> clock)
    : m_tick(std::move(tick)), m_interval(std::max(interval, kMinimumSchedulerInterval)), m_clock(std::move(clock))
{
    m_thread = std::thread([this] { run(); });
}

SchedulerTimer::~SchedulerTimer()
{
    Stop();
}

void SchedulerTimer::Stop()
{
    m_clock->Interrupt();
    // A tick may call Stop() itself; a thread cannot join itself, so the join is skipped there.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void SchedulerTimer::run()
{
    do {
        try {
            // An exception leaving the thread's function would end the process.
            m_tick();
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral(" ERROR SchedulerTimerTick ") + ExceptionMessage(e));
            LogError(e);
        }
    } while (m_clock->Sleep(m_interval));
}

std::unique_ptr<SchedulerTimer> StartSchedulerTimer(TZServer& application, std::function<void()> tick,
                                                    std::shared_ptr<TimerClock> clock)
{
    const int seconds = GetAppParamInt(&application, QStringLiteral("OV_SCHEDULER_TIMER_SEC"));
    return std::make_unique<SchedulerTimer>(std::move(tick), SchedulerInterval(seconds),
                                            clock ? std::move(clock) : std::make_shared<SystemTimerClock>());
}

}  // namespace zentra
