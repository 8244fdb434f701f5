// Loading a schedule through the server agent: the reply's items in order for each mode,
// the shift day and the users' calendar days created once, the walks over the position
// tree, the trailer, and the refusals of bad input and of the fixed limits.

#include "tests/scheduling/scheduling_fixture.h"

#include "scheduling/scheduler_protocol.h"

namespace zentra::sched::test {
namespace {

// Time columns render with the day they belong to (day 0).
const QString k0600 = "30/12/1899 06:00:00", k1000 = "30/12/1899 10:00:00", k1400 = "30/12/1899 14:00:00",
              k2200 = "30/12/1899 22:00:00";

// Seeds three items on top of the fixture's data, loads schedules through the server agent and
// compares the flat list of strings that comes back. The reply has no field names, so the helpers
// build the expected blocks in sending order, and a missing or extra field shifts everything after
// it. The items are chosen by date: one on the first day, one on the next and one five days on,
// which a three-day load must leave out. Tests that create days or hit a limit also count the rows
// afterwards.
class SchedulerLoad : public SchedulingFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in the base setup has to stop this one too, since addItem needs the
        // database that it prepares.
        ASSERT_NO_FATAL_FAILURE(SchedulingFixture::SetUp());
        lathe = addItem("60", "11", 0, 8, 60);  // Machining's Lathe today
        press = addItem("61", "10", 1, 6, 30);  // Plant's Press tomorrow
        later = addItem("60", "12", 5, 6, 30);  // Cell A's Mill, past a 3-day range
    }

    // The position is fixed to "Plant", the root of the tree. An empty group, special group or
    // resource stands for a filter that the mode under test does not need.
    QStringList load(const QString& mode, int days, const QString& shift = {}, int staffing = 0,
                     const QString& group = {}, const QString& special = {}, const QString& resource = {})
    {
        return send(LoadSchedulerArguments(world->session->SessionKey, "admin",
                                           {mode, day(), days, "Plant", shift, staffing, group, special, resource}));
    }

    // One item takes twenty fields, and the date appears twice. The length near the end is in
    // days, so 60 minutes are sent as 1/24.
    QStringList row(const QString& key, const QString& step, const QString& comm, const QString& date,
                    const QString& from, const QString& to, double minutes)
    {
        return {"Item",
                date,
                comm,
                key,
                step,
                date,
                from,
                to,
                "",
                "",
                "",
                "",
                "10",
                "0",
                "0",
                "0",
                "",
                "NONSTARTED",
                marked(minutes / (24 * 60)),
                "0"};
    }
    QStringList latheRow()
    {
        return row(lathe, "60", "Cut brackets", "15/12/2026", "30/12/1899 08:00:00", "30/12/1899 09:00:00", 60);
    }
    QStringList pressRow() { return row(press, "61", "Cut plates", "16/12/2026", k0600, "30/12/1899 06:30:00", 30); }
    // A count of two, then six fields for each shift: key, start, end, break flag, break start and
    // break minutes. The second shift has no break, so its start is empty and its length zero.
    // That makes 13 fields, the offset at which the position tree begins.
    QStringList shiftBlock()
    {
        return {"2", "30", k0600, k1400, "1", k1000, marked(22.5), "31", k1400, k2200, "0", "", marked(0)};
    }

    QString lathe, press, later;
};

// Each level sends the number of its positions, then their keys, then their group counts, and
// after that the groups themselves. Level 2 thus reads 2, then keys 3 and 2, then counts 0 and 1,
// then the Lathe. A group ends with its item count and items. A level count of 0 closes the walk.
TEST_F(SchedulerLoad, PlanningModeSendsTheShiftsThenThePositionTreeLevelByLevel)
{
    const QStringList expected = shiftBlock()
                                 // Level 1: the root with its Press and tomorrow's item.
                                 << "1"
                                 << "1"
                                 << "1"
                                 << "0"
                                 << "Press"
                                 << "10"
                                 << "1"
                                 << "0"
                                 << "1"
                                 << pressRow()
                                 // Level 2 in name order: Assembly without groups, Machining's Lathe.
                                 << "2"
                                 << "3"
                                 << "2"
                                 << "0"
                                 << "1"
                                 << "0"
                                 << "Lathe"
                                 << "11"
                                 << "2"
                                 << "0"
                                 << "1"
                                 << latheRow()
                                 // Level 3: Cell A's Mill, whose item lies past the range.
                                 << "1"
                                 << "4"
                                 << "1"
                                 << "0"
                                 << "Mill"
                                 << "12"
                                 << "4"
                                 << "0"
                                 << "0"
                                 << "0";
    EXPECT_EQ(load(kModeSched, 3), expected);
}

