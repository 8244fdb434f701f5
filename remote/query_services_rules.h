#pragma once
// What a statement that arrives through the network may do. Running a logged-in user's
// SQL stays a feature; these rules keep it from reaching beyond the database's rows:
//   - no files: ATTACH and DETACH, VACUUM (its INTO writes a copy anywhere), extension
//     loading, and on SQL Server the statements and functions that reach the server's
//     files, other servers or its configuration;
//   - no schema internals: only the pragmas that read a table's shape, no triggers (their
//     bodies would later run with somebody else's rights), no virtual tables;
//   - one statement per request;
//   - the password columns of OV_USER are read only by the login service: a statement
//     that names one is refused, and read through "*" they come back empty;
//   - rows change by the table's rule for who wrote the statement (system_tables.h): a
//     statement a non-administrator sent writes only the tables of the allow list (the
//     application's data and the platform tables clients write), every other platform
//     table changing through its server action; the code a request starts (an agent's
//     activation, the table events of a save) never writes the tables of code, rights
//     and configuration for him;
//   - reads follow the table's read rule (system_tables.h), judged on the tables SQLite
//     reads, never on a name the statement chose (a common table expression, an alias): the
//     agents' code and live variables are read by developers and administrators, the mail
//     and chats a user's statement names show him his own rows only (own_rows_views.h),
//     and the mail accounts, the outgoing queue and the documents' content are read
//     through the server's actions; the tables that describe other tables (dbstat, the
//     running statements, the temporary schema) and EXPLAIN are administrators'; no user
//     makes temporary objects, which would outlive his request on a pooled connection;
//   - notes, contacts, performance sheets and chats are written in their author's name
//     (record_authors.h); a row a conflict removes (REPLACE) is judged as removed;
//   - a row another session holds locked (its record lock) is changed by no statement of
//     another session, an administrator's included (locked_row_triggers.h; SQLite only);
//   - the audit table of data updates is written by the server alone: the code a request
//     starts adds rows, no statement a user sends writes it, and no row changes;
//   - the schema (CREATE, DROP, ALTER) changes only by administrators and developers, and
//     a developer changes the shape of only the tables whose rows he may write.
// On SQLite the rules are also enforced by an authorizer as each statement is prepared;
// on other databases they hold by the statement text the server lets through, and the
// database login of the server should hold only the rights it needs.

#include "remote/locked_row_triggers.h"
#include "remote/record_authors.h"
#include "remote/request_identity.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace zentra {

class TZThread;
namespace db {
class SqliteDriver;
}

// Who wrote the statements a rule judges.
enum class StatementOrigin {
    Sent,  // the user: a statement of the query services, the tables a form save names
    Run,   // the application's code a request set going, and the server acting for it
};

// Why the statement may not run for this user; empty when it may. `sqlite`: the
// authorizer will check what the text cannot show.
QString NetworkStatementRefusal(const QString& sql, const TSessionIdentity& user, bool sqlite,
                                StatementOrigin origin = StatementOrigin::Sent);

// The answer of the SQLite authorizer for one action (sqlite3_set_authorizer's codes).
// `database` and `source` are SQLite's: the database of the table read ("main", "temp")
// and the innermost trigger or view that reads it (none for the statement's own text).
int AuthorizeNetworkAction(const TSessionIdentity& user, StatementOrigin origin, int action, const char* arg1,
                           const char* arg2, const char* database = nullptr, const char* source = nullptr);

// Whether `sql` may change rows: it is no plain SELECT (or WITH ... SELECT).
bool StatementChangesRows(const QString& sql);

// What the user is told when a statement or a form of his would write `table`, which he
// may not write.
QString WriteRefusal(const QString& table);

// Whether a result column carries a password and is sent empty.
bool IsHiddenColumn(const QString& fieldName);

// While it lives, statements prepared on the session's SQLite connection are checked by
// the authorizer, and the rows written carry the user as their author; on other databases
// it does nothing.
class NetworkStatementScope {
public:
    NetworkStatementScope(TZThread& session, const TSessionIdentity& user, StatementOrigin origin);
    ~NetworkStatementScope();
    NetworkStatementScope(const NetworkStatementScope&) = delete;
    NetworkStatementScope& operator=(const NetworkStatementScope&) = delete;

    bool OnSqlite() const { return m_sqlite != nullptr; }
    // Before a statement the user sent runs: each table of own rows it names shows him his
    // own rows until the scope ends.
    void ShowOwnRows(const QString& sql);
    // Before a statement the user sent runs: each row of `locked` refuses to change, until
    // the next call or the scope's end.
    void GuardLockedRows(const std::vector<LockedRow>& locked);
    // Why the authorizer denied a statement since the last call, in words the user may
    // read; empty when it denied none.
    QString TakeDenial();

private:
    db::SqliteDriver* m_sqlite = nullptr;  // the session's, when it is SQLite
    TSessionIdentity m_user;               // whose rows the views show
    std::shared_ptr<QString> m_denial = std::make_shared<QString>();
    // While the server makes or drops its own views, under the user's authorizer.
    std::shared_ptr<bool> m_serverOwn = std::make_shared<bool>(false);
    // The tables the server shadows with a view of the user's own rows, upper-cased.
    std::shared_ptr<QStringList> m_ownRowsViews = std::make_shared<QStringList>();
    // The views of his rows behind them, whose reads the authorizer lets through.
    std::shared_ptr<QStringList> m_rowsViews = std::make_shared<QStringList>();
    QStringList m_guardedTables;  // the guards this scope made
    std::optional<LockedRowsScope> m_lockedRows;
    QString m_recursiveTriggersBefore;
    std::unique_ptr<RequestAuthorScope> m_author;
};

}  // namespace zentra
