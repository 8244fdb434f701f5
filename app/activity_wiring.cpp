#include "app/activity_wiring.h"

#include "application/appl.h"
#include "workflow/activity/activity_builtins.h"
#include "workflow/workflow_ports.h"

namespace zentra {

void RegisterActivityWiring(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms)
{
    RegisterActivityBuiltins(appl.State<WorkflowPorts>(), engine, forms);
}

}  // namespace zentra
