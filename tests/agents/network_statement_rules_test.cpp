// The rules a statement from the network is held to, layer by layer: what the text alone
// refuses on the other databases, what it refuses on SQLite, and what SQLite's authorizer
// refuses as the statement is prepared. Each rule is shown in every layer that is meant to
// hold it, so that a rule dropped from one layer fails here even where another layer
// would still have caught the statement.

#include "login_tables.h"
#include "query_fixture.h"

#include "agents/agent_execute.h"
#include "remote/query_services_rules.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

enum Role { User, Developer, Administrator };

TSessionIdentity identityOf(Role role)
{
    TSessionIdentity identity;
    identity.isAdmin = role == Administrator;
    identity.isDeveloper = role == Developer;
    return identity;
}

const char* roleName(Role role)
{
    return role == Administrator ? "administrator" : role == Developer ? "developer" : "user";
}

// A database with the tables the rules name, and the authorizer of one user installed
// directly: statements are only prepared, so what the authorizer denies is told apart
// from what SQLite cannot parse.
class AuthorizedDatabase {
public:
    AuthorizedDatabase()
    {
        sqlite3_open(":memory:", &m_db);
        for (const char* sql : kLoginTablesSql)
            sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        for (const char* sql : {"CREATE TABLE ITEMS (ID INTEGER, CODE TEXT, NAME TEXT)",
                                "CREATE TABLE OV_AGENT (OV_AGENT INTEGER PRIMARY KEY, AGENTNAME TEXT)",
                                "CREATE TABLE OV_PARAM (PCODE TEXT, PVAL TEXT)",
                                "CREATE TABLE OV_PROCESS (OV_PROCESS INTEGER PRIMARY KEY, USER_OWNER TEXT)",
                                "CREATE TABLE OV_STEP (OV_STEP INTEGER PRIMARY KEY, OV_PROCESS INTEGER, UNAME TEXT)",
                                "CREATE TABLE OV_NOTE (OV_NOTE INTEGER PRIMARY KEY, NNOTE TEXT)",
                                "CREATE TABLE OV_EVENT (OV_EVENT INTEGER PRIMARY KEY, TOTAL_AMOUNT REAL)",
                                "CREATE TABLE OV_FUTURE (ID INTEGER)", "CREATE TABLE OV_STATUS (ANAME TEXT, VVAL TEXT)",
                                "CREATE TABLE OV_MAIL_POP3 (OV_MAIL_POP3 INTEGER PRIMARY KEY, MPASSWORD TEXT)",
                                "CREATE TABLE OV_ACTIVITY (OV_ACTIVITY INTEGER PRIMARY KEY, ATITLE TEXT, ASCRIPT TEXT)",
                                "INSERT INTO OV_ACTIVITY VALUES (1, 'Call', 'call Secret()')",
                                "CREATE TABLE EIDH0 (EIDH0 INTEGER PRIMARY KEY AUTOINCREMENT, LKOST REAL)",
                                "INSERT INTO OV_USER (OV_USER, NUNAME, UPASSWORD) VALUES (1, 'maria', 'hash')"})
            sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    }
    ~AuthorizedDatabase() { sqlite3_close(m_db); }

    void authorize(const TSessionIdentity& user, StatementOrigin origin = StatementOrigin::Sent)
    {
        m_user = user;
        m_origin = origin;
        sqlite3_set_authorizer(
            m_db,
            [](void* self, int action, const char* arg1, const char* arg2, const char* name, const char* source) {
                const auto* database = static_cast<AuthorizedDatabase*>(self);
                return AuthorizeNetworkAction(database->m_user, database->m_origin, action, arg1, arg2, name, source);
            },
            this);
    }

    // Whether preparing `sql` was denied by the authorizer.
    bool denied(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        sqlite3_finalize(statement);
        // A denied function is reported as an error of its own wording, not as SQLITE_AUTH.
        return rc == SQLITE_AUTH || QByteArray(sqlite3_errmsg(m_db)).startsWith("not authorized");
    }

