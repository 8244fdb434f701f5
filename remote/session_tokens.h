#pragma once
// The session tokens of the remote service. The login service issues one per successful
// login, bound to the user and the application; every later request carries it beside
// the command bytes, and the server takes the user of the request from it. Tokens are
// 128-bit random texts from the system's generator; one unused for the idle time-out
// lapses. Beside them it keeps the back-off of failed logins, the other half of the
// login's state.

#include "remote/login_services_throttle.h"
#include "remote/request_identity.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace zentra {

class TSessionTokens {
public:
    // A token unused this long is forgotten.
    static constexpr qint64 kDefaultIdleSeconds = 12 * 60 * 60;

    explicit TSessionTokens(qint64 idleSeconds = kDefaultIdleSeconds) : m_idleSeconds(idleSeconds) {}

    // A new token for the identity (its token field is ignored).
    QString Issue(const TSessionIdentity& identity);
    // The identity the token was issued to, when it is known, was issued for
    // `application` (compared without regard to case) and has not lapsed; using it
    // renews it.
    std::optional<TSessionIdentity> Check(const QString& token, const QString& application);
    // Whether the token is known and has not lapsed, for any application; does not renew it.
    bool Holds(const QString& token) const;
    // Whether the token is known and was used within the last `seconds`; does not renew it.
    // A client that is still running uses its token at least at every idle poll.
    bool UsedWithin(const QString& token, qint64 seconds) const;
    void Revoke(const QString& token);
    // Every token of a user of an application (terminated sessions, the server's shutdown).
    void RevokeUser(const QString& application, const QString& userName);
    // Whether a user of an application still holds a token that has not lapsed (another
    // client of his is still logged in); does not renew it.
    bool HoldsUser(const QString& application, const QString& userName) const;
    int Count() const;

    TLoginThrottle& Throttle() { return m_throttle; }

    // The clock of the idle time-out (tests move it).
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTimeUtc(); };

private:
    struct Entry {
        TSessionIdentity identity;
        QDateTime lastUse;
    };
    qint64 m_idleSeconds;
    mutable std::mutex m_lock;
    QHash<QString, Entry> m_entries;
    TLoginThrottle m_throttle;
};

}  // namespace zentra
