// The scheduler's events between two processes on 127.0.0.1: a hosting instance of the
// program with the demo, and this test as a planner's client. The demo's Production
// position loads with its shifts and groups, a step dropped on the press before the
// morning break stretches over it, and the shop floor starts and finishes it: the host's
// database holds the item, its logs and its performance sheet.

#include "app/agent_services.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/format/marked_number.h"
#include "scheduling/schedule_span.h"
#include "scheduling/scheduler_client.h"
#include "scheduling/scheduler_protocol.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_client.h"

#include <QDate>

#include <gtest/gtest.h>

namespace zentra::sched {
namespace {

const QString kPassword = QStringLiteral("Scheduler-Events-Pw");

class SchedulingProcesses : public zentra::test::DemoHostFixture {
protected:
    SchedulingProcesses() : DemoHostFixture(kPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(startHost());
    }
};

TEST_F(SchedulingProcesses, APlannerSchedulesAStepAndTheShopFloorFinishesItOnTheHost)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
    RegisterStartUpSession(appl, sessions);
    TZThread& context = zentra::test::AddRemoteDemoApplication(appl, port, root.filePath("client"), "admin");
    context.Password = kPassword;
    appl.LoginUser(true, context);
    ASSERT_EQ(appl.Login.Result, 1);
    const QString key = context.SessionKey;
    const double tuesday = daynum::fromDate(QDate(2026, 12, 15));

    const QStringList plan =
        SendSchedulerEvent(context, LoadSchedulerArguments(key, "admin", {kModeSched, tuesday, 7, "Production"}));
    ASSERT_GE(plan.size(), 13) << plan.join('|').toStdString();
    EXPECT_EQ(plan.mid(0, 2), (QStringList{"2", "901"}));
    EXPECT_EQ(plan[4], "1");                                     // the morning's fixed break
    EXPECT_EQ(MarkedTextToFloat(plan[6]), 30);                   // of 30 minutes
    EXPECT_EQ(plan.mid(13, 3), (QStringList{"1", "901", "4"}));  // press, lathe, team, admin
    EXPECT_EQ(plan.mid(16, 6), (QStringList{"0", "Press P-1", "901", "901", "0", "0"}));

    // 100 brackets at 50 an hour from 09:00 cross the 10:00 break: two and a half hours.
    ScheduleJob job;
    job.step = "901";
    job.quantity = 100;
    job.ratePerHour = 50;
    job.start = tuesday + 9.0 / 24;
    job.group = "901";
    job.stepQuantity = 200;
    job.caption = "Brackets";
    job.quantityMode = "1";
    job.breaks = BreakListText({{10.0 / 24, 10.5 / 24}});
    const QStringList scheduled = SendSchedulerEvent(context, ScheduleArguments(key, "admin", job));
    ASSERT_EQ(scheduled.size(), 8) << scheduled.join('|').toStdString();
    EXPECT_NEAR(MarkedTextToFloat(scheduled[1]) * 24, 2.5, 1e-9);
    EXPECT_NEAR(MarkedTextToFloat(scheduled[4]), 50, 1e-9);
    EXPECT_EQ(scheduled[7], "100 / Brackets");
    const QString item = scheduled[5];
    EXPECT_EQ(hostValue("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "901");

    // The executor's load makes the morning's shift day, then the day and the item run.
    const QStringList exec = SendSchedulerEvent(
        context, LoadSchedulerArguments(key, "admin", {kModeExec, tuesday, 1, "Production", "Morning", 1}));
    ASSERT_GE(exec.size(), 11);
    const QString shiftDay = exec[exec.size() - 11];
    EXPECT_EQ(exec[exec.size() - 7], "NONSTARTED");
    const auto event = [&](const QString& category, const QString& name, double hour, const QString& state,
                           double quantity = 0) {
        return SendSchedulerEvent(context, ActivityEventArguments(key, "admin",
                                                                  {category,
                                                                   name,
                                                                   tuesday,
                                                                   hour / 24,
                                                                   shiftDay,
                                                                   state,
                                                                   {item, "", "", "901"},
                                                                   {},
                                                                   quantity,
                                                                   "901",
                                                                   "",
                                                                   "",
                                                                   "1"}));
    };
    EXPECT_EQ(event(kShiftEvent, "start_shift_work", 6, "NONSTARTED"), QStringList{"WORKING"});
    EXPECT_EQ(event(kStepEvent, "start_step", 9, "WORKING"), (QStringList{"ok", "WORKING"}));
    EXPECT_EQ(event(kStepEvent, "finish_step", 11.5, "WORKING", 100), (QStringList{"ok", "FINISHED"}));

    EXPECT_EQ(hostValue("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "FINISHED");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_STEP_LOG WHERE OV_STEP_SCHED = " + item), "1");
    EXPECT_EQ(hostValue("SELECT QUANT_FIN FROM OV_STEP WHERE OV_STEP = 901"), "100");
    EXPECT_EQ(hostValue("SELECT REAL_RATE FROM OV_STEP_SCHED_PERF WHERE OV_STEP_SCHED = " + item), "40");

    // A refused event comes back as the error with its reason.
    const QStringList refused = SendSchedulerEvent(
        context, LoadSchedulerArguments(key, "admin", {kModeSched, tuesday, 7, "Production' OR '1'='1"}));
    EXPECT_EQ(refused.value(0), "error");
    EXPECT_TRUE(refused.value(1).contains("There is no position")) << refused.join('|').toStdString();
    appl.EndSession();
}

}  // namespace
}  // namespace zentra::sched
