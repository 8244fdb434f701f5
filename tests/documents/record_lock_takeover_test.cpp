// Who gets a record's lock, on the server's own rows and leases: a live holder (a client's
// session, the host's own desktop) keeps it against everybody else, another session of the
// same user included; a holder that logged out, fell silent past the lease or is gone with
// a stopped server loses it to the next request; only the holder or an administrator gives
// it back; and the lock is always the request's own user's, whoever its parameters name.

#include "documents/record_locks.h"
#include "documents_fixture.h"

#include "agents/agent_execute.h"
#include "comm/outgoing_queue.h"

namespace zentra::test {
namespace {

class RecordLockTakeover : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        if (HasFatalFailure())
            return;
        serverExecute("CREATE TABLE OV_RECLOCK (OV_RECLOCK INTEGER PRIMARY KEY, OV_USER INTEGER, TNAME TEXT(40), "
                      "RECID TEXT(40), FNAME TEXT(80))");
        serverExecute("ALTER TABLE OV_USER ADD COLUMN USTATUS TEXT(20)");
        serverExecute("ALTER TABLE OV_USER ADD COLUMN ISADMIN TEXT(1)");
        serverExecute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, ISADMIN) VALUES (4, 'Boss', 'boss', '1')");
        serverExecute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, ISADMIN) VALUES (5, 'Dev', 'dev', '0')");
        now = QDateTime::currentDateTimeUtc();
        TApplRemote::Current()->Tokens().Clock = [this] { return now; };
        maria = session("Maria", "1");
        mariaElsewhere = session("Maria", "1");
        nikos = session("Nikos", "2");
        boss = session("Boss", "4", true);
        developer = session("Dev", "5", false, true);
    }

    TSessionIdentity session(const QString& user, const QString& key, bool admin = false, bool developer = false)
    {
        TSessionIdentity identity{QString(), "DEMO", user, user.toLower(), admin, developer, key};
        identity.token = TApplRemote::Current()->Tokens().Issue(identity);
        return identity;
    }
    // "lock_data" or "unlock_data" of the customer form's record 7 as `who`'s request (none:
    // the host's own desktop, as Maria); the holder the reply names, "error" when refused.
    // `hostUser` is the host's desktop user of a call without a session.
    QString send(const QString& action, const TSessionIdentity* who, const QString& noFormHoldsIt = "0",
                 const QString& namedUser = "Maria", const QString& record = "7", const QString& form = "CUSTOMER_E.FM",
                 const QString& hostUser = "Maria", const QString& table = "CUSTOMER")
    {
        RequestIdentityScope scope(who, who ? QStringLiteral("10.0.0.50") : QString());
        db->UserName = hostUser;
        const CommandReply reply = AgentExecute(*application->State<AgentDirectory>().ServerAgent, "whoever;10.0.0.50",
                                                action, {namedUser, table, record, form, noFormHoldsIt}, nullptr, db);
        // The reply's texts after its message number: ["ok", holder].
        const QStringList parts = texts(reply).split('|');
        return parts.value(1) == "ok" && parts.size() == 3 ? parts[2] : "error: " + parts.join('|');
    }
    QString lock(const TSessionIdentity* who, const QString& noFormHoldsIt = "0", const QString& namedUser = "Maria")
    {
        return send("lock_data", who, noFormHoldsIt, namedUser);
    }
    QString holder() { return rowsOf("SELECT OV_USER FROM OV_RECLOCK"); }
    // Whom a save of the `table`'s `record` by `who` (none: the host's own call) is refused for.
    QString barring(const TSessionIdentity* who, const QString& record = "7", const QString& table = "CUSTOMER")
    {
        RequestIdentityScope scope(who, who ? QStringLiteral("10.0.0.50") : QString());
        QStringList parameters(kActionParameterCount);
        TActionCall call{*application->State<AgentDirectory>().ServerAgent,
                         "whoever;10.0.0.50",
                         "ExecuteQuery",
                         parameters,
                         nullptr,
                         db,
                         who,
                         nullptr};
        return RecordLockBarring(call, table, record);
    }

    QDateTime now;
    TSessionIdentity maria, mariaElsewhere, nikos, boss, developer;
};

