#include "app/admin_wiring.h"

#include "admin/schema_requests.h"

namespace zentra {

void RegisterAdministration(TDAppl& appl)
{
    Q_UNUSED(appl);
    RegisterSchemaRequests();
}

}  // namespace zentra
