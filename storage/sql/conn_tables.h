#pragma once
// Tables that scripts open outside the session's schema: a writable table of a database
// connection the script opened itself (OpenDBConnection), and the handles of those
// connections. Failures of the openers reach the user as "A_USERS_MESSAGE" with the
// error text, and the log; the opener then gives an empty text.

#include <QString>

#include <exception>

namespace zentra {

class TZThread;

// The handle of a new connection (OpenDBConnection: one that fails to connect is logged
// and still handed out; using it later fails).
QString OpenDBConnectionHandle(const QString& connectionString);
// Forgets the connection's handle. The connection closes once no table opened on it
// through OpenConnTable is still open.
void CloseDBConnection(const QString& handle);

// Whether `name` may name a table: a plain name, dotted parts for another database or
// owner ("SALES.DBO.ORDERS"), or one name in brackets ("[Order Details]").
bool IsCheckedTableName(const QString& name);

// The handle of a writable table dataset (db::Dataset) on the connection of that
// handle, open on the table; empty on failure.
QString OpenConnTable(const QString& connectionHandle, const QString& tableName, TZThread* context);
// Closes and frees a table from OpenConnTable; other handles do nothing.
void CloseConnTable(const QString& handle, TZThread* context);

}  // namespace zentra
