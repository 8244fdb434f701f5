// The scheduler's arithmetic without a database: the shop floor's state machine as a full
// table, day states, the planner colours, break lists, the stretching of an item over the
// first break it meets, the span of an item placed for a length, captions, and the
// argument vectors the screens send.

#include "comm/send_command.h"
#include "platform/format/marked_number.h"
#include "scheduling/activity_states.h"
#include "scheduling/schedule_activities.h"
#include "scheduling/schedule_span.h"
#include "scheduling/scheduler_protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace zentra::sched {
namespace {

// Calls the scheduling functions directly and compares their results with tables of expected
// values, so no session or database is needed. The state tests cover how events move a step or a
// day and which colour a state gives. The time tests work in days, where a whole number is a date
// and the fraction a time of day, and this constant converts minutes to that unit. The last tests
// fix the index of each value in the argument lists and show how a call's time-out is scoped to a
// block and a thread.
constexpr double kMinute = 1.0 / (24 * 60);

// The first four events lead to the same state from every row, whatever came before. A break or an
// interruption takes hold only from the three working states and keeps the startup or cleanup part
// in the name. restart_step then returns to the matching working state: ON_BREAK_STARTUP goes back
// to WORKING_STARTUP. The other events, the unknown one included, leave the state alone.
TEST(NextStepState, FollowsTheFullTableForEveryEventAndState)
{
    // The position of an event here is its column in each row below, so a new event needs a new
    // entry in every row at the same place.
    const QStringList events{"start_step",        "start_step_startup", "start_step_cleanup", "finish_step",
                             "start_step_break",  "interrupt_step",     "restart_step",       "start_shift_work",
                             "finish_start_step", "no_such_event"};
    // Row per state, column per event as listed.
    const struct {
        QString state;
        QStringList next;
    } table[] = {
        {"NONSTARTED",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "NONSTARTED", "NONSTARTED", "NONSTARTED",
          "NONSTARTED", "NONSTARTED", "NONSTARTED"}},
        {"WORKING",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "ON_BREAK", "ON_INTERRUPT", "WORKING", "WORKING",
          "WORKING", "WORKING"}},
        {"WORKING_STARTUP",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "ON_BREAK_STARTUP", "ON_INTERRUPT_STARTUP",
          "WORKING_STARTUP", "WORKING_STARTUP", "WORKING_STARTUP", "WORKING_STARTUP"}},
        {"WORKING_CLEANUP",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "ON_BREAK_CLEANUP", "ON_INTERRUPT_CLEANUP",
          "WORKING_CLEANUP", "WORKING_CLEANUP", "WORKING_CLEANUP", "WORKING_CLEANUP"}},
        {"ON_BREAK",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "ON_BREAK", "ON_BREAK", "WORKING", "ON_BREAK",
          "ON_BREAK", "ON_BREAK"}},
        {"ON_BREAK_STARTUP",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "ON_BREAK_STARTUP", "ON_BREAK_STARTUP",
          "WORKING_STARTUP", "ON_BREAK_STARTUP", "ON_BREAK_STARTUP", "ON_BREAK_STARTUP"}},
        {"ON_BREAK_CLEANUP",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "ON_BREAK_CLEANUP", "ON_BREAK_CLEANUP",
          "WORKING_CLEANUP", "ON_BREAK_CLEANUP", "ON_BREAK_CLEANUP", "ON_BREAK_CLEANUP"}},
        {"ON_INTERRUPT",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "ON_INTERRUPT", "ON_INTERRUPT", "WORKING",
          "ON_INTERRUPT", "ON_INTERRUPT", "ON_INTERRUPT"}},
        {"ON_INTERRUPT_STARTUP",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "ON_INTERRUPT_STARTUP", "ON_INTERRUPT_STARTUP",
          "WORKING_STARTUP", "ON_INTERRUPT_STARTUP", "ON_INTERRUPT_STARTUP", "ON_INTERRUPT_STARTUP"}},
        {"ON_INTERRUPT_CLEANUP",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "ON_INTERRUPT_CLEANUP", "ON_INTERRUPT_CLEANUP",
          "WORKING_CLEANUP", "ON_INTERRUPT_CLEANUP", "ON_INTERRUPT_CLEANUP", "ON_INTERRUPT_CLEANUP"}},
        {"FINISHED",
         {"WORKING", "WORKING_STARTUP", "WORKING_CLEANUP", "WORKING", "FINISHED", "FINISHED", "FINISHED", "FINISHED",
          "FINISHED", "FINISHED"}},
    };
    // This check comes first because the loop indexes the table by state number. A state added to
    // the program needs its row here as well.
    ASSERT_EQ(std::size(table), size_t(kActivityStateCount));
    for (int s = 0; s < kActivityStateCount; ++s) {
        // The rows must stand in the program's own state order; this catches a row that was put in
        // the wrong place.
        EXPECT_EQ(table[s].state, ActivityStatesBegin()[s]);
        for (qsizetype e = 0; e < events.size(); ++e)
            EXPECT_EQ(NextStepState(events[e], table[s].state), table[s].next[e])
                << events[e].toStdString() << " from " << table[s].state.toStdString();
    }
}

