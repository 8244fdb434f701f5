#include "app/admin_wiring.h"

#include "admin/admin_commands.h"
#include "admin/schema_requests.h"

namespace zentra {

void RegisterAdministration(ScriptEngine& engine)
{
    RegisterSchemaRequests();
    RegisterAdminCommands(engine);
}

}  // namespace zentra