TEST_F(RecordLockTakeover, ALiveClientsLockBarsEveryOtherSessionAndItsOwnFormsLeftOverDoesNot)
{
    ASSERT_EQ(lock(&maria), "");
    ASSERT_EQ(holder(), "1");
    const struct {
        const char* who;
        const TSessionIdentity* identity;
        QString noFormHoldsIt;
        const char* told;
    } cases[] = {
        {"another user", &nikos, "1", "Maria"},
        {"an administrator", &boss, "1", "Maria"},
        {"a developer", &developer, "1", "Maria"},
        {"her other session, no form of its own holding it", &mariaElsewhere, "1", "Maria"},
        {"her own session while a form of hers holds it", &maria, "0", "Maria"},
        {"the host's own desktop as Maria", nullptr, "1", "Maria"},
        {"her own session, its request not saying whether a form holds it", &maria, "", "Maria"},
        {"her own session, its form gone", &maria, "1", ""},
    };
    // A save of the record: refused to every other session, hers passes.
    EXPECT_EQ(barring(&nikos), "Maria");
    EXPECT_EQ(barring(&boss), "Maria");
    EXPECT_EQ(barring(&mariaElsewhere), "Maria");
    EXPECT_EQ(barring(nullptr), "Maria");
    EXPECT_EQ(barring(&maria), "");
    for (const auto& c : cases) {
        EXPECT_EQ(lock(c.identity, c.noFormHoldsIt), c.told) << c.who;
        EXPECT_EQ(holder(), "1") << c.who;
        EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_RECLOCK"), "1") << c.who;
    }
}

TEST_F(RecordLockTakeover, ASilentClientKeepsItsLockForExactlyTheLeaseAndLosesItOneSecondPast)
{
    const QDateTime start = now;
    ASSERT_EQ(lock(&maria), "");
    now = start.addSecs(kRecordLockLeaseSeconds);
    // Nikos's own session is used now; Maria's was last used at the start.
    EXPECT_EQ(lock(&nikos), "Maria");
    EXPECT_EQ(barring(&nikos), "Maria");
    EXPECT_EQ(holder(), "1");
    now = start.addSecs(kRecordLockLeaseSeconds + 1);
    EXPECT_EQ(barring(&nikos), "");
    EXPECT_EQ(lock(&nikos), "");
    EXPECT_EQ(holder(), "2");
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_RECLOCK"), "1");
}

TEST_F(RecordLockTakeover, ALoggedOutHolderLosesTheLockToTheNextRequest)
{
    ASSERT_EQ(lock(&maria), "");
    TApplRemote::Current()->Tokens().Revoke(maria.token);
    EXPECT_EQ(barring(&nikos), "") << "a lapsed lock bars no save";
    EXPECT_EQ(lock(&nikos), "");
    EXPECT_EQ(holder(), "2");
}

// A lock no session of this run took: its holder, or the server, stopped since. The record's
// lapsed locks go, whatever form they were taken under.
TEST_F(RecordLockTakeover, ALockOfAHolderGoneWithAStoppedServerBarsNothing)
{
    serverExecute("INSERT INTO OV_RECLOCK (OV_USER, TNAME, RECID, FNAME) VALUES (4, 'CUSTOMER', '7', 'OTHER.FM')");
    serverExecute("INSERT INTO OV_RECLOCK (OV_USER, TNAME, RECID, FNAME) VALUES (4, 'CUSTOMER', '7', "
                  "'CUSTOMER_E.FM')");
    EXPECT_EQ(barring(&nikos), "");
    EXPECT_EQ(lock(&nikos), "");
    EXPECT_EQ(rowsOf("SELECT OV_USER, FNAME FROM OV_RECLOCK ORDER BY FNAME"), "2:CUSTOMER_E.FM");
}

TEST_F(RecordLockTakeover, TheHostsOwnLockLivesWhileItsUserIsLoggedIn)
{
    serverExecute("UPDATE OV_USER SET USTATUS = 'Logged In' WHERE UNAME = 'Maria'");
    ASSERT_EQ(lock(nullptr), "");
    EXPECT_EQ(lock(&nikos), "Maria");
    EXPECT_EQ(lock(&maria, "1"), "Maria") << "her client is another session than the host's desktop";
    serverExecute("UPDATE OV_USER SET USTATUS = 'Logged Out' WHERE UNAME = 'Maria'");
    EXPECT_EQ(lock(&nikos), "");
    EXPECT_EQ(holder(), "2");

    // A status that is not "Logged In" (here none) keeps no lock of the host's either.
    ASSERT_EQ(send("unlock_data", &nikos), "");
    serverExecute("UPDATE OV_USER SET USTATUS = 'Logged In' WHERE UNAME = 'Maria'");
    ASSERT_EQ(lock(nullptr), "");
    serverExecute("UPDATE OV_USER SET USTATUS = NULL WHERE UNAME = 'Maria'");
    EXPECT_EQ(lock(&nikos), "");
    EXPECT_EQ(holder(), "2");
}

