/*
 * Decides what an SQL statement from the network may do, in two layers. NetworkStatementRefusal
 * checks the statement's tokens and returns a message, or an empty string to let it pass. On
 * SQLite, NetworkStatementScope also installs AuthorizeNetworkAction as the connection's
 * authorizer, which judges the tables and columns the statement really resolves to. Other
 * databases have the text check alone, so it applies stricter rules to the user table there. The
 * name sets hold one fixed letter case, and lookups convert to it first.
 */
#include "agents/query_services_rules.h"

#include "core/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/sql_lexer.h"
#include "platform/db/sqlite_driver.h"

#include <QSet>

#include <sqlite3.h>

namespace zentra {

namespace {

const QString kUserTable = QStringLiteral("OV_USER");
const QString kPasswordColumn = QStringLiteral("UPASSWORD");

// The columns of OV_USER whose values are rights or identity.
const QSet<QString>& rightsColumns()
{
    // Entries must be upper case, because the column name is converted with toUpper before the
    // lookup.
    static const QSet<QString> columns = {
        QStringLiteral("OV_USER"),        QStringLiteral("UNAME"),
        QStringLiteral("NUNAME"),         kPasswordColumn,
        QStringLiteral("ISADMIN"),        QStringLiteral("ISDEVELOPER"),
        QStringLiteral("GLIBRARIAN"),     QStringLiteral("GEN_CAL"),
        QStringLiteral("GEN_CAL_VIEWER"), QStringLiteral("ACTPLANOWNER"),
        QStringLiteral("UMENU"),          QStringLiteral("CEO_DASHBOARD"),
        QStringLiteral("B2B_INTERFACE"),  QStringLiteral("COMPANY_BSC"),
    };
    return columns;
}

// Statements that act on files, logins or the server itself rather than on rows.
const QSet<QString>& refusedFirstWords()
{
    // Compared with the first word of the statement only, so a column named KILL further on does
    // not match.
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
    // Refused at any position and also when bracketed or double-quoted, unlike the first words
    // above.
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

// SQLite passes null for arguments an action does not have; null matches no name.
bool named(const char* text, const QString& name)
{
    return text && QString::fromUtf8(text).compare(name, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString NetworkStatementRefusal(const QString& sql, bool administrator, bool sqlite)
{
    const std::vector<db::SqlToken> tokens = db::lexSql(sql);
    QString first;
    bool namesUserTable = false, star = false, setOperator = false, ended = false;
    for (const db::SqlToken& token : tokens) {
        if (token.kind == db::SqlToken::Space)
            continue;
        // Blanks after the semicolon are fine, but any other token is not: "SELECT 1; SELECT 2" is
        // refused at the second SELECT.
        if (ended)
            return QStringLiteral("Only one statement may be sent at a time");
        if (token.kind == db::SqlToken::Symbol) {
            const QStringView symbol = token.text(sql);
            ended = symbol == u";";
            // Any star symbol counts, a multiplication too, since the tokens alone do not tell the
            // two apart.
            star = star || symbol == u"*";
            continue;
        }
        if (token.kind != db::SqlToken::Word && token.kind != db::SqlToken::Bracketed
            && token.kind != db::SqlToken::DoubleText)
            continue;
        const QString name = db::nameOf(sql, token).toUpper();
        // Symbols are passed over before this point, so "(SELECT 1)" still has SELECT as its first
        // word.
        if (first.isEmpty() && token.kind == db::SqlToken::Word)
            first = name;
        // Applies to administrators and to SQLite as well, whatever table the name belongs to.
        if (name == kPasswordColumn)
            return QStringLiteral("The password column is not readable or writable by statements");
        if (refusedNames().contains(name) || name.startsWith(u"XP_"))
            return QStringLiteral("\"%1\" is not allowed in a statement from the network").arg(name);
        // Only noted here, because the star of "SELECT * FROM OV_USER" comes before the table
        // name; the verdict has to wait until all tokens are read.
        namesUserTable = namesUserTable || name == kUserTable;
        setOperator = setOperator || name == u"UNION" || name == u"INTERSECT" || name == u"EXCEPT" || name == u"MINUS";
    }
    if (refusedFirstWords().contains(first) || (first == u"PRAGMA" && !sqlite))
        return QStringLiteral("%1 statements are not allowed from the network").arg(first);
    if (sqlite)
        return {};  // the authorizer sees the columns and tables the text hides
    // Elsewhere the text is all there is: the user table is read by its named columns
    // only, so its password cannot come back under another name, and written only by an
    // administrator.
    if (namesUserTable && (star || setOperator))
        return QStringLiteral("OV_USER is read by named columns only, without set operators");
    if (namesUserTable && !administrator && first != u"SELECT" && first != u"WITH")
        return QStringLiteral("OV_USER changes through the administrator's actions only");
    return {};
}

// SQLite calls this while it compiles a statement, and the meaning of the two arguments depends on
// the action. SQLITE_DENY makes the whole statement fail; SQLITE_IGNORE on a read puts NULL in
// place of the column.
int AuthorizeNetworkAction(bool administrator, int action, const char* arg1, const char* arg2)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    // A trigger stays in the database and would run later as part of other statements, so creating
    // and dropping one is denied to administrators too.
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE: return SQLITE_DENY;
    case SQLITE_PRAGMA:
        return arg1 && readingPragmas().contains(QString::fromUtf8(arg1).toLower()) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        // For a function call the name comes in the second argument.
        return named(arg2, QStringLiteral("load_extension")) || named(arg2, QStringLiteral("fts3_tokenizer"))
                   ? SQLITE_DENY
                   : SQLITE_OK;
    // Ignoring instead of denying keeps "SELECT * FROM OV_USER" working, with NULL in the password
    // column.
    case SQLITE_READ: return named(arg1, kUserTable) && named(arg2, kPasswordColumn) ? SQLITE_IGNORE : SQLITE_OK;
    // Asked per changed column, with the table first and the column second. Nobody may set the
    // password this way, and the rights columns need an administrator; other columns of the user
    // table stay open to everyone.
    case SQLITE_UPDATE:
        if (!named(arg1, kUserTable))
            return SQLITE_OK;
        if (named(arg2, kPasswordColumn))
            return SQLITE_DENY;
        return !administrator && arg2 && rightsColumns().contains(QString::fromUtf8(arg2).toUpper()) ? SQLITE_DENY
                                                                                                     : SQLITE_OK;
    // These actions name no single column, so rights columns could not be checked one by one as
    // for an update; the whole user table is therefore closed to non-administrators.
    case SQLITE_INSERT:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
    case SQLITE_ALTER_TABLE:
        // ALTER TABLE names its table in the second argument.
        return !administrator && (named(arg1, kUserTable) || (action == SQLITE_ALTER_TABLE && named(arg2, kUserTable)))
                   ? SQLITE_DENY
                   : SQLITE_OK;
    default: return SQLITE_OK;
    }
}

// Goes by the field name alone, so a column of this name in any table counts as hidden.
bool IsHiddenColumn(const QString& fieldName)
{
    return fieldName.compare(kPasswordColumn, Qt::CaseInsensitive) == 0;
}

// Keep the object alive while the statement is compiled and run. Without a connected SQLite
// session it returns before m_sqlite is assigned, and no authorizer is installed.
NetworkStatementScope::NetworkStatementScope(TZThread& session, bool administrator)
{
    if (!session.Connection || !session.Connection->isConnected())
        return;
    auto* sqlite = dynamic_cast<db::SqliteDriver*>(&session.Connection->driver());
    if (!sqlite)
        return;
    // The flag is captured by value because the callback outlives this constructor. The last two
    // arguments, the database and the trigger or view, play no part.
    sqlite->setAuthorizer([administrator](int action, const char* arg1, const char* arg2, const char*, const char*) {
        return AuthorizeNetworkAction(administrator, action, arg1, arg2);
    });
    m_sqlite = sqlite;
}

NetworkStatementScope::~NetworkStatementScope()
{
    // Sets an empty authorizer, not the one that was there before, so scopes on one connection
    // should not be nested. The driver must still exist at this point.
    if (m_sqlite)
        m_sqlite->setAuthorizer({});
}

}  // namespace zentra
