/*
 * Passes the caller's engine on to the coordinator's command registration, keeping nothing.
 */
#include "app/coordinator_wiring.h"

#include "workflow/coordinator/coordinator_commands.h"

namespace zentra {

void RegisterCoordinatorWiring(ScriptEngine& engine)
{
    coordinator::RegisterCoordinatorCommands(engine);
}

}  // namespace zentra
