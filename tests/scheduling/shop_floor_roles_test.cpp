// The shop floor's rights as a table over the roles a request comes with: the machining's
// shift and its lathe items are for a holder of the machining position, an administrator
// and the host's own call; a developer is a user like any other on the shop floor.

#include "tests/scheduling/scheduling_fixture.h"

#include "remote/request_identity.h"
#include "scheduling/scheduler_protocol.h"

namespace zentra::sched::test {
namespace {

const TSessionIdentity kAdministrator{"t1", "DEMO", "admin", "admin", true, false};
const TSessionIdentity kDeveloper{"t2", "DEMO", "dev", "dev", false, true};
const TSessionIdentity kHolder{"t3", "DEMO", "maria", "maria", false, false};
const TSessionIdentity kAnotherUser{"t4", "DEMO", "nikos", "nikos", false, false};

struct Role {
    const char* name;
    const TSessionIdentity* identity;  // none: the hosting instance's own call
    bool allowed;
};

const Role kRoles[] = {
    {"administrator", &kAdministrator, true},   {"developer", &kDeveloper, false},
    {"holder of the position", &kHolder, true}, {"another user", &kAnotherUser, false},
    {"hosting instance", nullptr, true},
};

class ShopFloorRoles : public SchedulingFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SchedulingFixture::SetUp());
        run("INSERT INTO OV_USER (UNAME, NUNAME) VALUES ('dev', 'dev')");
        run("INSERT INTO OV_USER (UNAME, NUNAME) VALUES ('nikos', 'nikos')");
        // maria holds the machining position (2), whose group is the lathe (11).
        run("INSERT INTO OV_ORGAN (KUSER, OV_POS) SELECT OV_USER, 2 FROM OV_USER WHERE UNAME = 'maria'");
        run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (8, 2, 30, "
            "CDATE('15/12/2026'), 'NONSTARTED')");
        item = addItem("60", "11", 0, 8, 120);
    }

    // The event as `role`'s request brings it, naming the administrator as its user.
    QStringList event(const Role& role, const QString& category, const QString& name, const QString& dayState,
                      const QStringList& listA = {}, const QString& shiftDay = "8")
    {
        RequestIdentityScope scope(role.identity, role.identity ? QStringLiteral("10.0.0.9") : QString());
        return send(ActivityEventArguments(
            world->session->SessionKey, "admin",
            {category, name, day(), 8.5 / 24, shiftDay, dayState, listA, {}, 0, "", "", "", "1"}));
    }

    // The whole event as `role`'s request brings it, naming the administrator as its user.
    QStringList sendAs(const Role& role, const ActivityEvent& event)
    {
        RequestIdentityScope scope(role.identity, role.identity ? QStringLiteral("10.0.0.9") : QString());
        return send(ActivityEventArguments(world->session->SessionKey, "admin", event));
    }
    // Another user's own calendar: his group (90) and the day the users' calendars share (9).
    void nikosCalendar()
    {
        run("INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE, RTYPE, RECID) SELECT 90, 'nikos', 'OV_USER', "
            "OV_USER FROM OV_USER WHERE UNAME = 'nikos'");
        run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (9, 0, 0, "
            "CDATE('15/12/2026'), 'NONSTARTED')");
    }

    QString item;
};

TEST_F(ShopFloorRoles, OnlyTheHolderTheAdministratorAndTheHostStartTheShiftAndItsItems)
{
    for (const Role& role : kRoles) {
        SCOPED_TRACE(role.name);
        run("UPDATE OV_POS_SHIFT_DAY SET SSTATUS = 'NONSTARTED' WHERE OV_POS_SHIFT_DAY = 8");
        run("UPDATE OV_STEP_SCHED SET STAT = 'NONSTARTED' WHERE OV_STEP_SCHED = " + item);

        const QStringList shift = event(role, kShiftEvent, "start_shift_work", "NONSTARTED");
        EXPECT_EQ(shift.value(0), role.allowed ? "WORKING" : "error") << shift.join('|').toStdString();
        EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = 8"),
                  role.allowed ? "WORKING" : "NONSTARTED");

        run("UPDATE OV_POS_SHIFT_DAY SET SSTATUS = 'WORKING' WHERE OV_POS_SHIFT_DAY = 8");
        const QStringList step = event(role, kStepEvent, "start_step", "WORKING", {item, "", "", "11"});
        EXPECT_EQ(step.value(0), role.allowed ? "ok" : "error") << step.join('|').toStdString();
        EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item),
                  role.allowed ? "WORKING" : "NONSTARTED");
    }
}