    // Runs `sql` before any authorizer is set.
    void execute(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // The first column of the first row, "<null>" for NULL.
    QString value(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        QString result = QStringLiteral("<error>");
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            result = sqlite3_column_type(statement, 0) == SQLITE_NULL
                         ? QStringLiteral("<null>")
                         : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* m_db = nullptr;
    TSessionIdentity m_user;
    StatementOrigin m_origin = StatementOrigin::Sent;
};

TEST(NetworkStatementRules, EachRuleHoldsInEveryLayerMeantToHoldIt)
{
    // other: refused by the text on the other databases; text: refused by the text on
    // SQLite; authorizer: denied by SQLite's authorizer alone.
    // Statements the user sent unless a case says they are the code a request runs.
    const struct {
        const char* sql;
        Role role;
        bool other, text, authorizer;
        StatementOrigin origin = StatementOrigin::Sent;
    } cases[] = {
        // What stays a feature.
        {"SELECT CODE FROM ITEMS", User, false, false, false},
        {"SELECT CODE FROM ITEMS;", User, false, false, false},
        {"UPDATE ITEMS SET NAME = 'x' WHERE ID = 1", User, false, false, false},
        {"SELECT CODE FROM ITEMS WHERE NAME = 'EXEC xp_cmdshell'", User, false, false, false},
        {"CREATE TABLE X (ID INTEGER)", Developer, false, false, false},
        {"CREATE INDEX I ON ITEMS (NAME)", Developer, false, false, false},
        {"CREATE INDEX I ON OV_PARAM (PCODE)", Administrator, false, false, false},
        {"UPDATE OV_USER SET ISADMIN = '1'", Administrator, false, false, false},
        {"INSERT INTO OV_AGENT (AGENTNAME) VALUES ('x')", Administrator, false, false, false},
        // Procedures: a statement of their own, inside an INSERT, after a SELECT.
        {"EXEC master..sp_configure", Administrator, true, true, false},
        {"execute sp_who", Administrator, true, true, false},
        {"INSERT INTO ITEMS (ID) EXEC list_items", User, true, false, false},
        {"SELECT CODE FROM ITEMS EXEC drop_everything", Administrator, true, false, false},
        {"SELECT CODE FROM ITEMS EXECUTE('DROP TABLE ITEMS')", Administrator, true, false, false},
        // Statements refused by their first word, whatever the case.
        {"attach database 'x.db' AS X", Administrator, true, true, true},
        {"DETACH DATABASE main", Administrator, true, true, true},
        {"VACUUM", Administrator, true, true, false},
        {"GRANT ALL ON ITEMS TO PUBLIC", Administrator, true, true, false},
        {"USE master", Administrator, true, true, false},
        {"KILL 52", Administrator, true, true, false},
        // Pragmas: only those reading a table's shape, and only on SQLite.
        {"PRAGMA table_info(ITEMS)", User, true, false, false},
        {"PRAGMA TABLE_INFO(ITEMS)", User, true, false, false},
        {"PRAGMA writable_schema = 1", Administrator, true, false, true},
        // Functions and names that reach files or other servers.
        {"SELECT load_extension('/tmp/none.so')", Administrator, true, true, true},
        {"SELECT fts3_tokenizer('simple')", Administrator, false, false, true},
        {"SELECT * FROM OPENROWSET('SQLNCLI', 'Server=x', 'SELECT 1')", Administrator, true, true, false},
        {"SELECT CODE FROM ITEMS WHERE 1 = xp_dirtree('c:')", Administrator, true, true, false},
        // Triggers and virtual tables: never, not even for a developer.
        {"CREATE TRIGGER T AFTER INSERT ON ITEMS BEGIN DELETE FROM ITEMS; END", Developer, true, true, true},
        {"CREATE TEMP TRIGGER T AFTER INSERT ON ITEMS BEGIN DELETE FROM ITEMS; END", Administrator, true, true, true},
        {"CREATE VIRTUAL TABLE V USING fts5(a)", Developer, false, false, true},
        // The schema: administrators and developers; the kept tables' shape: administrators.
        {"CREATE TABLE X (ID INTEGER)", User, true, true, true},
        {"create index I on ITEMS (NAME)", User, true, true, true},
        {"DROP TABLE ITEMS", User, true, true, true},
        {"CREATE INDEX I ON OV_PARAM (PCODE)", Developer, true, false, true},
        {"CREATE INDEX I ON OV_USER (NUNAME)", Developer, true, false, true},
        {"ALTER TABLE OV_PARAM ADD COLUMN X INTEGER", Developer, true, false, true},
        {"DROP TABLE OV_AGENT", Developer, true, false, true},
        {"DROP TABLE OV_DATAUPDATE_LOG", Developer, true, true, true},
        // The audit table is the server's alone: no statement anyone sends writes it.
        {"INSERT INTO OV_DATAUPDATE_LOG (REC_ID) VALUES (1)", User, true, true, true},
        // Rows of the kept tables: administrators; the audit table: new rows only.
        {"UPDATE OV_USER SET ISADMIN = '1' WHERE NUNAME = 'maria'", User, true, false, true},
        {"INSERT INTO OV_AGENT (AGENTNAME) VALUES ('x')", Developer, true, false, true},
        {"DELETE FROM ov_param", User, true, false, true},
        {"DELETE FROM OV_DATAUPDATE_LOG", Administrator, true, true, true},
        {"UPDATE OV_DATAUPDATE_LOG SET UMODE = 'x'", Administrator, true, true, true},
        // The allow list: the application's data and the platform tables clients write;
        // every other platform table, even one nobody has listed yet, through its actions.
        {"UPDATE EIDH0 SET LKOST = 1 WHERE EIDH0 = 1", User, false, false, false},
        {"UPDATE OV_EVENT SET TOTAL_AMOUNT = 1", User, false, false, false},
        {"INSERT INTO ov_note (NNOTE) VALUES ('call back')", User, false, false, false},
        {"UPDATE OV_PROCESS SET USER_OWNER='clerk' WHERE OV_PROCESS=902", User, true, false, true},
        {"DELETE FROM OV_STEP", User, true, false, true},
        {"UPDATE ov_step SET UNAME = 'clerk' WHERE OV_STEP = 4601", User, true, false, true},
        {"INSERT INTO main.OV_STEP (UNAME) SELECT NNOTE FROM OV_NOTE", User, true, false, true},
        {"DELETE FROM OV_FUTURE", User, true, false, true},
        {"UPDATE sqlite_sequence SET seq = 0", User, true, false, true},
        {"DELETE FROM OV_STEP", Administrator, false, false, false},
        {"SELECT USER_OWNER FROM OV_PROCESS", User, false, false, false},
        {"CREATE INDEX I ON OV_STEP (UNAME)", Developer, true, false, true},
        {"CREATE TABLE OV_NEW (ID INTEGER)", Developer, true, false, true},
        {"ALTER TABLE EIDH0 ADD COLUMN NOTE TEXT", Developer, false, false, false},
        // The code a request runs keeps to the job layer: steps and processes, never code,
        // rights or configuration.
        {"UPDATE OV_STEP SET UNAME = 'clerk'", User, false, false, false, StatementOrigin::Run},
        {"INSERT INTO OV_AGENT (AGENTNAME) VALUES ('x')", User, true, false, true, StatementOrigin::Run},
        {"UPDATE OV_USER SET ISADMIN = '1'", User, true, false, true, StatementOrigin::Run},
        {"DELETE FROM OV_DATAUPDATE_LOG", User, true, true, true, StatementOrigin::Run},
        {"INSERT OR REPLACE INTO OV_DATAUPDATE_LOG (REC_ID) VALUES (1)", Administrator, true, true, false,
         StatementOrigin::Run},
        {"INSERT INTO OV_DATAUPDATE_LOG (REC_ID) VALUES (1)", User, false, false, false, StatementOrigin::Run},
        {"ALTER TABLE OV_DATAUPDATE_LOG ADD COLUMN NOTE TEXT", Developer, true, true, true, StatementOrigin::Run},
        // Passwords: never written, never named; read through "*" only where they come back empty.
        {"UPDATE OV_USER SET UPASSWORD = 'x'", Administrator, true, true, true},
        {"SELECT UPASSWORD FROM OV_USER", Administrator, true, true, false},
        {"SELECT * FROM OV_USER", User, true, false, false},
        {"SELECT NAME FROM ITEMS UNION SELECT NUNAME FROM OV_USER", User, true, false, false},
        // One statement at a time.
        {"SELECT CODE FROM ITEMS; SELECT 1", User, true, true, false},
        // A name the statement chose opens no table: a common table expression named as a
        // table of own rows, or as a check of the server's, is judged by what it reads.
        {"WITH OV_CHAT AS (SELECT VVAL FROM OV_STATUS) SELECT * FROM OV_CHAT", User, true, false, true},
        {"WITH OV_MAIL AS (SELECT * FROM main.OV_MAIL_POP3) SELECT * FROM OV_MAIL", User, true, false, true},
        {"WITH zentra_author_chat_user_insert AS (SELECT VVAL FROM OV_STATUS) SELECT * FROM "
         "zentra_author_chat_user_insert",
         User, true, false, true},
        {"WITH OV_CHAT AS (SELECT VVAL FROM OV_STATUS) SELECT * FROM OV_CHAT", Developer, true, false, false},
        // The tables that describe other tables, and the plans that name the server's own
        // objects: administrators'.
        {"SELECT * FROM dbstat", User, false, false, true},
        {"SELECT name, ncell FROM dbstat WHERE name = 'ITEMS'", Developer, false, false, true},
        {"SELECT * FROM dbstat", Administrator, false, false, false},
        {"SELECT sql FROM sqlite_temp_master", User, false, false, true},
        {"SELECT sql FROM sqlite_temp_schema", Developer, false, false, true},
        {"SELECT * FROM pragma_table_info('ITEMS')", User, false, false, false},
        {"EXPLAIN SELECT CODE FROM ITEMS", User, true, true, false},
        {"EXPLAIN QUERY PLAN SELECT CODE FROM ITEMS", Developer, true, true, false},
        {"EXPLAIN QUERY PLAN SELECT CODE FROM ITEMS", Administrator, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + " (" + roleName(c.role) + ")");
        const TSessionIdentity user = identityOf(c.role);
        const QString sql = QString::fromLatin1(c.sql);
        EXPECT_EQ(!NetworkStatementRefusal(sql, user, false, c.origin).isEmpty(), c.other) << "on the other databases";
        EXPECT_EQ(!NetworkStatementRefusal(sql, user, true, c.origin).isEmpty(), c.text) << "by the text on SQLite";
        AuthorizedDatabase database;
        database.authorize(user, c.origin);
        EXPECT_EQ(database.denied(c.sql), c.authorizer) << "by the authorizer";
    }
}

// The scripts of activities read as empty but for developers and administrators, the
// users' login times but for administrators; the rest of the row reads as it is.
TEST(NetworkStatementRules, TheAuthorizerHidesScriptsAndLoginTimesFromThoseWhoMayNotReadThem)
{
    const struct {
        const char* sql;
        const char *user, *developer, *administrator;
    } cases[] = {
        {"SELECT ASCRIPT FROM OV_ACTIVITY", "<null>", "call Secret()", "call Secret()"},
        {"SELECT ATITLE FROM OV_ACTIVITY", "Call", "Call", "Call"},
        {"SELECT COUNT(*) FROM OV_ACTIVITY WHERE ASCRIPT LIKE '%Secret%'", "0", "1", "1"},
        {"SELECT LASTLOGIN FROM OV_USER", "<null>", "<null>", "46000.5"},
        {"SELECT NUNAME FROM OV_USER", "maria", "maria", "maria"},
    };
    for (const auto& c : cases) {
        for (const Role role : {User, Developer, Administrator}) {
            SCOPED_TRACE(std::string(c.sql) + " (" + roleName(role) + ")");
            AuthorizedDatabase database;
            database.execute("UPDATE OV_USER SET LASTLOGIN = 46000.5");
            database.authorize(identityOf(role));
            const char* expected = role == User ? c.user : role == Developer ? c.developer : c.administrator;
            EXPECT_EQ(database.value(c.sql), QString::fromLatin1(expected));
        }
    }
}

TEST(NetworkStatementRules, TheAuthorizerHidesBothPasswordColumnsFromEveryone)
{
    AuthorizedDatabase database;
    database.authorize(identityOf(Administrator));
    EXPECT_EQ(database.value("SELECT NUNAME FROM OV_USER"), "maria");
    EXPECT_EQ(database.value("SELECT * FROM OV_USER"), "1");
    EXPECT_EQ(database.value("SELECT upassword FROM OV_USER"), "<null>");
    EXPECT_EQ(database.value("SELECT COUNT(*) FROM OV_USER WHERE UPASSWORD = 'hash'"), "0");
    EXPECT_TRUE(IsHiddenColumn(QStringLiteral("UPASSWORD")));
    EXPECT_TRUE(IsHiddenColumn(QStringLiteral("userpassword")));
    EXPECT_FALSE(IsHiddenColumn(QStringLiteral("PASSWORD_HINT")));
}

// The session a request used goes back to the pool and serves the next one, the server's
// own login among them: the rules end with the request.
class NetworkStatementScopeTest : public QueryFixture {};

TEST_F(NetworkStatementScopeTest, TheRulesEndWithTheRequest)
{
    for (const char* sql : kLoginTablesSql)
        serverExecute(QString::fromLatin1(sql));
    serverExecute(QStringLiteral("INSERT INTO OV_USER (OV_USER, NUNAME, UPASSWORD) VALUES (1, 'maria', 'hash')"));
    const auto password = [&] {
        TZQuery query(db);
        query.SQL = QStringList{QStringLiteral("SELECT UPASSWORD FROM OV_USER")};
        query.Activate(true);
        return query.IsOpen() && !query.Eof() ? query.Field(0).asString() : QStringLiteral("<none>");
    };
    {
        NetworkStatementScope scope(*db, identityOf(User), StatementOrigin::Sent);
        ASSERT_TRUE(scope.OnSqlite());
        EXPECT_EQ(password(), "");
        // What the authorizer denied is told in words once.
        TZQuery rename(db);
        rename.SQL = QStringList{QStringLiteral("UPDATE OV_USER SET NUNAME = 'x'")};
        rename.ExecuteStatement(false);
        EXPECT_FALSE(rename.LastError.isEmpty());
        EXPECT_EQ(scope.TakeDenial(), WriteRefusal("OV_USER"));
        EXPECT_EQ(scope.TakeDenial(), "");
    }
    EXPECT_EQ(password(), "hash");
    serverExecute(QStringLiteral("CREATE TRIGGER KEEP AFTER INSERT ON ITEMS BEGIN SELECT 1; END"));
    EXPECT_EQ(password(), "hash");
}

// A user's view of his own mails ends with his request: the next request on the pooled
// connection, an administrator's, reads the table itself.
TEST_F(NetworkStatementScopeTest, AUsersViewOfHisOwnRowsEndsWithHisRequest)
{
    serverExecute(QStringLiteral("CREATE TABLE OV_MAIL (OV_MAIL INTEGER PRIMARY KEY, OV_USER INTEGER, "
                                 "OV_MAIL_POP3_MBOX INTEGER)"));
    serverExecute(QStringLiteral("CREATE TABLE OV_MAIL_POP3_MBOX (OV_MAIL_POP3_MBOX INTEGER PRIMARY KEY, "
                                 "OV_MAIL_POP3 INTEGER)"));
    serverExecute(QStringLiteral("CREATE TABLE OV_MAIL_POP3 (OV_MAIL_POP3 INTEGER PRIMARY KEY, OV_USER INTEGER, "
                                 "OV_POS INTEGER)"));
    serverExecute(
        QStringLiteral("CREATE TABLE OV_ORGAN (OV_ORGAN INTEGER PRIMARY KEY, OV_POS INTEGER, KUSER INTEGER)"));
    serverExecute(QStringLiteral("INSERT INTO OV_MAIL (OV_MAIL, OV_USER) VALUES (1, 5), (2, 6)"));
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM OV_MAIL");
    const auto count = [&] {
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.Activate(true);
        return query.IsOpen() && !query.Eof() ? query.Field(0).asString() : QStringLiteral("<refused>");
    };
    {
        TSessionIdentity clerk = identityOf(User);
        clerk.userName = QStringLiteral("anna");
        clerk.userKey = QStringLiteral("5");
        NetworkStatementScope scope(*db, clerk, StatementOrigin::Sent);
        ASSERT_TRUE(scope.OnSqlite());
        scope.ShowOwnRows(sql);
        EXPECT_EQ(count(), "1");
    }
    NetworkStatementScope scope(*db, identityOf(Administrator), StatementOrigin::Sent);
    scope.ShowOwnRows(sql);
    EXPECT_EQ(count(), "2");
}

// A row another session holds locked refuses the request's changes, naming its holder, and
// only while the request runs, whatever name the statement gives its table; a lock whose
// table or key column is no plain name makes no guard rather than run its name as SQL.
TEST_F(NetworkStatementScopeTest, ALockedRowRefusesChangesUntilTheRequestEnds)
{
    const QString update = QStringLiteral("UPDATE ITEMS SET NAME = 'changed' WHERE ID = %1");
    const auto run = [&](const QString& sql) {
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.ExecuteStatement(false);
        return query.LastError;
    };
    {
        NetworkStatementScope scope(*db, identityOf(User), StatementOrigin::Sent);
        ASSERT_TRUE(scope.OnSqlite());
        scope.GuardLockedRows({{"items", "ID", "7", "anna"}, {"OTHER_TABLE", "ID", "9", "bob"}});
        EXPECT_TRUE(run(update.arg(7)).contains("Record 7 of items is locked by user anna"));
        for (const char* sql : {"DELETE FROM ITEMS WHERE ID = 7", "UPDATE 'ITEMS' SET NAME = 'x' WHERE ID = 7",
                                "DELETE FROM 'items' WHERE rowid IN (SELECT rowid FROM ITEMS WHERE ID = 7)",
                                "WITH K AS (SELECT 7 AS ID) UPDATE main.[Items] SET NAME = 'x' WHERE ID IN (SELECT ID "
                                "FROM K)",
                                "INSERT INTO ITEMS (ID, CODE, NAME) VALUES (7, 'dup', 'dup')"}) {
            SCOPED_TRACE(sql);
            EXPECT_TRUE(run(QString::fromLatin1(sql)).contains("Record 7 of items is locked by user anna"));
        }
        EXPECT_EQ(run(update.arg(8)), "");
        EXPECT_EQ(run(update.arg(9)), "");
    }
    EXPECT_EQ(run(update.arg(7)), "");
    TZQuery changed(db);
    changed.SQL = QStringList{QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE NAME = 'changed'")};
    changed.Activate(true);
    EXPECT_EQ(changed.Field(0).asString(), "3");
    EXPECT_TRUE(LockedTableGuard("ITEMS\" WHEN 1 BEGIN DELETE FROM ITEMS; END --", "ID").isEmpty());
    EXPECT_TRUE(LockedTableGuard("ITEMS", "ID) OR (1").isEmpty());
}

// The locked rows are guarded for a statement that may change rows: anything but a read,
// and a read whose text names a writing word anywhere (a WITH before its write, SELECT
// INTO); a text in quotes is no word.
TEST(StatementChangesRows, AnythingButAPlainReadMayChangeRows)
{
    const struct {
        const char* sql;
        bool changes;
    } cases[] = {
        {"SELECT * FROM ITEMS", false},
        {"  select name from items where id = 7", false},
        {"WITH K AS (SELECT 7 AS ID) SELECT * FROM ITEMS WHERE ID IN (SELECT ID FROM K)", false},
        {"SELECT 'DELETE FROM ITEMS' FROM ITEMS", false},
        {"", false},
        {"UPDATE ITEMS SET NAME = 'x'", true},
        {"/* first */ delete from items", true},
        {"REPLACE INTO ITEMS (ID) VALUES (7)", true},
        {"PRAGMA user_version = 3", true},
        {"WITH K AS (SELECT 7 AS ID) DELETE FROM ITEMS WHERE ID IN (SELECT ID FROM K)", true},
        {"WITH K AS (SELECT 7 AS ID) UPDATE ITEMS SET NAME = 'x' WHERE ID IN (SELECT ID FROM K)", true},
        {"with k as (select 7 as id) insert into items (id) select id from k", true},
        {"SELECT * INTO COPIED FROM ITEMS", true},
        {"WITH K AS (SELECT 1) SELECT * FROM [DELETE]", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatementChangesRows(QString::fromLatin1(c.sql)), c.changes) << c.sql;
}

}  // namespace
}  // namespace zentra::test
