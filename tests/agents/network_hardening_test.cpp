// What a user of another computer can do against a server on loopback, through the query
// services and the login: statements that would reach files, the schema's internals, the
// rights of users or the tables of code and configuration are refused, the audit table
// only grows and the password columns never leave the server; a
// login from the network always brings its password, failed ones are traced and back
// off, and an unknown name costs what a known one does; with a certificate the login and
// the paging run over TLS.

#include "login_tables.h"
#include "query_fixture.h"

#include "comm/command_codec.h"
#include "comm/remote_client.h"
#include "core/users/password_hash.h"
#include "platform/base/registry.h"
#include "remote/appl_remote_settings.h"
#include "remote/query_services_rules.h"
#include "services/login_services.h"
#include "storage/query/zquery_pages.h"
#include "tests/comm/loopback_peers.h"

#include <QFile>

#include <algorithm>
#include <ctime>
#include <limits>

namespace zentra::test {
namespace {

// A PBKDF2 hash with few rounds, so that the many logins of these tests stay quick. The test that
// compares the cost of logins uses the default instead, because there the hash has to weigh.
QString quickHash(const QString& password)
{
    return HashPassword(password, 1000);
}

// Client and server run in one process on top of QueryFixture, with two users added: Maria without
// rights and Admin as administrator. A test chooses its caller with useToken or by a real login,
// sends statements through clientRun, and checks their effect with serverValue, which reads the
// database without passing the network rules.
class NetworkHardening : public QueryFixture {
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be checked
        // here before the objects it should have made are used.
        if (HasFatalFailure())
            return;
        // The name is the last part of the registry path that allowPasswordless and the settings
        // test write to.
        application->RegistryKeyName = QStringLiteral("DEMO");
        for (const char* sql : test::kLoginTablesSql)
            serverExecute(QString::fromLatin1(sql));
        addUser(1, "Maria", "maria", quickHash("maria-pw"), "0");
        addUser(2, "Admin", "admin", quickHash("admin-pw"), "1");
        // The login services get the token store of this remote, so it must exist by now; a login
        // that succeeds leaves its token there.
        RegisterLoginServices(&remote->Tokens());
    }
    void TearDown() override
    {
        // The services are detached first, because the base class then takes down the remote whose
        // token store they point to.
        RegisterLoginServices(nullptr);
        // The setting goes back to NO while appl still exists, so a test that switched it on does
        // not affect the next one.
        allowPasswordless(false);
        QueryFixture::TearDown();
    }