TEST_F(RecordLockTakeover, TheLockIsTheRequestersWhateverUserItsParametersName)
{
    EXPECT_EQ(lock(&nikos, "0", "Maria"), "");
    EXPECT_EQ(holder(), "2");
    EXPECT_EQ(send("unlock_data", &maria, "0", "Nikos"), "Nikos");
    EXPECT_EQ(holder(), "2");
}

// A lock is one record's: another record of the same form and table is neither barred
// nor given back with it.
TEST_F(RecordLockTakeover, ALockBarsAndGivesBackItsOwnRecordAlone)
{
    ASSERT_EQ(lock(&maria), "");
    ASSERT_EQ(send("lock_data", &nikos, "0", "Nikos", "8"), "");
    EXPECT_EQ(barring(&nikos, "8"), "");
    EXPECT_EQ(barring(&maria, "8"), "Nikos");
    EXPECT_EQ(send("unlock_data", &maria), "");
    EXPECT_EQ(rowsOf("SELECT OV_USER, RECID FROM OV_RECLOCK"), "2:8");
    EXPECT_EQ(barring(&maria, "8"), "Nikos");
}

// A lock is one form's lock of one table's record: the same record's lock of another form
// of the same session goes back on its own, and the same key in another table is not
// barred; another session finds the record held whatever form it names.
TEST_F(RecordLockTakeover, ALockIsOneFormsLockOfOneTablesRecord)
{
    ASSERT_EQ(lock(&maria), "");
    ASSERT_EQ(send("lock_data", &maria, "0", "Maria", "7", "CUSTOMER_LIST.FM"), "");
    EXPECT_EQ(rowsOf("SELECT FNAME FROM OV_RECLOCK ORDER BY FNAME"), "CUSTOMER_E.FM CUSTOMER_LIST.FM");
    EXPECT_EQ(send("unlock_data", &maria, "0", "Maria", "7", "CUSTOMER_LIST.FM"), "");
    EXPECT_EQ(rowsOf("SELECT OV_USER, FNAME FROM OV_RECLOCK"), "1:CUSTOMER_E.FM");
    EXPECT_EQ(lock(&nikos), "Maria");
    EXPECT_EQ(send("lock_data", &nikos, "0", "Nikos", "7", "CUSTOMER_OTHER.FM"), "Maria");
    EXPECT_EQ(rowsOf("SELECT OV_USER, FNAME FROM OV_RECLOCK"), "1:CUSTOMER_E.FM");
    EXPECT_EQ(barring(&nikos), "Maria");
    EXPECT_EQ(barring(&nikos, "7", "ORDERS"), "");
    // The table's name in another case is the same table.
    EXPECT_EQ(send("lock_data", &nikos, "0", "Nikos", "7", "CUSTOMER_OTHER.FM", "Maria", "customer"), "Maria");
    EXPECT_EQ(barring(&nikos, "7", "customer"), "Maria");
    EXPECT_EQ(rowsOf("SELECT OV_USER, FNAME FROM OV_RECLOCK"), "1:CUSTOMER_E.FM");
}

// The host's desktop is one session for each of its users: one user's lock there is not
// another's left-over.
TEST_F(RecordLockTakeover, TheHostsLockOfOneUserIsNotAnotherHostUsersLeftOver)
{
    serverExecute("UPDATE OV_USER SET USTATUS = 'Logged In'");
    ASSERT_EQ(send("lock_data", nullptr, "1", "Nikos", "7", "CUSTOMER_E.FM", "Nikos"), "");
    ASSERT_EQ(holder(), "2");
    EXPECT_EQ(send("lock_data", nullptr, "1"), "Nikos");
    EXPECT_EQ(holder(), "2");
    EXPECT_EQ(send("lock_data", nullptr, "1", "Nikos", "7", "CUSTOMER_E.FM", "Nikos"), "");
    EXPECT_EQ(holder(), "2");
}

