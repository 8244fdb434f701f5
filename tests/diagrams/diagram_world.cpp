#include "tests/diagrams/diagram_world.h"

#include "planning/diagrams/diagram_tables.h"
#include "planning/diagrams/project_events.h"
#include "scheduling/scheduling_tables.h"

namespace zentra::diagrams::test {

DiagramWorld::DiagramWorld()
{
    world = std::make_unique<zentra::test::WorkflowWorld>(dir.path(), true);
    const WorkflowTableTarget target{
        [&] {
            QStringList names;
            for (const auto& row : world->rows("SELECT name FROM sqlite_master WHERE type = 'table'"))
                names << row.value("NAME");
            return names;
        },
        [&](const QString& table) {
            QStringList names;
            for (const auto& row : world->rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
                names << row.value("NAME");
            return names;
        },
        [&](const QString& statement) { world->execute(statement); }};
    sched::EnsureSchedulingTables(target);
    EnsureDiagramTables(target);
    RegisterDiagramEvents();
}

DiagramWorld::~DiagramWorld()
{
    UnregisterDiagramEvents();
}

DiagramData DiagramWorld::data()
{
    DiagramData data = SessionDiagramData(*world->session);
    data.serverAction = [this](const QString& action, const QStringList& values) { return send(action, values); };
    return data;
}

}  // namespace zentra::diagrams::test