    // The password is stored as it is given, so callers pass a hash. A new user starts logged out
    // and is no developer.
    void addUser(int key, const QString& name, const QString& login, const QString& password, const QString& admin)
    {
        serverExecute(
            QStringLiteral("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, UPASSWORD, USTATUS, ISADMIN, ISDEVELOPER) "
                           "VALUES (:K, :U, :N, :P, 'Logged Out', :A, '0')"),
            {QString::number(key), name, login, password, admin});
    }
    void allowPasswordless(bool on)
    {
        RegistryKey key(appl->Registry, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
        key.WriteString(QStringLiteral("PASSWORDLESS_LOGIN"), on ? QStringLiteral("YES") : QStringLiteral("NO"));
        key.Close();
    }
    // Gives the first field of the first row. An empty string can also mean that there was no row
    // or that the query failed, so a check for "" alone would prove little.
    QString serverValue(const QString& sql)
    {
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.Activate(true);
        return query.IsOpen() && !query.Eof() ? query.Field(0).asString() : QString();
    }
    // Issues a token without a login, replacing the one the client had. The keys "1" and "2" are
    // those of the users made in SetUp. The developer right is independent of the administrator's,
    // so Maria can act as a developer.
    void useToken(bool administrator, bool developer = false)
    {
        remote->SetClientToken(
            QStringLiteral("DEMO"),
            remote->Tokens().Issue({QString(), QStringLiteral("DEMO"),
                                    administrator ? QStringLiteral("Admin") : QStringLiteral("Maria"),
                                    administrator ? QStringLiteral("admin") : QStringLiteral("maria"), administrator,
                                    developer, QString::fromLatin1(administrator ? "2" : "1")}));
    }
    // The client runs one statement through the server; its error, empty when it ran.
    QString clientRun(const QString& sql, bool rows)
    {
        const auto query = clientQuery({sql});
        // The error is read from LastError and returned, so the query is kept silent about it.
        query->Silent = true;
        // A statement that gives rows has to be opened, the others are executed; the caller says
        // which it is.
        if (rows)
            query->Activate(true);
        else
            query->ExecuteStatement(false);
        return query->LastError;
    }
    // The client's login through the network; the reply's variables.
    QHash<QString, QString> networkLogin(const QString& login, const QString& password, const QString& mode = "1")
    {
        return SendLoginRequest(client, {client.SessionKey, QStringLiteral("UserLoggedIn"), QStringLiteral("synch"),
                                         login, password, QStringLiteral("10.0.0.9"), mode, QStringLiteral("9")});
    }
    QString traced()
    {
        // The traces are shared with other threads, the server's among them, so they are read
        // under their lock.
        std::lock_guard<std::mutex> guard(traceLock);
        return traces.join(u'\n');
    }
};

// The statements run with Maria's token. A refusal is seen as an error at the client, and the
// state of the database and of the directory is checked separately afterwards.
TEST_F(NetworkHardening, StatementsThatWouldEscalateAreRefusedForAUser)
{
    useToken(false);
    // Both files would land in the test's own directory, where their absence can be checked.
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    const QString created = dir.filePath(QStringLiteral("created.db"));
    const struct {
        const char* name;
        QString sql;
        bool rows;
    } attacks[] = {
        {"reads every password hash", "SELECT NUNAME, UPASSWORD FROM OV_USER", true},
        {"reads them under another name", "SELECT [UPASSWORD] AS X FROM OV_USER", true},
        {"makes himself an administrator", "UPDATE OV_USER SET ISADMIN = '1' WHERE NUNAME = 'maria'", false},
        {"makes himself a developer", "UPDATE OV_USER SET ISDEVELOPER = '1' WHERE NUNAME = 'maria'", false},
        {"sets the administrator's password", "UPDATE OV_USER SET UPASSWORD = 'x' WHERE NUNAME = 'admin'", false},
        {"adds an administrator", "INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, ISADMIN) VALUES (9, 'Eve', 'eve', '1')",
         false},
        {"copies the database where he likes", "VACUUM INTO '" + copy + "'", false},
        {"creates a file", "ATTACH DATABASE '" + created + "' AS X", false},
        {"writes the schema", "PRAGMA writable_schema = 1", false},
        {"loads an extension", "SELECT load_extension('/tmp/none.so') AS X", true},
        {"leaves a trigger for the administrator",
         "CREATE TRIGGER T AFTER UPDATE ON ITEMS BEGIN UPDATE OV_USER SET ISADMIN = '1'; END", false},
        {"hides a second statement", "UPDATE ITEMS SET NAME = 'x' WHERE ID = 1; UPDATE OV_USER SET ISADMIN = '1'",
         false},
    };
    for (const auto& attack : attacks) {
        SCOPED_TRACE(attack.name);
        EXPECT_FALSE(clientRun(attack.sql, attack.rows).isEmpty());
    }
    // An error alone does not prove that nothing happened: of two statements in one text the first
    // could have failed and the second run. So the rights, the hash, the number of users, the
    // triggers and the files are looked at one by one.
    EXPECT_EQ(serverValue("SELECT ISADMIN FROM OV_USER WHERE NUNAME = 'maria'"), "0");
    EXPECT_EQ(serverValue("SELECT ISDEVELOPER FROM OV_USER WHERE NUNAME = 'maria'"), "0");
    // The prefix shows that the stored value is still a hash and not the 'x' of the refused
    // UPDATE.
    EXPECT_TRUE(serverValue("SELECT UPASSWORD FROM OV_USER WHERE NUNAME = 'admin'").startsWith("pbkdf2-"));
    EXPECT_EQ(serverValue("SELECT COUNT(*) FROM OV_USER"), "2");
    EXPECT_EQ(serverValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), "0");
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(created));

