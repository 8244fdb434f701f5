#include "app/activity_wiring.h"

#include "workflow/activity/activity_builtins.h"

namespace zentra {

void RegisterActivityWiring(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms)
{
    RegisterActivityBuiltins(appl, engine, forms);
}

}  // namespace zentra
