#include "remote/query_services_rules.h"

#include "core/context/zthread.h"
#include "core/users/password_columns.h"
#include "platform/db/connection.h"
#include "platform/db/sql_lexer.h"
#include "platform/db/sqlite_driver.h"
#include "remote/own_rows_views.h"
#include "remote/record_authors.h"
#include "remote/request_identity.h"
#include "remote/server_object_names.h"
#include "remote/system_tables.h"

#include <QSet>

#include <utility>

#include <sqlite3.h>

namespace zentra {

namespace {

const QString kUserTable = QStringLiteral("OV_USER");
const QString kAuditRefusal = QStringLiteral("The data update log is written by the server alone");

bool mayChangeSchema(const TSessionIdentity& user)
{
    return user.isAdmin || user.isDeveloper;
}

// Statements that act on files, logins or the server itself rather than on rows.
const QSet<QString>& refusedFirstWords()
{
    static const QSet<QString> words = {
        QStringLiteral("ATTACH"),      QStringLiteral("DETACH"),  QStringLiteral("VACUUM"), QStringLiteral("EXEC"),
        QStringLiteral("EXECUTE"),     QStringLiteral("GRANT"),   QStringLiteral("REVOKE"), QStringLiteral("DENY"),
        QStringLiteral("BACKUP"),      QStringLiteral("RESTORE"), QStringLiteral("DBCC"),   QStringLiteral("SHUTDOWN"),
        QStringLiteral("RECONFIGURE"), QStringLiteral("KILL"),    QStringLiteral("USE"),
    };
    return words;
}

// Names that reach other servers or files from inside a statement.
const QSet<QString>& refusedNames()
{
    static const QSet<QString> names = {
        QStringLiteral("OPENROWSET"), QStringLiteral("OPENDATASOURCE"), QStringLiteral("OPENQUERY"),
        QStringLiteral("OPENXML"),    QStringLiteral("LOAD_EXTENSION"), QStringLiteral("UTL_FILE"),
        QStringLiteral("UTL_HTTP"),   QStringLiteral("DBMS_SQL"),       QStringLiteral("TRIGGER"),
    };
    return names;
}

// Pragmas that only read the shape of a table.
const QSet<QString>& readingPragmas()
{
    static const QSet<QString> names = {
        QStringLiteral("table_info"), QStringLiteral("table_xinfo"), QStringLiteral("index_list"),
        QStringLiteral("index_info"), QStringLiteral("index_xinfo"), QStringLiteral("foreign_key_list"),
    };
    return names;
}

// Statements that change the schema.
const QSet<QString>& schemaFirstWords()
{
    static const QSet<QString> words = {
        QStringLiteral("CREATE"),   QStringLiteral("DROP"),    QStringLiteral("ALTER"),
        QStringLiteral("TRUNCATE"), QStringLiteral("REINDEX"), QStringLiteral("ANALYZE"),
    };
    return words;
}

// Words that make a statement write rows, wherever they stand (a SELECT ... INTO makes a
// table on SQL Server, a WITH may end in an INSERT).
const QSet<QString>& writingWords()
{
    static const QSet<QString> words = {
        QStringLiteral("INSERT"),  QStringLiteral("UPDATE"), QStringLiteral("DELETE"),   QStringLiteral("MERGE"),
        QStringLiteral("REPLACE"), QStringLiteral("INTO"),   QStringLiteral("TRUNCATE"),
    };
    return words;
}

bool named(const char* text, const QString& name)
{
    return text && QString::fromUtf8(text).compare(name, Qt::CaseInsensitive) == 0;
}

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// Whether a non-administrator's rows of `table` may change, by who wrote the statement.
bool mayWriteRows(StatementOrigin origin, const QString& table)
{
    return origin == StatementOrigin::Sent ? MayClientWrite(table) : !IsCodeRightsOrConfigurationTable(table);
}

bool isSchemaTable(const QString& table)
{
    return table.compare(QStringLiteral("sqlite_master"), Qt::CaseInsensitive) == 0
           || table.compare(QStringLiteral("sqlite_temp_master"), Qt::CaseInsensitive) == 0
           || table.compare(QStringLiteral("sqlite_schema"), Qt::CaseInsensitive) == 0
           || table.compare(QStringLiteral("sqlite_temp_schema"), Qt::CaseInsensitive) == 0;
}

// The authorizer's answer to a row change of `table`: the audit table takes inserts only;
// a non-administrator changes the rows his statements' origin allows, a developer also the
// code he builds (MayDeveloperWrite). SQLite reports its own changes of the schema table
// inside other statements (a schema change, the table-valued pragmas that read a table's
// shape); no statement writes it directly (writable_schema is refused), so the action that
// set them off is what is judged.
int rowChange(const TSessionIdentity& user, StatementOrigin origin, int action, const QString& table)
{
    if (IsAuditTable(table))
        return origin == StatementOrigin::Run && action == SQLITE_INSERT ? SQLITE_OK : SQLITE_DENY;
    if (user.isAdmin || isSchemaTable(table) || (user.isDeveloper && MayDeveloperWrite(table)))
        return SQLITE_OK;
    return mayWriteRows(origin, table) ? SQLITE_OK : SQLITE_DENY;
}

// A schema change of `table` by a developer: only of a table whose rows he may write.
int shapeChange(const TSessionIdentity& user, StatementOrigin origin, const QString& table)
{
    if (!mayChangeSchema(user))
        return SQLITE_DENY;
    if (user.isAdmin || table.isEmpty())
        return SQLITE_OK;
    return !IsAuditTable(table) && mayWriteRows(origin, table) ? SQLITE_OK : SQLITE_DENY;
}

// A read. The tables that describe other tables (their pages, the statements running, the
// temporary objects) are administrators'. Temporary objects are the server's alone (users
// make none); what the server's checks on the connection read (a chat's owner, a locked
// row's key) serves the check alone; every other read of a statement the user sent goes by
// the table's rule. The source SQLite reports is trusted only when it is one of the
// server's own names: a statement's common table expression is reported there too.
int judgedRead(const TSessionIdentity& user, StatementOrigin origin, const char* table, const char* column,
               const char* database, const char* source)
{
    if (named(table, kUserTable) && IsPasswordColumn(text(column)))
        return SQLITE_IGNORE;
    if (user.isAdmin)
        return SQLITE_OK;
    if (DescribesOtherTables(text(table)))
        return SQLITE_DENY;
    if (origin == StatementOrigin::Run || named(database, QStringLiteral("temp")))
        return SQLITE_OK;
    if (source && IsServerCheckName(text(source)))
        return SQLITE_OK;
    if (!MayReadColumn(text(table), text(column), user.isAdmin, user.isDeveloper))
        return SQLITE_IGNORE;
    return MayReadWhole(text(table), user.isAdmin, user.isDeveloper) ? SQLITE_OK : SQLITE_DENY;
}

// The names a statement's text holds, upper-cased, the first word first.
QStringList namesOf(const QString& sql)
{
    QStringList names;
    for (const db::SqlToken& token : db::lexSql(sql))
        if (token.kind == db::SqlToken::Word || token.kind == db::SqlToken::Bracketed
            || token.kind == db::SqlToken::DoubleText)
            names << db::nameOf(sql, token).toUpper();
    return names;
}

// Runs the server's own statement on the user's connection, past his authorizer.
bool runServerOwn(sqlite3* db, bool& serverOwn, const QString& sql)
{
    serverOwn = true;
    const bool ran = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    serverOwn = false;
    return ran;
}

// The first column of what the server's own query reads, past the user's authorizer.
QStringList serverOwnColumn(sqlite3* db, bool& serverOwn, const char* sql)
{
    QStringList values;
    serverOwn = true;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK)
        while (sqlite3_step(query) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
    serverOwn = false;
    return values;
}

QString tableReadRefusal(const QString& table)
{
    return QStringLiteral("%1 is read through its own actions on the server").arg(table);
}

// What the user is told of an action the authorizer denied.
QString denialReason(int action, const QString& table, const QString& column)
{
    switch (action) {
    case SQLITE_READ: return tableReadRefusal(table);
    case SQLITE_UPDATE:
        if (table.compare(kUserTable, Qt::CaseInsensitive) == 0 && IsPasswordColumn(column))
            return QStringLiteral("The password columns are not readable or writable by statements");
        [[fallthrough]];
    case SQLITE_INSERT:
    case SQLITE_DELETE: return IsAuditTable(table) ? kAuditRefusal : WriteRefusal(table);
    default: return QStringLiteral("The statement reaches beyond the rows a user may change");
    }
}

}  // namespace

QString NetworkStatementRefusal(const QString& sql, const TSessionIdentity& user, bool sqlite, StatementOrigin origin)
{
    const std::vector<db::SqlToken> tokens = db::lexSql(sql);
    QString first, systemTable, unreadTable;
    bool namesUserTable = false, namesAuditTable = false, star = false, setOperator = false, writes = false,
         executes = false, replaces = false, ended = false;
    for (const db::SqlToken& token : tokens) {
        if (token.kind == db::SqlToken::Space)
            continue;
        if (ended)
            return QStringLiteral("Only one statement may be sent at a time");
        if (token.kind == db::SqlToken::Symbol) {
            const QStringView symbol = token.text(sql);
            ended = symbol == u";";
            star = star || symbol == u"*";
            continue;
        }
        if (token.kind != db::SqlToken::Word && token.kind != db::SqlToken::Bracketed
            && token.kind != db::SqlToken::DoubleText)
            continue;
        const QString name = db::nameOf(sql, token).toUpper();
        if (first.isEmpty() && token.kind == db::SqlToken::Word)
            first = name;
        if (IsPasswordColumn(name))
            return QStringLiteral("The password columns are not readable or writable by statements");
        if (refusedNames().contains(name) || name.startsWith(u"XP_"))
            return QStringLiteral("\"%1\" is not allowed in a statement from the network").arg(name);
        namesUserTable = namesUserTable || name == kUserTable;
        namesAuditTable = namesAuditTable || IsAuditTable(name);
        if (systemTable.isEmpty() && IsPlatformTable(name) && !IsAuditTable(name) && !mayWriteRows(origin, name))
            systemTable = name;
        if (unreadTable.isEmpty() && origin == StatementOrigin::Sent
            && !MayReadWhole(name, user.isAdmin, user.isDeveloper))
            unreadTable = name;
        writes = writes || (token.kind == db::SqlToken::Word && writingWords().contains(name));
        executes = executes || (token.kind == db::SqlToken::Word && (name == u"EXEC" || name == u"EXECUTE"));
        replaces = replaces || (token.kind == db::SqlToken::Word && name == u"REPLACE");
        setOperator = setOperator || name == u"UNION" || name == u"INTERSECT" || name == u"EXCEPT" || name == u"MINUS";
    }
    if (refusedFirstWords().contains(first) || (first == u"PRAGMA" && !sqlite))
        return QStringLiteral("%1 statements are not allowed from the network").arg(first);
    // A plan names the server's own objects on the connection, whose names must stay unknown.
    if (first == u"EXPLAIN" && !user.isAdmin)
        return QStringLiteral("EXPLAIN statements are for administrators");
    if (schemaFirstWords().contains(first) && !mayChangeSchema(user))
        return QStringLiteral("Only administrators and developers change the schema");
    const bool changesRows = writes || (first != u"SELECT" && first != u"WITH");
    // An INSERT OR REPLACE would remove the row it conflicts with.
    if (namesAuditTable && changesRows && (origin == StatementOrigin::Sent || first != u"INSERT" || replaces))
        return origin == StatementOrigin::Sent ? kAuditRefusal
                                               : QStringLiteral("The data update log only takes new rows");
    if (sqlite)
        return {};  // the authorizer sees the columns and tables the text hides
    // Elsewhere no view shows a user his own rows: a table he may not read whole is read
    // through the server's actions only.
    if (!unreadTable.isEmpty())
        return tableReadRefusal(unreadTable);
    // Elsewhere the text is all there is. SQL Server runs a procedure from inside another
    // statement (INSERT ... EXEC) and a second statement without a semicolon (SELECT ...
    // EXEC ...), so a procedure call is refused wherever it stands.
    if (executes)
        return QStringLiteral("EXEC statements are not allowed from the network");
    // The user table is read by its named columns only, so its passwords cannot come back
    // under another name. The platform's tables and the audit table are written as the
    // authorizer would allow; the text cannot tell a table from a column of the same name,
    // so a writing statement that names a table the user may not write is refused.
    if (namesUserTable && (star || setOperator))
        return QStringLiteral("OV_USER is read by named columns only, without set operators");
    if (!systemTable.isEmpty() && changesRows && !user.isAdmin)
        return WriteRefusal(systemTable);
    return {};
}

int AuthorizeNetworkAction(const TSessionIdentity& user, StatementOrigin origin, int action, const char* arg1,
                           const char* arg2, const char* database, const char* source)
{
    switch (action) {
    // Temporary objects outlive the request on a pooled connection: one a user's statement
    // made would shadow a table in the next user's statements. The code an administrator's
    // request starts may use them.
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_VIEW: return user.isAdmin && origin == StatementOrigin::Run ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE: return SQLITE_DENY;
    case SQLITE_PRAGMA:
        return arg1 && readingPragmas().contains(QString::fromUtf8(arg1).toLower()) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        return named(arg2, QStringLiteral("load_extension")) || named(arg2, QStringLiteral("fts3_tokenizer"))
                   ? SQLITE_DENY
                   : SQLITE_OK;
    case SQLITE_READ: return judgedRead(user, origin, arg1, arg2, database, source);
    case SQLITE_UPDATE:
        if (named(arg1, kUserTable) && IsPasswordColumn(text(arg2)))
            return SQLITE_DENY;
        return rowChange(user, origin, action, text(arg1));
    case SQLITE_INSERT:
    case SQLITE_DELETE: return rowChange(user, origin, action, text(arg1));
    // Each schema action names its table: a table's own first, an index's and ALTER
    // TABLE's second (an index's first is the index's name, ALTER's the database's).
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_ANALYZE: return shapeChange(user, origin, text(arg1));
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_ALTER_TABLE: return shapeChange(user, origin, text(arg2));
    // A view named like a table with a read rule would be taken for that table.
    case SQLITE_CREATE_VIEW:
        return !user.isAdmin && TableReadRule(text(arg1)) != ReadRule::Everyone ? SQLITE_DENY
                                                                                : shapeChange(user, origin, QString());
    case SQLITE_DROP_VIEW:
    case SQLITE_REINDEX: return shapeChange(user, origin, QString());
    default: return SQLITE_OK;
    }
}

bool StatementChangesRows(const QString& sql)
{
    const QStringList names = namesOf(sql);
    if (names.isEmpty())
        return false;
    if (names.front() != u"SELECT" && names.front() != u"WITH")
        return true;
    for (const QString& name : names)
        if (writingWords().contains(name))
            return true;
    return false;
}

QString WriteRefusal(const QString& table)
{
    return QStringLiteral("%1 is not written by statements or forms: it changes through its own actions on the server")
        .arg(table);
}

bool IsHiddenColumn(const QString& fieldName)
{
    return IsPasswordColumn(fieldName);
}

NetworkStatementScope::NetworkStatementScope(TZThread& session, const TSessionIdentity& user, StatementOrigin origin)
    : m_user(user)
{
    m_author = std::make_unique<RequestAuthorScope>(user, origin == StatementOrigin::Sent);
    if (!session.Connection || !session.Connection->isConnected())
        return;
    auto* sqlite = dynamic_cast<db::SqliteDriver*>(&session.Connection->driver());
    if (!sqlite)
        return;
    InstallRecordAuthorChecks(sqlite->handle());
    InstallLockedRowFunction(sqlite->handle());
    // A row a conflict removes (REPLACE, INSERT OR REPLACE, UPDATE OR REPLACE) fires the
    // delete triggers only with recursive triggers on: the checks of the rows' authors and
    // the guards of locked rows then judge it as the removal it is.
    sqlite3* db = sqlite->handle();
    m_recursiveTriggersBefore = serverOwnColumn(db, *m_serverOwn, "PRAGMA recursive_triggers").value(0);
    runServerOwn(db, *m_serverOwn, QStringLiteral("PRAGMA recursive_triggers = 1"));
    sqlite->setAuthorizer([user, origin, denial = m_denial, serverOwn = m_serverOwn, views = m_ownRowsViews,
                           rowsViews = m_rowsViews](int action, const char* arg1, const char* arg2,
                                                    const char* database, const char* source) {
        if (*serverOwn)
            return SQLITE_OK;
        // What the server's view of the user's own rows reads, by its name no statement knows.
        if (action == SQLITE_READ && source && rowsViews->contains(text(source), Qt::CaseInsensitive)
            && !(named(arg1, kUserTable) && IsPasswordColumn(text(arg2))))
            return SQLITE_OK;
        // Rows counted without a column (COUNT(*)) under a name the statement wrote
        // without its database: where the server shadows that name, they are the
        // view's rows, whose tables were judged as the view read them.
        if (action == SQLITE_READ && !database && (!arg2 || !*arg2) && views->contains(text(arg1).toUpper()))
            return SQLITE_OK;
        const int answer = AuthorizeNetworkAction(user, origin, action, arg1, arg2, database, source);
        if (answer == SQLITE_DENY && denial->isEmpty())
            *denial = denialReason(action, text(arg1), text(arg2));
        return answer;
    });
    m_sqlite = sqlite;
}

void NetworkStatementScope::ShowOwnRows(const QString& sql)
{
    if (!m_sqlite || m_user.isAdmin)
        return;
    // A read only: a view takes no writes, and a write of these tables is refused by its
    // own rule.
    const std::vector<db::SqlToken> tokens = db::lexSql(sql);
    for (const db::SqlToken& token : tokens) {
        if (token.kind == db::SqlToken::Word) {
            const QString first = db::nameOf(sql, token).toUpper();
            if (first != u"SELECT" && first != u"WITH")
                return;
            break;
        }
    }
    for (const db::SqlToken& token : tokens) {
        if (token.kind != db::SqlToken::Word && token.kind != db::SqlToken::Bracketed
            && token.kind != db::SqlToken::DoubleText)
            continue;
        const QString table = db::nameOf(sql, token).toUpper();
        if (TableReadRule(table) != ReadRule::OwnRows || m_ownRowsViews->contains(table))
            continue;
        // Named afresh for each request, so that no statement can know it.
        const QString rowsView = QStringLiteral("zentra_rows_") + RandomNamePart() + u'_' + table;
        const QStringList views = OwnRowsViewStatements(table, m_user, rowsView);
        if (views.isEmpty())
            continue;  // a user without a key has no rows: the table stays refused
        // A view left by a request that ended without its scope's end would show another's rows.
        runServerOwn(m_sqlite->handle(), *m_serverOwn, QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(table));
        bool made = true;
        for (const QString& view : views)
            made = made && runServerOwn(m_sqlite->handle(), *m_serverOwn, view);
        *m_rowsViews << rowsView;
        if (made)
            *m_ownRowsViews << table;
    }
}

void NetworkStatementScope::GuardLockedRows(const std::vector<LockedRow>& locked)
{
    if (!m_sqlite)
        return;
    m_lockedRows.reset();
    if (locked.empty())
        return;
    sqlite3* db = m_sqlite->handle();
    const QStringList triggers =
        serverOwnColumn(db, *m_serverOwn, "SELECT name FROM sqlite_temp_master WHERE type = 'trigger'");
    // One guard per table with live locks, kept on the connection: it lets every row through
    // once no request gives it locked rows.
    for (const LockedRow& row : locked) {
        const QString guard = LockedTableGuardName(row.table);
        if (m_guardedTables.contains(guard) || triggers.contains(guard + QStringLiteral("_delete")))
            continue;
        m_guardedTables << guard;
        for (const QString& statement : LockedTableGuard(row.table, row.keyField))
            runServerOwn(db, *m_serverOwn, statement);
    }
    m_lockedRows.emplace(locked);
}

QString NetworkStatementScope::TakeDenial()
{
    return std::exchange(*m_denial, QString());
}

NetworkStatementScope::~NetworkStatementScope()
{
    if (!m_sqlite)
        return;
    m_lockedRows.reset();
    *m_serverOwn = true;
    for (const QString& view : *m_ownRowsViews + *m_rowsViews)
        sqlite3_exec(m_sqlite->handle(), QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(view).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
    // A scope inside another's could not read the setting: the outer one restores it.
    if (!m_recursiveTriggersBefore.isEmpty())
        sqlite3_exec(m_sqlite->handle(),
                     QStringLiteral("PRAGMA recursive_triggers = %1")
                         .arg(m_recursiveTriggersBefore == u"1" ? 1 : 0)
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr);
    m_sqlite->setAuthorizer({});
}

}  // namespace zentra