// The day and the item are checked each on its own: his own item on a day of a position
// he does not hold, and another's item on the day the users' calendars share, are refused.
TEST_F(ShopFloorRoles, AnItemOfHisOnAnotherPositionsDayOrAnothersItemOnHisDayIsRefused)
{
    run("INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE, RTYPE, RECID) SELECT 90, 'nikos', 'OV_USER', "
        "OV_USER FROM OV_USER WHERE UNAME = 'nikos'");
    run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (9, 0, 0, "
        "CDATE('15/12/2026'), 'WORKING')");
    run("UPDATE OV_POS_SHIFT_DAY SET SSTATUS = 'WORKING' WHERE OV_POS_SHIFT_DAY = 8");
    // A group of another kind whose record number happens to be his user key is not his.
    run("INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE, RTYPE, RECID) SELECT 91, 'a machine', "
        "'OV_RESOURCE', OV_USER FROM OV_USER WHERE UNAME = 'nikos'");
    const QString own = addItem("60", "90", 0, 8, 60);
    const QString machine = addItem("60", "91", 0, 9, 60);
    const Role nikos{"another user", &kAnotherUser, false};
    struct Case {
        const char* what;
        QString item, group, day;
        bool allowed;
    };
    const Case cases[] = {
        {"his own item on the users' day", own, "90", "9", true},
        {"his own item on the machining's day", own, "90", "8", false},
        {"the lathe's item on the users' day", item, "11", "9", false},
        {"an item of a machine numbered like him", machine, "91", "9", false},
        {"the lathe's item on the machining's day", item, "11", "8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run("UPDATE OV_STEP_SCHED SET STAT = 'NONSTARTED'");
        const QStringList reply = event(nikos, kStepEvent, "start_step", "WORKING", {c.item, "", "", c.group}, c.day);
        EXPECT_EQ(reply.value(0), c.allowed ? "ok" : "error") << reply.join('|').toStdString();
        EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + c.item),
                  c.allowed ? "WORKING" : "NONSTARTED");
    }
}

// Who finished an item is the session's user of the request, whatever name it gives; the
// host's own call and an administrator record the name given.
TEST_F(ShopFloorRoles, AFinishedItemRecordsTheRequestsUserWhateverNameItGives)
{
    const Role host{"hosting instance", nullptr, true};
    ASSERT_EQ(sendAs(host, {kShiftEvent, "start_shift_work", day(), 6.0 / 24, "8", "NONSTARTED"}),
              QStringList{"WORKING"});
    const struct {
        const Role& role;
        const char* recorded;  // "": refused
    } cases[] = {
        {kRoles[0], "admin"}, {kRoles[1], ""}, {kRoles[2], "maria"}, {kRoles[3], ""}, {kRoles[4], "admin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role.name);
        const QString mine = addItem("60", "11", 0, 8, 60);
        ASSERT_EQ(sendAs(host, {kStepEvent, "start_step", day(), 8.0 / 24, "8", "WORKING", {mine, "", "", "11"}}),
                  (QStringList{"ok", "WORKING"}));
        const QStringList finished = sendAs(c.role, {kStepEvent,
                                                     "finish_step",
                                                     day(),
                                                     9.0 / 24,
                                                     "8",
                                                     "WORKING",
                                                     {mine, "", "", "11"},
                                                     {},
                                                     10,
                                                     "60",
                                                     "",
                                                     "",
                                                     "0"});
        const bool allowed = *c.recorded != 0;
        EXPECT_EQ(finished.mid(0, allowed ? 2 : 1), allowed ? QStringList({"ok", "FINISHED"}) : QStringList{"error"})
            << finished.join('|').toStdString();
        EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + mine),
                  allowed ? "FINISHED" : "WORKING");
        EXPECT_EQ(value("SELECT UNAME FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + mine), c.recorded);
    }
}

// The staffing of the machining's day is its holders' alone, even for a user placed on that
// day; a user moves his own items only into groups of his own or of a position he holds,
// never into another position's group because he holds some other position.
TEST_F(ShopFloorRoles, StaffingAndMovesIntoAnotherPositionsGroupAreRefusedToAUserPlacedOnItsDay)
{
    nikosCalendar();
    // nikos holds the assembly (3), and his own resource (42) is placed in the lathe today.
    run("INSERT INTO OV_ORGAN (KUSER, OV_POS) SELECT OV_USER, 3 FROM OV_USER WHERE UNAME = 'nikos'");
    run("INSERT INTO OV_RESOURCE (OV_RESOURCE, RTITLE, RTYPE, RECID) SELECT 42, 'Nikos', 'OV_USER', OV_USER FROM "
        "OV_USER WHERE UNAME = 'nikos'");
    run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, SPEC_FLAG, "
        "OVERTIME_FLAG, SPEC_JOB) VALUES (8, 11, 42, 100, '0', '0', '')");
    const QString own = addItem("60", "90", 1, 8, 60);
    const Role nikos{"another user", &kAnotherUser, false};
    const Role holder{"holder of the position", &kHolder, true};
    const ActivityEvent annaIntoTheLathe{
        kMoveResource, "resource_to_left", day(),      9.0 / 24,
        "8",           "NONSTARTED",       {"", "40"}, {"11", "", "100", "40", "", "0", "", "0"}};
    const auto moveOwn = [&](const QString& group) {
        return ActivityEvent{kMoveStep, "leftstep_to_leftstep", day(1), 9.0 / 24, "9", "NONSTARTED",
                             {},        {own, group},           0,      "0"};
    };
    struct Case {
        const char* what;
        const Role& role;
        ActivityEvent event;
        bool allowed;
    };
    const Case cases[] = {
        {"he places a resource on the machining's day", nikos, annaIntoTheLathe, false},
        {"he moves his own item into the lathe", nikos, moveOwn("11"), false},
        {"he moves his own item into the press of the plant", nikos, moveOwn("10"), false},
        {"he moves his own item within his own group", nikos, moveOwn("90"), true},
        {"the holder places the resource", holder, annaIntoTheLathe, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString placed = value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_RESOURCE = 40");
        const QStringList reply = sendAs(c.role, c.event);
        EXPECT_EQ(reply.value(0), c.allowed ? "ok" : "error") << reply.join('|').toStdString();
        if (!c.allowed) {
            EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_RESOURCE = 40"), placed);
            EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + own), "90");
        }
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_RESOURCE = 40 AND OV_POS_SHIFT_DAY = 8"), "1");
}

