#pragma once
// What one statement may cost, and the clock a provider's statements run against. A
// server sets bounds on the connection of a request it does not trust to be short (one
// that came through the network): a statement then fails once it runs beyond its time,
// or once its result grows beyond its rows or bytes, instead of holding the connection,
// a core and the locks its caller holds for as long as it likes.

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zentra::db {

// A bound of 0 is none.
struct StatementBounds {
    // From the statement's execute to its last row.
    int timeLimitMs = 0;
    // What a dataset opened by the statement may hold.
    std::int64_t maxRows = 0;
    std::int64_t maxBytes = 0;
};

// The time limit of a provider's statements and the stop another thread may ask for.
// The limit and the deadline belong to the thread that uses the connection; the stop is
// the one part other threads touch.
class StatementClock {
public:
    using Clock = std::chrono::steady_clock;

    void setLimit(int ms) { m_limitMs = ms > 0 ? ms : 0; }
    int limitMs() const { return m_limitMs; }
    // A statement starts: its deadline is set. Raises when a stop was asked for.
    void start();
    // Whether the running statement must stop now: its time is up, or a stop was asked.
    bool due() const
    {
        return m_stopped.load(std::memory_order_relaxed) || (m_limitMs > 0 && Clock::now() >= m_deadline);
    }
    void stop() { m_stopped.store(true); }
    void resume() { m_stopped.store(false); }
    bool stopped() const { return m_stopped.load(); }
    // Why a statement the provider interrupted failed.
    QString stopReason() const;

private:
    int m_limitMs = 0;
    Clock::time_point m_deadline = Clock::time_point::max();
    std::atomic<bool> m_stopped{false};
};

}  // namespace zentra::db
