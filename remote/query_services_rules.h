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
//   - the tables that hold code, rights or configuration (system_tables.h) change only by
//     an administrator; everybody else writes the application's data tables and goes
//     through the administrator-checked actions for the rest;
//   - the audit table of data updates takes new rows only;
//   - the schema (CREATE, DROP, ALTER) changes only by administrators and developers.
// On SQLite the rules are also enforced by an authorizer as each statement is prepared;
// on other databases they hold by the statement text the server lets through, and the
// database login of the server should hold only the rights it needs.

#include <QString>

namespace zentra {

class TZThread;
struct TSessionIdentity;
namespace db {
class SqliteDriver;
}

// Why the statement may not run for this user; empty when it may. `sqlite`: the
// authorizer will check what the text cannot show.
QString NetworkStatementRefusal(const QString& sql, const TSessionIdentity& user, bool sqlite);

// The answer of the SQLite authorizer for one action (sqlite3_set_authorizer's codes).
int AuthorizeNetworkAction(const TSessionIdentity& user, int action, const char* arg1, const char* arg2);

// Whether a result column carries a password and is sent empty.
bool IsHiddenColumn(const QString& fieldName);

// While it lives, statements prepared on the session's SQLite connection are checked by
// the authorizer; on other databases it does nothing.
class NetworkStatementScope {
public:
    NetworkStatementScope(TZThread& session, const TSessionIdentity& user);
    ~NetworkStatementScope();
    NetworkStatementScope(const NetworkStatementScope&) = delete;
    NetworkStatementScope& operator=(const NetworkStatementScope&) = delete;

    bool OnSqlite() const { return m_sqlite != nullptr; }

private:
    db::SqliteDriver* m_sqlite = nullptr;  // the session's, when it is SQLite
};

}  // namespace zentra