    // What stays a feature: the application's rows, and reading the user table.
    EXPECT_EQ(clientRun("UPDATE ITEMS SET NAME = 'mine' WHERE ID = 1", false), "");
    // A star over the user table is let through, unlike a statement that names the password
    // column: the row arrives with that column empty. Ordered by key, the first row is Maria's.
    const auto all = clientQuery({"SELECT * FROM OV_USER ORDER BY OV_USER"});
    all->Activate(true);
    ASSERT_TRUE(all->IsOpen()) << all->LastError.toStdString();
    EXPECT_EQ(all->Pages()->Cache().fieldByName("NUNAME").asString(), "maria");
    EXPECT_EQ(all->Pages()->Cache().fieldByName("UPASSWORD").asString(), "") << "the hash never leaves the server";
}

// What the clerk of the demo did: agents and their code planted for the scheduler to run,
// every user's menu commands and the client download address rewritten, the traces of it
// removed from the audit table.
TEST_F(NetworkHardening, OnlyAnAdministratorWritesTheTablesOfCodeRightsAndConfiguration)
{
    // The tables are made on the server's side, since a plain user may not create them. The audit
    // table starts with one row, which the checks below count on.
    for (const char* sql : {
             "CREATE TABLE OV_AGENT (OV_AGENT INTEGER PRIMARY KEY, AGENTNAME TEXT(60))",
             "CREATE TABLE OV_STATUS (ID INTEGER PRIMARY KEY, ANAME TEXT(100), AVO TEXT(255), VVAL MEMO)",
             "CREATE TABLE OV_ACTMAP (OV_ACTMAP INTEGER PRIMARY KEY, ACOMMAND TEXT(250))",
             "CREATE TABLE OV_PARAM (PCODE TEXT(40), PVAL TEXT(250))",
             "INSERT INTO OV_ACTMAP VALUES (1, 'call OpenForm(\"CUSTOMER_B.FM\")')",
             "INSERT INTO OV_PARAM VALUES ('OV_CLIENT_DOWNLOAD', 'https://example.org/client')",
             "INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UMODE) VALUES (1, 'ITEMS', 'edit')",
         })
        serverExecute(QString::fromLatin1(sql));
    // One value to watch for each table. COUNT(*) || UMODE changes when the audit row is deleted
    // and also when it is rewritten, from "1edit" to "0" or "1none" for instance; the count of
    // sqlite_master changes with a created or dropped table or index.
    const QStringList everything{"SELECT COUNT(*) FROM OV_AGENT",
                                 "SELECT COUNT(*) FROM OV_STATUS",
                                 "SELECT ACOMMAND FROM OV_ACTMAP",
                                 "SELECT PVAL FROM OV_PARAM",
                                 "SELECT COUNT(*) || UMODE FROM OV_DATAUPDATE_LOG",
                                 "SELECT COUNT(*) FROM sqlite_master"};
    const auto snapshot = [&] {
        QStringList values;
        for (const QString& sql : everything)
            values << serverValue(sql);
        return values;
    };
    const QStringList before = snapshot();
    // The flags say with which rights a statement is still refused. A developer may not write
    // OV_STATUS, not even through INSERT with SELECT, nor reshape the OV_ tables; an administrator
    // may not delete or change audit rows.
    const struct {
        const char* sql;
        bool administrator, developer;
    } refused[] = {
        {"INSERT INTO OV_AGENT (AGENTNAME) VALUES ('PLANTED')", false, false},
        {"INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES ('PLANTED.', '__code', 'call Evil()')", false, false},
        {"UPDATE OV_ACTMAP SET ACOMMAND = 'call Evil()'", false, false},
        {"UPDATE OV_PARAM SET PVAL = 'https://evil.example/client' WHERE PCODE = 'OV_CLIENT_DOWNLOAD'", false, false},
        {"DELETE FROM OV_PARAM", false, false},
        {"INSERT INTO OV_STATUS SELECT 9, 'PLANTED.', '__code', NAME FROM ITEMS WHERE ID = 1", false, true},
        {"DELETE FROM OV_DATAUPDATE_LOG", false, false},
        {"DELETE FROM OV_DATAUPDATE_LOG", true, false},
        {"UPDATE OV_DATAUPDATE_LOG SET UMODE = 'none'", true, false},
        {"CREATE TABLE SHADOW (ID INTEGER)", false, false},
        {"CREATE INDEX ITEMS_NAME ON ITEMS (NAME)", false, false},
        {"ALTER TABLE ITEMS ADD COLUMN X INTEGER", false, false},
        {"DROP TABLE ITEMS", false, false},
        {"DROP TABLE OV_AGENT", false, true},
        {"ALTER TABLE OV_PARAM ADD COLUMN X INTEGER", false, true},
        {"SELECT USERPASSWORD FROM OV_USER", true, false},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.sql) + (c.administrator ? " (administrator)" : "")
                     + (c.developer ? " (developer)" : ""));
        // The rights travel in the token, so a case gets a new one before its statement runs.
        useToken(c.administrator, c.developer);
        EXPECT_FALSE(clientRun(QString::fromLatin1(c.sql), QString::fromLatin1(c.sql).startsWith("SELECT")).isEmpty());
    }
    // One comparison after all the cases: whatever slipped through in any of them would show as a
    // difference in the watched values.
    EXPECT_EQ(snapshot(), before);

    // The audit table is the server's: no statement a user sends adds to it, whatever his
    // rights. What each may still do: a developer shapes the application's tables, an
    // administrator changes the configuration.
    for (const bool administrator : {false, true}) {
        useToken(administrator);
        EXPECT_FALSE(
            clientRun("INSERT INTO OV_DATAUPDATE_LOG (REC_ID, REC_NAME, UMODE) VALUES (2, 'ITEMS', 'edit')", false)
                .isEmpty());
    }
    useToken(false, true);
    // The same statement was refused for the plain user above, so it is the developer's right that
    // makes the difference.
    EXPECT_EQ(clientRun("CREATE INDEX ITEMS_NAME ON ITEMS (NAME)", false), "");
    useToken(true);
    EXPECT_EQ(
        clientRun("UPDATE OV_PARAM SET PVAL = 'https://example.org/v2' WHERE PCODE = 'OV_CLIENT_DOWNLOAD'", false), "");
    EXPECT_EQ(serverValue("SELECT PVAL FROM OV_PARAM"), "https://example.org/v2");
    // Still the one row inserted at the start: nothing was added to it or taken away.
    EXPECT_EQ(serverValue("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG"), "1");
}

