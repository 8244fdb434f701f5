#include "admin/maintenance_scope.h"

#include "application/appl.h"

namespace zentra {

MaintenanceScope::MaintenanceScope(TDAppl& appl) : m_appl(appl), m_previous(appl.Maintenance.exchange(true)) {}

MaintenanceScope::~MaintenanceScope()
{
    // A scope inside another (an upgrade run from a longer job) leaves the outer one's
    // maintenance standing.
    m_appl.Maintenance.store(m_previous);
}

}  // namespace zentra
