// When a record lock's holder counts as alive: the rule the server asks before it refuses a
// lock or a save, over every kind of holder and the edges of a client's silence.

#include "documents/record_locks.h"
#include "remote/session_tokens.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(RecordLockLease, LivesExactlyAsLongAsTheSessionThatTookIt)
{
    TSessionTokens tokens;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QDateTime now = start;
    tokens.Clock = [&] { return now; };
    const auto tokenOf = [&](const QString& user) {
        return tokens.Issue(TSessionIdentity{QString(), "DEMO", user, user, false, false, user});
    };
    const QString justNow = tokenOf("polling");
    const QString atTheEdge = tokenOf("edge");
    const QString pastTheEdge = tokenOf("silent");
    const QString loggedOut = tokenOf("gone");
    tokens.Revoke(loggedOut);
    struct Case {
        const char* holder;
        std::optional<RecordLockLease> lease;
        qint64 silent;  // seconds since the clients' last requests
        bool holderLoggedIn;
        bool alive;
    };
    const Case cases[] = {
        {"a client that polls", RecordLockLease{justNow}, 0, false, true},
        {"a client silent for exactly the lease", RecordLockLease{atTheEdge}, kRecordLockLeaseSeconds, false, true},
        {"a client silent one second past the lease", RecordLockLease{pastTheEdge}, kRecordLockLeaseSeconds + 1, false,
         false},
        {"a client whose user logged out", RecordLockLease{loggedOut}, 0, true, false},
        {"a token this server never issued", RecordLockLease{"forged"}, 0, true, false},
        {"the host's own desktop, its user logged in", RecordLockLease{}, 0, true, true},
        {"the host's own desktop, its user logged out", RecordLockLease{}, 0, false, false},
        {"no session of this run (a killed host, a stopped program), its user logged in", std::nullopt, 0, true, false},
        {"no session of this run, its user logged out", std::nullopt, 0, false, false},
    };
    for (const Case& c : cases) {
        now = start.addSecs(c.silent);  // every token was last used at `start`
        EXPECT_EQ(RecordLockLeaseAlive(c.lease, &tokens, c.holderLoggedIn), c.alive) << c.holder;
    }
    // Without the remote service running no client's lease holds.
    EXPECT_FALSE(RecordLockLeaseAlive(RecordLockLease{justNow}, nullptr, true));
}

}  // namespace
}  // namespace zentra