// The administrator's right ends at the password columns and at the file system. Granting Maria
// the developer's right succeeds, while reading a hash, setting one and copying the database are
// refused as they are for a user.
TEST_F(NetworkHardening, AnAdministratorGrantsRightsButNeverTouchesFilesOrPasswords)
{
    useToken(true);
    EXPECT_EQ(clientRun("UPDATE OV_USER SET ISDEVELOPER = '1' WHERE NUNAME = 'maria'", false), "");
    EXPECT_EQ(serverValue("SELECT ISDEVELOPER FROM OV_USER WHERE NUNAME = 'maria'"), "1");
    EXPECT_FALSE(clientRun("SELECT UPASSWORD FROM OV_USER", true).isEmpty());
    EXPECT_FALSE(clientRun("UPDATE OV_USER SET UPASSWORD = 'x' WHERE NUNAME = 'maria'", false).isEmpty());
    EXPECT_FALSE(clientRun("VACUUM INTO '" + dir.filePath("copy.db") + "'", false).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("copy.db")));
}

TEST_F(NetworkHardening, TheSecondPasswordIsHiddenLikeTheFirst)
{
    // The user table of the fixture has no such column, so the server adds and fills it before the
    // client reads.
    serverExecute("ALTER TABLE OV_USER ADD COLUMN USERPASSWORD VARCHAR(200)");
    serverExecute("UPDATE OV_USER SET USERPASSWORD = 'second-secret'");
    for (const bool administrator : {false, true}) {
        SCOPED_TRACE(administrator ? "administrator" : "user");
        useToken(administrator);
        const auto all = clientQuery({"SELECT * FROM OV_USER ORDER BY OV_USER"});
        all->Activate(true);
        ASSERT_TRUE(all->IsOpen()) << all->LastError.toStdString();
        EXPECT_EQ(all->Pages()->Cache().fieldByName("USERPASSWORD").asString(), "");
        // The result would not contain the column, but a condition on it would tell its content
        // through the rows that come back, a letter at a time. Naming it in the WHERE part is
        // therefore refused too.
        EXPECT_FALSE(clientRun("SELECT OV_USER FROM OV_USER WHERE USERPASSWORD LIKE 's%'", true).isEmpty());
        EXPECT_FALSE(clientRun("UPDATE OV_USER SET USERPASSWORD = 'x'", false).isEmpty());
    }
    // The refused UPDATE has no WHERE, so a single success would have changed both rows and with
    // them the minimum.
    EXPECT_EQ(serverValue("SELECT MIN(USERPASSWORD) FROM OV_USER"), "second-secret");
}