// A refused requester's own terminal is told as well, under the login his client polls
// with: the form, the record and who holds it. The holder's terminal hears nothing.
TEST_F(RecordLockTakeover, ARefusedRequestersTerminalIsToldWhoHoldsTheRecord)
{
    ASSERT_EQ(lock(&maria), "");
    ASSERT_EQ(lock(&nikos), "Maria");
    TOutgoingCommandQueue& queue = TApplRemote::Current()->OutgoingQueue(*application);
    std::optional<TCommand> told = queue.Collect("nikos");
    ASSERT_TRUE(told.has_value());
    const QString text = texts(std::make_shared<TCommand>(std::move(*told)));
    EXPECT_TRUE(text.contains("unlock_edit_form") && text.contains("CUSTOMER_E.FM|7|Maria")) << text.toStdString();
    EXPECT_FALSE(queue.Collect("maria").has_value());
}

// A save from the host's desktop is barred by another host user's live lock, as his lock
// request is: only the lock's own user passes.
TEST_F(RecordLockTakeover, AHostUsersLockBarsAnotherHostUsersSave)
{
    serverExecute("UPDATE OV_USER SET USTATUS = 'Logged In'");
    ASSERT_EQ(send("lock_data", nullptr, "1", "Nikos", "7", "CUSTOMER_E.FM", "Nikos"), "");
    db->UserName = "Maria";
    EXPECT_EQ(barring(nullptr), "Nikos");
    db->UserName = "Nikos";
    EXPECT_EQ(barring(nullptr), "");
    EXPECT_EQ(barring(&maria), "Nikos");
}

// A lock request the server refuses (here for a user it does not know) raises the server's
// reason: it is never taken for the name of a holder.
TEST_F(RecordLockTakeover, ALockRequestTheServerRefusesRaisesItsReason)
{
    db->UserName = "Ghost";
    FormRecord record;
    record.Mode = TTask::ptEdit;
    record.Resource = "CUSTOMER_E.FM";
    record.Table = "CUSTOMER";
    record.Key = "7";
    try {
        const QString holder = TakeRecordLock(*db, record);
        ADD_FAILURE() << "taken as held by " << holder.toStdString();
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("There is no user \"Ghost\"")) << e.what();
    }
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_RECLOCK"), "0");
}

// A holder whose user row is gone meanwhile keeps his live lock and is named by his key: the
// next requester is never answered as if the record were his.
TEST_F(RecordLockTakeover, AHolderWhoseUserIsGoneKeepsTheLockAndIsNamedByHisKey)
{
    ASSERT_EQ(lock(&maria), "");
    serverExecute("DELETE FROM OV_USER WHERE OV_USER = 1");
    EXPECT_EQ(lock(&nikos), "1");
    EXPECT_EQ(rowsOf("SELECT OV_USER, RECID FROM OV_RECLOCK"), "1:7");
}

// The host's own call gives a lock back for its user alone unless he is an administrator:
// a user table without his administrator's mark (none here) makes him none.
TEST_F(RecordLockTakeover, TheHostsOwnCallOfAUserWhoIsNoAdministratorLeavesAnothersLock)
{
    ASSERT_EQ(lock(&nikos), "");
    EXPECT_EQ(send("unlock_data", nullptr), "Nikos");
    EXPECT_EQ(holder(), "2");
}

