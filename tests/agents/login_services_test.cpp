// The server agent's login and logout actions on a real SQLite database: the password
// check (hashed, clear text of an older database, without a password), what the reply
// carries, the rows written and the session tokens issued and ended.

#include "agents/agent_lookup.h"
#include "agents_fixture.h"
#include "core/users/user_rights.h"
#include "login_tables.h"

#include "agents/agent_messages.h"
#include "agents/server_commands.h"
#include "comm/command.h"
#include "comm/remote_service.h"
#include "core/context/local_ip.h"
#include "core/users/password_hash.h"
#include "platform/base/day_number.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "remote/appl_remote.h"
#include "remote/session_tokens.h"
#include "services/login_services.h"
#include "storage/query/zquery.h"
#include "workflow/workflow_ports.h"

#include <QDate>
#include <QTemporaryDir>

namespace zentra::test {
namespace {

// Passwords hashed with few iterations keep the tests fast; the check reads the count.
QString quickHash(const QString& password)
{
    return HashPassword(password, 1000);
}

// The fixture gives a test its own SQLite file with four users, then calls the login and logout
// handlers directly with a TActionCall it builds itself, so command decoding and the handler
// registry stay out of the way. One test at the end goes through the remote service instead. What
// a handler did is read back from its reply, from the rows and from tokens.
class LoginServicesTest : public AgentsFixture {
protected:
    void SetUp() override
    {
        AgentsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        application->RegistryKeyName = "DEMO";
        TZThread& session = context();
        session.Connection = std::make_unique<db::Connection>();
        // The provider named here is Access although the file is SQLite. The flavour set below is
        // taken from that name, which is why the login reply is expected to say MSACCESS and why a
        // later test can write CDATE in its SQL.
        session.Connection->setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="
                                                + dir.filePath("login.sqlite"));
        session.Connection->open();
        session.SqlFlavour = db::sqlFlavourOf(session.Connection->provider());
        for (const char* line : test::kLoginTablesSql)
            run(line);
        // Maria (user 1) is tied through OV_ORGAN to position 1, whose IS_DEP is '1'. That makes
        // her a department head in the login reply; Nikos has no such row and gets "0".
        for (const char* line : {
                 "INSERT INTO OV_POS (OV_POS, IS_DEP) VALUES (1, '1')",
                 "INSERT INTO OV_ORGAN (OV_ORGAN, KUSER, OV_POS) VALUES (1, 1, 1)",
             })
            run(line);
        // The four rows cover the forms a stored password takes: a hash, clear text, a good hash
        // under an empty login name, and no password at all. Tests address the rows by these keys,
        // so the numbers must not shift.
        addUser(1, "Maria Papa", "maria", quickHash("secret"), "1");
        addUser(2, "Nikos", "nikos", "plain-old", "0");
        addUser(3, "Nobody", "", quickHash("secret"), "0");
        addUser(4, "Eleni", "eleni", "", "0");
    }
    void TearDown() override
    {
        // The connection is closed here, while the temporary directory still exists; dir is a
        // member and deletes the database file only when the fixture object is destroyed, after
        // TearDown.
        context().Connection.reset();
        AgentsFixture::TearDown();
    }

    void run(const QString& sql, const QStringList& values = {})
    {
        TZQuery query(&context());
        query.SQL = QStringList{sql};
        query.ParamValues = values;
        query.Execute();
    }
    // Gives the first column of the first row. No row and a failed query both come back as an
    // empty string, but a failed query also fails the test, so the two can be told apart in the
    // output.
    QString value(const QString& sql)
    {
        TZQuery query(&context());
        query.SQL = QStringList{sql};
        query.Activate(true);
        EXPECT_TRUE(query.LastError.isEmpty()) << query.LastError.toStdString();
        return query.IsOpen() && !query.Eof() ? query.Field(0).asString() : QString();
    }
    void addUser(int key, const QString& name, const QString& login, const QString& password, const QString& admin)
    {
        // The five values fill :K, :U, :N, :P and :A in that order. Status and host start as
        // 'Logged Out' and 'old-host', so a test can tell a row the login wrote from one it left
        // alone.
        run("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, UPASSWORD, USTATUS, HOST, UMENU, ISADMIN, ISDEVELOPER) "
            "VALUES (:K, :U, :N, :P, 'Logged Out', 'old-host', 'MAIN.MNU', :A, '0')",
            {QString::number(key), name, login, password, admin});
    }
    // The DEMO in the path has to match the RegistryKeyName set in SetUp, since the login under
    // test belongs to that application.
    void allowPasswordless(bool on)
    {
        RegistryKey key(appl->Registry, "Software\\zentravel\\DEMO\\", true);
        key.WriteString("PASSWORDLESS_LOGIN", on ? "YES" : "NO");
        key.Close();
    }