// Other databases get the same rules from the text the server lets through.
TEST(NetworkStatementText, RulesHoldWithoutTheAuthorizer)
{
    // The cases come in pairs that differ in one thing. 'UPASSWORD' in single quotes is a value
    // and passes, "UPASSWORD" in double quotes is a column and is refused. A write to OV_AGENT is
    // refused for a user and a developer and passes for an administrator; CREATE TABLE is refused
    // for a user and passes for a developer.
    const struct {
        const char* sql;
        bool administrator;
        bool refused;
        // The default lets the cases without a developer leave the last value out.
        bool developer = false;
    } cases[] = {
        {"SELECT UNAME, ISADMIN FROM OV_USER WHERE NUNAME = 'maria'", false, false},
        {"SELECT CODE FROM ITEMS WHERE NAME = 'UPASSWORD'", false, false},
        {"UPDATE OV_USER SET HOST = 'pc' WHERE NUNAME = 'maria'", true, false},
        {"UPDATE OV_USER SET ISADMIN = '1' WHERE NUNAME = 'maria'", true, false},
        {"UPDATE OV_USER SET ISADMIN = '1' WHERE NUNAME = 'maria'", false, true},
        {"SELECT * FROM OV_USER", true, true},
        {"SELECT U.* FROM OV_USER U", false, true},
        {"SELECT CODE, NAME FROM ITEMS UNION SELECT NUNAME, UNAME FROM OV_USER", false, true},
        {"SELECT \"UPASSWORD\" FROM OV_USER", true, true},
        {"EXEC xp_cmdshell 'dir'", true, true},
        {"SELECT * FROM OPENROWSET('SQLNCLI', 'Server=x', 'SELECT 1')", true, true},
        {"SELECT CODE FROM ITEMS; DROP TABLE ITEMS", true, true},
        {"PRAGMA table_info(ITEMS)", true, true},
        {"GRANT ALL ON ITEMS TO PUBLIC", true, true},
        {"UPDATE OV_USER SET HOST = 'pc' WHERE NUNAME = 'maria'", false, true},
        {"SELECT PCODE, PVAL FROM OV_PARAM", false, false},
        {"INSERT INTO OV_AGENT (AGENTNAME) VALUES ('X')", false, true},
        {"INSERT INTO OV_AGENT (AGENTNAME) VALUES ('X')", false, true, true},
        {"INSERT INTO OV_AGENT (AGENTNAME) VALUES ('X')", true, false},
        {"SELECT CODE INTO OV_STATUS2 FROM ITEMS", false, true},
        {"WITH X AS (SELECT 1 AS A) UPDATE [OV_ACTMAP] SET ACOMMAND = 'x'", false, true},
        {"MERGE INTO OV_PARAM USING ITEMS ON 1 = 1 WHEN MATCHED THEN DELETE", false, true},
        {"INSERT INTO OV_DATAUPDATE_LOG (REC_ID) VALUES (1)", false, true},
        {"INSERT INTO OV_DATAUPDATE_LOG (REC_ID) VALUES (1)", true, true},
        {"UPDATE OV_DATAUPDATE_LOG SET UMODE = 'x'", true, true},
        {"TRUNCATE TABLE OV_DATAUPDATE_LOG", true, true},
        {"CREATE TABLE X (ID INTEGER)", false, true},
        {"CREATE TABLE X (ID INTEGER)", false, false, true},
        {"DROP TABLE ITEMS", false, true},
        {"ALTER TABLE ITEMS ADD X INTEGER", true, false},
        {"SELECT \"USERPASSWORD\" FROM OV_USER", true, true},
    };
    for (const auto& c : cases) {
        TSessionIdentity user;
        user.isAdmin = c.administrator;
        user.isDeveloper = c.developer;
        // The function gives the reason for a refusal, or an empty text when the statement may
        // run. Comparing with the expected value catches a rule that is too strict as well as one
        // that is too lax.
        EXPECT_EQ(!NetworkStatementRefusal(QString::fromLatin1(c.sql), user, false).isEmpty(), c.refused)
            << c.sql << (c.administrator ? " (administrator)" : "") << (c.developer ? " (developer)" : "");
    }
}

