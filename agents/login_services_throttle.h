#pragma once
// The back-off of failed logins through the remote service. Failures are counted per
// login name and per network address; after a few free ones each further failure doubles
// the wait before that name or that address may try again, up to a ceiling. A login that
// arrives during its wait is refused at once, without its password being checked, so
// guessing costs the guesser time and never delays somebody else's genuine login. A
// success clears both counts.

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

class TLoginThrottle {
public:
    explicit TLoginThrottle(TLoginThrottleOptions options = {}) : m_options(options) {}

    void SetOptions(const TLoginThrottleOptions& options);
    // Seconds before a login of `login` from `address` may be checked again; 0 when now.
    qint64 SecondsToWait(const QString& login, const QString& address) const;
    void RecordFailure(const QString& login, const QString& address);
    void RecordSuccess(const QString& login, const QString& address);

    // The clock of the waits (tests move it).
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTimeUtc(); };

private:
    struct Entry {
        int failures = 0;
        QDateTime last;
    };
    qint64 waitOf(const Entry& entry, const QDateTime& now) const;
    void forgetStale(QHash<QString, Entry>& entries, const QDateTime& now);

    TLoginThrottleOptions m_options;
    mutable std::mutex m_lock;
    QHash<QString, Entry> m_logins;
    QHash<QString, Entry> m_addresses;
};

}  // namespace zentra
