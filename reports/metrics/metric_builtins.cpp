/*
 * Registers the metric form elements and one script command, which picks between a summary window
 * and a dashboard window by whether its first argument is empty.
 */
#include "reports/metrics/metric_builtins.h"

#include "core/context/gui_mode.h"
#include "forms/form_runtime.h"
#include "reports/metrics/metric_dashboard.h"
#include "reports/metrics/metric_elements.h"
#include "reports/metrics/metric_summary.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/call_session.h"
#include "script/engine.h"

namespace zentra {

void RegisterMetricWindows(FormRuntime& runtime)
{
    using namespace builtin_kinds;
    RegisterMetricElements(runtime);
    runtime.Engine().commands().add(QStringLiteral("OpenMetrics"), UpTo(Takes(), Text, 11), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        if (!IsGuiMode())
            return;
        QStringList values;
        // Argument 0 is the name, so the values start at 1 and stop at 10, the last of the eleven
        // texts the signature admits. A call with three arguments passes on two values.
        for (int i = 1; i < call.count && i <= 10; ++i)
            values << call.args.at(i);
        if (!call.args.at(0).isEmpty()) {
            OpenMetricSummaryWindow(call.engine, session, call.args.at(0), values);
            return;
        }
        OpenMetricsWindow(ServerAgentMetricRequest(session), session, values);
    });
}

}  // namespace zentra
