#pragma once
// How the diagram windows reach the database and the server from a client: statements in
// client mode (on the hosting instance the session's own connection, elsewhere the server
// under the request's statement rules), values bound in order, and the server agent's
// actions. One seam, so the windows run the same against a local or a remote application.

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {
class TZQuery;
class TZThread;
}  // namespace zentra

namespace zentra::diagrams {

struct DiagramData {
    TZThread* session = nullptr;
    // Runs the query; `row` sees each row with the query positioned on it.
    std::function<void(const QString& sql, const QStringList& values, const std::function<void(TZQuery&)>& row)> rows;
    std::function<void(const QString& sql, const QStringList& values)> execute;
    // An action of the server agent; the reply's texts after its message number.
    std::function<QStringList(const QString& action, const QStringList& values)> serverAction;

    // The first column of the first row as text; empty for none.
    QString value(const QString& sql, const QStringList& values = {}) const;
    // A day as the session's dialect writes a date literal.
    QString dateLiteral(double day) const;
};

DiagramData SessionDiagramData(TZThread& session);

}  // namespace zentra::diagrams
