#pragma once
// The statements the server agent's services run on the request's session: texts with
// their values bound in order (":NAME" marks), rows read back as texts by column name.
// A statement that cannot run raises; the server's log has the database's reason and the
// statement, the raised text names neither (it may reach another computer).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zentra {

class TZQuery;
class TZThread;

using ServiceRow = QHash<QString, QString>;  // column name (as the database gives it) -> value

// The current row of an open query, by column name.
ServiceRow CurrentServiceRow(TZQuery& query);

// The statements here are run by a query the session keeps per text, closed after each
// run: a look-up run row after row opens again on the fields it made before.
QList<ServiceRow> QueryRows(TZThread* session, const QString& sql, const QStringList& values = {});
// The first row; empty when there is none.
ServiceRow QueryFirstRow(TZThread* session, const QString& sql, const QStringList& values = {});
// The first row of the query's statement opened anew on the values; empty when there is
// none. For a caller that runs one statement many times: the query it keeps keeps its
// fields and its prepared statement between the runs.
ServiceRow FirstRowOf(TZQuery& query, const QStringList& values);
// The first column of the first row; empty when there is none.
QString QueryValue(TZThread* session, const QString& sql, const QStringList& values = {});
void ExecuteStatement(TZThread* session, const QString& sql, const QStringList& values = {});
// The key the database gave the row just inserted on this session.
QString LastInsertedKey(TZThread* session);

// The statement texts the session keeps a query for, and how many of those queries a
// read has now: between reads none is, or the next read of that text makes a query anew.
struct ServiceQueryUse {
    int kept = 0;
    int lent = 0;
};
ServiceQueryUse ServiceQueriesOf(TZThread* session);

}  // namespace zentra
