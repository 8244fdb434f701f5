// The shop floor's events through the server agent: a shift day from its start to its
// end with an item set up, produced, paused and finished, its logs and its performance
// sheet; the refusals of a finish without a standard or with production hours that are
// not positive; events of a day not started; step moves over the breaks; resource moves.

#include "tests/scheduling/scheduling_fixture.h"

#include "platform/format/marked_number.h"
#include "scheduling/activity_scheduler_events.h"
#include "scheduling/schedule_span.h"
#include "scheduling/scheduler_protocol.h"

namespace zentra::sched::test {
namespace {

// A number column as the figure it stands for, without the last digits' noise that
// times read back to the second leave.
QString figure(const QString& text)
{
    // An empty column stays empty instead of turning into 0, so an interval that is still open
    // shows no length. Ten significant digits make 1.4999999999997 read as 1.5.
    return text.isEmpty() ? text : QString::number(text.toDouble(), 'g', 10);
}

// Each test starts from shift day 7, not started, on 15/12/2026, with resources 40 and 41 both
// placed in group 11 and one item of step 60 planned in that group. The helpers send events about
// these rows and turn the logs into one line of text to compare.
class ActivityEvents : public SchedulingFixture {
protected:
    void SetUp() override
    {
        // A failed ASSERT only leaves the function it stands in. The wrapper makes a failure in
        // the base class end this one too, before the inserts use a world that was not set up.
        ASSERT_NO_FATAL_FAILURE(SchedulingFixture::SetUp());
        run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (7, 1, 30, "
            "CDATE('15/12/2026'), 'NONSTARTED')");
        run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, SPEC_FLAG, "
            "OVERTIME_FLAG, SPEC_JOB) VALUES (7, 11, 40, 100, '0', '0', '')");
        run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, SPEC_FLAG, "
            "OVERTIME_FLAG, SPEC_JOB) VALUES (7, 11, 41, 100, '0', '0', '')");
        item = addItem("60", "11", 0, 8, 120);
        // The item needs a standard, or finishing it by quantity is refused with kNoStandard. One
        // test takes it away again for that purpose.
        run("UPDATE OV_STEP_SCHED SET OV_STEP_STAND = 70 WHERE OV_STEP_SCHED = " + item);
    }

    // Sends one event about shift day 7 and returns the server's answer. Hours are given as hours
    // of the day and sent as a fraction of it, so 9 becomes 0.375. arg13 depends on the category:
    // step events pass the step's key there, step moves the break list. With timeBased "1" a
    // finish stores the quantity sent, with "0" the minutes worked.
    QStringList event(const QString& category, const QString& name, double hour, const QString& dayState,
                      const QStringList& listA = {}, const QStringList& listB = {}, double number = 0,
                      const QString& arg13 = {}, const QString& timeBased = "1", int dayOffset = 0)
    {
        return send(ActivityEventArguments(world->session->SessionKey, "admin",
                                           {category, name, day(dayOffset), hour / 24, "7", dayState, listA, listB,
                                            number, arg13, "", "", timeBased}));
    }
    // An event on the fixture's item, which stands in group 11 and belongs to step 60. The answer
    // is "ok" followed by the state the item is in afterwards.
    QStringList step(const QString& name, double hour, const QString& dayState = "WORKING", double quantity = 0,
                     const QString& timeBased = "1")
    {
        return event(kStepEvent, name, hour, dayState, {item, "", "", "11"}, {}, quantity, "60", timeBased);
    }
    // The intervals in the order they were written, each as state, open flag and length in hours.
    // A closed half hour of setup reads "WORKING_STARTUP 0 0.5".
    QString stepLog()
    {
        QStringList lines;
        for (const auto& row : world->rows("SELECT STAT, OPEN_TIME, FTIME FROM OV_STEP_LOG ORDER BY OV_STEP_LOG"))
            lines << row.value("STAT") + ' ' + row.value("OPEN_TIME") + ' ' + figure(row.value("FTIME"));
        return lines.join(", ");
    }
    // As stepLog, with the item's key at the end. An interval without an item therefore ends in a
    // space, and an open one without an item in two; the expected texts depend on these spaces.
    QString resourceLog(const QString& resource)
    {
        QStringList lines;
        for (const auto& row : world->rows("SELECT STAT, OPEN_TIME, FTIME, OV_STEP_SCHED FROM OV_RESOURCE_LOG WHERE "
                                           "OV_RESOURCE = "
                                           + resource + " ORDER BY OV_RESOURCE_LOG"))
            lines << row.value("STAT") + ' ' + row.value("OPEN_TIME") + ' ' + figure(row.value("FTIME")) + ' '
                         + row.value("OV_STEP_SCHED");
        return lines.join(", ");
    }
    // Starts the day and the item's production at `from`; returns nothing.
    void startProduction(double from)
    {
        // The shift has to start first, since its start opens the staff's intervals. The ASSERTs
        // are why this returns void, and a failure here ends only the helper: the calling test
        // runs on.
        ASSERT_EQ(event(kShiftEvent, "start_shift_work", 6, "NONSTARTED"), QStringList{"WORKING"});
        ASSERT_EQ(step("start_step", from), (QStringList{"ok", "WORKING"}));
    }

