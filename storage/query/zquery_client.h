#pragma once
// Client mode of TZQuery: when the installed application's server runs in another
// process, a query asks the server agent for its rows one page at a time
// ("ExecuteQuery") and keeps the current page in its flat-table page cache; statements
// without rows go to the server as "ExecuteExecSQL". Navigation translates between
// positions in the cached page and row numbers of the whole result, and fetches a page
// whenever it leaves the cached window.
//
// Values travel as marked number texts: dates as day numbers, numbers with "_ds_" and
// "_ts_" in place of the sender's separators; each side converts with its own settings.

#include "storage/tables/flat_table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

namespace zentra {

namespace db {
class Field;
}

class TZQuery;
class TZThread;

// The highest index of an action's parameter array (1001 texts, 0 to 1000).
inline constexpr int kClientRequestLastIndex = 1000;

// Sends one action of the server agent with its parameter array, waiting for the reply,
// and returns the reply's parameters from parameter 1 on (element 0 is parameter 1).
// Raises when no reply arrives.
using TClientModeTransport =
    std::function<QStringList(TZThread& session, const QString& action, const QStringList& parameters)>;

// A reply's texts as they arrived, in code page 1253, in the reply command's own tables:
// text i (from 0, the reply's parameter i + 1) is lengths[i + 1] bytes from position
// starts[i + 1] (counted from 1) of `payload`; slot 0 holds none. A page of many rows is
// read from here without a text object per value, and its tables are taken over from the
// command rather than copied.
struct TReplyBytes {
    QByteArray payload;
    std::vector<qint32> starts, lengths;
    qsizetype count = 0;  // of texts

    qsizetype size() const { return count; }
    // Text i's bytes, clipped to the payload; none for an i beyond the texts.
    std::string_view bytes(qsizetype i) const;
    QString text(qsizetype i) const;
    // The texts a transport of texts gave.
    static TReplyBytes FromTexts(const QStringList& texts);
};
// The same request as TClientModeTransport, its reply's texts given as bytes.
using TClientModeByteTransport =
    std::function<TReplyBytes(TZThread& session, const QString& action, const QStringList& parameters)>;

// How the sessions of an installed application served by another process reach its
// server agent: client-mode queries page through it, a form's rows and saves travel
// through it. It is the application's own state (TZServer::State), given to each
// installed application as it is added by whoever wires the process (app/); an
// application without it has no client mode.
struct ServerAgentLink {
    TClientModeTransport Send;
    // The same link with the reply as bytes: client-mode pages read their rows through it
    // when it is set (the network's link sets both).
    TClientModeByteTransport SendForBytes;
};
// Whether the session's installed application has its link to the server agent.
bool ReachesServerAgent(const TZThread& session);
// Sends any action of the server agent through the session's application's link. Raises
// when the application has none.
QStringList SendServerAgentAction(TZThread& session, const QString& action, const QStringList& parameters);

// Sets a field from a value as the server sends rows: dates as marked day numbers (their
// fraction the time of day; "0" or empty for none), floating-point numbers as marked
// number texts, an empty value of a column that is not text as null.
void AssignMarkedValue(db::Field& field, const QString& text);

// The parameter arrays of the two requests: session key, action, "synch", user name,
// this computer's address, the line count and lines, the value count and values and, for
// "ExecuteQuery", the page size (`rows`, or the query's FetchRowCount when 0) and the first
// row wanted; the rest empty up to index 1000. Raise a range error when the request would
// need an index above 1000.
QStringList BuildExecuteQueryRequest(const TZQuery& query, const QStringList& lines, int firstRow, int rows = 0);
QStringList BuildExecuteExecSQLRequest(const TZQuery& query, const QStringList& lines);

// The pages a client-mode query that reads on has been sent ahead of its window. A read
// that moves from page to page with Next asks for one page, then for two at once, then
// four, and so on up to a bound of values and of the reply's bytes; the page cache still holds one page of
// FetchRowCount rows and is filled from the rows held here without another request. The
// rows are those the server would have sent for each page (the continuation of the same
// result), so nothing a client sees changes; only the number of requests does. Any other
// fetch, opening, closing, a rebuilt statement or a statement run through the server drops
// them.
struct TPagesAhead {
    void Drop() { *this = TPagesAhead(); }

    TReplyBytes reply;          // the server's reply holding the rows, none when empty
    QStringList lines, values;  // the statement and values it answered
    int first = 0, last = 0, total = 0;
    qsizetype valuesAt = 0;               // where the values of row `first` start in the reply
    std::vector<int> target;              // the cache column of each reply column (-1: left out)
    int windowFirst = 0, windowLast = 0;  // the window last loaded by reading on
    int sequentialFetches = 0;            // requests in a row made by reading on
    qint64 bytesPerValue = 0;             // in the last reply, which sizes the next request
};

// The window of the result a client-mode query holds: the page cache with the rows
// [first, last] of the `total` rows on the server. The query's rows (TClientPages) own
// it; only the paging below writes it.
struct TPageWindow {
    TZFlatTable cache;
    bool columnsPending = true;  // the cache has no columns yet
    bool cacheReady = false;     // a page of rows (or a refusal after the columns) is in
    qint32 total = 0, first = 1, prevFirst = 1, last = 1;
};

// Sends "ExecuteQuery" for the page that starts at `firstRow` and loads the reply into the
// page cache; true when it did. An "error" reply fills LastError and, unless the query is
// silent, shows the message; any other reply changes nothing. A missing or broken reply
// raises and leaves the cached page as it was. Drops the pages held ahead, if given.
bool FetchPage(TZQuery& query, TPageWindow& window, int firstRow, TPagesAhead* ahead = nullptr);
// Sends "ExecuteExecSQL"; LastError is empty afterwards exactly when the statement ran.
void ExecOnServer(TZQuery& query, const QStringList& lines);

// Navigation of a client-mode query over the whole result (its rows as a dataset,
// TClientPages in zquery_pages.h, move through these). Moves that need another page fetch
// it and raise when the fetch does; when the server answers no page the query stays where
// it was; with no rows known they do nothing.
// With `ahead`, Next reads on from the pages held there and the other moves drop them.
namespace client_mode {
int RecNo(const TPageWindow& window);
void SetRecNo(TZQuery& query, TPageWindow& window, int recNo, TPagesAhead* ahead = nullptr);
void First(TZQuery& query, TPageWindow& window, TPagesAhead* ahead = nullptr);
void Next(TZQuery& query, TPageWindow& window, TPagesAhead* ahead = nullptr);
void Prior(TZQuery& query, TPageWindow& window, TPagesAhead* ahead = nullptr);
void Last(TZQuery& query, TPageWindow& window, TPagesAhead* ahead = nullptr);
bool Eof(const TPageWindow& window);
bool Bof(const TPageWindow& window);
}  // namespace client_mode

}  // namespace zentra
