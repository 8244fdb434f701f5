#pragma once
// The threads that serve the remote service's connections: one is started only when a
// request waits and no thread is free, up to a bound, and each stays for the next. A
// server that answers a few clients keeps a few threads, and starting the server (in
// every client that hosts its application) no longer starts as many threads as it has
// places for connections.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zentra {

class TServingThreads {
public:
    explicit TServingThreads(std::size_t maxThreads);
    ~TServingThreads();
    TServingThreads(const TServingThreads&) = delete;
    TServingThreads& operator=(const TServingThreads&) = delete;

    // Runs `job` on a free thread, a new one while fewer than the bound run, else on the
    // first thread that becomes free.
    void Enqueue(std::function<void()> job);
    // Lets the threads finish the jobs given, then joins them. Jobs given later never run.
    void Shutdown();
    // Threads started so far, and those waiting for a job.
    std::size_t Started() const;
    std::size_t Free() const;

private:
    void work();

    const std::size_t m_max;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};

}  // namespace zentra