// Staffing is copied between days of positions the user holds: the copied day's position
// counts as much as the target day's.
TEST_F(ShopFloorRoles, StaffingIsCopiedOnlyFromADayOfAPositionTheUserHolds)
{
    // A finished day of the assembly (3), which maria does not hold, and one of her machining.
    run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (12, 3, 30, "
        "CDATE('14/12/2026'), 'FINISHED')");
    run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (13, 2, 30, "
        "CDATE('14/12/2026'), 'FINISHED')");
    for (const char* day : {"12", "13"})
        run(QStringLiteral("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, "
                           "SPEC_FLAG) VALUES (%1, 11, 40, 100, '0')")
                .arg(day));
    const Role holder{"holder of the position", &kHolder, true};
    const auto paste = [&](const QString& source) {
        return sendAs(
            holder, ActivityEvent{
                        kStaffingEvent, kPasteStaffing, day(), 0, "8", "NONSTARTED", {source}, {}, 0, "", "", "", "1"});
    };
    const QString before = value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = 8");
    const QStringList refused = paste("12");
    EXPECT_EQ(refused.value(0), "error");
    EXPECT_TRUE(refused.join('|').contains("Only a holder of the shift days' positions copies their staffing"))
        << refused.join('|').toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = 8"), before);
    EXPECT_EQ(paste("13").value(0), "ok");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = 8"), "1");
}

// The target day counts as much as the copied one: a holder of the copied day's position
// pastes nothing into a day of a position he does not hold.
TEST_F(ShopFloorRoles, StaffingIsPastedOnlyIntoADayOfAPositionTheUserHolds)
{
    // A finished day of the assembly (3), which nikos holds and maria does not.
    run("INSERT INTO OV_ORGAN (KUSER, OV_POS) SELECT OV_USER, 3 FROM OV_USER WHERE UNAME = 'nikos'");
    run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (12, 3, 30, "
        "CDATE('14/12/2026'), 'FINISHED')");
    run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, SPEC_FLAG) VALUES "
        "(12, 11, 40, 100, '0')");
    const Role nikos{"holder of the copied day's position only", &kAnotherUser, false};
    const QString before = value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = 8");
    const QStringList refused = sendAs(
        nikos,
        ActivityEvent{kStaffingEvent, kPasteStaffing, day(), 0, "8", "NONSTARTED", {"12"}, {}, 0, "", "", "", "1"});
    EXPECT_EQ(refused.value(0), "error") << refused.join('|').toStdString();
    EXPECT_TRUE(refused.join('|').contains("Only a holder of the shift days' positions copies their staffing"))
        << refused.join('|').toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = 8"), before);
}