TEST_F(SchedulerLoad, ExecutorModeAddsStaffingWaitingItemsResourcesAndTheTrailer)
{
    // With a day already stored for the Morning shift, the load has to use it: the trailer must
    // show its key 7 and its status WORKING.
    run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (7, 1, 30, "
        "CDATE('15/12/2026'), 'WORKING')");
    // The staffing row names the special group 20 and no plain group, so Anna has to appear under
    // Setters and not under the Lathe.
    run("INSERT INTO OV_RESOURCE_POS (OV_RESOURCE_POS, OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_POS_RGROUP_SPEC, "
        "OV_RESOURCE, PERCENT, SPEC_FLAG, OVERTIME_FLAG) VALUES (90, 7, NULL, 20, 40, 50, '1', '0')");
    const QStringList anna{"15/12/2026", "Anna", "90", marked(50), "40", "0"};
    // The staffing flag changes a single field of the reply, the mark before Anna, so one builder
    // serves both loads. Compared with planning mode, each group has a staffing count after its
    // items, which explains the extra "0" behind the Press and Lathe rows.
    const auto expected = [&](const QString& mark) {
        return shiftBlock() << "1"
                            << "1"
                            << "1"
                            << "0"
                            << "Press"
                            << "10"
                            << "1"
                            << "0"
                            << "1" << pressRow() << "0"
                            << "2"
                            << "3"
                            << "2"
                            << "0"
                            << "2"
                            << "0"
                            << "Lathe"
                            << "11"
                            << "2"
                            << "0"
                            << "1" << latheRow() << "0"
                            << "1"
                            << "Setters"
                            << "20"
                            << "2"
                            << "1"
                            << "0"
                            << "1" << anna << "1"
                            << "4"
                            << "1"
                            << "0"
                            << "Mill"
                            << "12"
                            << "4"
                            << "0"
                            << "0"
                            << "0"
                            << "0"
                            // Waiting: the later item's step is Machining's, whose parent the
                            // root is; the root has one and so passes no children on.
                            << "1"
                            << "1"
                            << "1"
                            << "20/12/2026"
                            << "Cut brackets" << marked(10) << later << "60"
                            << "0"
                            // Active resources by key, Anna staffed today.
                            << "2" << mark << "Anna"
                            << "40"
                            << ""
                            << "Plant"
                            << ""
                            << "Press P-1"
                            << "41"
                            << ""
                            << "Plant"
                            // The trailer: INTMIN as the column's own text, not marked.
                            << "7"
                            << "30"
                            << "1"
                            << "15/12/2026"
                            << "WORKING" << k0600 << k1400 << "1" << k1000 << "22.5";
    };
    for (const int staffing : {1, 0}) {
        QStringList reply = load(kModeExec, 3, "Morning", staffing);
        ASSERT_GT(reply.size(), 6);
        // The server puts the current date before the last five fields. It depends on the day the
        // test runs, so it is taken out and checked separately, and the rest can be compared as a
        // whole.
        const QString today = reply.takeAt(reply.size() - 6);
        EXPECT_EQ(reply, expected(staffing == 1 ? "40" : ""));
        EXPECT_EQ(today, QDate::currentDate().toString("dd/MM/yyyy"));
    }
}

