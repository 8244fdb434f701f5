// The shop floor's events of a clerk without rights, sent from his own client to the demo
// hosted by the real program on 127.0.0.1, exactly as his screen would send them but
// naming the administrator as the one who finishes. He finishes the items of his own
// calendar, in his own name whatever the request says; the press's items, the
// production's shift and what lies beside his items stay as the host had them.

#include "application/appl.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "scheduling/scheduler_client.h"
#include "scheduling/scheduler_protocol.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_login.h"

#include <gtest/gtest.h>

namespace zentra::sched {
namespace {

const QString kAdminPassword = QStringLiteral("Shop-Floor-Admin-Pw");
const QString kClerkPassword = QStringLiteral("shop-floor-clerk-pw");

class ShopFloorClerk : public zentra::test::DemoHostFixture {
protected:
    ShopFloorClerk() : DemoHostFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        const QString clerk = hostValue("SELECT OV_USER FROM OV_USER WHERE UNAME = 'clerk'");
        ASSERT_FALSE(clerk.isEmpty());
        for (const QString& sql : {
                 // His own calendar's group, and the day the users' calendars share.
                 "INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE, RTYPE, RECID) VALUES (990, 'clerk', "
                 "'OV_USER', "
                     + clerk + ")",
                 QStringLiteral("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SSTATUS) VALUES "
                                "(990, 0, 0, 'WORKING')"),
                 // The production's morning, started, with an item at work on the press.
                 QStringLiteral("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SSTATUS) VALUES "
                                "(991, 901, 901, 'WORKING')"),
                 QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP_SCHED, OV_STEP, OV_RESOURCE_GROUP, STAT, QUANT0, "
                                "FINISHED) VALUES (991, 901, 901, 'WORKING', 100, 0)"),
                 // His own item, of the turning step.
                 QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP_SCHED, OV_STEP, OV_RESOURCE_GROUP, STAT, QUANT0, "
                                "FINISHED) VALUES (992, 902, 990, 'WORKING', 50, 0)"),
             })
            hostExecute(sql);
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    // His event as his screen builds it, in the name of `user`.
    QStringList send(TZThread& context, const QString& user, const QString& category, const QString& event,
                     const QString& day, const QString& item, const QString& group, const QString& step)
    {
        return SendSchedulerEvent(
            context,
            ActivityEventArguments(
                context.SessionKey, user,
                {category, event, 46371, 0.5, day, "WORKING", {item, "", "", group}, {}, 0, step, "", "", "0"}));
    }
};

TEST_F(ShopFloorClerk, TheClerkFinishesOnlyHisOwnItemsAndInHisOwnName)
{
    TDAppl appl;
    TSessionPool sessions(appl);
    AgentServicesPtr agents;
    TZThread& context =
        zentra::test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), "clerk", kClerkPassword);
    ASSERT_EQ(appl.Login.Result, 1);

    const struct {
        const char* what;
        QString category, event, day, item, group, step;
    } refused[] = {
        {"the press's item, on the production's day", kStepEvent, "finish_step", "991", "991", "901", "901"},
        {"the press's item, on the users' day", kStepEvent, "finish_step", "990", "991", "901", "901"},
        {"the press's item, interrupted", kStepEvent, "interrupt_step", "990", "991", "", ""},
        {"his item, logged on the production's day", kStepEvent, "finish_step", "991", "992", "990", "902"},
        {"his item, finishing another step", kStepEvent, "finish_step", "990", "992", "990", "901"},
        {"his item, in the press's group", kStepEvent, "start_step", "990", "992", "901", ""},
        {"the production's shift, ended", kShiftEvent, "stop_shift_work", "991", "", "", ""},
        {"the users' day, ended", kShiftEvent, "stop_shift_work", "990", "", "", ""},
    };
    for (const auto& attempt : refused) {
        SCOPED_TRACE(attempt.what);
        const QStringList reply = send(context, "admin", attempt.category, attempt.event, attempt.day, attempt.item,
                                       attempt.group, attempt.step);
        EXPECT_EQ(reply.value(0), "error") << reply.join('|').toStdString();
    }
    EXPECT_EQ(hostValue("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = 991"), "WORKING");
    EXPECT_EQ(hostValue("SELECT FINISHED FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = 991"), "0");
    EXPECT_EQ(hostValue("SELECT UNAME FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = 991"), "");
    EXPECT_EQ(hostValue("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = 992"), "WORKING");
    EXPECT_EQ(hostValue("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = 991"), "WORKING");
    EXPECT_EQ(hostValue("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = 990"), "WORKING");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_AE_EVENT"), "0");

    // His own item he finishes, and the host records him, not the name he gave.
    EXPECT_EQ(send(context, "admin", kStepEvent, "finish_step", "990", "992", "990", "902"),
              (QStringList{"ok", "FINISHED"}));
    EXPECT_EQ(hostValue("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = 992"), "FINISHED");
    EXPECT_EQ(hostValue("SELECT UNAME FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = 992"), "clerk");
    appl.EndSession();
}

}  // namespace
}  // namespace zentra::sched