// Four events set the day regardless of its former state, so even a FINISHED day goes back to
// WORKING on start_shift_work. Overtime is the event that leaves the day as it is.
TEST(NextDayState, ShiftEventsSetTheDayWhateverItWas)
{
    for (const QString from : {"NONSTARTED", "WORKING", "ON_BREAK", "FINISHED"}) {
        EXPECT_EQ(NextDayState("start_shift_work", from), "WORKING");
        EXPECT_EQ(NextDayState("start_shift_break", from), "ON_BREAK");
        EXPECT_EQ(NextDayState("stop_shift_break", from), "WORKING");
        EXPECT_EQ(NextDayState("stop_shift_work", from), "FINISHED");
        EXPECT_EQ(NextDayState("start_shift_overtime", from), from);
    }
    EXPECT_FALSE(IsDayStarted("NONSTARTED"));
    // A finished day still counts as started; the question is whether work ever began, not whether
    // it is going on.
    EXPECT_TRUE(IsDayStarted("FINISHED"));
}

TEST(PlannerColours, StatesWithoutAColourKeepTheItemsAndRelatedItemsAreYellow)
{
    EXPECT_EQ(StateCaptionColour("NONSTARTED"), 0x00FFFFu);
    EXPECT_EQ(StateCaptionColour("WORKING"), 155u);
    EXPECT_EQ(StateCaptionColour("ON_INTERRUPT"), 255u);
    EXPECT_EQ(StateCaptionColour("FINISHED"), 0x008080u);
    // No value, rather than some default colour, tells the caller to keep the colour the item
    // already has.
    EXPECT_FALSE(StateCaptionColour("ON_BREAK").has_value());
    EXPECT_FALSE(StateCaptionColour("WORKING_STARTUP").has_value());
    // The two keys are compared for equality: the same key gives the highlight, a different one
    // gives white.
    EXPECT_EQ(RelatedItemColour("12", "12"), 0x00FFFFu);
    EXPECT_EQ(RelatedItemColour("13", "12"), 0xFFFFFFu);
}

// The text is a count followed by a start and an end for each break, separated by semicolons, with
// _ds_ standing where the decimal point would be: "1;0_ds_4;0_ds_5" is one break from 0.4 to 0.5.
TEST(BreakList, ReadsUpToFiveBreaksAndRefusesMoreOrNoCount)
{
    const std::vector<Break> five{{0.1, 0.11}, {0.2, 0.21}, {0.3, 0.31}, {0.4, 0.41}, {0.5, 0.52}};
    const QString text = BreakListText(five);
    const std::vector<Break> read = ParseBreakList(text);
    ASSERT_EQ(read.size(), 5u);
    // The end of the fifth break is the last number in the text, so reading it correctly shows
    // that no pair was dropped or shifted.
    EXPECT_DOUBLE_EQ(read[4].end, 0.52);
    // A count of 0 is the valid way to write no breaks; a text without any count is refused below.
    EXPECT_TRUE(ParseBreakList("0").empty());

    std::vector<Break> six = five;
    six.push_back({0.6, 0.61});
    for (const QString& bad :
         {BreakListText(six), QString(), QStringLiteral("two;0_ds_1;0_ds_2"), QStringLiteral("-1")}) {
        try {
            ParseBreakList(bad);
            // Reached only when the parser did not throw, which is the failure this loop looks
            // for.
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const std::exception& error) {
            EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
        }
    }
}

