#pragma once
// A session's database connection as the data layer uses it: nested transactions on
// the session context, statements run without looking at their result, and the script
// built-ins that reach databases other than the session's own.

#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

namespace db {
class Connection;
}

class TZThread;

// Only the outermost begin and the matching commit or rollback reach the database;
// the level lives in the session context. Traced when the application parameter
// "OV_DEBUGTRACETRANS" is "TRUE"; a null session traces an error line and changes
// nothing.
void SessionBeginTrans(TZThread* session);
void SessionCommitTrans(TZThread* session);
void SessionRollbackTrans(TZThread* session);

// Runs the statement on the session's connection; every failure is swallowed.
void ExecSQLNoRows(const QString& sql, TZThread* session);

// A database connection a script opened (OpenDBConnection), named "DBCONN" followed by
// the decimal value of its own reference. Connecting that fails is logged and the
// connection is still returned, unconnected.
struct TDBConnection {
    QString Name;
    std::unique_ptr<db::Connection> Connection;
    TDBConnection();
    ~TDBConnection();
};
std::unique_ptr<TDBConnection> OpenDBConnection(const QString& connectionString);
// The connection's tables, system tables left out; raises when it is not connected.
QStringList GetDBConnTableNames(TDBConnection& connection);

}  // namespace zentra