// The second load must find the day that the first one made. Equal replies also mean equal day
// keys, because the trailer carries the key.
TEST_F(SchedulerLoad, AShiftDayIsCreatedOnceNotStartedAndWithoutStaffing)
{
    const QStringList first = load(kModeExecPos, 1, "Afternoon", 0, "11", "20");
    const QStringList second = load(kModeExecPos, 1, "Afternoon", 0, "11", "20");
    EXPECT_EQ(first, second);
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_POS_SHIFT_DAY"), "1");
    EXPECT_EQ(value("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE OV_POS_SHIFT = 31"), "NONSTARTED");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS"), "0");
    // The one plain group where the position has it, and the special group under every
    // position of the tree.
    const QStringList setters{"1", "Setters", "20", "2", "1", "0", "0"};
    // The two shifts take 13 fields ahead of the tree, as shiftBlock shows.
    const qsizetype walk = 13;
    EXPECT_EQ(first.mid(walk, 3), (QStringList{"1", "1", "1"}));
    // This block stands under position 1, yet the field after the group's key is still 2: it does
    // not follow the position being walked.
    EXPECT_EQ(first.mid(walk + 3, 7), setters);
    // The tree has four positions, 1 to 4, and the special group is repeated under each, while the
    // plain group appears at its one position.
    EXPECT_EQ(first.count("Setters"), 4);
    EXPECT_EQ(first.count("Lathe"), 1);
    // The trailer has eleven fields: these five, the current date, and the shift's times and
    // break.
    EXPECT_EQ(first.mid(first.size() - 11, 5), (QStringList{value("SELECT OV_POS_SHIFT_DAY FROM OV_POS_SHIFT_DAY"),
                                                            "31", "1", "15/12/2026", "NONSTARTED"}));
}

