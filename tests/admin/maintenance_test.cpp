// An upgrade holds the application object in maintenance: the maintenance ends on every
// way out of the job, a failing one included, and leaves an outer job's standing. (The
// longer wait of its call is the thread's own time-out scope, tested with the scheduler's
// load, which uses it too.)

#include "admin/maintenance_scope.h"
#include "application/appl.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zentra {
namespace {

TEST(Maintenance, EndsOnEveryWayOutAndKeepsAnOuterOne)
{
    TDAppl appl;
    try {
        const MaintenanceScope upgrade(appl);
        EXPECT_TRUE(appl.Maintenance.load());
        throw std::runtime_error("the upgrade failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(appl.Maintenance.load()) << "a failed upgrade left the server refusing every request";

    {
        const MaintenanceScope outer(appl);
        {
            const MaintenanceScope inner(appl);
        }
        EXPECT_TRUE(appl.Maintenance.load()) << "an inner job ended the outer one's maintenance";
    }
    EXPECT_FALSE(appl.Maintenance.load());
}

}  // namespace
}  // namespace zentra
