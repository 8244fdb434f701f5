/*
 * Spreads one loop at a time over the caller and a fixed set of workers. For publishes the body,
 * the count and a new round under the mutex, then caller and workers draw indexes from one shared
 * counter. Two calls of For must not overlap, nor may a body call For, since they would share
 * these fields.
 */
#include "planning/fork_join.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

namespace zentra::planning {

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

ForkJoin::ForkJoin(int threads)
{
    for (int i = 1; i < threads; ++i)
        workers_.emplace_back([this] { work(); });
}

ForkJoin::~ForkJoin()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

void ForkJoin::For(int count, const std::function<void(int)>& body)
{
    const auto started = std::chrono::steady_clock::now();
    // Its destructor adds the time on each way out, the early return and a rethrown exception
    // included.
    struct Clock {
        double& total;
        std::chrono::steady_clock::time_point started;
        ~Clock() { total += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); }
    } clock{secondsInLoops_, started};
    if (workers_.empty() || count < 2) {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        body_ = &body;
        count_ = count;
        next_ = 0;
        busy_ = 1;  // the caller
        failure_ = nullptr;
        ++round_;
    }
    wake_.notify_all();
    takeShare();
    std::unique_lock lock(mutex_);
    --busy_;
    // A worker counted in busy_ may still be inside the caller's body, so a spent counter alone is
    // not enough to return.
    done_.wait(lock, [this] { return busy_ == 0 && next_ >= count_; });
    body_ = nullptr;
    if (failure_)
        std::rethrow_exception(failure_);
}

// Takes indexes one at a time until none is left: members cost alike, so the simple
// shared counter balances as well as chunks would.
void ForkJoin::takeShare()
{
    for (;;) {
        const int index = next_.fetch_add(1);
        if (index >= count_)
            return;
        try {
            (*body_)(index);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
            // Stops further indexes from being handed out; calls under way still finish before For
            // rethrows.
            next_ = count_;
        }
    }
}

void ForkJoin::work()
{
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // The round number keeps a worker from joining the same loop twice, and a null body_
            // keeps it out of a finished one.
            wake_.wait(lock, [&] { return stopping_ || (round_ != seen && body_ && next_ < count_); });
            if (stopping_)
                return;
            seen = round_;
            ++busy_;
        }
        takeShare();
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_all();
    }
}

}  // namespace zentra::planning