    // The reply's variables by name, in the order they came.
    static QList<QPair<QString, QString>> variables(const TCommand& reply)
    {
        QList<QPair<QString, QString>> out;
        // Variables start at slot 6 and take four slots: the marker "1", the name, the index and
        // the value. The first has its name in 7 and its value in 9, the second its marker in 10.
        // The first slot that is not "1" ends the list.
        for (int p = 6; GetCommandString(reply, p) == u"1"; p += 4)
            out.append({GetCommandString(reply, p + 1), GetCommandString(reply, p + 3)});
        return out;
    }
    // A name the reply lacks gives "<missing>", so that an absent variable is not mistaken for one
    // sent with an empty value.
    static QString variable(const TCommand& reply, const QString& name)
    {
        for (const auto& [n, v] : variables(reply))
            if (n == name)
                return v;
        return "<missing>";
    }

    // The host travels inside the request, both in the caller text and as a parameter, while
    // peerAddress is a field of the call itself. The tests of the back-off and of the refusal
    // lines pass the same address for both; the others leave the peer address empty.
    CommandReply login(const QString& name, const QString& password, const QString& mode,
                       const QString& host = "10.0.0.9", const QString& peerAddress = {})
    {
        QStringList parameters{name + ";" + host, "UserLoggedIn", "synch", name, password, host, mode, "9"};
        // The list is filled up to the full parameter count, as a received command would carry it,
        // so a handler may read a late parameter without checking the size.
        while (parameters.size() < kActionParameterCount)
            parameters << QString();
        TActionCall call{*application->State<AgentDirectory>().ServerAgent,
                         name + ";" + host,
                         "UserLoggedIn",
                         parameters,
                         nullptr,
                         &context(),
                         nullptr,
                         nullptr,
                         peerAddress};
        return UserLoggedIn_Ov(call, &tokens);
    }
    // The identity stands for the checked session token of the request. A null one means that the
    // call came without a token, as from the user of the hosting instance, and the handler then
    // takes another path.
    CommandReply logout(const QString& userName, const QString& host, const TSessionIdentity* identity)
    {
        QStringList parameters{"caller;" + host, "UserLoggedOut", "synch", userName, host};
        while (parameters.size() < kActionParameterCount)
            parameters << QString();
        TActionCall call{*application->State<AgentDirectory>().ServerAgent,
                         "caller;" + host,
                         "UserLoggedOut",
                         parameters,
                         nullptr,
                         &context(),
                         identity,
                         nullptr};
        return UserLoggedOut_Ov(call, &tokens);
    }

