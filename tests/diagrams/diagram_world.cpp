/*
 * Builds the application first, then its tables and the diagrams' events, which the destructor
 * unregisters again; data() gives the diagrams a session whose server actions run through send().
 */
#include "tests/diagrams/diagram_world.h"

#include "planning/diagrams/diagram_tables.h"
#include "planning/diagrams/project_events.h"
#include "scheduling/scheduling_tables.h"

namespace zentra::diagrams::test {

DiagramWorld::DiagramWorld()
{
    world = std::make_unique<zentra::test::WorkflowWorld>(dir.path(), true);
    const WorkflowTableTarget target = world->tableTarget();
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
    // The lambda keeps this pointer, so the returned data must not outlive it.
    data.serverAction = [this](const QString& action, const QStringList& values) { return send(action, values); };
    return data;
}

}  // namespace zentra::diagrams::test
