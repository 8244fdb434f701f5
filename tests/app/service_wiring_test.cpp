// The composition root: the real wiring fills every required service of the application
// object, and a start that misses one is stopped with its name.

#include "app/start_application.h"
#include "core/appl.h"
#include "core/session_pool.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

class ServiceWiring : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
    }
    QTemporaryDir dir;
};

TEST_F(ServiceWiring, TheRealStartUpRegistersEveryRequiredService)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    EXPECT_TRUE(appl.Services.MissingRequired().isEmpty()) << appl.Services.MissingRequired().join(", ").toStdString();
    EXPECT_TRUE(MissingServicesMessage(appl).isEmpty());
    EXPECT_GT(appl.Services.RequiredNames().size(), 20);
}

TEST_F(ServiceWiring, AStartWithoutARequiredServiceNamesEachOneMissing)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    appl.Services.FreeAgent = nullptr;
    EXPECT_EQ(MissingServicesMessage(appl),
              "the start cannot go on: no implementation is registered for the required service FreeAgent");
    appl.Services.LookUp = nullptr;
    EXPECT_EQ(MissingServicesMessage(appl),
              "the start cannot go on: no implementation is registered for the required services LookUp, FreeAgent");
}

}  // namespace
}  // namespace zentra