// Both edges count as inside. From 09:00, 60 minutes of work end exactly at 10:00 and still take
// the break, while 59 minutes do not. Work of 90 minutes from 09:00 takes the 30-minute break and
// ends at 11:00. When two breaks fall inside, the one listed first wins even if it starts later:
// the list with 11:00 before 10:00 adds 10 minutes, not 30.
TEST(StretchOverBreak, TakesTheFirstBreakThatStartsInsideTheUnbrokenSpan)
{
    const double ten = 10.0 / 24, breakEnd = ten + 30 * kMinute;
    const struct {
        const char* what;
        double start, netMinutes;
        std::vector<Break> breaks;
        double breakMinutes;
    } cases[] = {
        {"no break list", ten - 60 * kMinute, 90, {}, 0},
        {"across the 10:00 break", ten - 60 * kMinute, 90, {{ten, breakEnd}}, 30},
        {"starting where the break starts", ten, 20, {{ten, breakEnd}}, 30},
        {"ending where the break starts", ten - 60 * kMinute, 60, {{ten, breakEnd}}, 30},
        {"ending before the break", ten - 60 * kMinute, 59, {{ten, breakEnd}}, 0},
        {"two breaks inside: only the first in list order",
         ten - 60 * kMinute,
         240,
         {{ten + 60 * kMinute, ten + 70 * kMinute}, {ten, breakEnd}},
         10},
    };
    for (const auto& c : cases) {
        // The item comes in with 5 minutes of an earlier break in its end time and its break
        // field. They must be taken out before the new break is added, or repeated changes would
        // make the item longer each time.
        ItemTimes item{700, 700, c.start, c.start + c.netMinutes * kMinute + 5 * kMinute, 5 * kMinute};
        StretchOverBreak(item, c.breaks);
        EXPECT_NEAR(item.breakTime / kMinute, c.breakMinutes, 1e-6) << c.what;
        EXPECT_EQ(item.hasBreak, c.breakMinutes > 0) << c.what;
        EXPECT_NEAR(item.span / kMinute, c.netMinutes + c.breakMinutes, 1e-6) << c.what;
        EXPECT_NEAR(item.time2, c.start + item.span, 1e-9) << c.what;
    }
}

TEST(PlaceItem, SpansFollowTheLengthAndCrossMidnightIntoTheNextDay)
{
    // 100 units at 50 an hour: 120 minutes, a twelfth of a day.
    const ItemTimes two = PlaceItem(46000 + 6.0 / 24, 100.0 / 50 / 24, 0, {});
    EXPECT_DOUBLE_EQ(two.date1, 46000);
    EXPECT_NEAR(two.span, 1.0 / 12, 1e-9);
    EXPECT_NEAR(two.time2, 8.0 / 24, 1e-9);

    // 23:00 plus two hours is 25 hours, so the end becomes 01:00 on day 46001. The span has to
    // include the change of date: one day plus 1/24 minus 23/24 gives 2/24.
    const ItemTimes late = PlaceItem(46000 + 23.0 / 24, 2.0 / 24, 0, {});
    EXPECT_DOUBLE_EQ(late.date1, 46000);
    EXPECT_DOUBLE_EQ(late.date2, 46001);
    EXPECT_NEAR(late.time2, 1.0 / 24, 1e-9);
    EXPECT_NEAR(late.span, 2.0 / 24, 1e-9);
}

TEST(ItemCaption, ShowsTheQuantityOnlyForQuantityBasedSteps)
{
    // The quantity is rounded to a whole number for display, so 99.6 shows as 100.
    EXPECT_EQ(ItemCaption("1", 99.6, "Cutting"), "100 / Cutting");
    EXPECT_EQ(ItemCaption("0", 99.6, "Cutting"), "Cutting");
    EXPECT_EQ(ItemCaption("", 99.6, "Cutting"), "Cutting");
    // A mode other than "1", "0" or empty gives no caption at all, not even the title.
    EXPECT_EQ(ItemCaption("2", 99.6, "Cutting"), "");
}

