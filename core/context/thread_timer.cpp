#include "core/context/thread_timer.h"

#include "platform/base/log_sink.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>

namespace zentra {

TThreadTimer::TThreadTimer(bool suspended, bool synchronized, int intervalMs,
                           std::function<void(TThreadTimer&)> onTimer)
    : m_synchronized(synchronized), m_intervalMs(qMax(1, intervalMs)), m_onTimer(std::move(onTimer)),
      m_suspended(suspended), m_receiver(std::make_unique<QObject>())
{
    m_thread = std::thread([this] { run(); });
}

TThreadTimer::~TThreadTimer()
{
    Terminate();
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();  // freed by its own (unsynchronized) tick: nothing waits for it
        else
            m_thread.join();
    }
}

void TThreadTimer::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_terminated = true;
    }
    m_wake.notify_all();
}

void TThreadTimer::Suspend()
{
    m_suspended = true;
}

void TThreadTimer::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_suspended = false;
    }
    m_wake.notify_all();
}

void TThreadTimer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_terminated) {
        m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs), [this] { return m_terminated.load(); });
        m_wake.wait(lock, [this] { return m_terminated || !m_suspended; });
        if (m_terminated)
            break;
        if (!m_synchronized) {
            lock.unlock();
            tick();
            lock.lock();
            continue;
        }
        // Hand the tick to the timer's own thread and wait until it ran (or the timer ends:
        // a tick still queued then is dropped with the receiver).
        auto done = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            m_receiver.get(),
            [this, done] {
                if (!m_terminated)
                    tick();
                {
                    std::lock_guard<std::mutex> guard(m_mutex);
                    *done = true;
                }
                m_wake.notify_all();
            },
            Qt::QueuedConnection);
        m_wake.wait(lock, [this, done] { return *done || m_terminated; });
    }
}

void TThreadTimer::tick()
{
    if (!m_onTimer)
        return;
    try {
        m_onTimer(*this);
    } catch (const std::exception& e) {
        // An error inside a tick ends the timer.
        LogError(e);
        Terminate();
    }
}

}  // namespace zentra
