// The argument vectors the planner sends, the hook expressions, SetScheduler's options and
// where a selection or a drop lands.

#include "platform/base/day_number.h"
#include "platform/format/marked_number.h"
#include "scheduling/view/schedule_requests.h"
#include "scheduling/view/scheduler_settings.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace zentra;
using namespace zentra::sched;

namespace {

// Checks the planner's request builders, hook texts, option parsing and row placement as pure
// functions: each test passes in fixed values and compares the strings or figures that come back,
// with no server or window. The header and the picked Monday are shared, and the step and item
// come fresh from helper functions, so a test may change its copy. Dates are day numbers and times
// are fractions of a day, so kPickedMonday + 1 + 8.0 / 24 is Tuesday at 08:00.
const RequestHeader kHeader{QStringLiteral("caller;host"), QStringLiteral("planner")};
const double kPickedMonday = daynum::fromDate(QDate(2026, 12, 14));

// Uses the same formatter that the expected arguments need, so a failing comparison points to a
// wrong value or slot and not to how a number is written.
QString n(double value)
{
    return MarkedNumberText(value);
}

// The figures differ from one another so that two swapped arguments show up in a comparison. Of
// the 100 in quant0, 40 are already in quantSched.
StepFigures pressStep()
{
    StepFigures s;
    s.stepKey = QStringLiteral("7");
    s.comm = QStringLiteral("Press panels");
    s.analysisFlag = QStringLiteral("1");
    s.quant0 = 100;
    s.quantSched = 40;
    s.setupMin = 15;
    s.cleanupMin = 5;
    s.rateHr = 50;
    s.batch = 25;
    return s;
}

// Belongs to the step above through stepKey 7. Its own quant0 of 60 differs from the step's 100,
// which lets the tests tell whose quantity went into which slot. The break of 1.0 / 48 is half an
// hour.
StepSched pressItem()
{
    StepSched r;
    r.itemKey = QStringLiteral("31");
    r.stepKey = QStringLiteral("7");
    r.quant0 = 60;
    r.sdate1 = kPickedMonday + 1;
    r.breakTime = 1.0 / 48;
    r.useSetup = true;
    return r;
}

// The arguments from index 4 on, up to the last non-empty one.
QStringList own(const QStringList& arguments)
{
    // Empty arguments at the end are dropped, while those between filled ones stay, because
    // position gives them their meaning. With the last filled index at 12, mid(4, 9) returns
    // indexes 4 to 12; with nothing filled from 4 on, last stops at 3 and the result is empty.
    int last = int(arguments.size()) - 1;
    while (last >= 4 && arguments[last].isEmpty())
        --last;
    return arguments.mid(4, last - 3);
}

}  // namespace

TEST(ScheduleRequests, EveryCommandHasTheHeader)
{
    const StepSched item = pressItem();
    const QStringList all[] = {
        LoadArguments(kHeader, kModeSched, "14/12/2026", 7, "Workshop", "", "", ""),
        ScheduleJobArguments(kHeader, pressStep(), {}, "1", "0"),
        ChangeTimeArguments(kHeader, item, pressStep(), 0.3, 0.4, "1", "0"),
        ChangePositionArguments(kHeader, item, 1, 2, "11", "0"),
        DeleteArguments(kHeader, item, pressStep(), "1"),
        StepEventArguments(kHeader, {}),
    };
    // Runs parallel to the list above, so both must keep the same order and length, as must the
    // loop's bound. Four commands share one action and differ by the sub-event name that follows
    // the header.
    const char* actions[] = {"LoadActivityScheduler",    "ScheduleActivities_Event", "ScheduleActivities_Event",
                             "ScheduleActivities_Event", "ScheduleActivities_Event", "ActivitySchedulerEvent"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(all[i].mid(0, 4), QStringList({"caller;host", actions[i], "synch", "planner"}));
    }
}

