// Every planning, device and tool-window command a script may call is there in the real
// start-up: it reaches its window, or it says which window it opens and which part of the
// program it waits for.

#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "app/waiting_commands_wiring.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "platform/base/exception.h"
#include "script/engine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace zentra {
namespace {

TEST(DeviceCommands, EachCommandReachesItsWindowOrSaysWhatItWaitsFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    ScriptEngine* engine = AgentEngine();
    ASSERT_TRUE(engine);
    // The group's commands as scripts name them.
    const QStringList group = {
        "OpenJobExecutor",     "OpenJobExecutorPos",     "OpenJobScheduler",
        "OpenAPScheduler",     "LoadActivitiesExecutor", "OpenProjectDraw",
        "ReloadProject",       "OpenTopoDraw",           "ReloadTopo",
        "OpenCategoryDraw",    "OpenCoordDraw",          "OpenOrganogramme",
        "OpenJobTrackingForm", "OpenJobTracking",        "CloseJobTracking",
        "SetScheduler",        "SchedShowRelatedItems",  "SchedShowAllItems",
        "sched_calculate",     "LoadMSProjects",         "AssignTasksFromScheduler",
        "hbtapi_proc",         "TapiProgFileAdd",        "OpenCameraForm",
        "SetCameraProp",       "PictureViewer",          "OpenDatabaseManager",
        "OpenFileTransfer",    "ExecuteQuery",
    };
    const std::vector<WaitingCommand>& waiting = WaitingCommands();
    for (const QString& name : group) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(engine->commands().contains(name) || engine->functions().contains(name));
        RunState() = ScriptRunState{};
        QString raised;
        try {
            engine->RunCommandText(QStringLiteral("call %1(\"1\")").arg(name), nullptr, nullptr);
        } catch (const Exception& fault) {
            raised = fault.message();
        }
        const QString said = raised.isEmpty() ? RunState().LastError : raised;
        // Never the engine's bare placeholder; while waiting, the command's own words (a
        // part that has taken the command over may answer otherwise).
        EXPECT_FALSE(said.contains(QStringLiteral("is not wired into this engine"))) << said.toStdString();
        const auto entry = std::find_if(waiting.begin(), waiting.end(), [&](const auto& w) { return w.name == name; });
        if (said.contains(QStringLiteral("waits for"))) {
            EXPECT_TRUE(entry != waiting.end() && said.contains(WaitingMessage(*entry))) << said.toStdString();
        }
    }
}

// The camera window's pairs are set up while it is open; a script that runs otherwise is
// told so rather than setting nothing.
TEST(DeviceCommands, SetCameraPropWithoutAnOpenCameraWindowSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    QString said;
    try {
        AgentEngine()->RunCommandText(QStringLiteral("call SetCameraProp(1, \"COLOR\", \"red,green\")"), nullptr,
                                      nullptr);
    } catch (const Exception& fault) {
        said = fault.message();
    }
    EXPECT_EQ(said, QStringLiteral("SetCameraProp sets up the camera window OpenCameraForm shows; none is open"));
}

}  // namespace
}  // namespace zentra
