#include "storage/project_transfer.h"

#include <mutex>

namespace zentra {

namespace {

std::mutex servicesMutex;

ProjectResourceServices& services()
{
    static ProjectResourceServices registered;
    return registered;
}

}  // namespace

void SetProjectResourceServices(ProjectResourceServices registered)
{
    std::lock_guard lock(servicesMutex);
    services() = std::move(registered);
}

ProjectResourceServices GetProjectResourceServices()
{
    std::lock_guard lock(servicesMutex);
    return services();
}

}  // namespace zentra