TEST(ScheduleRequests, LoadAsksForTheModeDateDaysAndGroups)
{
    // The date goes in as text and is expected back as a day number.
    EXPECT_EQ(own(LoadArguments(kHeader, kModeUser, "14/12/2026", 5, "", "8", "", "9")),
              QStringList({"ACTIV_USER", n(kPickedMonday), "5", "", "", "1", "8", "", "9"}));
}

TEST(ScheduleRequests, SubEventsCarryTheirTables)
{
    const StepFigures step = pressStep();
    const StepSched item = pressItem();
    NewItemRequest created;
    created.plannedQuantity = 60;
    created.start = kPickedMonday + 1 + 8.0 / 24;
    created.groupKey = QStringLiteral("12");
    created.useSetup = true;
    created.caption = QStringLiteral("Press panels");
    // The new item's 60 comes ahead of the step's 40 already scheduled, and the step's full 100
    // follows only near the end.
    EXPECT_EQ(own(ScheduleJobArguments(kHeader, step, created, "1", "1;0.4;0.5")),
              QStringList({"OnScheduleJob", "7", n(60), n(40), n(15), n(5), n(50), n(created.start), "12", "1", "0",
                           n(-1), n(-1), n(100), "Press panels", "1", "1;0.4;0.5"}));
    // Here the times of day, 0.25 and 0.5, travel apart from the item's day, which has its own
    // slot after them.
    EXPECT_EQ(own(ChangeTimeArguments(kHeader, item, step, 0.25, 0.5, "1", "0")),
              QStringList({"OnChangeScheduledTime", "31", "7", n(60), n(100), n(40), n(15), n(5), n(50), n(0.25),
                           n(0.5), n(kPickedMonday + 1), n(1.0 / 48), "1", "0", "Press panels", "1", "0"}));
    // A move sends start and end as day plus time in one number, so no separate date is expected.
    EXPECT_EQ(own(ChangePositionArguments(kHeader, item, kPickedMonday + 2.25, kPickedMonday + 2.5, "13", "0")),
              QStringList({"OnChangeScheduledPosition", "31", n(kPickedMonday + 2.25), n(kPickedMonday + 2.5), "13",
                           n(1.0 / 48), "0"}));
    EXPECT_EQ(own(DeleteArguments(kHeader, item, step, "0")),
              QStringList({"OnScheduledDelete", "31", "7", n(60), n(100), "0"}));
}

TEST(ScheduleRequests, StepEventsNameTheirTagAndSendTheQuantityOnlyWhenFinishing)
{
    const std::pair<int, const char*> names[] = {
        {18, "start_step"},  {19, "start_step_startup"}, {20, "start_step_cleanup"}, {21, "start_step_break"},
        {22, "finish_step"}, {23, "interrupt_step"},     {24, "restart_step"},       {25, ""}};
    // Tag 25 lies just past the named range and must give an empty name.
    for (const auto& [tag, name] : names)
        EXPECT_EQ(StepEventName(tag), QString::fromLatin1(name)) << tag;

    StepEventRequest event;
    event.eventDateText = QStringLiteral("15/12/2026");
    event.eventTimeText = QStringLiteral("08:30:00");
    event.shiftDayId = QStringLiteral("44");
    event.dayState = QStringLiteral("WORKING");
    event.itemKey = QStringLiteral("31");
    event.groupKey = QStringLiteral("5");
    event.shownText = QStringLiteral("Press panels");
    event.stepKey = QStringLiteral("7");
    event.finishedQuantity = 12;
    for (const char* name : {"start_step", "finish_step", "finish_start_step"}) {
        event.eventName = QString::fromLatin1(name);
        // Also true for finish_start_step, so a part finish carries the quantity and step key as
        // well. For start_step both slots are sent empty, which keeps the later arguments in
        // place.
        const bool finish = event.eventName.startsWith(u"finish");
        const QStringList a = StepEventArguments(kHeader, event);
        EXPECT_EQ(a.mid(4, 14),
                  QStringList({"StepEvent", name, n(kPickedMonday + 1), n(8.5 / 24), "44", "WORKING", "31;;;5;;;;",
                               "5;;;;;", finish ? n(12) : "", finish ? "7" : "", "", "Press panels", "31", "0"}));
    }
    // A step planned by quantity: the server counts the quantity made and writes the sheet.
    event.quantityBased = true;
    // Index 17 is the last of the fourteen arguments compared above, where it was 0.
    EXPECT_EQ(StepEventArguments(kHeader, event).value(17), "1");
}