// A step event names its item, and may name the item's group, its step and a special group:
// each is checked against the item and the day, so a holder of the position cannot pass
// another group's, another step's or another position's special group through his item.
TEST_F(ShopFloorRoles, AStepEventsGroupStepAndSpecialGroupAreTheItemsAndTheDaysOwn)
{
    run("UPDATE OV_POS_SHIFT_DAY SET SSTATUS = 'WORKING' WHERE OV_POS_SHIFT_DAY = 8");
    // The assembly's (3) special group, beside the machining's setters (20).
    run("INSERT INTO OV_POS_RGROUP_SPEC (OV_POS_RGROUP_SPEC, OV_POS, SDESCR, JOB_FLAG) VALUES (21, 3, 'Fitters', '1')");
    const Role holder{"holder of the position", &kHolder, true};
    struct Case {
        const char* what;
        QString group, step, special;
        const char* refusal;  // "": started
    };
    const Case cases[] = {
        {"the item's group and step", "11", "60", "", ""},
        {"the machining's special group", "", "", "20", ""},
        {"another group", "12", "", "", "The scheduled item %1 is not in the group 12"},
        {"another step", "11", "61", "", "The scheduled item %1 is not of the step 61"},
        {"the assembly's special group", "", "", "21", "The special group 21 is not of the shift day's position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run("UPDATE OV_STEP_SCHED SET STAT = 'NONSTARTED' WHERE OV_STEP_SCHED = " + item);
        const QStringList reply = sendAs(holder, {kStepEvent,
                                                  "start_step",
                                                  day(),
                                                  8.5 / 24,
                                                  "8",
                                                  "WORKING",
                                                  {item, "", "", c.group, "", c.special},
                                                  {},
                                                  0,
                                                  c.step});
        if (*c.refusal) {
            EXPECT_EQ(reply, (QStringList{"error", QString::fromLatin1(c.refusal).arg(item)}));
            EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "NONSTARTED");
        } else {
            EXPECT_EQ(reply.value(0), "ok") << reply.join('|').toStdString();
            EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "WORKING");
        }
    }
}

// A user placed on the machining's day may run the items of the group he is placed in, and
// only as his own resource: a place in another group, or a resource of another kind
// numbered like him, lets him run nothing of the lathe; nor may he move the lathe's item.
TEST_F(ShopFloorRoles, APlaceOnTheDayOpensTheItemsOfItsOwnGroupAloneAndMovesNone)
{
    nikosCalendar();
    run("UPDATE OV_POS_SHIFT_DAY SET SSTATUS = 'WORKING' WHERE OV_POS_SHIFT_DAY = 8");
    run("INSERT INTO OV_RESOURCE (OV_RESOURCE, RTITLE, RTYPE, RECID) SELECT 42, 'Nikos', 'OV_USER', OV_USER FROM "
        "OV_USER WHERE UNAME = 'nikos'");
    run("INSERT INTO OV_RESOURCE (OV_RESOURCE, RTITLE, RTYPE, RECID) SELECT 43, 'Lathe L-7', 'OV_RESOURCE', OV_USER "
        "FROM OV_USER WHERE UNAME = 'nikos'");
    const Role nikos{"another user", &kAnotherUser, false};
    struct Case {
        const char* what;
        const char *resource, *group;  // his place on the machining's day
        bool runs;
    };
    const Case cases[] = {
        {"placed in the mill", "42", "12", false},
        {"a machine numbered like him placed in the lathe", "43", "11", false},
        {"placed in the lathe", "42", "11", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run("DELETE FROM OV_RESOURCE_POS");
        run(QStringLiteral("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, "
                           "SPEC_FLAG, OVERTIME_FLAG, SPEC_JOB) VALUES (8, %1, %2, 100, '0', '0', '')")
                .arg(c.group, c.resource));
        run("UPDATE OV_STEP_SCHED SET STAT = 'NONSTARTED' WHERE OV_STEP_SCHED = " + item);
        const QStringList reply = event(nikos, kStepEvent, "start_step", "WORKING", {item, "", "", "11"});
        EXPECT_EQ(reply.value(0), c.runs ? "ok" : "error") << reply.join('|').toStdString();
        EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item),
                  c.runs ? "WORKING" : "NONSTARTED");
    }
    // Placed in the lathe or not, the lathe's item is not his to move into his own group.
    const QStringList moved = sendAs(
        nikos, {kMoveStep, "leftstep_to_leftstep", day(1), 9.0 / 24, "9", "NONSTARTED", {}, {item, "90"}, 0, "0"});
    EXPECT_EQ(moved, (QStringList{"error", "The scheduled item " + item
                                               + " is not yours: it belongs to another user's group or to a "
                                                 "position you do not hold"}));
    EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "11");
}

}  // namespace
}  // namespace zentra::sched::test
