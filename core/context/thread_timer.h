#pragma once
// TThreadTimer: a thread that sleeps its interval and then ticks, until it is told to end.
// A synchronized timer hands each tick to the thread that made it (through that thread's
// event loop) and waits for it, so the tick may touch the user interface; an
// unsynchronized one ticks in its own thread. Ending it from within its own tick is safe:
// the thread ends after that tick, and the object can be freed later from any other place.

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace zentra {

class TThreadTimer {
public:
    // The timer starts at once unless `suspended`; Resume starts a suspended one.
    TThreadTimer(bool suspended, bool synchronized, int intervalMs, std::function<void(TThreadTimer&)> onTimer);
    // Ends the thread (no tick starts after this) and waits for it.
    ~TThreadTimer();
    TThreadTimer(const TThreadTimer&) = delete;
    TThreadTimer& operator=(const TThreadTimer&) = delete;

    // No further tick; a sleeping thread wakes and ends. May be called from a tick.
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // Pauses the ticks until Resume; the tick that runs finishes.
    void Suspend();
    void Resume();
    bool Suspended() const { return m_suspended; }
    int Interval() const { return m_intervalMs; }

private:
    void run();
    void tick();

    const bool m_synchronized;
    const int m_intervalMs;
    std::function<void(TThreadTimer&)> m_onTimer;
    std::atomic<bool> m_terminated{false}, m_suspended{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // The receiver of synchronized ticks, living in the thread that made the timer.
    std::unique_ptr<QObject> m_receiver;
    std::thread m_thread;
};

}  // namespace zentra
