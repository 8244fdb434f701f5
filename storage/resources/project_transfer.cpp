/*
 * Looks up the resource services on the session's application; a null Application gives a
 * default-constructed, empty set.
 */
#include "storage/resources/project_transfer.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"

namespace zentra {

ProjectResourceServices ProjectResourceServicesOf(const TZThread& session)
{
    return session.Application ? session.Application->State<ProjectResourceServices>() : ProjectResourceServices();
}

}  // namespace zentra