    QString item;
};

TEST_F(ActivityEvents, AnItemSetUpProducedPausedAndFinishedLeavesItsLogsAndPerformanceSheet)
{
    // The day runs: shift from 6:00, setup from 7:00, production from 7:30, a break from 9:00 to
    // 9:15, and the finish at 11:15 with 90 pieces. The figures checked below follow from these
    // times.
    EXPECT_EQ(event(kShiftEvent, "start_shift_work", 6, "NONSTARTED"), QStringList{"WORKING"});
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT_DAY = 7"), "WORKING");
    EXPECT_EQ(step("start_step_startup", 7), (QStringList{"ok", "WORKING_STARTUP"}));
    EXPECT_EQ(step("start_step", 7.5), (QStringList{"ok", "WORKING"}));
    EXPECT_EQ(step("start_step_break", 9), (QStringList{"ok", "ON_BREAK"}));
    EXPECT_EQ(step("restart_step", 9.25), (QStringList{"ok", "WORKING"}));
    EXPECT_EQ(step("finish_step", 11.25, "WORKING", 90), (QStringList{"ok", "FINISHED"}));

    // One event for the shift's start and five for the item.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_AE_EVENT WHERE OV_POS_SHIFT_DAY = 7"), "6");
    // Each event closes the interval before it and opens the next: 7:00 to 7:30 is 0.5, 7:30 to
    // 9:00 is 1.5, the break 0.25 and 9:15 to 11:15 is 2. The finish closes the last one and opens
    // none for the item.
    EXPECT_EQ(stepLog(), "WORKING_STARTUP 0 0.5, WORKING 0 1.5, ON_BREAK 0 0.25, WORKING 0 2");
    // Both staff follow the item from its setup, and return to WORKING without it.
    const QString staff = "WORKING 0 1 , WORKING_STARTUP 0 0.5 " + item + ", WORKING 0 1.5 " + item
                          + ", ON_BREAK 0 0.25 " + item + ", WORKING 0 2 " + item + ", WORKING 1  ";
    // The first hour, 6:00 to 7:00, belongs to no item. After the finish the staff are still on
    // shift, so an interval without an item and without a length stays open for them.
    EXPECT_EQ(resourceLog("40"), staff);
    EXPECT_EQ(resourceLog("41"), staff);

    // The real start is the start of production; machine and human hours from the logs.
    const auto done = world->rows("SELECT * FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item).value(0);
    // The setup began at 7:00, but the start of production replaces that time. 30/12/1899 is day
    // zero of the date type, which appears when a column holds only a time.
    EXPECT_EQ(done.value("RTIME1"), "30/12/1899 07:30:00");
    EXPECT_EQ(done.value("RTIME2"), "30/12/1899 11:15:00");
    EXPECT_EQ(done.value("STAT"), "FINISHED");
    EXPECT_EQ(done.value("FINISHED"), "1");
    EXPECT_EQ(done.value("OFINISHED"), "1");
    EXPECT_EQ(done.value("UNAME"), "admin");
    EXPECT_EQ(done.value("QUANT1"), "90");
    // Machine hours run from setup to finish with the break included: 0.5 + 1.5 + 0.25 + 2 = 4.25.
    // Human hours count that span for each of the two staff, which gives 8.5. RTIME holds the same
    // 4.25 hours as a fraction of a day.
    EXPECT_EQ(figure(done.value("RMHOURS")), "4.25");
    EXPECT_EQ(figure(done.value("RHHOURS")), "8.5");
    EXPECT_NEAR(done.value("RTIME").toDouble(), 4.25 / 24, 1e-9);
    EXPECT_EQ(value("SELECT QUANT_FIN FROM OV_STEP WHERE OV_STEP = 60"), "90");
    // 90 pieces are 45 percent, so the step's whole quantity is 200.
    EXPECT_EQ(value("SELECT FIN_PC FROM OV_STEP WHERE OV_STEP = 60"), "45");

    // Without a sheet this gives an empty row whose fields read as 0. The entries that expect 0
    // would then still pass, but QUANT1 and the hours would not.
    const auto sheet = world->rows("SELECT * FROM OV_STEP_SCHED_PERF").value(0);
    // Production leaves the break out: 1.5 + 2 = 3.5 hours. 175 pieces in that time means 50 an
    // hour, so 90 pieces should take 1.8 hours, and the lost time is 3.5 - 1.8 = 1.7. The expected
    // production hours add ten minutes to the 1.8, which the lost time does not count. The
    // expected human hours add the setup and double the sum for two staff: (0.5 + 1.8 + 0.1667) *
    // 2 = 4.9333.
    const struct {
        const char* field;
        double value;
    } numbers[] = {
        {"QUANT1", 90},
        {"SETUP_MHOURS", 0.5},
        {"PROD_MHOURS", 3.5},
        {"SETUP_MHOURS0", 0.5},
        {"PROD_MHOURS0", 1.8 + 10.0 / 60},
        {"PROD_HHOURS0", (0.5 + 1.8 + 10.0 / 60) * 2},
        {"PROT_QUANT", 175},
        {"LOST_HRS", 1.7},
        {"REAL_RATE", 90 / 3.5},
        {"ON_BREAK_SETUP", 0},
        {"ON_BREAK", 0.25},
        {"ON_BREAK_CLEANUP", 0},
        {"ON_INTER_SETUP", 0},
        {"ON_INTER", 0},
        {"ON_INTER_CLEANUP", 0},
    };
    for (const auto& n : numbers)
        EXPECT_NEAR(sheet.value(n.field).toDouble(), n.value, 1e-9) << n.field;
    EXPECT_EQ(sheet.value("OV_STEP_SCHED"), item);
    EXPECT_EQ(sheet.value("OV_POS"), "1");
    EXPECT_EQ(sheet.value("SETUP_TIME1"), "07:00:00");
    EXPECT_EQ(sheet.value("SETUP_TIME2"), "07:30:00");
    // These are the outer ends of production, 3.75 hours apart. The quarter hour of break lies
    // between them, though PROD_MHOURS leaves it out.
    EXPECT_EQ(sheet.value("PROD_TIME1"), "07:30:00");
    EXPECT_EQ(sheet.value("PROD_TIME2"), "11:15:00");

    // The end of the shift closes every open interval and opens none.
    EXPECT_EQ(event(kShiftEvent, "stop_shift_work", 14, "WORKING"), QStringList{"FINISHED"});
    // The finish left one open interval for each of the two staff; the shift's end has to close
    // both.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_LOG WHERE OPEN_TIME = '1'"), "0");
}

TEST_F(ActivityEvents, AShiftsStartPutsEveryStaffedResourceOnTheWorkOfItsGroupToday)
{
    const QString other = addItem("60", "20", 0, 6, 60);
    // Resource 40 now has two placements, one in group 11 and one in group 20, which is held in
    // OV_POS_RGROUP_SPEC and not in OV_RESOURCE_GROUP. The shift's start has to open an interval
    // for each placement.
    run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_POS_RGROUP_SPEC, OV_RESOURCE, PERCENT, SPEC_FLAG, "
        "OVERTIME_FLAG, SPEC_JOB) VALUES (7, 20, 40, 50, '1', '0', 'Setting up')");
    // Work already open today (an earlier shift of the day): a setup on the Lathe, a
    // clean-up in the Setters' group, and yesterday's open work that no longer counts.
    run("INSERT INTO OV_STEP_LOG (OV_STEP_SCHED, OV_RESOURCE_GROUP, OPEN_TIME, STAT, DATE1, TIME1) VALUES (" + item
        + ", 11, '1', 'WORKING_STARTUP', CDATE('15/12/2026'), CDATE(0.2))");
    run("INSERT INTO OV_STEP_LOG (OV_STEP_SCHED, OV_POS_RGROUP_SPEC, OPEN_TIME, STAT, DATE1, TIME1) VALUES (" + other
        + ", 20, '1', 'WORKING_CLEANUP', CDATE('15/12/2026'), CDATE(0.2))");
    EXPECT_EQ(event(kShiftEvent, "start_shift_work", 6, "NONSTARTED"), QStringList{"WORKING"});
    // With work open in their groups, the staff take over its state and item instead of starting
    // as plain WORKING. Resource 40 gets one interval for each of its groups, 41 only that of
    // group 11.
    EXPECT_EQ(resourceLog("40"), "WORKING_STARTUP 1  " + item + ", WORKING_CLEANUP 1  " + other);
    EXPECT_EQ(resourceLog("41"), "WORKING_STARTUP 1  " + item);
    // The job named in the placement is copied into the log.
    EXPECT_EQ(value("SELECT SPEC_JOB FROM OV_RESOURCE_LOG WHERE OV_POS_RGROUP_SPEC = 20"), "Setting up");
}

