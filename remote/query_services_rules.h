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
//   - the audit table of data updates takes new rows only;
//   - the schema (CREATE, DROP, ALTER) changes only by administrators and developers, and
//     a developer changes the shape of only the tables whose rows he may write.
// On SQLite the rules are also enforced by an authorizer as each statement is prepared;
// on other databases they hold by the statement text the server lets through, and the
// database login of the server should hold only the rights it needs.

#include <QString>

#include <memory>

namespace zentra {

class TZThread;
struct TSessionIdentity;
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
int AuthorizeNetworkAction(const TSessionIdentity& user, StatementOrigin origin, int action, const char* arg1,
                           const char* arg2);

// What the user is told when a statement or a form of his would write `table`, which he
// may not write.
QString WriteRefusal(const QString& table);

// Whether a result column carries a password and is sent empty.
bool IsHiddenColumn(const QString& fieldName);

// While it lives, statements prepared on the session's SQLite connection are checked by
// the authorizer; on other databases it does nothing.
class NetworkStatementScope {
public:
    NetworkStatementScope(TZThread& session, const TSessionIdentity& user, StatementOrigin origin);
    ~NetworkStatementScope();
    NetworkStatementScope(const NetworkStatementScope&) = delete;
    NetworkStatementScope& operator=(const NetworkStatementScope&) = delete;

    bool OnSqlite() const { return m_sqlite != nullptr; }
    // Why the authorizer denied a statement since the last call, in words the user may
    // read; empty when it denied none.
    QString TakeDenial();

private:
    db::SqliteDriver* m_sqlite = nullptr;  // the session's, when it is SQLite
    std::shared_ptr<QString> m_denial = std::make_shared<QString>();
};

}  // namespace zentra
