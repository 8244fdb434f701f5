#pragma once
// Runs one loop over 0 … count − 1 on a few threads kept for the engine's life: the
// members of a generation are evaluated side by side, each into its own slot, so the
// result does not depend on how many threads took part or in what order.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zentra::planning {

// The cores this process may run on (its affinity, which a `taskset` narrows), at least 1.
int UsableCores();

class ForkJoin {
public:
    // `threads` ≤ 1 runs every loop on the caller's thread.
    explicit ForkJoin(int threads);
    ~ForkJoin();
    ForkJoin(const ForkJoin&) = delete;
    ForkJoin& operator=(const ForkJoin&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    // Seconds spent in For so far: beside a run's whole time, the share that can spread
    // over the threads (what the benchmark reports as the ceiling of a speed-up).
    double SecondsInLoops() const { return secondsInLoops_; }
    // Calls `body(i)` once for every i; returns when all calls have returned. The first
    // exception a call raised is raised again here.
    void For(int count, const std::function<void(int)>& body);

private:
    void work();
    void takeShare();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* body_ = nullptr;
    int count_ = 0;
    // Taken without the lock: a thread descheduled while holding it would stall the rest.
    std::atomic<int> next_{0};
    int busy_ = 0;
    std::uint64_t round_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    double secondsInLoops_ = 0;
};

}  // namespace zentra::planning
