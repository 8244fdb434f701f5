// The job executor's reading of an "ACTIV_EXEC" reply: the rows of the shifts and their
// breaks, the items placed by state in their group's column, the staffing, the side lists
// and the shift day; the limits refused with a message.

#include "platform/base/exception.h"
#include "platform/format/marked_number.h"
#include "scheduling/view/job_executor_schedule.h"

#include <QDate>

#include <gtest/gtest.h>

namespace zentra::sched {
namespace {

// Feeds hand-built replies, which are flat lists of strings, to ReadExecutorSchedule() and checks
// either the schedule it returns or the message of the exception it throws. A reply carries no
// field names: counts stand in front of their rows, so one field too many or too few shifts the
// meaning of what follows. reply() builds a sound list with the help of itemRow(); one test reads
// it whole and another spoils a copy of it. The date on screen goes in as a day number counted
// from 30 December 1899.
double dayOf(int y, int m, int d)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// Gives the twenty fields of one item in the order the reader takes them. Start and end go in
// twice with the same date, so the two pairs of times agree. Produced is 0 unless given, as for an
// item not yet begun.
QStringList itemRow(const QString& title, const QString& comm, const QString& key, const QString& state,
                    const QString& start, const QString& end, double quantity, double produced = 0)
{
    return {title,
            "15/12/2026",
            comm,
            key,
            "60",
            "15/12/2026",
            start,
            end,
            "15/12/2026",
            "15/12/2026",
            start,
            end,
            MarkedNumberText(quantity),
            MarkedNumberText(produced),
            "1",
            "0",
            "0",
            state,
            MarkedNumberText(1.0 / 24),
            "0"};
}

// Two shifts (06-14 with a 30-minute break at 10:00, 14-22), one position with two groups:
// Lathe (an item without title, Anna staffed) and the special group Setters (a finished item).
QStringList reply()
{
    // Each shift takes six fields: key, start, end, a break flag, the break's start and its
    // minutes. The second shift has no break but still fills the last two.
    QStringList r{"2",  "30",    "06:00", "14:00", "1", "10:00", MarkedNumberText(30),
                  "31", "14:00", "22:00", "0",     "",  "0"};
    r << "1"
      << "2"
      << "2";
    // Five fields open a group; then come the count of its items with their rows and the count of
    // its staffing with its rows. The leading 0 makes 11 an ordinary group key, while the 1 before
    // Setters makes 20 a special key.
    r << "0"
      << "Lathe"
      << "11"
      << "2"
      << "0";
    r << "1" << itemRow("", "Cut brackets", "500", "NONSTARTED", "08:00", "10:00", 200);
    r << "1"
      << "15/12/2026"
      << "Anna"
      << "900" << MarkedNumberText(100) << "40"
      << "0";
    r << "1"
      << "Setters"
      << "20"
      << "2"
      << "1";
    r << "1" << itemRow("Weld", "", "501", "FINISHED", "11:00", "12:00", 50, 48);
    r << "0";
    r << "0";
    // Waiting: one item tomorrow; resources: Anna staffed (skipped), Press free in another shift.
    r << "1"
      << "2"
      << "1"
      << "16/12/2026"
      << "Drill" << MarkedNumberText(30) << "502"
      << "61"
      << "0";
    r << "2"
      << "40"
      << "Anna"
      << "40"
      << ""
      << "Plant"
      << ""
      << "Press P-1"
      << "41"
      << "Afternoon"
      << "Plant";
    r << "7"
      << "30"
      << "1"
      << "15/12/2026"
      << "WORKING"
      << "15/12/2026"
      << "06:00"
      << "14:00"
      << "1"
      << "10:00"
      << "30";
    return r;
}

TEST(JobExecutorSchedule, AReplyBecomesRowsColumnsItemsStaffingSideListsAndTheDay)
{
    const ExecutorSchedule s = ReadExecutorSchedule(reply(), dayOf(2026, 12, 15), true);
    // 06:00 to 24:00 shown (22:00 + 2 hours), 06:00 to 22:00 active.
    EXPECT_EQ(s.displayStart, 36);
    // Rows are ten minutes long. The display limits count from midnight, 6 * 6 = 36 and 24 * 6 =
    // 144, but activeEnd and the break rows count from displayStart: 22:00 gives 132 - 36 = 96.
    EXPECT_EQ(s.displayEnd, 144);
    EXPECT_EQ(s.RowCount(), 108);
    EXPECT_EQ(s.activeEnd, 96);
    // The break of 30 minutes at 10:00: rows 10:00, 10:10, 10:20.
    ASSERT_EQ(s.shifts.size(), 2u);
    EXPECT_EQ(s.shifts[0].breakStartRow, 24);
    // The end row is the first one after the break: 10:30 gives 63 - 36 = 27.
    EXPECT_EQ(s.shifts[0].breakEndRow, 27);
    EXPECT_FALSE(s.shifts[1].fixedBreak);

    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[0]->groupKey, "11");
    EXPECT_EQ(s.groups[1]->specialKey, "20");
    EXPECT_TRUE(s.groups[1]->groupKey.isEmpty());
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].caption, "200 / Cut brackets") << "no title: the step's text";
    EXPECT_EQ(s.items[0].column, 0);
    EXPECT_EQ(s.items[1].caption, "48 / Weld") << "a finished item shows what was made";
    EXPECT_EQ(s.items[1].column, 1);
    // Compares addresses: the item points at the group object held by the schedule itself, not at
    // a copy.
    EXPECT_EQ(s.items[1].record.group, s.groups[1].get());
    ASSERT_EQ(s.staffing.size(), 1u);
    EXPECT_EQ(s.staffing[0].record.caption, "Anna : 100");
    EXPECT_EQ(s.staffing[0].record.key, "900");

    ASSERT_EQ(s.waiting.size(), 1u);
    EXPECT_EQ(s.waiting[0].record.key, "502");
    EXPECT_EQ(s.waiting[0].quantityText, "30");
    ASSERT_EQ(s.resources.size(), 1u) << "a staffed resource is not offered";
    EXPECT_EQ(s.resources[0].record.title, "Press P-1");
    EXPECT_EQ(s.resources[0].record.overtime, "1");
    EXPECT_EQ(s.day.key, "7");
    EXPECT_EQ(s.day.state, "WORKING");
    EXPECT_DOUBLE_EQ(s.day.intMin, 30);
    ASSERT_NE(s.CurrentShift(), nullptr);
    EXPECT_EQ(s.CurrentShift()->key, "30");
}

