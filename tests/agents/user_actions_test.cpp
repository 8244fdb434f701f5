// The server agent's user actions on a real SQLite database, called through the server
// agent's dispatcher as a request of a logged-in user, and the lookup of a user's
// computer.

#include "agents/agent_lookup.h"
#include "agents_fixture.h"

#include "agents/agent_messages.h"
#include "agents/server_commands.h"
#include "app/service_ports_wiring.h"
#include "application/appl_commands.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/users/appl_users.h"
#include "core/users/password_hash.h"
#include "core/users/user_rights.h"
#include "platform/base/day_number.h"
#include "remote/appl_remote.h"
#include "services/user_actions.h"
#include "storage/query/zquery.h"
#include "storage/query/zquery_services.h"
#include "storage/sql/sql_literal.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

namespace zentra::test {
namespace {

const QChar kSep(1);

class UserActionsTest : public AgentsFixture {
protected:
    void SetUp() override
    {
        AgentsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        appl->Clock = [] { return QDateTime(QDate(2026, 3, 14), QTime(10, 0)); };
        application->ResourceFolder = dir.path();
        application->DbConnection =
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("data.mdb"));
        pool = std::make_unique<TSessionPool>(*appl);
        ctx = pool->AcquireSessionContext(QStringLiteral("DEMO"), QStringLiteral("exe"));
        ASSERT_NE(ctx, nullptr);
        for (const char* line : {
                 "CREATE TABLE OV_USER (OV_USER COUNTER, UNAME STRING(40), NUNAME STRING(40), "
                 "UPASSWORD STRING(200), HOST STRING(60))",
                 "CREATE TABLE OV_MAILADDRESS (OV_MAILADDRESS COUNTER, MADDRESS STRING(100), MNAME STRING(100))",
                 "CREATE TABLE OV_CONTACT (OV_CONTACT COUNTER, DISP_NAME STRING(100), RESP_USER STRING(40), "
                 "RESP_ROLE STRING(40))",
                 "CREATE TABLE OV_CONTACT_MAILADDR (OV_CONTACT_MAILADDR COUNTER, OV_MAILADDRESS LONG, OV_CONTACT LONG)",
                 "CREATE TABLE OV_RESOURCE_GROUP (OV_RESOURCE_GROUP COUNTER, RECID LONG, RTYPE STRING(20))",
                 "CREATE TABLE OV_STEP (OV_STEP COUNTER, OV_PROCESS LONG, ACTIVITY STRING(60), QUANT0 DOUBLE, "
                 "QUANT_FIN DOUBLE, FIN_PC DOUBLE)",
                 "CREATE TABLE OV_STEP_SCHED (OV_STEP_SCHED COUNTER, RDATE1 DATETIME, RDATE2 DATETIME, "
                 "RTIME1 STRING(20), RTIME2 STRING(20), RTIME DOUBLE, QUANT1 DOUBLE, FINISHED LONG, "
                 "OV_RESOURCE_GROUP LONG, OV_PROCESS LONG, UNAME STRING(40), OV_STEP LONG, STAT STRING(20), "
                 "COMM STRING(200), STITLE STRING(100))",
                 "CREATE TABLE OV_STEP_SCHED_PERF (OV_STEP_SCHED_PERF COUNTER, OV_STEP_SCHED LONG)",
                 "CREATE TABLE OV_POS (OV_POS COUNTER, POS_D STRING(40))",
                 "CREATE TABLE OV_ORGAN (OV_ORGAN COUNTER, KUSER LONG, OV_POS LONG)",
                 "INSERT INTO OV_POS (POS_D) VALUES ('SALES')",
                 "INSERT INTO OV_ORGAN (KUSER, OV_POS) VALUES (1, 1)",  // maria holds SALES
             })
            run(QString::fromLatin1(line));
        // maria (1) and nikos (2) with passwords "maria-old" and "nikos-old".
        run(QStringLiteral("INSERT INTO OV_USER (UNAME, NUNAME, UPASSWORD, HOST) VALUES ('maria', 'mlogin', '%1', "
                           "'pc-maria')")
                .arg(HashPassword("maria-old", 1000)));
        run(QStringLiteral("INSERT INTO OV_USER (UNAME, NUNAME, UPASSWORD, HOST) VALUES ('nikos', 'nlogin', '%1', "
                           "'pc-nikos')")
                .arg(HashPassword("nikos-old", 1000)));
        RegisterUserActionServices(*appl);
    }

