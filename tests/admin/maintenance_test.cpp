// An upgrade holds the application object in maintenance, and its call waits longer for
// its reply: the maintenance ends on every way out of the job, a failing one included,
// and leaves an outer job's standing; the longer wait is the calling thread's alone and
// ends with its scope.

#include "admin/maintenance_scope.h"
#include "core/appl.h"
#include "remote/appl_remote.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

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

TEST(LongCall, OnlyTheCallingThreadWaitsLongerAndOnlyWhileItsScopeLives)
{
    TDAppl appl;
    TApplRemote remote(appl, {});
    remote.FetchTimeoutSeconds = 30;
    int otherThread = 0;
    {
        const LongCallScope upgrade(10);
        EXPECT_EQ(remote.CallTimeoutSeconds(), 300);
        std::thread other([&] { otherThread = remote.CallTimeoutSeconds(); });
        other.join();
        {
            const LongCallScope read(2);
            EXPECT_EQ(remote.CallTimeoutSeconds(), 600);
        }
        EXPECT_EQ(remote.CallTimeoutSeconds(), 300);
    }
    EXPECT_EQ(otherThread, 30) << "another request of the process waited as long as the upgrade";
    EXPECT_EQ(remote.CallTimeoutSeconds(), 30);
}

}  // namespace
}  // namespace zentra