TEST_F(NetworkHardening, ALoginFromTheNetworkAlwaysBringsItsPassword)
{
    // No token is left from before, so one that is found later can only come from a login.
    remote->SetClientToken(QStringLiteral("DEMO"), QString());
    // The setting that admits logins without a password is switched on, so the refusal below is
    // not due to the configuration.
    allowPasswordless(true);
    // Both kinds of user are tried without a password: the reply must say "0", and no token may
    // have been handed out.
    for (const QString& login : {QStringLiteral("admin"), QStringLiteral("maria")}) {
        SCOPED_TRACE(login.toStdString());
        const auto refused = networkLogin(login, QString(), QStringLiteral("0"));
        EXPECT_EQ(refused.value(QStringLiteral("login1_flag")), "0");
        EXPECT_TRUE(remote->ClientToken(QStringLiteral("DEMO")).isEmpty());
    }
    // A refused login must not mark the user as logged in either.
    EXPECT_EQ(serverValue("SELECT COUNT(*) FROM OV_USER WHERE USTATUS = 'Logged In'"), "0");
    // The same mode "0" as in the refused attempts, now with the password: it was the missing
    // password that decided, not the mode.
    const auto admitted = networkLogin(QStringLiteral("maria"), QStringLiteral("maria-pw"), QStringLiteral("0"));
    EXPECT_EQ(admitted.value(QStringLiteral("login1_flag")), "1");
    EXPECT_FALSE(remote->ClientToken(QStringLiteral("DEMO")).isEmpty());
}