TEST(ScheduleRequests, CloseFinishesThePartTypedOnlyBelowTheRestOfAQuantityItem)
{
    struct Case {
        bool quantityBased;
        double typed, outstanding;
        const char* expected;
    } const cases[] = {
        {true, 120, 200, "finish_start_step"}, {true, 200, 200, "finish_step"}, {true, 250, 200, "finish_step"},
        {true, 0, 200, "finish_step"},         {false, 30, 200, "finish_step"},
    };
    // Typing 120 of 200 leaves a rest, so the item goes on; exactly 200 or more ends it. A typed 0
    // also ends it, and so does 30 of 200 when the item is not planned by quantity.
    for (const Case& c : cases)
        EXPECT_EQ(CloseEventName(c.quantityBased, c.typed, c.outstanding), c.expected)
            << c.quantityBased << " " << c.typed << " of " << c.outstanding;
}

TEST(ScheduleRequests, BreakListTextGivesEachShiftsBreak)
{
    std::vector<ShiftEntry> shifts(2);
    shifts[0].breakStart = 10.0 / 24;
    shifts[0].breakEnd = 10.5 / 24;
    // The count comes first, then a start and end for each shift. The second shift has no break
    // set and still fills its pair with zeros, so the pairs stay matched to the count.
    EXPECT_EQ(BreakListText(shifts), "2;" + n(10.0 / 24) + ";" + n(10.5 / 24) + ";0;0");
    EXPECT_EQ(BreakListText({}), "0");
}

TEST(ScheduleRequests, SelectionsAndDropsLandOnTheirGroupAndDay)
{
    // A drop on row 9 of a 7-day view: the third day (d = 2) of group 2.
    const Placement drop = PlaceMove(kPickedMonday, 7, 9, 0.25, 0.375);
    // Rows count from 0 and groups from 1: 9 / 7 gives 1, hence group 2, and the remainder 2 is
    // the day. The start is then Monday + 2 + 0.25.
    EXPECT_EQ(drop.group, 2);
    EXPECT_EQ(drop.day, 2);
    EXPECT_DOUBLE_EQ(drop.start, kPickedMonday + 2.25);
    EXPECT_DOUBLE_EQ(drop.end, kPickedMonday + 2.375);
    // A selection whose cells carry a later week's date folds back into the view.
    const Placement picked = PlaceSelection(kPickedMonday, 7, 15, kPickedMonday + 8 + 0.5, kPickedMonday + 8 + 0.75);
    // Row 15 is 2 * 7 + 1, so group 3 and day 1. The cells' date is 8 days after Monday, yet the
    // result keeps only the time of day, 0.5, on day 1 of the view.
    EXPECT_EQ(picked.group, 3);
    EXPECT_EQ(picked.day, 1);
    EXPECT_DOUBLE_EQ(picked.start, kPickedMonday + 1.5);
    EXPECT_DOUBLE_EQ(picked.end, kPickedMonday + 1.75);
}

