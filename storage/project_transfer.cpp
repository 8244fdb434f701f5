/*
 * Gives the resource services kept in the session's application state, or default-made ones
 * without an application.
 */
#include "storage/project_transfer.h"

#include "core/zserver.h"
#include "core/zthread.h"

namespace zentra {

ProjectResourceServices ProjectResourceServicesOf(const TZThread& session)
{
    return session.Application ? session.Application->State<ProjectResourceServices>() : ProjectResourceServices();
}

}  // namespace zentra