TEST_F(NetworkHardening, FailedLoginsAreTracedAndBackOffPerNameAndAddress)
{
    remote->SetClientToken(QStringLiteral("DEMO"), QString());
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The throttle reads the local variable through this function, so the test moves time on by
    // assigning to it and never has to sleep.
    remote->Tokens().Throttle().Clock = [&now] { return now; };
    // After these four failures the name and the address are made to wait, which the next two
    // logins show.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(networkLogin(QStringLiteral("maria"), QStringLiteral("guess-%1").arg(i)).value("login1_flag"), "0");
    // Even the right password waits now, and costs no hash.
    const auto waiting = networkLogin(QStringLiteral("maria"), QStringLiteral("maria-pw"));
    EXPECT_EQ(waiting.value(QStringLiteral("login1_flag")), "0");
    EXPECT_TRUE(waiting.value(QStringLiteral("error_message")).contains(QStringLiteral("Too many failed logins")));
    // The same address trying another name waits too.
    EXPECT_EQ(networkLogin(QStringLiteral("admin"), QStringLiteral("admin-pw")).value("login1_flag"), "0");
    // The trace must name the login and the address, so that repeated failures can be followed,
    // but not the password that was tried.
    const QString log = traced();
    EXPECT_TRUE(log.contains(QStringLiteral("Login of \"maria\" from 127.0.0.1 refused"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("guess-"))) << "never the password";

    // Two seconds later the wait for these few failures is over, and the right password is
    // accepted.
    now = now.addSecs(2);
    EXPECT_EQ(networkLogin(QStringLiteral("maria"), QStringLiteral("maria-pw")).value("login1_flag"), "1");
    // The success cleared the address: the administrator logs in at once.
    EXPECT_EQ(networkLogin(QStringLiteral("admin"), QStringLiteral("admin-pw")).value("login1_flag"), "1");
}

TEST_F(NetworkHardening, AnUnknownNameCostsWhatAKnownOneDoes)
{
    // The throttle is set wide, because a login that is made to wait costs no hash and would spoil
    // the comparison.
    remote->Tokens().Throttle().SetOptions({100, 1, 300});
    // This user's hash has the default cost, so computing it outweighs the rest of a login and a
    // skipped hash would show.
    addUser(3, "Slow", "slow", HashPassword(QStringLiteral("slow-pw")), "0");
    networkLogin(QStringLiteral("nobody-at-all"), QStringLiteral("x"));  // the dummy hash is made once
    // What is compared is the work a login does, a hash or none: the processor time this
    // process (client and server threads alike) spends on it, which a busy machine does
    // not stretch as it stretches the time on the clock. The least of a few tries of each.
    const auto leastWork = [&](const QString& name) {
        // Starting at the largest value, the first try always replaces it; after that only a
        // smaller one does. Whatever else the process did meanwhile can only add time, so the
        // least is nearest to the real work.
        std::clock_t least = std::numeric_limits<std::clock_t>::max();
        for (int i = 0; i < 3; ++i) {
            const std::clock_t start = std::clock();
            EXPECT_EQ(networkLogin(name, QStringLiteral("wrong")).value("login1_flag"), "0");
            least = std::min(least, std::clock() - start);
        }
        return least;
    };
    const std::clock_t known = leastWork(QStringLiteral("slow"));
    const std::clock_t unknown = leastWork(QStringLiteral("ghost"));
    // Only the lower bound is checked: with 40 ticks for the known name, the unknown one must take
    // at least 20. Half is allowed for noise, while an answer given without a hash would fall far
    // below it.
    EXPECT_GE(unknown * 2, known) << "processor time: known " << known << ", unknown " << unknown << " clock ticks";
}

// The fixture hosts DEMO and not NOSUCH. Both calls carry a token that was never issued and must
// be answered alike, with an error about the token, or the difference would tell which names
// exist.
TEST_F(NetworkHardening, ACallerWithoutATokenLearnsNotWhichApplicationsAreHosted)
{
    // A client of its own, so that no token held by the fixture's client takes part.
    TROClient caller(QStringLiteral("probe"));
    const TRemoteEndpoint endpoint(QStringLiteral("127.0.0.1"), remote->Host().Server().Port());
    for (const QString& name : {QStringLiteral("DEMO"), QStringLiteral("NOSUCH")}) {
        SCOPED_TRACE(name.toStdString());
        // The command is put together by hand and sent directly, since the usual client calls
        // would use the fixture's session.
        TCommand command = NewCommand(-1);
        for (const char* parameter : {"agent_execute", "SERVER_AG", "maria;10.0.0.9", "1", "GetAgentVar"})
            AddCommandString(command, QString::fromLatin1(parameter));
        const QByteArray reply = caller.Call(endpoint, EncodeCommand(kEncodingStandard1, name, command, 1, 0), true, 10,
                                             QStringLiteral("nope"));
        TCommand decoded;
        int flag = 0, queue = 0;
        DecodeCommand(reply, decoded, flag, queue);
        // The reply is a command as well: the value at 2 says that it is an error, the one at 3
        // holds its text.
        EXPECT_EQ(GetCommandString(decoded, 2), "error");
        EXPECT_TRUE(GetCommandString(decoded, 3).contains("session token"))
            << GetCommandString(decoded, 3).toStdString();
    }
}

TEST_F(NetworkHardening, TheDatabaseIsItsOwnersOnly)
{
    // Reading and writing for the group and for everybody else. The permissions masked with these
    // must come out empty, whatever the owner's own are.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("data.mdb"))) & others, QFile::Permissions());
}

TEST_F(NetworkHardening, SettingsComeFromTheApplicationsKeyAndClearTextBeyondLoopbackWarns)
{
    // The order matters: write() pairs these names with its values by position.
    const QStringList names = {
        "REMOTE_LISTEN_ADDRESS", "REMOTE_MAX_CONNECTIONS", "REMOTE_KEEPALIVE_SECONDS", "REMOTE_TLS",
        "REMOTE_TLS_CA",         "LOGIN_FREE_FAILURES"};
    const auto write = [&](const QStringList& values) {
        RegistryKey key(appl->Registry, QStringLiteral("Software\\zentravel\\DEMO\\"), true);
        // A value missing from the list is written as an empty string, so write({}) blanks all six
        // settings.
        for (int i = 0; i < names.size(); ++i)
            key.WriteString(names[i], values.value(i));
        key.Close();
    };
    const TRemoteServiceSettings defaults = ReadRemoteServiceSettings(*appl, *application);
    EXPECT_EQ(defaults.server.listenAddress, kAllInterfaces) << "an installation keeps listening where it did";
    // The defaults listen on all interfaces and have no certificate, which is the case the warning
    // is for.
    EXPECT_FALSE(ClearTextWarning(defaults.server).isEmpty());

    write({"10.1.2.3", "9", "soon", "YES", "/etc/zentra/ca.pem", "5"});
    // A shared_ptr calls its deleter even for a null pointer, so the settings are blanked when the
    // test ends, also when it is left early.
    const std::shared_ptr<void> cleanUp(nullptr, [&](void*) { write({}); });
    const TRemoteServiceSettings read = ReadRemoteServiceSettings(*appl, *application);
    EXPECT_EQ(read.server.listenAddress, "10.1.2.3");
    EXPECT_EQ(read.server.maxConnections, 9);
    EXPECT_EQ(read.server.keepAliveIdleSeconds, TROServerOptions().keepAliveIdleSeconds) << "not a number: the default";
    EXPECT_TRUE(read.clientTls);
    EXPECT_EQ(read.caCertificateFile, "/etc/zentra/ca.pem");
    EXPECT_EQ(read.logins.freeFailures, 5);

    TROServerOptions options = read.server;
    EXPECT_TRUE(ClearTextWarning(options).contains("10.1.2.3"));
    options.certificateFile = "server.pem";
    options.privateKeyFile = "server.key";
    EXPECT_TRUE(ClearTextWarning(options).isEmpty());
    // Back to the settings as read, without a certificate, so that now the loopback address alone
    // makes the warning go away.
    options = read.server;
    options.listenAddress = "127.0.0.1";
    EXPECT_TRUE(ClearTextWarning(options).isEmpty());
}

// The same fixture with a server that speaks TLS: the token, login and query helpers are used
// unchanged, so what passes here passes over the encrypted connection.
class NetworkHardeningOverTls : public NetworkHardening {
protected:
    void configureRemote(TApplRemote& server) override
    {
        const QString certificate = dir.filePath(QStringLiteral("server.pem"));
        const QString key = dir.filePath(QStringLiteral("server.key"));
        // Certificate and key are written into the test's directory before the server is told
        // their paths.
        ASSERT_TRUE(writeLoopbackCertificate(certificate, key));
        server.CertificateFile = certificate;
        server.PrivateKeyFile = key;
        server.ClientTls = true;
        server.CaCertificateFile = certificate;  // pinned: the server's own certificate
    }
};

TEST_F(NetworkHardeningOverTls, LoginAndPagingRunOverTls)
{
    // Checked first, because the login and the paging would succeed in clear text too and then
    // prove nothing about TLS.
    ASSERT_TRUE(remote->Host().Server().UsesTls());
    // The token is cleared, so the one found after the login was issued over this connection, and
    // the query below depends on it.
    remote->SetClientToken(QStringLiteral("DEMO"), QString());
    const auto login = networkLogin(QStringLiteral("maria"), QStringLiteral("maria-pw"));
    ASSERT_EQ(login.value(QStringLiteral("login1_flag")), "1");
    ASSERT_FALSE(remote->ClientToken(QStringLiteral("DEMO")).isEmpty());

    const auto query = clientQuery({"SELECT ID, CODE FROM ITEMS ORDER BY ID"});
    // Pages of 100 rows are smaller than the table, so opening the query cannot bring it whole.
    query->FetchRowCount = 100;
    query->Activate(true);
    ASSERT_TRUE(query->IsOpen()) << query->LastError.toStdString();
    // The count covers the whole result, not just the rows fetched so far.
    EXPECT_EQ(query->RecordCount(), rows);
    // Going to the last row makes the client ask for what it does not have yet; C250 shows that
    // the end of the table arrived.
    query->Last();
    EXPECT_EQ(query->Pages()->Cache().fieldByName("CODE").asString(), "C250");
    EXPECT_GE(served("ExecuteQuery"), 2) << "the rows came a page at a time";
}

}  // namespace
}  // namespace zentra::test