TEST(JobExecutorSchedule, RepliesPastTheLimitsOrBrokenAreRefusedWithAMessage)
{
    QStringList sixShifts{"6"};
    // The six shifts are well formed and nothing follows them, so the limit has to be reported
    // before the reader misses the rest of the reply.
    for (int i = 0; i < 6; ++i)
        sixShifts << QString::number(30 + i) << "06:00"
                  << "14:00"
                  << "0"
                  << ""
                  << "0";
    QStringList badTime = reply();
    // Index 2 is the start of the first shift, after the shift count and the shift's key.
    badTime[2] = "25:99";
    QStringList refused = QStringList{};  // a refused load answers no items
    const struct {
        const char* name;
        QStringList reply;
        const char* message;
    } cases[] = {
        {"six shifts", sixShifts, "at most 5 shifts"},
        {"a shift time that is none", badTime, "is not a time"},
        {"a refused load", refused, "is not a count"},
    };
    for (const auto& c : cases) {
        try {
            ReadExecutorSchedule(c.reply, dayOf(2026, 12, 15), true);
            ADD_FAILURE() << c.name << " was read";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(JobExecutorSchedule, MoreThanTenThousandGroupsAreRefused)
{
    QStringList r{"0", "1", "1", QString::number(kExecutorMaxGroups + 1)};
    // The loop includes the limit itself, giving 10001 groups for a limit of 10000, the count
    // announced above.
    for (int g = 0; g <= kExecutorMaxGroups; ++g)
        r << "0"
          << "G" << QString::number(g + 1) << "1"
          << "0"
          << "0"
          << "0";
    r << "0";
    try {
        ReadExecutorSchedule(r, dayOf(2026, 12, 15), false);
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains("at most 10000 resource groups")) << e.message().toStdString();
    }
}

}  // namespace
}  // namespace zentra::sched