// The positions the server reads each value from: the screens' side of the contract.
TEST(SchedulerArguments, PutEveryValueWhereTheServerReadsIt)
{
    LoadRequest load{kModeExec, 46000, 7, "Production", "Morning", 1, "5", "6", "9"};
    const QStringList l = LoadSchedulerArguments("key", "admin", load);
    // The first four entries are the session key, the call's name, "synch" and the user; the
    // call's own values begin at index 4.
    EXPECT_EQ(l.mid(0, 4), (QStringList{"key", "LoadActivityScheduler", "synch", "admin"}));
    EXPECT_EQ(l.mid(4),
              (QStringList{"ACTIV_EXEC", MarkedNumberText(46000), "7", "Production", "Morning", "1", "5", "6", "9"}));
    EXPECT_EQ(LoadCalendarArguments("key", "admin", 46000, 3, "5").mid(4),
              (QStringList{MarkedNumberText(46000), "3", "5", "", "0"}));

    ActivityEvent event{kMoveStep, "leftstep_to_leftstep", 46000,  0.25, "3", "WORKING", {"1", "", "", "5"}, {"1", "6"},
                        0.5,       "1;0_ds_4;0_ds_5",      "note", "7",  "1"};
    const QStringList e = ActivityEventArguments("key", "admin", event);
    ASSERT_EQ(e.size(), 18);
    // Empty entries keep their place between the semicolons, so the server still finds "5" as the
    // fourth value.
    EXPECT_EQ(e[kArgListA], "1;;;5");
    EXPECT_EQ(e[kArgListB], "1;6");
    EXPECT_EQ(MarkedTextToFloat(e[kArgEventTime]), 0.25);
    EXPECT_EQ(e[kArgStepOrBreaks], "1;0_ds_4;0_ds_5");
    EXPECT_EQ(e[kArgComment], "note");
    EXPECT_EQ(e[kArgObject], "7");
    EXPECT_EQ(e[kArgTimeBased], "1");

    ScheduleJob job;
    job.step = "4";
    job.ratePerHour = 50;
    job.group = "5";
    job.useSetup = 1;
    job.caption = "Cut";
    job.quantityMode = "1";
    job.breaks = "0";
    const QStringList j = ScheduleArguments("key", "admin", job);
    // The scheduling tests overwrite entries 12, 13 and 20 of this list to send bad input, so a
    // change of order here has to be carried over there.
    ASSERT_EQ(j.size(), 21);
    EXPECT_EQ(j[4], "OnScheduleJob");
    EXPECT_EQ(j[5], "4");
    EXPECT_EQ(MarkedTextToFloat(j[10]), 50);
    EXPECT_EQ(j[12], "5");
    EXPECT_EQ(j[13], "1");
    // The minutes were never set, so this is the default of -1 that leaves the length to the
    // quantity.
    EXPECT_EQ(MarkedTextToFloat(j[15]), -1);
    EXPECT_EQ(j[18], "Cut");
    EXPECT_EQ(j[19], "1");
    EXPECT_EQ(j[20], "0");
    ChangeScheduledTime change;
    change.caption = "Cut";
    change.breaks = "0";
    const QStringList c = ScheduleArguments("key", "admin", change);
    ASSERT_EQ(c.size(), 22);
    EXPECT_EQ(c[19], "Cut");
    EXPECT_EQ(c[21], "0");
    EXPECT_EQ(ScheduleArguments("key", "admin", ChangeScheduledPosition{"9", 1, 2, "5", 0, "0"}).size(), 11);
    EXPECT_EQ(ScheduleArguments("key", "admin", ScheduledDelete{"9", "4", 10, 100, "1"}).mid(4),
              (QStringList{"OnScheduledDelete", "9", "4", MarkedNumberText(10), MarkedNumberText(100), "1"}));
}

// A schedule's load waits long on its own call; every other call of the thread, and every
// call of another thread, keeps the application's time-out.
TEST(CallTimeout, TheLoadsLongTimeOutHoldsOnlyForItsOwnCall)
{
    // Without a scope on the thread, the value passed in comes back unchanged.
    EXPECT_EQ(CallTimeoutScope::Current(30), 30);
    {
        CallTimeoutScope load(kLoadSchedulerTimeoutSeconds);
        EXPECT_EQ(CallTimeoutScope::Current(30), 100000);
        int other = 0;
        // The join makes sure the other thread has written its result before it is read.
        std::thread([&] { other = CallTimeoutScope::Current(30); }).join();
        EXPECT_EQ(other, 30);
        {
            CallTimeoutScope quick(5);
            EXPECT_EQ(CallTimeoutScope::Current(30), 5);
        }
        // Leaving the inner block must bring back the outer scope's value, not the application's.
        EXPECT_EQ(CallTimeoutScope::Current(30), 100000);
    }
    EXPECT_EQ(CallTimeoutScope::Current(30), 30);
}

}  // namespace
}  // namespace zentra::sched
