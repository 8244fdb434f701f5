/*
 * Runs queued jobs on threads made on demand. One mutex guards the queue, the idle count, the
 * thread list and the stop flag; a worker releases it while its job runs.
 */
#include "comm/serving_threads.h"

#include <algorithm>

namespace zentra {

// At least one thread, or a bound of 0 would leave jobs waiting for good.
TServingThreads::TServingThreads(std::size_t maxThreads) : m_max(std::max<std::size_t>(1, maxThreads)) {}

TServingThreads::~TServingThreads()
{
    Shutdown();
}

void TServingThreads::Enqueue(std::function<void()> job)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stopping)
        return;
    // The new job counts below: with 2 idle threads, a third waiting job starts a thread. A thread
    // already notified stays in the idle count until it wakes, so testing for any idle thread
    // would not do.
    m_jobs.push_back(std::move(job));
    // A free thread takes each waiting job; beyond those, the job needs a thread of its own.
    if (m_jobs.size() > m_idle && m_threads.size() < m_max)
        m_threads.emplace_back([this] { work(); });
    else
        m_wake.notify_one();
}

void TServingThreads::Shutdown()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        // Joined outside the lock, which the workers need to finish. A second call finds an empty
        // list.
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

std::size_t TServingThreads::Started() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_threads.size();
}

std::size_t TServingThreads::Free() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_idle;
}

void TServingThreads::work()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
        --m_idle;
        if (m_jobs.empty())
            return;  // stopping, with nothing left to do
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace zentra
