#include "builtins/register_builtins.h"

#include "script/engine.h"

namespace zentra {

void RegisterOfflineBuiltins(ScriptEngine& engine);

void RegisterLibraryBuiltins(ScriptEngine& engine)
{
    // Each family adds its own line here.
    Q_UNUSED(engine);
    RegisterOfflineBuiltins(engine);
}

}  // namespace zentra
