#pragma once
// The server's side of a client reading a query page by page. Without it every page runs
// the statement again and reads the whole result to send a hundred rows of it; with it
// the first page keeps the result's rows as the database gave them (on a query that has
// let go of the session's connection) and each next page of a sequential read is written
// from them when it is asked for: a client that stops after a few pages has cost no text
// of the rest. A cursor belongs to one session of one application (its token, or the session
// key of the hosting instance's own calls) and one statement with its values.
//
// The request carries no id of the client's query, so a cursor is continued only by the
// request for the row right after the last page it answered; any other request (the
// first page, a refresh, a jump back or to the end) runs the statement again and starts
// the cursor afresh. What the client sees while it reads on is the result as it stood at
// its first page: a row inserted or deleted on the server meanwhile neither shifts nor
// repeats the rows of later pages; the next open sees it.
//
// Cursors are bounded: per session, in all, by the values they hold, and by the time they
// lie unused; the least recently used one goes first. A cursor of a session whose token has
// ended (a logout, a lapse) goes at the next query request any session makes. A session that
// opens and never closes costs the server no more than the bounds. A result too large to
// keep is paged the old way, running the statement for each page; a result a request may
// read (a million rows by default) fits, so a client reading one to its end does not read it
// again for every page.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

// What a cursor keeps of a result: its row count and the values it holds, which the bounds
// count; the rows themselves are the service's, in a type of its own.
struct KeptResult {
    virtual ~KeptResult() = default;
    int rowCount = 0;
    std::int64_t values = 0;
};

class QueryCursors {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        int perSession = 4;
        int inAll = 32;
        // 16 bytes a value and its text: a few hundred megabytes at most, what a handful
        // of requests reading their largest results hold at once anyway.
        std::int64_t valuesInAll = 12'000'000;
        std::chrono::seconds idle{120};
    };

    explicit QueryCursors(Limits limits);
    QueryCursors() : QueryCursors(Limits{}) {}

    // The kept result when the cursor of this session and statement answered, last, the
    // page that ends at row firstRow - 1; the cursor then stands at the end of the page of
    // pageSize rows that starts at firstRow. None otherwise.
    std::shared_ptr<const KeptResult> Continue(const QString& session, const QString& statement, int firstRow,
                                               int pageSize);
    // Whether a result of that many values would be kept.
    bool WouldKeep(std::int64_t values) const;
    // Keeps a whole result whose first page ended at lastSent, in place of the cursor of the
    // same session and statement, and drops what the bounds no longer allow. `token` is the
    // session token the request came with (none for the hosting instance's own calls).
    void Keep(const QString& session, const QString& statement, std::shared_ptr<const KeptResult> result, int lastSent,
              const QString& token = QString());
    // Drops the cursors kept for a token that `ended` says is no longer valid.
    void DropEnded(const std::function<bool(const QString& token)>& ended);
    int Count() const;
    // The clock the idle time is measured with (tests set their own).
    void SetClock(std::function<Clock::time_point()> clock);

private:
    struct Cursor {
        QString session, statement, token;
        std::shared_ptr<const KeptResult> result;
        int lastSent = 0;
        Clock::time_point used;
    };
    void dropIdle(Clock::time_point now);
    void enforceBounds(const QString& session);

    const Limits m_limits;
    mutable std::mutex m_lock;
    std::function<Clock::time_point()> m_clock;
    std::vector<Cursor> m_cursors;  // a few dozen at most: searched in a row
};

}  // namespace zentra