    QTemporaryDir dir;
    // Login and logout share this store, so a token issued by one can be ended by the other. It
    // also holds the throttle. A new fixture object is made for each test, so neither sessions nor
    // counted failures pass from one test to the next.
    TSessionTokens tokens;
};

// The mode "1" asks for a password check and "0" for a login without one; passwordless is the
// registry setting that allows the latter. The last two fields are the login1_flag and
// error_message expected in the reply.
struct LoginCase {
    const char* name;
    QString login, password, mode;
    bool passwordless;
    QString flag, message;
};

// Two cases aim at rows made for them. User 3 has an empty login name and the hash of "secret", so
// an empty name with that password would get in if it were looked up like any other. User 4 has an
// empty stored password, which must not equal an empty one typed in.
TEST_F(LoginServicesTest, PasswordChecks)
{
    const QList<LoginCase> cases = {
        {"hashed password", "maria", "secret", "1", false, "1", "successful login"},
        {"wrong password", "maria", "Secret", "1", false, "0", "Invalid user name or password"},
        {"unknown user", "kostas", "secret", "1", false, "0", "Undefined user name or password!"},
        {"empty login name never matches", "", "secret", "1", false, "0", "Invalid user name or password"},
        {"an empty stored password matches nothing", "eleni", "", "1", false, "0", "Invalid user name or password"},
        {"no password, not allowed", "maria", "", "0", false, "0", "Invalid user name or password"},
        {"no password, allowed", "maria", "", "0", true, "1", "successful login"},
        {"neither mode", "maria", "secret", "2", true, "0", "Invalid user name or password"},
        {"a name that is SQL stays a name", "x') OR ('1'='1", "secret", "1", false, "0",
         "Undefined user name or password!"},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is written for every case, also when it is off, so that a case does not
        // inherit what the one before it left in the registry.
        allowPasswordless(c.passwordless);
        const CommandReply reply = login(c.login, c.password, c.mode);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(GetCommandString(*reply, 2), "return_info");
        EXPECT_EQ(GetCommandString(*reply, 4), "UserLoggedIn");
        EXPECT_EQ(GetCommandString(*reply, 5), "1000");
        EXPECT_EQ(variable(*reply, "login1_flag"), c.flag);
        EXPECT_EQ(variable(*reply, "error_message"), c.message);
    }
}

TEST_F(LoginServicesTest, ASuccessfulLoginAnswersTheUserAndATokenAndRecordsIt)
{
    const CommandReply reply = login("maria", "secret", "1");
    ASSERT_NE(reply, nullptr);
    const auto vars = variables(*reply);
    QStringList names;
    for (const auto& v : vars)
        names << v.first;
    // Comparing whole lists fixes the order of the 24 variables as well as their names. A variable
    // added to the reply has to be added here at the same place.
    EXPECT_EQ(names, (QStringList{"username",
                                  "userid",
                                  "login1_flag",
                                  "GroupCount",
                                  "error_message",
                                  "sqlflavor",
                                  "umenu",
                                  "gen_cal",
                                  "gen_cal_viewer",
                                  "is_librarian",
                                  "isadmin",
                                  "isdeveloper",
                                  "isdephead",
                                  "ClientDownloadURL",
                                  "ClientDownloadPath",
                                  "ServerDownloadURL",
                                  "version1",
                                  "version2",
                                  "CEO_DASHBOARD",
                                  "B2B_INTERFACE",
                                  "COMPANY_BSC",
                                  "ServerProjectName",
                                  "IsDemoApplication",
                                  "session_token"}));
    EXPECT_EQ(variable(*reply, "username"), "Maria Papa");
    EXPECT_EQ(variable(*reply, "userid"), "1");
    EXPECT_EQ(variable(*reply, "umenu"), "MAIN.MNU");
    EXPECT_EQ(variable(*reply, "isadmin"), "1");
    EXPECT_EQ(variable(*reply, "isdephead"), "1");
    EXPECT_EQ(variable(*reply, "sqlflavor"), "MSACCESS");
    EXPECT_EQ(variable(*reply, "ServerProjectName"), "DEMO");

    // The token is looked up under the application's name and leads back to the user's row:
    // userName is the UNAME "Maria Papa", not the "maria" that was typed, which is kept as
    // loginName.
    const auto identity = tokens.Check(variable(*reply, "session_token"), "DEMO");
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->userName, "Maria Papa");
    EXPECT_EQ(identity->loginName, "maria");
    EXPECT_TRUE(identity->isAdmin);
    EXPECT_EQ(identity->userKey, "1");

