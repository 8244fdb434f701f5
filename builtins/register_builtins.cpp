#include "builtins/register_builtins.h"

#include "script/engine.h"

namespace zentra {

void RegisterLibraryBuiltins(ScriptEngine& engine)
{
    // Each family adds its own line here.
    Q_UNUSED(engine);
}

}  // namespace zentra