TEST_F(ActivityEvents, AnIntervalOverDaysLastsTheirHours)
{
    EXPECT_EQ(event(kShiftEvent, "start_shift_work", 10, "NONSTARTED"), QStringList{"WORKING"});
    // The overtime starts two days later at the same hour, so the interval it closes lasts 2 * 24
    // = 48 hours. A length taken from the times of day alone would be 0.
    EXPECT_EQ(event(kShiftEvent, "start_shift_overtime", 10, "WORKING", {}, {}, 0, {}, "1", 2), QStringList{"WORKING"});
    EXPECT_EQ(resourceLog("40"), "WORKING 0 48 , WORKING 1  ");
    EXPECT_EQ(value("SELECT OVERTIME_FLAG FROM OV_RESOURCE_LOG WHERE OPEN_TIME = '1' AND OV_RESOURCE = 40"), "1");
}

TEST_F(ActivityEvents, AFinishThatCannotBeMeasuredIsRefusedAndTheItemStaysUnfinished)
{
    const struct {
        const char* what;
        const char* setup;
        double from, to;
        QString message;
    } cases[] = {
        {"no standard", "UPDATE OV_STEP_SCHED SET OV_STEP_STAND = 0", 8, 10, kNoStandard},
        {"an empty standard", "UPDATE OV_STEP_SCHED SET OV_STEP_STAND = NULL", 8, 10, kNoStandard},
        {"production ending before it starts", "SELECT 1", 23, 1, kBadProductionHours},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh world, as the one before leaves a started day and item behind.
        // The framework has already called SetUp once, so TearDown comes first, and its own last
        // TearDown matches the last SetUp made here. SetUp also fills `item` again.
        TearDown();
        SetUp();
        run(c.setup);
        // Starting is accepted without a standard; only the finish asks for one. In the third case
        // production starts at 23:00 and ends at 1:00 with no later day given, which makes -22
        // hours.
        startProduction(c.from);
        // The arguments are those that step("finish_step") would send, but here a refusal with its
        // message is expected instead of an answer, so they go through refusal().
        EXPECT_EQ(refusal(ActivityEventArguments(world->session->SessionKey, "admin",
                                                 {kStepEvent,
                                                  "finish_step",
                                                  day(),
                                                  c.to / 24,
                                                  "7",
                                                  "WORKING",
                                                  {item, "", "", "11"},
                                                  {},
                                                  10,
                                                  "60",
                                                  "",
                                                  "",
                                                  "1"})),
                  c.message)
            << c.what;
        // A refused finish leaves nothing half done: the item keeps its state, its production
        // interval stays open, and no sheet is written.
        EXPECT_EQ(value("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "WORKING") << c.what;
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_LOG WHERE OPEN_TIME = '1'"), "1") << c.what;
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED_PERF"), "0") << c.what;
    }
}

TEST_F(ActivityEvents, ATimeBasedFinishStoresItsMinutesWithoutASheetAndAPartialFinishOnlyItsPart)
{
    startProduction(8);
    // A partial finish reports 30 of the step's 200 pieces, which is 15 percent, and leaves the
    // item WORKING and unfinished.
    EXPECT_EQ(step("finish_start_step", 9, "WORKING", 30), (QStringList{"ok", "WORKING"}));
    EXPECT_EQ(value("SELECT QUANT1 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "30");
    EXPECT_EQ(value("SELECT FIN_PC FROM OV_STEP WHERE OV_STEP = 60"), "15");
    EXPECT_EQ(value("SELECT FINISHED FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "0");

    // With timeBased "0" the 999 sent is ignored. What is stored is the time since production
    // began, 8:00 to 9:30, so 90 minutes, and it replaces the 30 of the partial finish.
    EXPECT_EQ(step("finish_step", 9.5, "WORKING", 999, "0"), (QStringList{"ok", "FINISHED"}));
    EXPECT_EQ(figure(value("SELECT QUANT1 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item)), "90");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED_PERF"), "0");
}

TEST_F(ActivityEvents, EventsOfADayNotStartedChangeTheItemButWriteNoEventOrLog)
{
    // An item that has not begun has nothing to interrupt; the answer is "ok" with its state
    // unchanged.
    EXPECT_EQ(step("interrupt_step", 8, "NONSTARTED"), (QStringList{"ok", "NONSTARTED"}));
    EXPECT_EQ(step("start_step_startup", 8, "NONSTARTED"), (QStringList{"ok", "WORKING_STARTUP"}));
    // A break in the setup has a state of its own, unlike the ON_BREAK of production, and the
    // restart goes back to the setup and not to production.
    EXPECT_EQ(step("start_step_break", 8.5, "NONSTARTED"), (QStringList{"ok", "ON_BREAK_STARTUP"}));
    EXPECT_EQ(step("restart_step", 8.75, "NONSTARTED"), (QStringList{"ok", "WORKING_STARTUP"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_AE_EVENT"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_LOG"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_LOG"), "0");
    // A second setup start keeps the first real start.
    EXPECT_EQ(value("SELECT RTIME1 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "30/12/1899 08:00:00");
}

TEST_F(ActivityEvents, AStepMoveStretchesOverTheFirstBreakAndRefusesStartedOrDoubledItems)
{
    // Each break is a start and an end as fractions of the day: 10:00 to 10:30 and 12:00 to 12:15.
    const QString breaks = BreakListText({{10.0 / 24, 10.5 / 24}, {12.0 / 24, 12.25 / 24}});
    // Moves the item into group 12, by default on the day after the shift day. The break list
    // travels in the place where step() sends the step's key.
    const auto move = [&](const QString& name, double hour, const QString& list, int dayOffset = 1) {
        return event(kMoveStep, name, hour, "NONSTARTED", {}, {item, "12"}, 0, list, "1", dayOffset);
    };
    // Two hours from 09:00 on the next day: across the 10:00 break only.
    const QStringList across = move("leftstep_to_leftstep", 9, breaks);
    ASSERT_EQ(across.size(), 3);
    EXPECT_EQ(across[0], "ok");
    // The answer gives the whole length and the break in it, both as fractions of a day. Two hours
    // of work from 9:00 would end at 11:00; the 10:00 break adds half an hour, and 11:30 still
    // lies before the 12:00 break, so that one adds nothing.
    EXPECT_NEAR(MarkedTextToFloat(across[1]) * 24, 2.5, 1e-9);
    EXPECT_NEAR(MarkedTextToFloat(across[2]) * 24, 0.5, 1e-9);
    const auto moved = world->rows("SELECT * FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item).value(0);
    EXPECT_EQ(moved.value("SDATE1"), "16/12/2026");
    EXPECT_EQ(moved.value("SDATE2"), "16/12/2026");
    EXPECT_EQ(moved.value("STIME1"), "30/12/1899 09:00:00");
    EXPECT_EQ(moved.value("STIME2"), "30/12/1899 11:30:00");
    EXPECT_EQ(moved.value("HAS_BREAK"), "1");
    EXPECT_EQ(moved.value("OV_RESOURCE_GROUP"), "12");

    // Taken off the plan: only the dates and the postponed mark change.
    EXPECT_EQ(move("leftstep_to_rightstep", 15, "0", 2), (QStringList{"ok", marked(0), marked(0)}));
    // The hour 15 sent with this move is not stored: the item keeps its start of 9:00 while it is
    // off the plan. The list "0" stands for no breaks.
    EXPECT_EQ(value("SELECT POSTPONED FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "1");
    EXPECT_EQ(value("SELECT STIME1 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "30/12/1899 09:00:00");
    // Put back on the day it is already planned on: refused.
    EXPECT_EQ(move("rightstep_to_leftstep", 8, "0", 2), QStringList{"error"});

    // A break list opens with its count, here 6, one over the limit. Malformed lists are refused
    // with a message, unlike moves the plan does not allow, which are answered "error".
    EXPECT_TRUE(refusal(ActivityEventArguments(world->session->SessionKey, "admin",
                                               {kMoveStep,
                                                "leftstep_to_leftstep",
                                                day(1),
                                                0.3,
                                                "7",
                                                "NONSTARTED",
                                                {},
                                                {item, ""},
                                                0,
                                                "6;0;0;0;0;0;0;0;0;0;0;0;0",
                                                "",
                                                "",
                                                "1"}))
                    .contains("at most 5 breaks"));
    // An empty text is not the same as "0": a list without its count is refused.
    EXPECT_TRUE(refusal(ActivityEventArguments(world->session->SessionKey, "admin",
                                               {kMoveStep,
                                                "leftstep_to_leftstep",
                                                day(1),
                                                0.3,
                                                "7",
                                                "NONSTARTED",
                                                {},
                                                {item, ""},
                                                0,
                                                "",
                                                "",
                                                "",
                                                "1"}))
                    .contains("break list"));

    // Only the started state matters here, so the answer is not looked at. From now on the item
    // may not be moved.
    step("start_step", 8, "NONSTARTED");
    EXPECT_EQ(move("leftstep_to_leftstep", 9, "0"), QStringList{"error"});
    EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + item), "12");
}

TEST_F(ActivityEvents, ResourceMovesKeepThePlacementsAndTheLogInStep)
{
    // List a tells where the resource comes from, with its key second and the group it leaves
    // fourth. List b is the placement wanted: the group, the key of an existing placement or
    // nothing, the percentage, the resource, and the overtime flag last.
    const auto place = [&](const QString& name, const QString& dayState, const QStringList& a, const QStringList& b) {
        return event(kMoveResource, name, 9, dayState, a, b);
    };
    // A second placement in the same group is refused on a day not started.
    const QStringList anna{"11", "", "100", "40", "", "0", "", "0"};
    // Resource 40 already stands in group 11 from SetUp, so this repeats a placement. The one in
    // group 12 that follows is new, and its answer carries the key of the added row.
    EXPECT_EQ(place("resource_to_left", "NONSTARTED", {"", "40"}, anna), QStringList{"error"});
    const QStringList placed =
        place("resource_to_left", "NONSTARTED", {"", "40"}, {"12", "", "50", "40", "", "0", "", "0"});
    ASSERT_EQ(placed.value(0), "ok");
    EXPECT_EQ(value("SELECT PERCENT FROM OV_RESOURCE_POS WHERE OV_RESOURCE_POS = " + placed.value(1)), "50");

    startProduction(8);
    // On a started day the same placement is accepted, and the resource joins the item.
    EXPECT_EQ(place("resource_to_left", "WORKING", {"", "40", "", "", "11"}, anna).value(0), "ok");
    // One placement is from SetUp, the other from this move.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_RESOURCE = 40 AND OV_RESOURCE_GROUP = 11"), "2");
    // Resource 40 may have several open intervals by now. The one opened by the latest event is
    // the one this move made, and it must carry the item being produced in group 11.
    EXPECT_EQ(value("SELECT OV_STEP_SCHED FROM OV_RESOURCE_LOG WHERE OPEN_TIME = '1' AND OV_RESOURCE = 40 AND "
                    "OV_AE_EVENT1 = (SELECT MAX(OV_AE_EVENT) FROM OV_AE_EVENT)"),
              item);

    // A move into a group the resource is already in is refused, and logs nothing.
    const QString openBefore = value("SELECT COUNT(*) FROM OV_RESOURCE_LOG WHERE OPEN_TIME = '1'");
    EXPECT_EQ(
        place("leftres_to_leftres", "WORKING", {"", "41", "", "11", "11"}, {"11", "", "100", "41", "", "0", "", "0"}),
        QStringList{"error"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_LOG WHERE OPEN_TIME = '1'"), openBefore);

    // Moving out of a group without an open interval there closes nothing and opens the target.
    const QString key = value("SELECT OV_RESOURCE_POS FROM OV_RESOURCE_POS WHERE OV_RESOURCE = 41");
    // Resource 41 has its open interval in group 11, while the move names group 10 as the one it
    // leaves. That interval therefore stays open beside the new one in group 12, which makes two.
    // The answer repeats the key sent, since the existing placement is changed and no row is
    // added.
    EXPECT_EQ(
        place("leftres_to_leftres", "WORKING", {"", "41", "", "10", "12"}, {"12", key, "80", "41", "", "0", "", "1"}),
        (QStringList{"ok", key}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_LOG WHERE OPEN_TIME = '1' AND OV_RESOURCE = 41"), "2");
    EXPECT_EQ(value("SELECT OVERTIME_FLAG FROM OV_RESOURCE_POS WHERE OV_RESOURCE_POS = " + key), "1");

    // Taking the resource off group 12 deletes its only placement and closes the interval there.
    // The interval in group 11 is not touched, so one stays open.
    EXPECT_EQ(place("left_to_resource", "WORKING", {"", "41", "", "12"}, {"", key}), QStringList{"ok"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_RESOURCE = 41"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_LOG WHERE OPEN_TIME = '1' AND OV_RESOURCE = 41"), "1");
}

}  // namespace
}  // namespace zentra::sched::test
