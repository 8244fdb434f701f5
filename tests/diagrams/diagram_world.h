#pragma once
// A SQLite application with the process, scheduling and diagram tables and the diagrams'
// server actions on its server agent, and the diagrams' way to it as a client's would be
// (statements on the session, actions handed to the server agent).

#include "planning/diagrams/diagram_data.h"
#include "tests/agents/workflow_world.h"

#include <QTemporaryDir>

#include <memory>

namespace zentra::diagrams::test {

class DiagramWorld {
public:
    DiagramWorld();
    ~DiagramWorld();

    QStringList send(const QString& action, const QStringList& values) { return world->serverAction(action, values); }
    QString value(const QString& sql, const QStringList& values = {}) { return world->value(sql, values); }
    void execute(const QString& sql, const QStringList& values = {}) { world->execute(sql, values); }
    DiagramData data();
    QString resources() const { return world->host.folder; }

    QTemporaryDir dir;
    std::unique_ptr<zentra::test::WorkflowWorld> world;
};

}  // namespace zentra::diagrams::test