    // SetUp stored 'Logged Out' and 'old-host', so both values read here can only have been
    // written by the login. The log row is found by REC_ID, which holds the user's key.
    EXPECT_EQ(value("SELECT USTATUS FROM OV_USER WHERE OV_USER = 1"), "Logged In");
    EXPECT_EQ(value("SELECT HOST FROM OV_USER WHERE OV_USER = 1"), "10.0.0.9");
    EXPECT_FALSE(value("SELECT LASTLOGIN FROM OV_USER WHERE OV_USER = 1").isEmpty());
    EXPECT_EQ(value("SELECT UMODE FROM OV_DATAUPDATE_LOG WHERE REC_ID = 1"), "logged in");

    // The department head test looks at the user's positions.
    const CommandReply other = login("nikos", "plain-old", "1");
    EXPECT_EQ(variable(*other, "isdephead"), "0");
}

// A host equal to the server's own address changes the log entry from 'logged in' to 'startup'.
// Without a local address there is nothing to compare with, hence the skip.
TEST_F(LoginServicesTest, ALoginFromTheServersOwnComputerIsItsStartUp)
{
    if (LocalIPText().isEmpty())
        GTEST_SKIP() << "this computer has no address";
    login("maria", "secret", "1", LocalIPText());
    EXPECT_EQ(value("SELECT UMODE FROM OV_DATAUPDATE_LOG WHERE REC_ID = 1"), "startup");
}

TEST_F(LoginServicesTest, ARefusedLoginTellsNothingAndChangesNothing)
{
    const CommandReply reply = login("maria", "wrong", "1");
    ASSERT_NE(reply, nullptr);
    const auto vars = variables(*reply);
    // The size is asserted, not merely expected, because the next lines index the list. Two
    // variables against the 24 of a successful login show that no user data and no token slip into
    // a refusal.
    ASSERT_EQ(vars.size(), 2);
    EXPECT_EQ(vars[0].first, "login1_flag");
    EXPECT_EQ(vars[1].first, "error_message");
    EXPECT_EQ(value("SELECT USTATUS FROM OV_USER WHERE OV_USER = 1"), "Logged Out");
    EXPECT_EQ(value("SELECT HOST FROM OV_USER WHERE OV_USER = 1"), "old-host");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG"), "0");
    EXPECT_EQ(tokens.Count(), 0);
}

