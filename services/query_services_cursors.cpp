/*
 * Keeps query results between a client's page requests, in one vector guarded by one mutex. Keep
 * stores a result with the last row sent; Continue hands it out again only to a request for the
 * row after that, and moves the mark on. Both drop idle cursors first, and Keep then evicts the
 * least recently used until the bounds hold. Results are shared, so one dropped here lives on
 * while a caller still holds it.
 */
#include "services/query_services_cursors.h"

#include <algorithm>

namespace zentra {

QueryCursors::QueryCursors(Limits limits) : m_limits(limits), m_clock([] { return Clock::now(); }) {}

// Continue and Keep call the clock with the lock held, so it must not call back into this object:
// the mutex is not recursive.
void QueryCursors::SetClock(std::function<Clock::time_point()> clock)
{
    std::lock_guard guard(m_lock);
    m_clock = std::move(clock);
}

int QueryCursors::Count() const
{
    std::lock_guard guard(m_lock);
    return int(m_cursors.size());
}

// The caller holds the lock. A cursor unused for exactly the limit goes too.
void QueryCursors::dropIdle(Clock::time_point now)
{
    std::erase_if(m_cursors, [&](const Cursor& c) { return now - c.used >= m_limits.idle; });
}

std::shared_ptr<const KeptResult> QueryCursors::Continue(const QString& session, const QString& statement, int firstRow,
                                                         int pageSize)
{
    std::lock_guard guard(m_lock);
    const Clock::time_point now = m_clock();
    dropIdle(now);
    for (Cursor& c : m_cursors) {
        if (c.session != session || c.statement != statement)
            continue;
        // With 250 rows and pages of 100, a cursor at 100 admits only row 101 and moves to 200,
        // then 201 moves it to 250; row 251 lies past the end and gets nothing.
        if (firstRow != c.lastSent + 1 || firstRow > c.result->rowCount)
            return nullptr;
        // Summed in 64 bits, since a huge page size would overflow an int. A page size of zero or
        // less leaves the mark where it was.
        c.lastSent =
            int(std::min<std::int64_t>(std::int64_t(firstRow) + std::max(pageSize, 0) - 1, c.result->rowCount));
        c.used = now;
        return c.result;
    }
    return nullptr;
}

bool QueryCursors::WouldKeep(std::int64_t values) const
{
    // A result may take at most half of what all cursors may hold, so that one client
    // cannot push every other cursor out at once.
    return values <= m_limits.valuesInAll / 2;
}

// `ended` runs under the lock and must not call this object; cursors without a token are never put
// to it.
void QueryCursors::DropEnded(const std::function<bool(const QString& token)>& ended)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_cursors, [&](const Cursor& c) { return !c.token.isEmpty() && ended(c.token); });
}

void QueryCursors::Keep(const QString& session, const QString& statement, std::shared_ptr<const KeptResult> result,
                        int lastSent, const QString& token)
{
    if (!result || !WouldKeep(result->values))
        return;
    std::lock_guard guard(m_lock);
    const Clock::time_point now = m_clock();
    dropIdle(now);
    // Leaves one cursor at most per session and statement, so Continue can stop at its first
    // match.
    std::erase_if(m_cursors, [&](const Cursor& c) { return c.session == session && c.statement == statement; });
    m_cursors.push_back(Cursor{session, statement, token, std::move(result), lastSent, now});
    enforceBounds(session);
}

// The caller holds the lock. The session's own bound comes first, so a session over it loses its
// own cursors before the common bounds touch those of others.
void QueryCursors::enforceBounds(const QString& session)
{
    const auto leastRecent = [&](auto&& counts) {
        auto oldest = m_cursors.end();
        for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it)
            if (counts(*it) && (oldest == m_cursors.end() || it->used < oldest->used))
                oldest = it;
        return oldest;
    };
    const auto ofSession = [&](const Cursor& c) { return c.session == session; };
    while (std::count_if(m_cursors.begin(), m_cursors.end(), ofSession) > m_limits.perSession)
        m_cursors.erase(leastRecent(ofSession));
    const auto any = [](const Cursor&) { return true; };
    const auto held = [&] {
        std::int64_t values = 0;
        for (const Cursor& c : m_cursors)
            values += c.result->values;
        return values;
    };
    while (int(m_cursors.size()) > m_limits.inAll || held() > m_limits.valuesInAll)
        m_cursors.erase(leastRecent(any));
}

}  // namespace zentra
