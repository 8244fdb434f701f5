#pragma once
// The back-off of failed logins, through the remote service and the web pages alike.
// Failures are counted per network address, and per login name from each address; after
// a few free ones each further failure doubles the wait before that address, or that name
// from that address, may try again, up to a ceiling. A name's wait binds only the
// addresses that failed for it, so a stranger who fails once whenever the wait ends keeps
// nobody out but himself. A login that arrives during its wait is refused at once,
// without its password being checked, so guessing costs the guesser time and never delays
// somebody else's genuine login. A success clears both counts of its address.
//
// The lines that refused logins write to the log are limited as the remote service limits
// its refusals of malformed requests: so many a minute, the rest counted into the next.

#include "comm/comm_log.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <mutex>

namespace zentra {

struct TLoginThrottleOptions {
    int freeFailures = 3;      // failures before the first wait
    int firstWaitSeconds = 1;  // the wait after the first failure beyond them
    int maxWaitSeconds = 300;  // no wait grows beyond this
};

// A login name as a log line shows it: short, and unable to start a line of its own.
QString ShownLoginName(const QString& login);

class TLoginThrottle {
public:
    explicit TLoginThrottle(TLoginThrottleOptions options = {}) : m_options(options) {}

    void SetOptions(const TLoginThrottleOptions& options);
    // Seconds before a login of `login` from `address` may be checked again; 0 when now.
    qint64 SecondsToWait(const QString& login, const QString& address) const;
    void RecordFailure(const QString& login, const QString& address);
    void RecordSuccess(const QString& login, const QString& address);

    // Writes a refused login's line to the log, within the limit of refusal lines.
    void LogRefusal(const QString& line);

    // The clock of the waits (tests move it; the refusal lines keep their own).
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTimeUtc(); };
    TLogLineLimit RefusalLines;

private:
    struct Entry {
        int failures = 0;
        QDateTime last;
    };
    qint64 waitOf(const Entry& entry, const QDateTime& now) const;
    void forgetStale(QHash<QString, Entry>& entries, const QDateTime& now);

    TLoginThrottleOptions m_options;
    mutable std::mutex m_lock;
    QHash<QString, Entry> m_namesFromAddresses;
    QHash<QString, Entry> m_addresses;
};

}  // namespace zentra