// A refused login from the network reaches the daily log with the debug log off: the
// name and the address, never the password; so does the back-off's refusal after it.
TEST_F(LoginServicesTest, RefusedNetworkLoginsAreLoggedWithTheDebugLogOff)
{
    appl->DebugLog = 0;
    // The options are the number of free failures, the first wait in seconds and the longest wait.
    // With {0, 60, 300} the very first failure starts a wait of 60 seconds.
    tokens.Throttle().SetOptions({0, 60, 300});  // a wait after the first failure
    login("maria", "wrong-Pw-77", "1", "10.0.0.9", "10.0.0.9");
    // The password is right this time, but the wait from the line above has not run out. This
    // refusal therefore comes from the back-off and writes the "s to wait" line looked for below.
    login("maria", "secret", "1", "10.0.0.9", "10.0.0.9");
    const QString text = traceText();
    EXPECT_TRUE(text.contains("Login of \"maria\" from 10.0.0.9 refused: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("s to wait after failed logins")) << text.toStdString();
    EXPECT_FALSE(text.contains("wrong-Pw-77"));
}

// A stranger failing for a name whenever his wait ends keeps only himself out: the name's
// wait binds the addresses that failed for it.
TEST_F(LoginServicesTest, AStrangersFailuresForANameKeepOnlyHisAddressWaiting)
{
    tokens.Throttle().SetOptions({0, 60, 300});  // a wait after the first failure
    // The address is passed as host and as peer address, so a call differs from the next only in
    // password and address. The name is "maria" throughout, which is what makes the third result
    // telling: her name has a failure on record, but not from 10.0.0.9.
    const auto flag = [&](const QString& password, const QString& address) {
        return variable(*login("maria", password, "1", address, address), "login1_flag");
    };
    EXPECT_EQ(flag("guess", "10.0.0.66"), "0");
    EXPECT_EQ(flag("secret", "10.0.0.66"), "0") << "the stranger's address waits";
    EXPECT_EQ(flag("secret", "10.0.0.9"), "1") << "Maria's own address does not";
}

// A guesser learns nothing by trying names that do not exist: their failures count too.
TEST_F(LoginServicesTest, FailuresForUnknownNamesMakeTheAddressWait)
{
    // One failure is free, so "ghost" costs nothing and "nobody-at-all" starts the wait. Each name
    // failed once, so it is the address's count of two that passes the limit and then holds up
    // Maria's correct password.
    tokens.Throttle().SetOptions({1, 60, 300});
    for (const char* name : {"ghost", "nobody-at-all"})
        EXPECT_EQ(variable(*login(name, "guess", "1", "10.0.0.66", "10.0.0.66"), "login1_flag"), "0");
    EXPECT_EQ(variable(*login("maria", "secret", "1", "10.0.0.66", "10.0.0.66"), "login1_flag"), "0");
    // This shows that the refusal above came from the wait and not from the password check.
    EXPECT_GT(tokens.Throttle().SecondsToWait("maria", "10.0.0.66"), 0);
}

// A flood of refused logins writes a few lines a minute; the next minute's first line
// counts the rest.
TEST_F(LoginServicesTest, RefusedLoginsWriteAFewLinesAMinuteAndCountTheRest)
{
    appl->DebugLog = 0;
    // The 31 failures of this test stay far below the 1000 free ones, so no wait sets in and the
    // refusals all come from the password check.
    tokens.Throttle().SetOptions({1000, 1, 300});  // every password is checked
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The lambda reads the local variable by reference, so moving now forward below moves the
    // limiter's clock too, without the test having to wait.
    tokens.Throttle().RefusalLines.Clock = [&now] { return now; };
    for (int i = 0; i < 30; ++i)
        login("maria", "wrong", "1", "10.0.0.66", "10.0.0.66");
    EXPECT_EQ(traceText().count("Login of \"maria\" from 10.0.0.66 refused"), TLogLineLimit::kLinesPerMinute);
    // Of the 30 refusals in the first minute, 10 were written and 20 only counted. A step of 61
    // seconds begins a new minute, whose first line carries that 20; the trace then holds 10 + 1
    // lines.
    now = now.addSecs(61);
    login("maria", "wrong", "1", "10.0.0.66", "10.0.0.66");
    const QString text = traceText();
    EXPECT_EQ(text.count("Login of \"maria\" from 10.0.0.66 refused"), TLogLineLimit::kLinesPerMinute + 1);
    EXPECT_TRUE(text.contains("(20 more refused in the last minute)")) << text.toStdString();
}

// The first login compares with the clear text and stores a hash in its place; the second has to
// pass against that hash. Sending the stored hash itself must fail, otherwise reading the column
// would be enough to log in.
TEST_F(LoginServicesTest, AClearTextPasswordIsAcceptedOnceAndReplacedByItsHash)
{
    EXPECT_EQ(variable(*login("nikos", "plain-old", "1"), "login1_flag"), "1");
    const QString stored = value("SELECT UPASSWORD FROM OV_USER WHERE OV_USER = 2");
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$"));
    EXPECT_TRUE(VerifyPassword(stored, "plain-old"));
    // The hash still lets the password in; the clear text as a "hash" does not.
    EXPECT_EQ(variable(*login("nikos", "plain-old", "1"), "login1_flag"), "1");
    EXPECT_EQ(variable(*login("nikos", stored, "1"), "login1_flag"), "0");
}

TEST_F(LoginServicesTest, ALogoutFromAnotherInstanceEndsTheTokensUserOnly)
{
    login("maria", "secret", "1");
    login("nikos", "plain-old", "1");
    ASSERT_EQ(tokens.Count(), 2);
    TSessionIdentity maria{"", "DEMO", "Maria Papa", "maria", true, false};
    // Maria now holds two tokens, the one from her login and this one, and Nikos holds one. The
    // logout below ends only the token it is given, which leaves the two counted at the end.
    maria.token = tokens.Issue(maria);
    // The request names Nikos and claims the server's own address: the token decides.
    const CommandReply reply = logout("Nikos", LocalIPText(), &maria);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 2), "return_info");
    EXPECT_EQ(GetCommandString(*reply, 4), "UserLoggedOut");
    // Neither the name nor the host in the request was acted on. Had the host been believed, this
    // would have been the server's own logout, which logs every user off when it comes without a
    // token.
    EXPECT_EQ(value("SELECT USTATUS FROM OV_USER WHERE OV_USER = 2"), "Logged In");
    // Maria's login has already written a 'logged in' row under the same REC_ID, so that row is
    // left out to reach the one the logout wrote.
    EXPECT_EQ(value("SELECT UMODE FROM OV_DATAUPDATE_LOG WHERE REC_ID = 1 AND UMODE <> 'logged in'"), "logged out");
    EXPECT_FALSE(tokens.Check(maria.token, "DEMO").has_value());
    EXPECT_EQ(tokens.Count(), 2);  // Nikos's and Maria's other session
}

