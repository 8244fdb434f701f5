// The planner's arithmetic without a display: the reply read into positions, groups, shift
// bands and items, the zoom steps and the state colours.

#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/format/marked_number.h"
#include "scheduling/view/schedule_layout.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace zentra;
using namespace zentra::sched;

namespace {

// The picked day is a Monday, so day offsets in these tests read straight off the date: 14/12 is
// offset 0, 16/12 is offset 2 and 20/12 is offset 6, the last column of a seven-day view.
const double kMonday = daynum::fromDate(QDate(2026, 12, 14));

// One item row of the reply (20 items) on `date`, from `from` to `to`.
QStringList itemRow(const QString& key, const QString& date, const QString& from, const QString& to,
                    const QString& title = QString(), const QString& comm = QStringLiteral("Cut sheets"),
                    double quant0 = 150)
{
    // The fields are known by place alone: the date stands at indexes 1 and 5, the key at 3, the
    // start and end times at 6 and 7, the planned quantity at 12 and the state at 17. The rows are
    // joined into one flat list, so an item added or dropped here would shift everything after it.
    return {title,
            date,
            comm,
            key,
            QStringLiteral("7"),
            date,
            from,
            to,
            QString(),
            QString(),
            QString(),
            QString(),
            MarkedNumberText(quant0),
            MarkedNumberText(0),
            QStringLiteral("1"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("WORKING"),
            MarkedNumberText(0.1),
            MarkedNumberText(0)};
}

// Two shifts, 06-14 with a fixed 30-minute break at 10:00 and 14-22 without one.
QStringList twoShifts()
{
    // The shift count comes first, then six items for each shift, 13 in all. The tests rely on
    // these places: behind the leading "ok", index 3 is the first shift's start and index 6 its
    // break's start.
    return {QStringLiteral("2"),     QStringLiteral("1"),     QStringLiteral("06:00"), QStringLiteral("14:00"),
            QStringLiteral("1"),     QStringLiteral("10:00"), MarkedNumberText(30),    QStringLiteral("2"),
            QStringLiteral("14:00"), QStringLiteral("22:00"), QStringLiteral("0"),     QString(),
            MarkedNumberText(0)};
}

// A schedule reply (item 1 first): the shift block, then one level of one position with the
// groups given, each as (title, key, its item rows).
struct GroupRows {
    QString title, key;
    std::vector<QStringList> rows;
};
// Builds the flat reply that ReadSchedule walks from item 1, past the "ok". Nothing separates the
// parts, so the counts for shifts, groups and rows must match what follows them. With no groups
// the group count is 0 and only the closing "0" comes after it.
QStringList scheduleReply(const std::vector<GroupRows>& groups)
{
    QStringList reply{QStringLiteral("ok")};
    reply += twoShifts();
    reply += {QStringLiteral("1"), QStringLiteral("4"), QString::number(groups.size())};
    for (const GroupRows& g : groups) {
        // Six items head a group, the last being its row count; the reply with 1001 groups further
        // down repeats the same six with a count of 0.
        reply += {QStringLiteral("0"), g.title, g.key, QStringLiteral("4"), QStringLiteral("0")};
        reply += QString::number(g.rows.size());
        for (const QStringList& row : g.rows)
            reply += row;
    }
    reply += QStringLiteral("0");
    return reply;
}

// Six slots an hour make ten-minute slots, the unit of the slot numbers expected below. Tests that
// need a different view change the day count or set more fields on the returned copy.
ReadContext scheduleContext(int days = 7)
{
    ReadContext c;
    c.mode = kModeSched;
    c.pickedDate = kMonday;
    c.dayCount = days;
    c.slotsPerHour = 6;
    return c;
}

}  // namespace

TEST(ScheduleLayout, ShiftsGiveTheAxisAndTheFixedBreakItsSlots)
{
    const ScheduleLayout layout = ReadSchedule(scheduleReply({}), 1, scheduleContext());
    // Display slots count from midnight: 06:00 is 6 x 6 = 36, and the axis runs on to midnight at
    // 24 x 6 = 144. Active slots count from the display start instead, so 22:00 is 132 - 36 = 96.
    EXPECT_EQ(layout.axis.displayStart, 36);
    EXPECT_EQ(layout.axis.displayEnd, 144);
    EXPECT_EQ(layout.axis.activeStart, 0);
    EXPECT_EQ(layout.axis.activeEnd, 96);
    ASSERT_EQ(layout.shifts.size(), 2u);
    // 10:00 for 30 minutes colours slots 24, 25 and 26 (the end slot is not coloured).
    EXPECT_EQ(layout.shifts[0].breakStartSlot, 24);
    EXPECT_EQ(layout.shifts[0].breakEndSlot, 27);
    // Break bounds are fractions of a day, while the reply gives the length in minutes, hence the
    // division by 1440.
    EXPECT_NEAR(layout.shifts[0].breakEnd - layout.shifts[0].breakStart, 30.0 / 1440, 1e-12);
    // A shift without a fixed break has none.
    EXPECT_EQ(layout.shifts[1].breakStart, 0);
    EXPECT_EQ(layout.shifts[1].breakEndSlot, 0);
}

TEST(ScheduleLayout, ItemsLandOnTheirGroupsDayAndCaptionTheirQuantity)
{
    std::vector<GroupRows> groups{{"Press", "11", {}}, {"Lathe", "12", {}}, {"Mill", "13", {}}};
    // Two days after the picked Monday in group 3 of a 7-day view: position 16.
    groups[2].rows.push_back(itemRow("90", "16/12/2026", "08:00", "09:30"));
    // This row is added second but read first, because items follow the order of the groups in the
    // reply. That is why the Mill item is looked up at index 1 below.
    groups[0].rows.push_back(itemRow("91", "14/12/2026", "06:10", "07:00", "Setup run"));
    const ScheduleLayout layout = ReadSchedule(scheduleReply(groups), 1, scheduleContext());
    ASSERT_EQ(layout.items.size(), 2u);
    const StepSched& mill = layout.items[1];
    EXPECT_EQ(mill.itemKey, "90");
    // Positions count from 0 and groups from 1, so the position is (group - 1) x days + day
    // offset: (3 - 1) x 7 + 2 = 16.
    EXPECT_EQ(mill.position, 16);
    EXPECT_EQ(mill.group, 3);
    EXPECT_EQ(mill.groupKey, "13");
    // An empty STITLE shows the step's COMM, after the planned quantity.
    EXPECT_EQ(mill.caption, "150 / Cut sheets");
    EXPECT_NEAR(mill.stime1, 8.0 / 24, 1e-9);
    EXPECT_EQ(layout.items[0].caption, "150 / Setup run");
    EXPECT_EQ(layout.items[0].position, 0);
    EXPECT_EQ(layout.positionCount, 21);
    EXPECT_EQ(layout.positionCaptions.size(), 22);  // the corner and 3 x 7 days
    // Index 0 is the corner, so a day's caption sits one past its position: the Wednesday at
    // position 2 has caption 3.
    EXPECT_EQ(layout.positionCaptions.value(1), "Mon 14/12");
    EXPECT_EQ(layout.positionCaptions.value(3), "Wed 16/12");
}

// The database renders a time column with the day it keeps times on, and a date column may
// carry its midnight: both read as the time of day and the day.
TEST(ScheduleLayout, TimesRenderedWithTheirDayReadAsTimesOfDay)
{
    // Only some times carry a day here; the shift's end stays a plain "14:00", so both forms must
    // be readable within one reply.
    QStringList reply = scheduleReply(
        {{"Press", "11", {itemRow("90", "16/12/2026 00:00:00", "30/12/1899 08:00:00", "30/12/1899 09:30:00")}}});
    reply[3] = QStringLiteral("30/12/1899 06:00:00");  // the first shift's start
    reply[6] = QStringLiteral("30/12/1899 10:00:00");  // its break
    const ScheduleLayout layout = ReadSchedule(reply, 1, scheduleContext());
    EXPECT_EQ(layout.axis.displayStart, 36);
    EXPECT_EQ(layout.shifts[0].breakStartSlot, 24);
    ASSERT_EQ(layout.items.size(), 1u);
    EXPECT_EQ(layout.items[0].position, 2);
    EXPECT_NEAR(layout.items[0].stime1, 8.0 / 24, 1e-9);
    EXPECT_NEAR(layout.items[0].stime2, 9.5 / 24, 1e-9);
}

TEST(ScheduleLayout, EqualGroupTitlesShowOneHeaderGroupAndKeepTheItemsPositions)
{
    std::vector<GroupRows> groups{{"Press", "11", {}}, {"Press", "12", {}}};
    groups[1].rows.push_back(itemRow("95", "15/12/2026", "08:00", "09:00"));
    const ScheduleLayout layout = ReadSchedule(scheduleReply(groups), 1, scheduleContext());
    EXPECT_EQ(layout.headerGroups, std::vector<QString>{"Press"});
    // One title leaves one block of seven days instead of fourteen. The item does not move with
    // it: (2 - 1) x 7 + 1 = 8.
    EXPECT_EQ(layout.positionCount, 7);
    ASSERT_EQ(layout.items.size(), 1u);
    EXPECT_EQ(layout.items[0].position, 8);  // computed from group 2 before the removal
}

TEST(ScheduleLayout, ReplyWithoutGroupsKeepsThePlannersRows)
{
    ReadContext context = scheduleContext();
    // Two groups of seven days from an earlier reading; with no groups to count, this number is
    // carried over instead of dropping to 0.
    context.previousPositionCount = 14;
    const ScheduleLayout layout = ReadSchedule(scheduleReply({}), 1, context);
    EXPECT_TRUE(layout.items.empty());
    EXPECT_TRUE(layout.headerGroups.empty());
    EXPECT_EQ(layout.positionCount, 14);
}

TEST(ScheduleLayout, CalendarModeReadsOneGroupOfTheUserAndDrawsItsTitleOnTheLastDay)
{
    ReadContext context;
    context.mode = kModeUser;
    context.pickedDate = kMonday;
    context.dayCount = 7;
    context.userName = QStringLiteral("Anna Berg");
    context.userGroupId = QStringLiteral("5");
    // This mode's reply has no shift block and no group heads, just a row count and the rows. The
    // group's title and key come from the context.
    QStringList reply{QStringLiteral("ok"), QStringLiteral("1")};
    reply += itemRow("70", "18/12/2026", "09:00", "10:00", QString(), QStringLiteral("Call supplier"));
    const ScheduleLayout layout = ReadSchedule(reply, 1, context);
    EXPECT_FALSE(layout.hasShifts);
    EXPECT_EQ(layout.axis.displayEnd, 144);  // the whole day
    ASSERT_EQ(layout.items.size(), 1u);
    // The row still carries the planned quantity of 150, but in this mode the caption leaves it
    // out.
    EXPECT_EQ(layout.items[0].caption, "Call supplier");
    EXPECT_EQ(layout.items[0].position, 4);
    EXPECT_EQ(layout.items[0].groupKey, "5");
    EXPECT_EQ(layout.positionCaptions.mid(1),
              QStringList({"Mon 14/12", "Tue 15/12", "Wed 16/12", "Thu 17/12", "Fri 18/12", "Sat 19/12", "Sun 20/12"}));
    // The title is asked for by a position counted from 1, unlike the items' positions: 7 is the
    // last day of the group and 5 falls inside it.
    EXPECT_EQ(RotatedHeaderTitle(layout, 7, 7), "Anna Berg");
    EXPECT_EQ(RotatedHeaderTitle(layout, 5, 7), "");
}

TEST(ScheduleLayout, OnlyTheFirstNineGroupsHaveADrawnTitle)
{
    std::vector<GroupRows> groups;
    for (int i = 1; i <= 10; ++i)
        groups.push_back({QStringLiteral("G%1").arg(i), QString::number(i), {}});
    const ScheduleLayout layout = ReadSchedule(scheduleReply(groups), 1, scheduleContext(2));
    // With two days to a group, the ninth group's last day is 18 and the tenth's is 20. Both are
    // last days, so only the limit on groups explains the empty title.
    EXPECT_EQ(RotatedHeaderTitle(layout, 2 * 9, 2), "G9");
    EXPECT_EQ(RotatedHeaderTitle(layout, 2 * 10, 2), "");
}

TEST(ScheduleLayout, BadRepliesAreRefusedWithAMessage)
{
    struct Case {
        const char* name;
        QStringList reply;
        const char* fault;
    };
    // No shift data follows the count, so the limit has to be checked before any shift is read;
    // otherwise the message would be a different one.
    QStringList sixShifts{QStringLiteral("ok"), QStringLiteral("6")};
    QStringList badDate = scheduleReply({{"Press", "11", {itemRow("1", "not a date", "08:00", "09:00")}}});
    QStringList badTime = scheduleReply({});
    badTime[3] = QStringLiteral("25:99");
    QStringList manyGroups{QStringLiteral("ok"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("4"),
                           QStringLiteral("1001")};
    // All the announced groups are really supplied, so the refusal comes from the limit and not
    // from a reply that ends early.
    for (int i = 0; i < 1001; ++i)
        manyGroups += {QStringLiteral("0"), QStringLiteral("G"), QString::number(i),
                       QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("0")};
    const Case cases[] = {
        {"a failed command (no items)", {QStringLiteral("ok")}, "is not a count"},
        {"more than five shifts", sixShifts, "at most 5 shifts"},
        {"a planned date that is no date", badDate, "is not a date"},
        {"a shift time that is no time", badTime, "is not a time"},
        {"more than a thousand groups", manyGroups, "at most 1000 resource groups"},
    };
    for (const Case& c : cases) {
        // Reading without an exception is itself the failure. The message is matched by a part of
        // its text, which leaves the wording around it free to change.
        try {
            ReadSchedule(c.reply, 1, scheduleContext());
            ADD_FAILURE() << c.name << ": read";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.fault))) << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(ScheduleLayout, ZoomStepsByFiveBetweenFiveAndThirtyMinutes)
{
    // The zoom value is the minutes in a slot, so zooming in lowers it: 10 becomes 5, which gives
    // 60 / 5 = 12 slots an hour. At either limit the result is empty, so a caller must test it
    // before use.
    EXPECT_EQ(ZoomedIn(10), 5);
    EXPECT_EQ(SlotsPerHour(*ZoomedIn(10)), 12);
    EXPECT_EQ(ZoomedIn(5), std::nullopt);
    EXPECT_EQ(ZoomedOut(25), 30);
    EXPECT_EQ(SlotsPerHour(30), 2);
    EXPECT_EQ(ZoomedOut(30), std::nullopt);
}

TEST(ScheduleLayout, StatesHaveTheirColours)
{
    const std::pair<const char*, QColor> cases[] = {
        {"NONSTARTED", QColor(255, 255, 0)},         {"WORKING", QColor(155, 0, 0)},
        {"WORKING_STARTUP", QColor(0, 0, 128)},      {"WORKING_CLEANUP", QColor(128, 0, 128)},
        {"ON_INTERRUPT_CLEANUP", QColor(255, 0, 0)}, {"ON_BREAK", QColor(192, 220, 192)},
        {"FINISHED", QColor(128, 128, 0)},
    };
    for (const auto& [state, colour] : cases)
        EXPECT_EQ(StateColour(QString::fromLatin1(state)), colour) << state;
    // A state outside the table gives no colour rather than a default one, so callers have to
    // handle the empty result.
    EXPECT_EQ(StateColour(QStringLiteral("CLOSED")), std::nullopt);
}
