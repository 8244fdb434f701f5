/*
 * Runs the registration of one family after another on the same engine; a family whose call is
 * absent from this list is not registered by the shared entry point.
 */
#include "builtins/forms/form_command_families.h"

#include "builtins/forms/window_utilities.h"

namespace zentra {

void RegisterFormCommandFamilies(ScriptEngine& engine)
{
    RegisterFormFunctions(engine);
    RegisterFormCommands(engine);
    RegisterControlCommands(engine);
    RegisterMessageCommands(engine);
    RegisterProgressCommands(engine);
    RegisterDrawingCommands(engine);
    RegisterDataGroupCommands(engine);
    RegisterListBuiltins(engine);
    RegisterListEditCommands(engine);
    RegisterWindowUtilities(engine);
}

}  // namespace zentra