TEST(ScheduleRequests, HooksCancelOnlyOnZero)
{
    EXPECT_EQ(HookExpression("Sched_BeforeMoveActivity", {"31", HookNumber(0.5), HookNumber(1.25)}),
              "=Sched_BeforeMoveActivity(31,0.5,1.25)");
    EXPECT_FALSE(HookAllows("0"));
    // An empty answer or an error text lets the action go on, and 00 shows that the answer is
    // compared as text, not as a number.
    for (const char* result : {"", "1", "00", "Unknown function"})
        EXPECT_TRUE(HookAllows(QString::fromLatin1(result))) << result;
}

TEST(SchedulerOptions, AppliedInTheirOrderWithBoundLookups)
{
    std::vector<std::pair<QString, QStringList>> asked;
    // Stands in for the database: it records each statement with its bound values and picks an
    // answer by a column name in the text. Any other statement gets g plus the first value, so g2
    // proves that key 2 was passed.
    const ValueLookup lookup = [&](const QString& statement, const QStringList& values) {
        asked.push_back({statement, values});
        if (statement.contains("UNAME"))
            return QStringLiteral("Anna");
        if (statement.contains("POS_D"))
            return QStringLiteral("Workshop");
        return QStringLiteral("g") + values.value(0);
    };
    SchedulerSettings s;
    // POSID before USERID in the text: USERID still applies first, so the position stays.
    ApplySchedulerOptions(s, "POSID=4;USERID=2;MODE=ACTIV_SCHED;DAYS=5;VIEW=1;DATA=99", lookup);
    EXPECT_EQ(s.dataGroup, "99");
    EXPECT_EQ(s.mode, "ACTIV_SCHED");
    EXPECT_EQ(s.userName, "Anna");
    EXPECT_EQ(s.userGroupId, "g2");
    EXPECT_EQ(s.positionId, "4");
    EXPECT_EQ(s.title, "Workshop");
    EXPECT_EQ(s.dayCount, 5);
    EXPECT_TRUE(s.viewOnly);
    ASSERT_EQ(asked.size(), 4u);
    for (const auto& [statement, values] : asked) {
        // The keys 2 and 4 must arrive as bound values and not inside the statement, so a
        // statement with either digit anywhere in its text fails here.
        EXPECT_FALSE(statement.contains("2") || statement.contains("4")) << statement.toStdString();
        EXPECT_EQ(values.size(), 1);
    }

    // USERID afterwards clears the position and the title.
    ApplySchedulerOptions(s, "USERID=3", lookup);
    EXPECT_TRUE(s.positionId.isEmpty());
    EXPECT_TRUE(s.title.isEmpty());
    // A key that is no integer looks nothing up.
    asked.clear();
    ApplySchedulerOptions(s, "USERID=1) OR (1=1", lookup);
    EXPECT_TRUE(asked.empty());
    // The name found for USERID=3 must not remain once the new key is refused.
    EXPECT_TRUE(s.userName.isEmpty());
}

TEST(SchedulerOptions, DaysThatAreNoIntegerFallBack)
{
    SchedulerSettings s;
    ApplySchedulerOptions(s, "DAYS=week", {});
    // The text is kept as typed while the count becomes 5, so the two can disagree until the text
    // is read again.
    EXPECT_EQ(s.daysText, "week");
    EXPECT_EQ(s.dayCount, 5);
    // The refresh reads the box's text again: no integer there gives one day.
    EXPECT_EQ(DayCountOfText(s.daysText), 1);
    EXPECT_EQ(DayCountOfText("31"), 31);
    // Counts above 31 are cut to 31.
    EXPECT_EQ(DayCountOfText("400"), 31);
    // An absent or empty key leaves its setting alone.
    ApplySchedulerOptions(s, "DAYS=;VIEW=", {});
    EXPECT_EQ(s.daysText, "week");
    EXPECT_FALSE(s.viewOnly);
}

TEST(ScheduleRequests, RestToPlanAddsWhatItemsLeftUnfinished)
{
    // 100 less the 40 scheduled, plus the 10 left unfinished, gives 70.
    EXPECT_DOUBLE_EQ(RestToPlan(pressStep(), 10), 70);
}
