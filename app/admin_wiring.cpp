#include "app/admin_wiring.h"

#include "admin/admin_commands.h"
#include "admin/database_manager.h"
#include "admin/installation_wizard.h"
#include "admin/schema_requests.h"
#include "core/appl.h"

namespace zentra {

void RegisterAdministration(TDAppl& appl, ScriptEngine& engine)
{
    RegisterSchemaRequests();
    RegisterAdminCommands(engine);
    appl.Services.RunInstallationWizard = [&engine](TDAppl& installing, const QString& role) {
        RunInstallation(installing, role, [&engine](TZThread& session, const QString& option) {
            OpenDatabaseManager(session, SessionUpgradeServices(session, engine), option, {}, true);
        });
    };
}

}  // namespace zentra