    void TearDown() override
    {
        for (const char* action : {"change_user_password", "insert_contact_from_maddress", "save_user_job_tracking"})
            RegisterServerAgentHandler(QString::fromLatin1(action), nullptr);
        if (pool && ctx)
            pool->ReleaseSessionContext(ctx);
        pool.reset();
        AgentsFixture::TearDown();
    }

    void run(const QString& sql)
    {
        TZQuery query(ctx);
        query.SQL = QStringList{sql};
        query.Execute();
    }
    // Every row of a query, its values joined by "|".
    QStringList rows(const QString& sql)
    {
        TZQuery query(ctx);
        query.SQL = QStringList{sql};
        query.Activate(true);
        EXPECT_TRUE(query.IsOpen()) << query.LastError.toStdString();
        QStringList result;
        for (query.First(); query.IsOpen() && !query.Eof(); query.Next()) {
            QStringList values;
            for (int i = 0; i < query.FieldCount(); ++i)
                values << query.Field(i).asString();
            result << values.join(u'|');
        }
        return result;
    }
    QString value(const QString& sql) { return rows(sql).value(0); }
    QString day(int offset)
    {
        return u'\'' + sql::SqlDateLiteral(ctx->SqlFlavour, daynum::fromDate(QDate(2026, 3, 14).addDays(offset)))
               + u'\'';
    }

    // The action as a request of `identity` (none: the hosting instance's own call).
    CommandReply request(const QString& action, const QStringList& parameters, const TSessionIdentity* identity)
    {
        RequestIdentityScope scope(identity);
        return AgentExecute(*application->State<AgentDirectory>().ServerAgent, QStringLiteral("whoever;10.0.0.9"),
                            action, parameters, nullptr, ctx);
    }
    static QString first(const CommandReply& reply) { return reply ? GetCommandString(*reply, 1) : QString(); }
    static bool isError(const CommandReply& reply) { return reply && GetCommandString(*reply, 2) == u"error"; }

    const TSessionIdentity maria{"t1", "DEMO", "maria", "mlogin", false, false};
    const TSessionIdentity nikos{"t2", "DEMO", "nikos", "nlogin", false, false};
    const TSessionIdentity boss{"t3", "DEMO", "boss", "blogin", true, false};

