#pragma once
// What the requests of one user hold at once on the server: the bytes of the commands
// in service for him, decoded, are counted against a budget of his own. A request that
// would pass it is refused before it runs, so a user who sends many large requests at
// once, over many connections, holds no more than his budget, and the others keep the
// rest. Requests without a session (logins) are held to the login's small size already.

#include <QHash>
#include <QString>

#include <mutex>

namespace zentra {

class TRequestByteBudget {
public:
    // Enough for one request of the largest size a session may send, with room to spare.
    static constexpr qint64 kDefaultBytesPerUser = 96ll * 1024 * 1024;

    explicit TRequestByteBudget(qint64 bytesPerUser = kDefaultBytesPerUser) : m_perUser(bytesPerUser) {}

    // The bytes of one request, counted for its user while this lives. Whether they fit is
    // Admitted(); the ones that did not fit count nothing.
    class Charge {
    public:
        Charge(TRequestByteBudget& budget, const QString& user, qint64 bytes);
        ~Charge();
        Charge(const Charge&) = delete;
        Charge& operator=(const Charge&) = delete;
        bool Admitted() const { return m_admitted; }

    private:
        TRequestByteBudget& m_budget;
        QString m_user;
        qint64 m_bytes;
        bool m_admitted = false;
    };

    // Bytes counted for the user now (tests).
    qint64 HeldBy(const QString& user) const;

private:
    qint64 m_perUser;
    mutable std::mutex m_lock;
    QHash<QString, qint64> m_held;  // by user, case-folded; only users holding bytes
};

}  // namespace zentra