TEST_F(LoginServicesTest, ALogoutEndsItsOwnSessionAndTheUsersLastOneLogsHimOut)
{
    // Maria logged in from two clients, Nikos from one.
    const auto sessionOf = [&](const CommandReply& reply) {
        return *tokens.Check(variable(*reply, "session_token"), "DEMO");
    };
    const TSessionIdentity first = sessionOf(login("maria", "secret", "1"));
    const TSessionIdentity second = sessionOf(login("maria", "secret", "1", "10.0.0.10"));
    login("nikos", "plain-old", "1");
    // Holds looks at a token without renewing it, unlike Check, so asking does not prolong the
    // session being watched.
    const auto alive = [&](const TSessionIdentity& session) { return tokens.Holds(session.token); };

    // Her other client keeps its session and she stays logged in.
    ASSERT_NE(logout("Maria Papa", "10.0.0.9", &first), nullptr);
    EXPECT_FALSE(alive(first));
    EXPECT_TRUE(alive(second));
    EXPECT_EQ(value("SELECT USTATUS FROM OV_USER WHERE OV_USER = 1"), "Logged In");
    // The logout is logged even though the user's status does not change, because one of her
    // sessions did end.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG WHERE REC_ID = 1 AND UMODE = 'logged out'"), "1");

    // Her last session's logout logs her out.
    ASSERT_NE(logout("Maria Papa", "10.0.0.10", &second), nullptr);
    EXPECT_FALSE(alive(second));
    EXPECT_EQ(value("SELECT USTATUS FROM OV_USER WHERE OV_USER = 1"), "Logged Out");
    EXPECT_FALSE(value("SELECT LASTLOGOUT FROM OV_USER WHERE OV_USER = 1").isEmpty());
    EXPECT_EQ(value("SELECT USTATUS FROM OV_USER WHERE OV_USER = 2"), "Logged In");
    EXPECT_EQ(tokens.Count(), 1);  // Nikos's
}

