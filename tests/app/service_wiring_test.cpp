// The composition root: the real wiring fills every required service of the application
// object, and a start that misses one is stopped with its name.

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/config/parameters.h"
#include "core/config/translations.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/schema/schema_model.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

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
    appl.Services.FreeAgents = nullptr;
    EXPECT_EQ(MissingServicesMessage(appl),
              "the start cannot go on: no implementation is registered for the required service FreeAgents");
    appl.Services.LookUp = nullptr;
    EXPECT_EQ(MissingServicesMessage(appl),
              "the start cannot go on: no implementation is registered for the required services LookUp, FreeAgents");
}

// Table events reach the posting engine and the tables' scripts through the dispatcher
// each installed application holds: the program binds it on the applications there are
// when it wires itself and on each one added later, and unbinds it before its engine goes.
TEST_F(ServiceWiring, EveryInstalledApplicationHandsItsTableEventsToTheProgram)
{
    TDAppl appl;
    TZServer* before = appl.AddServer(QStringLiteral("FIRST"));
    TSessionPool sessions(appl);
    TSTable table;
    table.name = QStringLiteral("CUST");
    TZThread session;
    session.Application = before;
    EXPECT_FALSE(NotifyTableEvent(nullptr, table_event::BeforePost, &table, &session));
    {
        const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
        TZServer* after = appl.AddServer(QStringLiteral("SECOND"));
        for (TZServer* application : {before, after}) {
            session.Application = application;
            // Not hosted here and no platform table: the dispatcher lets the write go on.
            EXPECT_TRUE(NotifyTableEvent(nullptr, table_event::BeforePost, &table, &session))
                << application->Name.toStdString();
        }
    }
    session.Application = before;
    EXPECT_FALSE(NotifyTableEvent(nullptr, table_event::BeforePost, &table, &session));
}

// The scheduler's tick runs on its own thread and works on the application's agents: the
// end of the session must wait for a running tick before it frees them.
TEST_F(ServiceWiring, TheSessionEndWaitsForTheRunningSchedulerTickBeforeFreeingTheAgents)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    TZServer& application = *appl.AddServer(QStringLiteral("DEMO"));
    application.ServerContext = std::make_unique<TZThread>();
    application.ServerContext->Application = &application;
    appl.Services.StartFixedAgent(application, {5, QStringLiteral("OV_SCHEDULER"), {}, false});

    std::mutex lock;
    QStringList events;
    auto record = [&](const QString& event) {
        std::lock_guard<std::mutex> guard(lock);
        events << event;
    };
    using FreeAgentsSlot = std::function<void(TZServer&)>;
    const FreeAgentsSlot realFree = static_cast<const FreeAgentsSlot&>(appl.Services.FreeAgents);
    appl.Services.FreeAgents = [&](TZServer& freed) {
        const QString name = freed.State<AgentDirectory>().SchedulerAgent->Name;
        realFree(freed);
        record(QStringLiteral("freed ") + name);
    };
    std::promise<void> entered;
    std::once_flag once;
    RegisterSchedulerRun([&](TActionCall& call) -> CommandReply {
        std::call_once(once, [&] { entered.set_value(); });
        // Long enough for the session end to run ahead when it does not wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        record(QStringLiteral("tick ended by ") + call.agent.Name);
        return nullptr;
    });
    appl.Services.StartSchedulerTimer(application);
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    appl.FreeSessionAgents(application);
    RegisterSchedulerRun(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(events.join(", ").toStdString(), "tick ended by OV_SCHEDULER, freed OV_SCHEDULER");
    EXPECT_EQ(application.State<AgentDirectory>().SchedulerAgent, nullptr);
}

// The session's end gives back what it held of the application through the slots the
// program fills: the parameters are dropped (the next login reads them again) and the
// session lets go of its translations, which another session sharing them keeps.
TEST_F(ServiceWiring, TheSessionEndLetsGoOfTheParametersAndTranslations)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    ASSERT_TRUE(appl.Services.CloseSchemaTables && appl.Services.FreeParameters && appl.Services.FreeTranslations
                && appl.Services.FreeHtmlPopup);
    TZServer& application = *appl.AddServer(QStringLiteral("DEMO"));
    application.Parameters.Set(std::make_shared<const TZParameters>());
    application.Schema = std::make_shared<TRdb>();
    TZThread session, other;
    session.Application = other.Application = &application;
    session.Translations = other.Translations = std::make_shared<TUMessagesHolder>();

    appl.Services.CloseSchemaTables(application);
    appl.Services.FreeTranslations(session);
    appl.Services.FreeParameters(application);
    EXPECT_EQ(application.Parameters.Get(), nullptr);
    EXPECT_EQ(session.Translations, nullptr);
    EXPECT_NE(other.Translations, nullptr);
    EXPECT_NE(application.Schema, nullptr);
}

// A planner whose scheduler was left on is running, as a planner, once the session started.
TEST_F(ServiceWiring, PlannersLeftOnAreRunningAfterTheStart)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    TZServer& application = *appl.AddServer(QStringLiteral("DEMO"));
    application.HostedHere = true;
    application.ServerContext = std::make_unique<TZThread>();
    application.ServerContext->Application = &application;
    appl.MainContext = application.ServerContext.get();
    appl.Services.SelectRows = [](TZThread&, const QStringList& sql) -> QList<ResultRow> {
        EXPECT_TRUE(sql.join(u' ').contains(QLatin1String("(PLANNER = '1') AND (STARTED = '1')")));
        return {{{"AG_NAME", "NIGHTLY"}, {"AGENTTYPE", "Expert"}}};
    };
    application.State<StoredAgentRows>().Read = [](TZThread&, const QString& fullName) -> std::optional<ResultRow> {
        if (fullName == u"NIGHTLY")
            return ResultRow{{"AGENTTYPE", "Expert"}};
        return std::nullopt;
    };
    appl.StartPlannerAgents(*application.ServerContext);
    const QList<TAgent*> running = application.State<AgentDirectory>().RunningAgents;
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0]->Name, "NIGHTLY");
    EXPECT_EQ(running[0]->GetTypeName(), "Planner");
    appl.FreeSessionAgents(application);
    appl.MainContext = nullptr;
}

}  // namespace
}  // namespace zentra