    QTemporaryDir dir;
    std::unique_ptr<TSessionPool> pool;
    TZThread* ctx = nullptr;
};

// --- change_user_password ---

TEST_F(UserActionsTest, OwnPasswordIsStoredHashed)
{
    const QString nikosBefore = value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'nikos'");
    const CommandReply reply = request("change_user_password", {"MARIA", "new secret", "maria-old"}, &maria);
    EXPECT_EQ(first(reply), "ok");
    const QString stored = value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'maria'");
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("new secret"));
    EXPECT_TRUE(VerifyPassword(stored, "new secret"));
    EXPECT_FALSE(VerifyPassword(stored, "maria-old"));
    EXPECT_EQ(value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'nikos'"), nikosBefore);
}

TEST_F(UserActionsTest, AdministratorSetsAnotherUsersPasswordWithoutTheOldOne)
{
    EXPECT_EQ(first(request("change_user_password", {"nikos", "fresh", ""}, &boss)), "ok");
    EXPECT_TRUE(VerifyPassword(value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'nikos'"), "fresh"));
}

TEST_F(UserActionsTest, PasswordChangesWithoutTheRightAreRefused)
{
    struct Case {
        const char* name;
        const TSessionIdentity* identity;
        QString sessionUser;  // for the hosting instance's own call
        QStringList parameters;
    };
    const Case cases[] = {
        {"another user's password", &nikos, "", {"maria", "taken", "nikos-old"}},
        {"another user's password with the right old one", &nikos, "", {"maria", "taken", "maria-old"}},
        {"own password, wrong old one", &maria, "", {"maria", "taken", "guess"}},
        {"own password, no old one", &maria, "", {"maria", "taken", ""}},
        {"no user named", &boss, "", {"", "taken", ""}},
        {"a user who does not exist", &boss, "", {"ghost", "taken", ""}},
        {"in process: the session's user is not the one named", nullptr, "nikos", {"maria", "taken", "nikos-old"}},
        {"in process: a session without a user", nullptr, "", {"maria", "taken", "maria-old"}},
    };
    const QString before = value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'maria'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->UserName = c.sessionUser;
        ctx->State<UserRights>().Administrator = false;
        const CommandReply reply = request("change_user_password", c.parameters, c.identity);
        EXPECT_TRUE(isError(reply));
        EXPECT_NE(first(reply), "ok");
        EXPECT_EQ(value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'maria'"), before);
        EXPECT_TRUE(rows("SELECT UNAME FROM OV_USER WHERE UNAME = 'ghost'").isEmpty());
    }
}

// --- insert_contact_from_maddress ---

TEST_F(UserActionsTest, ContactTakesTheAddresssNameAndIsLinkedToIt)
{
    run("INSERT INTO OV_MAILADDRESS (MADDRESS, MNAME) VALUES ('other@x.gr', 'Other')");
    run("INSERT INTO OV_MAILADDRESS (MADDRESS, MNAME) VALUES ('anna@x.gr', 'Anna P.')");
    const QString addressKey = value("SELECT OV_MAILADDRESS FROM OV_MAILADDRESS WHERE MADDRESS = 'anna@x.gr'");

    const CommandReply reply = request("insert_contact_from_maddress", {"", "anna@x.gr", "maria", "SALES"}, &maria);
    ASSERT_EQ(first(reply), "ok");
    const QString contact = GetCommandString(*reply, 2);
    EXPECT_EQ(rows("SELECT OV_CONTACT, DISP_NAME, RESP_USER, RESP_ROLE FROM OV_CONTACT"),
              QStringList{contact + "|Anna P.|maria|SALES"});
    EXPECT_EQ(rows("SELECT OV_MAILADDRESS, OV_CONTACT FROM OV_CONTACT_MAILADDR"),
              QStringList{addressKey + "|" + contact});
}

TEST_F(UserActionsTest, UnknownAddressNamesTheContactAndLeavesTheLinkWithoutAddress)
{
    const QString address = "o'hara@x.gr";  // the quote is part of the value, not of the statement
    const CommandReply reply = request("insert_contact_from_maddress", {"", address, "nikos", ""}, &nikos);
    ASSERT_EQ(first(reply), "ok");
    EXPECT_EQ(rows("SELECT DISP_NAME, RESP_USER FROM OV_CONTACT"), QStringList{address + "|nikos"});
    EXPECT_EQ(rows("SELECT OV_MAILADDRESS, OV_CONTACT FROM OV_CONTACT_MAILADDR"),
              QStringList{"|" + GetCommandString(*reply, 2)});
}

// Another computer's user is responsible for the contacts he makes, in a position he holds,
// whatever user and role his request names.
TEST_F(UserActionsTest, AContactIsTheRequestersOwnInAPositionHeHolds)
{
    ASSERT_EQ(first(request("insert_contact_from_maddress", {"", "a@x.gr", "maria", "SALES"}, &nikos)), "ok");
    ASSERT_EQ(first(request("insert_contact_from_maddress", {"", "b@x.gr", "nikos", "SALES"}, &nikos)), "ok");
    ASSERT_EQ(first(request("insert_contact_from_maddress", {"", "c@x.gr", "nikos", "BOSS"}, &maria)), "ok");
    EXPECT_EQ(rows("SELECT DISP_NAME, RESP_USER, RESP_ROLE FROM OV_CONTACT ORDER BY OV_CONTACT"),
              (QStringList{"a@x.gr|nikos|", "b@x.gr|nikos|", "c@x.gr|maria|"}));
}

TEST_F(UserActionsTest, FailedContactRollsBackAndIsNotReportedAsDone)
{
    run("DROP TABLE OV_CONTACT_MAILADDR");  // the link insert fails after the contact's
    const CommandReply reply = request("insert_contact_from_maddress", {"", "anna@x.gr", "maria", ""}, &maria);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(first(reply).isEmpty());
    EXPECT_TRUE(rows("SELECT DISP_NAME FROM OV_CONTACT").isEmpty());
    EXPECT_EQ(ctx->TransLevel, 0);
}

// --- save_user_job_tracking ---

class JobTrackingTest : public UserActionsTest {
protected:
    void SetUp() override
    {
        UserActionsTest::SetUp();
        if (HasFatalFailure())
            return;
        run("INSERT INTO OV_RESOURCE_GROUP (RECID, RTYPE) VALUES (1, 'OV_USER')");              // maria's: 1
        run("INSERT INTO OV_RESOURCE_GROUP (RECID, RTYPE) VALUES (2, 'OV_USER')");              // nikos's: 2
        run("INSERT INTO OV_STEP (OV_PROCESS, ACTIVITY, QUANT0) VALUES (10, 'Cutting', 200)");  // step 1
        run("INSERT INTO OV_STEP (OV_PROCESS, ACTIVITY, QUANT0) VALUES (10, 'Packing', 0)");    // step 2
        // Yesterday's row of maria's (stays), today's of maria's with a performance row
        // (replaced) and today's of nikos's (stays).
        schedule(day(-1), 1, 50, "yesterday");
        schedule(day(0), 1, 70, "today, to be replaced");
        run("INSERT INTO OV_STEP_SCHED_PERF (OV_STEP_SCHED) VALUES (2)");
        schedule(day(0), 2, 5, "nikos today");
    }
    void schedule(const QString& date, int group, int quantity, const QString& comment)
    {
        run(QStringLiteral("INSERT INTO OV_STEP_SCHED (RDATE1, RDATE2, QUANT1, OV_RESOURCE_GROUP, OV_STEP, COMM) "
                           "VALUES (%1, %1, %2, %3, 1, '%4')")
                .arg(date)
                .arg(quantity)
                .arg(group)
                .arg(comment));
    }
    QStringList comments() { return rows("SELECT COMM FROM OV_STEP_SCHED ORDER BY OV_STEP_SCHED"); }
    static QString list(const QStringList& entries) { return entries.join(kSep); }
};

TEST_F(JobTrackingTest, TheDaysEntriesReplaceTodaysRowsAndUpdateTheStep)
{
    const QString entries =
        list({"2", "1", "08:00:00", "10:30:00", "30", "first", "1", "11:00:00", "12:00:00", "20", "it's done"});
    EXPECT_EQ(first(request("save_user_job_tracking", {"maria", entries}, &maria)), "ok");

    EXPECT_EQ(comments(), QStringList({"yesterday", "nikos today", "first", "it's done"}));
    EXPECT_TRUE(rows("SELECT OV_STEP_SCHED FROM OV_STEP_SCHED_PERF").isEmpty());
    EXPECT_EQ(rows("SELECT RTIME1, RTIME2, QUANT1, FINISHED, OV_RESOURCE_GROUP, OV_PROCESS, UNAME, OV_STEP, STAT, "
                   "STITLE FROM OV_STEP_SCHED WHERE COMM = 'first'"),
              QStringList{"08:00:00|10:30:00|30|10000|1|10|maria|1|FINISHED|30/Cutting"});
    const QStringList added =
        rows(QStringLiteral("SELECT RTIME FROM OV_STEP_SCHED WHERE RDATE1 = %1 AND RDATE2 = %1 AND "
                            "OV_RESOURCE_GROUP = 1 ORDER BY OV_STEP_SCHED")
                 .arg(day(0)));
    ASSERT_EQ(added.size(), 2);
    EXPECT_NEAR(added[0].toDouble(), 2.5 / 24, 1e-9);
    EXPECT_NEAR(added[1].toDouble(), 1.0 / 24, 1e-9);
    // 50 yesterday, 5 of nikos today, 30 + 20 now: 105 of 200.
    EXPECT_EQ(rows("SELECT QUANT_FIN, FIN_PC FROM OV_STEP WHERE OV_STEP = 1"), QStringList{"105|52.5"});
}

TEST_F(JobTrackingTest, AnEmptyListOnlyClearsTodaysRowsOfTheUser)
{
    EXPECT_EQ(first(request("save_user_job_tracking", {"maria", "0"}, &maria)), "ok");
    EXPECT_EQ(comments(), QStringList({"yesterday", "nikos today"}));
    EXPECT_TRUE(rows("SELECT OV_STEP_SCHED FROM OV_STEP_SCHED_PERF").isEmpty());
}

TEST_F(JobTrackingTest, AFailingEntryRollsEverythingBack)
{
    const QStringList all = comments();
    struct Case {
        const char* name;
        QString list;
    };
    const Case cases[] = {
        {"a step without a planned quantity",
         list({"2", "1", "08:00:00", "09:00:00", "5", "a", "2", "09:00:00", "10:00:00", "5", "b"})},
        {"a step that does not exist", list({"1", "99", "08:00:00", "09:00:00", "5", "a"})},
        {"a quantity that is no number", list({"1", "1", "08:00:00", "09:00:00", "five", "a"})},
        {"fewer entries than counted", list({"2", "1", "08:00:00", "09:00:00", "5", "a"})},
        {"an entry without its comment", list({"1", "1", "08:00:00", "09:00:00", "5"})},
        {"no count", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandReply reply = request("save_user_job_tracking", {"maria", c.list}, &maria);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(first(reply).isEmpty());
        EXPECT_EQ(comments(), all);
        EXPECT_EQ(rows("SELECT OV_STEP_SCHED FROM OV_STEP_SCHED_PERF"), QStringList{"2"});
        EXPECT_EQ(value("SELECT QUANT_FIN FROM OV_STEP WHERE OV_STEP = 1"), "");
        EXPECT_EQ(ctx->TransLevel, 0);
    }
}

TEST_F(JobTrackingTest, AnotherUsersJobTrackingIsRefused)
{
    const CommandReply reply = request("save_user_job_tracking", {"maria", "0"}, &nikos);
    EXPECT_TRUE(isError(reply));
    EXPECT_EQ(comments().size(), 3);
    EXPECT_EQ(first(request("save_user_job_tracking", {"maria", "0"}, &boss)), "ok");
    EXPECT_EQ(comments().size(), 2);
}

// A user's rows go to his own resource group: a group of another kind whose record number
// happens to be his user key is not his.
TEST_F(JobTrackingTest, TheDaysRowsGoToTheUsersOwnGroupNotToAnotherNumberedLikeHim)
{
    run("DELETE FROM OV_RESOURCE_GROUP WHERE OV_RESOURCE_GROUP = 2");
    run("INSERT INTO OV_RESOURCE_GROUP (RECID, RTYPE) VALUES (2, 'OV_RESOURCE')");  // a machine: 3
    run("INSERT INTO OV_RESOURCE_GROUP (RECID, RTYPE) VALUES (2, 'OV_USER')");      // nikos's: 4
    EXPECT_EQ(
        first(request("save_user_job_tracking", {"nikos", list({"1", "1", "08:00:00", "09:00:00", "5", "n"})}, &nikos)),
        "ok");
    EXPECT_EQ(rows("SELECT OV_RESOURCE_GROUP, UNAME FROM OV_STEP_SCHED WHERE COMM = 'n'"), QStringList{"4|nikos"});
}

// A developer has no administrator's say over other users: he changes his own password
// with the old one, tracks his own jobs and makes contacts he is responsible for, whatever
// user his request names; every role meets the same three checks.
TEST_F(JobTrackingTest, EachRoleActsOnlyForHimselfUnlessAdministrator)
{
    const TSessionIdentity developer{"t4", "DEMO", "maria", "mlogin", false, true};
    const TSessionIdentity otherDeveloper{"t5", "DEMO", "nikos", "nlogin", false, true};
    struct Case {
        const char* role;
        const TSessionIdentity* identity;
        bool setsMariasPassword, tracksMariasJobs;
        QString contactUser;  // whom a contact naming "maria" is for
        QString named = "maria";
    };
    const Case cases[] = {
        {"administrator", &boss, true, true, "maria"},
        {"developer, another's name", &otherDeveloper, false, false, "nikos"},
        {"plain user, another's name", &nikos, false, false, "nikos"},
        {"developer, own name without the old password", &developer, false, true, "maria"},
        {"plain user, own name in other letters", &maria, false, true, "maria", "MARIA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        const QString before = value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'maria'");
        const CommandReply password = request("change_user_password", {c.named, "taken", ""}, c.identity);
        EXPECT_EQ(first(password) == "ok", c.setsMariasPassword);
        EXPECT_EQ(value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'maria'") != before, c.setsMariasPassword);

        run("DELETE FROM OV_CONTACT");
        ASSERT_EQ(first(request("insert_contact_from_maddress", {"", "a@x.gr", c.named, ""}, c.identity)), "ok");
        EXPECT_EQ(value("SELECT RESP_USER FROM OV_CONTACT"), c.contactUser);

        const qsizetype rowsBefore = comments().size();
        const CommandReply tracking = request("save_user_job_tracking", {c.named, "0"}, c.identity);
        EXPECT_EQ(first(tracking) == "ok", c.tracksMariasJobs);
        EXPECT_EQ(comments().size() < rowsBefore, c.tracksMariasJobs && rowsBefore > 2);
    }
}

// --- The computer a user works at ---

TEST_F(UserActionsTest, UserHostIsFoundOnlyForExactlyOneRow)
{
    appl->Services.SelectRows = [](TZThread& context, const QStringList& sql) { return SelectRows(context, sql); };
    appl->Services.GetAppParam = [](TZThread& context, const QString& name) {
        return GetAppParam(context.Application, name);
    };
    run("INSERT INTO OV_USER (UNAME, NUNAME, HOST) VALUES ('twin', 'twin1', 'pc-1')");
    run("INSERT INTO OV_USER (UNAME, NUNAME, HOST) VALUES ('twin', 'twin2', 'pc-2')");
    run("INSERT INTO OV_USER (UNAME, NUNAME, HOST) VALUES ('o''hara', 'ohara', 'pc-ohara')");
    struct Case {
        const char* userName;
        const char* loginName;
        const char* host;
    };
    const Case cases[] = {
        {"maria", "", "pc-maria"},  {"MARIA", "", "pc-maria"},
        {"", "nlogin", "pc-nikos"}, {"maria", "nlogin", "pc-maria"},  // the user name decides when both are given
        {"twin", "", ""},           {"ghost", "", ""},
        {"o'hara", "", "pc-ohara"}, {"' OR ''='", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetUserHost(c.userName, c.loginName, *ctx), c.host) << c.userName << "/" << c.loginName;
}

// --- The password change from a client, end to end ---

// A client of the same application reaching this server on 127.0.0.1 with the session
// token of a login; the server runs requests on the database's session context.
class PasswordRoundTripTest : public UserActionsTest {
protected:
    void SetUp() override
    {
        UserActionsTest::SetUp();
        if (HasFatalFailure())
            return;
        remote = std::make_unique<TApplRemote>(*appl, ExecuteReceivedCommand, RemotePortsOf(*appl));
        remote->ListenAddress = "127.0.0.1";
        remote->FetchTimeoutSeconds = 10 * test::kWaitScale;
        remote->AcquireContext = [this](TZServer&) { return ctx; };
        remote->ReleaseContext = [](TZThread*) {};
        remote->Install();
        application->ServerPort = "0";  // any free port
        StartRemoteService(*appl, context());
        ASSERT_GT(remote->Host().Server().Port(), 0);

        clientApplication = std::make_unique<TZServer>("DEMO");
        clientApplication->ServerAddress = "127.0.0.1";
        clientApplication->ServerPort = QString::number(remote->Host().Server().Port());
        client.Application = clientApplication.get();
        client.UserName = "maria";
        client.Password = "maria-old";
        client.SessionKey = "mlogin;10.0.0.9";
    }
    void TearDown() override
    {
        remote.reset();
        UserActionsTest::TearDown();
    }
    void loggedInAs(const QString& userName, const QString& loginName)
    {
        remote->SetClientToken("DEMO", remote->Tokens().Issue({"", "DEMO", userName, loginName, false, false}));
    }

    std::unique_ptr<TApplRemote> remote;
    std::unique_ptr<TZServer> clientApplication;
    TZThread client;
};

TEST_F(PasswordRoundTripTest, TheUsersOwnChangeReachesTheUserTable)
{
    loggedInAs("maria", "mlogin");
    EXPECT_TRUE(SubmitPasswordChange(client, {"maria", "maria-old", "maria-new", "maria-new"}));
    EXPECT_EQ(client.Password, "maria-new");
    EXPECT_TRUE(VerifyPassword(value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'maria'"), "maria-new"));
}

TEST_F(PasswordRoundTripTest, TheServerTakesTheUserFromTheTokenNotFromTheClient)
{
    // A client whose session claims maria, logged in as nikos, knowing maria's password.
    loggedInAs("nikos", "nlogin");
    const QString before = value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'maria'");
    EXPECT_FALSE(SubmitPasswordChange(client, {"maria", "maria-old", "taken", "taken"}));
    EXPECT_EQ(client.Password, "maria-old");
    EXPECT_EQ(value("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'maria'"), before);
}

// --- Local accounts ---

TEST_F(UserActionsTest, LocalAccountsAreNotImportedEvenIntoAnEmptyUserTable)
{
    run("DELETE FROM OV_USER");
    ASSERT_TRUE(appl->Services.SynchroniseActiveDirectoryUsers);
    appl->Services.SynchroniseActiveDirectoryUsers(*ctx);
    EXPECT_TRUE(rows("SELECT UNAME FROM OV_USER").isEmpty());
    EXPECT_TRUE(traceText().contains("SyncWindowsUsers: the local accounts of this computer are not imported"));
}

}  // namespace
}  // namespace zentra::test
