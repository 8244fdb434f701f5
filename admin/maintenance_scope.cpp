#include "admin/maintenance_scope.h"

#include "core/context/process_context.h"

namespace zentra {

MaintenanceScope::MaintenanceScope(ProcessContext& process)
    : m_process(process), m_previous(process.Maintenance.exchange(true))
{}

MaintenanceScope::~MaintenanceScope()
{
    // A scope inside another (an upgrade run from a longer job) leaves the outer one's
    // maintenance standing.
    m_process.Maintenance.store(m_previous);
}

}  // namespace zentra
