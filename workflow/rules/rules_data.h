#pragma once
// Where the rule tools read and write: the phrases, the experts and their rules are read
// and the phrases written by statements in the client mode of queries (on an instance that
// does not host the application they run on its server), and the rules go to the server
// agent as "insert_rule", one per rule, which checks who sends them. Tests give the same
// three functions over a database of their own.

#include "storage/query/service_queries.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {

class TZThread;

struct RulesData {
    // The rows of a statement, its values bound in order (":NAME" marks).
    std::function<QList<ServiceRow>(const QString& sql, const QStringList& values)> rows;
    // One statement run; raises when it fails.
    std::function<void(const QString& sql, const QStringList& values)> execute;
    // An action sent to the server agent, its answer as texts from the first item after the
    // message number (empty: no answer).
    std::function<QStringList(const QString& action, const QStringList& arguments)> serverAction;
    // The application's resources folder, where the generated source is kept.
    QString resourcesFolder;
};

// The functions above on a session of an application.
RulesData SessionRulesData(TZThread& session);

}  // namespace zentra
