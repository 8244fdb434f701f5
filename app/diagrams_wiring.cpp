/*
 * Registers the diagram events, then gives the diagram built-ins two hooks: one makes a metric
 * dashboard for a session, the other points an existing page at a task. The hooks capture nothing,
 * so they keep no session or runtime alive.
 */
#include "app/diagrams_wiring.h"

#include "planning/diagrams/diagram_builtins.h"
#include "planning/diagrams/project_events.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "reports/metrics/metric_dashboard.h"

namespace zentra {

void RegisterDiagramsWiring(FormRuntime& forms)
{
    diagrams::RegisterDiagramEvents();
    // The Scheduler Browser's dashboard page: the metrics of the current task's record.
    diagrams::DiagramHooks hooks;
    hooks.projectDashboard = [](TZThread& session, QWidget* parent) -> QWidget* {
        return new MetricDashboard(ServerAgentMetricRequest(session), session, parent);
    };
    hooks.configureProjectDashboard = [](QWidget* page, const QString& taskKey) {
        // The page arrives as a plain QWidget, so null or another kind of widget is left alone.
        if (auto* dashboard = dynamic_cast<MetricDashboard*>(page)) {
            try {
                dashboard->Configure({QStringLiteral("ENTITY_MODE"), QString(), QString(), QStringLiteral("OV_STEP"),
                                      taskKey, QString()});
            } catch (const Exception& e) {
                // An Exception ends here as a trace line and does not reach the hook's caller.
                LogTrace(QStringLiteral("The project dashboard: ") + e.message());
            }
        }
    };
    diagrams::RegisterDiagramBuiltins(forms, std::move(hooks));
}

}  // namespace zentra