// Only the user's last logout logs him out and closes his running time record: his other
// session is a live token of his name in the same application, and a logout without a
// token (the hosting instance's own user) is always his last.
TEST_F(LoginServicesTest, OnlyTheUsersLastLogoutLogsHimOutAndClosesHisTimeRecord)
{
    run("CREATE TABLE OV_STEP_SCHED (OV_STEP_SCHED INTEGER, UNAME VARCHAR(40), RDATE1 DATETIME, "
        "MONIT_FLAG VARCHAR(1), STAT VARCHAR(20))");
    // One running record of today, with key 7, belongs to Maria. The date is given as a day number
    // inside CDATE, in the Access dialect the session uses.
    run(QString("INSERT INTO OV_STEP_SCHED VALUES (7, 'Maria Papa', CDATE(%1), '1', 'WORKING')")
            .arg(int(daynum::fromDate(QDate::currentDate()))));
    QStringList closed;
    // The port is replaced by one that only notes the key. The row in OV_STEP_SCHED stays as it
    // is, so the same record is there to be found again in the next case.
    appl->State<WorkflowPorts>().CloseTimeRecord = [&](TZThread&, const QString& record) { closed << record; };
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // The limit is twelve hours, 43200 seconds, since the last use: a session used exactly that
    // long ago still counts, one second more and it has lapsed. The application is compared
    // without regard to case, the user's name with it, so "demo" is the same application but
    // "maria papa" is another user.
    struct Case {
        const char* what;
        const char* application;  // of the other session
        const char* user;
        qint64 laterSeconds;  // the logout comes this long after the other session's last use
        bool withToken;
        bool last;
    } const cases[] = {
        {"her other client", "DEMO", "Maria Papa", 60, true, false},
        {"her other client, the application named in other letters", "demo", "Maria Papa", 60, true, false},
        {"her name in another application", "OTHER", "Maria Papa", 60, true, true},
        {"another user's client", "DEMO", "Nikos", 60, true, true},
        {"her other client, used twelve hours before", "DEMO", "Maria Papa", 12 * 60 * 60, true, false},
        {"her other client, lapsed", "DEMO", "Maria Papa", 12 * 60 * 60 + 1, true, true},
        {"another user's client, his name hers in other letters", "DEMO", "maria papa", 60, true, true},
        {"the host's own logout while her client lives", "DEMO", "Maria Papa", 60, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The status and LASTLOGOUT are put back, since a case that was the last logout has
        // changed them.
        run("UPDATE OV_USER SET USTATUS = 'Logged In', LASTLOGOUT = NULL WHERE OV_USER = 1");
        closed.clear();
        // Both tokens are issued at the same start time, and the clock is moved on afterwards. In
        // the lapsed case the user's own token is as old as the other one; her logout still runs
        // because the identity is handed over directly.
        tokens.Clock = [&] { return start; };
        TSessionIdentity other{"", c.application, c.user, "x", false, false};
        other.token = tokens.Issue(other);
        TSessionIdentity mine{"", "DEMO", "Maria Papa", "maria", true, false};
        mine.token = tokens.Issue(mine);
        tokens.Clock = [&] { return start.addSecs(c.laterSeconds); };

        ASSERT_NE(logout("Maria Papa", "10.0.0.9", c.withToken ? &mine : nullptr), nullptr);
        EXPECT_EQ(value("SELECT USTATUS FROM OV_USER WHERE OV_USER = 1"), c.last ? "Logged Out" : "Logged In");
        EXPECT_EQ(closed, c.last ? QStringList{"7"} : QStringList{});
        EXPECT_EQ(tokens.Holds(other.token), c.laterSeconds <= 12 * 60 * 60);  // the other session goes on
        // Both tokens go before the next case sets the clock back to start. A live one of Maria's
        // left behind would count as her other session there and turn a last logout into one that
        // is not.
        tokens.Revoke(other.token);
        tokens.Revoke(mine.token);
    }
}

TEST_F(LoginServicesTest, TheServersOwnLogoutLogsEveryUserOff)
{
    const QString here = LocalIPText();
    if (here.isEmpty())
        GTEST_SKIP() << "this computer has no address";
    login("maria", "secret", "1", "10.0.0.9");
    login("nikos", "plain-old", "1", "10.0.0.10");
    allowPasswordless(true);
    // Eleni has no stored password, so she can come in only through mode "0" with the setting
    // switched on. Her host is the server's own address, which later keeps her out of the users
    // who are told.
    login("eleni", "", "0", here);
    // Maria's session with another application of this server is not this one's to end.
    TSessionIdentity elsewhere{"", "OTHER", "Maria Papa", "maria", true, false};
    elsewhere.token = tokens.Issue(elsewhere);
    // The key differs from Eleni's own, 4, although the logout names her. The shutdown rows are
    // then found under REC_ID 3, which shows that the key is taken from the session and not looked
    // up by name.
    context().UserKey = "3";
    // Whatever the logins traced is dropped, so the count of pop-up lines below covers the logout
    // alone.
    traces.clear();
    logout("Eleni", here, nullptr);
    for (const char* key : {"1", "2", "4"})
        EXPECT_EQ(value(QString("SELECT USTATUS FROM OV_USER WHERE OV_USER = %1").arg(key)), "Logged Out") << key;
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG WHERE UMODE = 'shutdown' AND REC_ID = 3"), "3");
    // The two users on other computers are told; there is no transport here, so each
    // pop-up ends as a trace line.
    EXPECT_EQ(traceText().count("SendAgentMessage: the remote service is not available"), 2);
    // The three sessions with DEMO are ended; the one left is the token for OTHER, although it
    // carries Maria's name.
    EXPECT_EQ(tokens.Count(), 1);
    EXPECT_TRUE(tokens.Holds(elsewhere.token));
}

TEST_F(LoginServicesTest, ADatabaseFailureIsAnsweredAsARefusalWithItsMessage)
{
    // Without its log table the login fails after the password has been accepted. That is the
    // point where a changed user row or an issued token could be left behind, and the checks below
    // look for both.
    run("DROP TABLE OV_DATAUPDATE_LOG");
    const CommandReply reply = login("maria", "secret", "1");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(variable(*reply, "login1_flag"), "0");
    EXPECT_TRUE(variable(*reply, "error_message").contains("OV_DATAUPDATE_LOG"))
        << variable(*reply, "error_message").toStdString();
    EXPECT_EQ(value("SELECT USTATUS FROM OV_USER WHERE OV_USER = 1"), "Logged Out");  // rolled back
    EXPECT_EQ(tokens.Count(), 0);
}

TEST_F(LoginServicesTest, APooledContextServesEachRequestAsItsTokensUserOnly)
{
    TApplRemote remote(*appl, ExecuteReceivedCommand);
    remote.Install();
    TZThread pooled;
    pooled.Application = application;
    pooled.UserName = "Previous";  // left by the request served before
    pooled.UserKey = "99";
    pooled.State<UserRights>().Administrator = true;
    // The same context is handed out for both requests and giving it back does nothing, so
    // whatever is not reset in between would show up in the next request.
    remote.AcquireContext = [&](TZServer&) { return &pooled; };
    remote.ReleaseContext = [](TZThread*) {};
    QStringList seen;
    // The values are copied into text while the handler runs, because the context may be changed
    // again once the request is over.
    const auto record = [&](TActionCall& call) {
        seen << call.session->UserName + "/" + call.session->UserKey + "/"
                    + (call.session->State<UserRights>().Administrator ? "admin" : "-");
        return CommandReply();
    };
    RegisterServerAgentHandler("UserLoggedIn", record);
    RegisterServerAgentHandler("GetAgentVar", record);
    TRemoteCall call;
    call.applicationName = "DEMO";
    call.replyFlag = 1;

    TCommand loginRequest = BuildAgentExecuteCommand("SERVER_AG", "UserLoggedIn", {"x;h", "UserLoggedIn"}, "x;h");
    remote.Receive(loginRequest, call);
    // This token comes from the remote service's own store, not from the fixture's, as that is the
    // one Receive checks. The last field is the user's key.
    call.sessionToken = remote.Tokens().Issue({"", "DEMO", "Nikos", "nikos", false, false, "2"});
    TCommand request = BuildAgentExecuteCommand("SERVER_AG", "GetAgentVar", {"x;h", "GetAgentVar"}, "x;h");
    remote.Receive(request, call);
    // The registry outlives the test, while the recorder writes to the local list seen, so both
    // handlers are taken out before the function ends.
    RegisterServerAgentHandler("UserLoggedIn", nullptr);
    RegisterServerAgentHandler("GetAgentVar", nullptr);
    // The login request came without a token and ran with no name, no key and no rights, the
    // leftover administrator included. The second ran as Nikos with key 2.
    EXPECT_EQ(seen, (QStringList{"//-", "Nikos/2/-"}));
}

}  // namespace
}  // namespace zentra::test
