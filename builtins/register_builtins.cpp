#include "builtins/register_builtins.h"

#include "script/engine.h"

namespace zentra {

void RegisterUserBuiltins(ScriptEngine& engine);  // user_builtins.cpp

void RegisterLibraryBuiltins(ScriptEngine& engine)
{
    // Each family adds its own line here.
    Q_UNUSED(engine);
    RegisterUserBuiltins(engine);
}

}  // namespace zentra