TEST_F(RecordLockTakeover, OnlyTheHolderOrAnAdministratorGivesTheLockBack)
{
    const struct {
        const char* who;
        const TSessionIdentity* identity;
        bool givesBack;
    } cases[] = {
        {"another user", &nikos, false},
        {"a developer", &developer, false},
        {"the holder's other session", &mariaElsewhere, true},
        {"an administrator", &boss, true},
        {"the holder", &maria, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        serverExecute("DELETE FROM OV_RECLOCK");
        ASSERT_EQ(lock(&maria), "");
        EXPECT_EQ(send("unlock_data", c.identity), c.givesBack ? "" : "Maria");
        EXPECT_EQ(holder(), c.givesBack ? "" : "1");
        // Given back, the record is the next requester's at once.
        EXPECT_EQ(lock(&nikos), c.givesBack ? "" : "Maria");
    }
}

// A table clients may not write (the users') gets no lock of a clerk's form, whose request
// is answered without one; an administrator's form locks its row.
TEST_F(RecordLockTakeover, OnlyAnAdministratorLocksARowOfATableClientsMayNotWrite)
{
    EXPECT_EQ(send("lock_data", &nikos, "0", "Nikos", "7", "USERS.FM", "Maria", "OV_USER"), "");
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_RECLOCK"), "0");
    EXPECT_EQ(send("lock_data", &boss, "0", "Boss", "7", "USERS.FM", "Maria", "OV_USER"), "");
    EXPECT_EQ(rowsOf("SELECT OV_USER, TNAME FROM OV_RECLOCK"), "4:OV_USER");
}

// The rows a session's statements may not change: every live lock of another session,
// the host's desktop counting as one; a lapsed lock is in nobody's way.
TEST_F(RecordLockTakeover, EachSessionIsGuardedAgainstTheLiveLocksOfTheOthers)
{
    serverExecute("UPDATE OV_USER SET USTATUS = 'Logged In' WHERE UNAME = 'Nikos'");
    const QDateTime start = now;
    ASSERT_EQ(lock(&maria), "");
    ASSERT_EQ(send("lock_data", nullptr, "0", "Nikos", "8", "CUSTOMER_E.FM", "Nikos"), "");
    const auto lockedFor = [&](const QString& token) {
        QStringList rows;
        for (const LockedRow& row : RecordsLockedByOthers(*db, token))
            rows << row.table + ":" + row.key + ":" + row.holder;
        rows.sort();
        return rows.join(' ');
    };
    const struct {
        const char* who;
        QString token;
        const char* locked;
    } cases[] = {
        {"her own session", maria.token, "CUSTOMER:8:Nikos"},
        {"her other session", mariaElsewhere.token, "CUSTOMER:7:Maria CUSTOMER:8:Nikos"},
        {"another user's client", nikos.token, "CUSTOMER:7:Maria CUSTOMER:8:Nikos"},
        {"an administrator's client", boss.token, "CUSTOMER:7:Maria CUSTOMER:8:Nikos"},
        {"the host's desktop", QString(), "CUSTOMER:7:Maria"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lockedFor(c.token), c.locked) << c.who;
    // Maria's client falls silent past the lease; the host's user logs out.
    now = start.addSecs(kRecordLockLeaseSeconds + 1);
    EXPECT_EQ(lockedFor(nikos.token), "CUSTOMER:8:Nikos");
    serverExecute("UPDATE OV_USER SET USTATUS = 'Logged Out' WHERE UNAME = 'Nikos'");
    EXPECT_EQ(lockedFor(nikos.token), "");
}

// One user holds at most kMaxRecordLocksPerUser live locks at once; his lapsed ones and
// those he gave back do not count, and another user's count is his own.
TEST_F(RecordLockTakeover, AUserHoldsAtMostAHundredLiveLocks)
{
    // Left by a server that stopped: no lease of this run, so they count for nothing.
    serverExecute("INSERT INTO OV_RECLOCK (OV_USER, TNAME, RECID, FNAME) VALUES (2, 'CUSTOMER', '900', 'OLD.FM')");
    serverExecute("INSERT INTO OV_RECLOCK (OV_USER, TNAME, RECID, FNAME) VALUES (2, 'CUSTOMER', '901', 'OLD.FM')");
    for (int record = 1; record <= 100; ++record)
        ASSERT_EQ(send("lock_data", &nikos, "0", "Nikos", QString::number(record)), "") << record;
    EXPECT_TRUE(send("lock_data", &nikos, "0", "Nikos", "101").contains("You hold 100 record locks"));
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM OV_RECLOCK WHERE OV_USER = 2"), "100");
    EXPECT_EQ(send("lock_data", &maria, "0", "Maria", "101"), "");
    ASSERT_EQ(send("unlock_data", &nikos, "0", "Nikos", "1"), "");
    EXPECT_EQ(send("lock_data", &nikos, "0", "Nikos", "102"), "");
    EXPECT_TRUE(send("lock_data", &nikos, "0", "Nikos", "103").contains("You hold 100 record locks"));
}

}  // namespace
}  // namespace zentra::test