// The user's calendar keeps its days under position 0, apart from the shift days of real
// positions. Days that are missing are added when a load asks for them, and the resource asked for
// is booked at 100 percent on those new days only.
TEST_F(SchedulerLoad, TheUsersCalendarCreatesItsDaysOnceAndKeepsTheirFirstStaffing)
{
    const QStringList first = load(kModeUser, 2, {}, 0, "11", {}, "40");
    EXPECT_EQ(first, QStringList{"1"} << latheRow());
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_POS_SHIFT_DAY WHERE OV_POS = 0 AND SSTATUS = 'WORKING'"), "2");
    // Two of the three days exist from the first load and keep resource 40. Only the third is new,
    // so it alone gets resource 41, which is why the counts below are 2 and 1.
    load(kModeUser, 3, {}, 0, "11", {}, "41");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_POS_SHIFT_DAY"), "3");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_RESOURCE = 40 AND PERCENT = 100"), "2");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS WHERE OV_RESOURCE = 41"), "1");

    // No days: nothing created, nothing selected.
    EXPECT_EQ(load(kModeUser, 0, {}, 0, "10", {}, "40"), QStringList{"0"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_POS_SHIFT_DAY"), "3");

    // The calendar's load adds days without staffing.
    EXPECT_EQ(send(LoadCalendarArguments(world->session->SessionKey, "admin", day(5), 1, "12")),
              QStringList{"1"} << row(later, "60", "Cut brackets", "20/12/2026", k0600, "30/12/1899 06:30:00", 30));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_POS_SHIFT_DAY"), "4");
    // The day count rose to four but the staffing stays at three, two rows for resource 40 and one
    // for 41.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_RESOURCE_POS"), "3");
}

// The limits are checked against the whole position tree. Input is refused before the shift day is
// created, so the count of days is still 0 after the bad requests.
TEST_F(SchedulerLoad, BadInputAndTheFixedLimitsAreRefusedWithAMessageAndChangeNothing)
{
    const QString key = world->session->SessionKey;
    auto args = [&](const QString& position, const QString& days, const QString& staffing) {
        QStringList a = LoadSchedulerArguments(key, "admin", {kModeExec, day(), 1, position, "Morning", 0, {}, {}, {}});
        // The request type holds days and staffing as numbers, so text such as "two" can be sent
        // only by overwriting entries 6 and 9 of the finished list.
        a[6] = days;
        a[9] = staffing;
        return a;
    };
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {args("Plant", "two", "0"), "is not a whole number"},
        {args("Plant", "1", ""), "is not a whole number"},
        {args("Plant", "1", "1.5"), "is not a whole number"},
        {args("Plant", "5000", "0"), "from 0 to 1000 days"},
        {args("Plant' OR '1'='1", "1", "0"), "There is no position"},
        {LoadSchedulerArguments(key, "admin", {kModeExec, day(), 1, "Plant", "Night", 0, {}, {}, {}}), "no shift"},
        {LoadSchedulerArguments(key, "admin", {"ACTIV_ALL", day(), 1, "Plant", {}, 0, {}, {}, {}}), "not a mode"},
        {LoadSchedulerArguments(key, "admin", {kModeUser, day(), 1, {}, {}, 0, "11 OR 1=1", {}, "40"}), "is not a key"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(refusal(c.arguments).contains(c.message))
            << c.arguments.join('|').toStdString() << " -> " << refusal(c.arguments).toStdString();
    // The load would normally add a shift day for "Morning", so an empty table shows that each
    // refusal came first.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_POS_SHIFT_DAY"), "0");

    // Plant already has two shifts; four more make six, one over the limit.
    for (int i = 0; i < 4; ++i)
        run(QStringLiteral("INSERT INTO OV_POS_SHIFT (OV_POS, SDESCR) VALUES (1, 'Extra %1')").arg(i));
    EXPECT_TRUE(refusal(args("Plant", "1", "0")).contains("at most 5 shifts"));
    // The extra shifts have to go again, or the shift limit would be reported instead of the group
    // limit tested next.
    run("DELETE FROM OV_POS_SHIFT WHERE SDESCR LIKE 'Extra%'");

    // The recursive query counts from 1 to 1000 and gives position 4 the groups 1001 to 2000. With
    // the groups the tree already has, the total goes over 1000.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO OV_POS_RGROUP "
        "(OV_POS, OV_RESOURCE_GROUP) SELECT 4, 1000 + i FROM n");
    EXPECT_TRUE(refusal(args("Plant", "1", "0")).contains("at most 1000 resource groups"));
}

// The fixed limits at their edges: a schedule of exactly 1000 days or 1000 resource groups
// is served, one day or one group more is refused.
TEST_F(SchedulerLoad, TheLimitsServeExactlyTheirSizeAndRefuseOneMore)
{
    const QString key = world->session->SessionKey;
    auto args = [&](const QString& days) {
        QStringList a = LoadSchedulerArguments(key, "admin", {kModeExec, day(), 1, "Plant", "Morning", 0, {}, {}, {}});
        a[6] = days;
        return a;
    };
    EXPECT_TRUE(refusal(args("1001")).contains("from 0 to 1000 days, not 1001"));
    EXPECT_TRUE(refusal(args("-1")).contains("from 0 to 1000 days, not -1"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_POS_SHIFT_DAY"), "0");
    // An empty refusal means that the request was served, so 1000 itself is still allowed.
    EXPECT_EQ(refusal(args("1000")), "");

    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO OV_POS_RGROUP "
        "(OV_POS, OV_RESOURCE_GROUP) SELECT 4, 1000 + i FROM n");
    const QString over = refusal(args("1"));
    // The total depends on how many groups the fixture sets up, so it is read from the message
    // instead of being written into the test.
    const qsizetype at = over.lastIndexOf("this one has ");
    ASSERT_GE(at, 0) << over.toStdString();
    // The phrase is 13 characters long. The number has to be the end of the message, since toInt
    // gives 0 when other text follows and the next check would then stop the test.
    const int total = over.mid(at + 13).toInt();
    ASSERT_GT(total, 1000);
    // Down to exactly 1000 groups, then one more.
    run(QStringLiteral("DELETE FROM OV_POS_RGROUP WHERE OV_RESOURCE_GROUP > %1").arg(2000 - (total - 1000)));
    EXPECT_FALSE(refusal(args("1")).contains("resource groups")) << refusal(args("1")).toStdString();
    // Key 2001 lies just past the range inserted above, so it adds a new group and brings the
    // total from 1000 to 1001.
    run(QStringLiteral("INSERT INTO OV_POS_RGROUP (OV_POS, OV_RESOURCE_GROUP) VALUES (4, %1)").arg(2001));
    EXPECT_TRUE(refusal(args("1")).contains("at most 1000 resource groups; this one has 1001"))
        << refusal(args("1")).toStdString();
}

}  // namespace
}  // namespace zentra::sched::test
