#pragma once
// Statements a client's tools run on a session in client mode: on the hosting instance
// through the session's own connection, elsewhere through the server under its rules for
// a request's statements; values bound in order (":NAME" marks). One routine each, so every
// tool that reads or writes this way binds and runs alike.

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class TZQuery;
class TZThread;

// Opens the statement and hands `row` the query positioned on each of its rows in turn; a
// statement that does not open gives no rows.
void ForEachClientRow(TZThread& session, const QString& sql, const QStringList& values,
                      const std::function<void(TZQuery& query)>& row);
// Runs one statement; raises when it fails.
void ExecuteClientStatement(TZThread& session, const QString& sql, const QStringList& values);

}  // namespace zentra
