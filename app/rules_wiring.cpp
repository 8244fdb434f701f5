/*
 * Passes the engine to the rule commands' registration, then registers the rules' server side.
 */
#include "app/rules_wiring.h"

#include "workflow/rules/rules_commands.h"
#include "workflow/rules/rules_server.h"

namespace zentra {

void RegisterRulesWiring(ScriptEngine& engine)
{
    RegisterRulesCommands(engine);
    RegisterRulesServer();
}

}  // namespace zentra
