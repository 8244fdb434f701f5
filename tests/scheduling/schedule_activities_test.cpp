// The planner's changes through the server agent: items scheduled from a quantity or from
// minutes, over a break and past midnight, stretched, moved and deleted, with the step's
// scheduled figures after each; the refusals of bad input; and numbered tree records.

#include "tests/scheduling/scheduling_fixture.h"

#include "platform/format/marked_number.h"
#include "scheduling/numbered_record.h"
#include "scheduling/schedule_span.h"
#include "scheduling/scheduler_protocol.h"

namespace zentra::sched::test {
namespace {

// Builds argument lists with ScheduleArguments, sends them through the fixture and checks both the
// reply and the rows left in the database. Dates and times are counted in days, so an hour is
// 1/24, and this constant turns a span back into minutes for comparison. A scheduling reply
// carries the new item's key at index 5; the stretch, move and delete calls name the item by it,
// so they have to come after a successful schedule. The numbered tree records are tested by direct
// calls to InsertNumberedRecord with the session, not by events.
constexpr double kMinute = 1.0 / (24 * 60);

class ScheduleActivities : public SchedulingFixture {
protected:
    QStringList schedule(const ScheduleJob& job)
    {
        return send(ScheduleArguments(world->session->SessionKey, "admin", job));
    }
    // Minutes of -1 leave the length to the quantity divided by the rate: 100 units at 50 an hour
    // last 120 minutes. A value such as 30 sets the length itself. The step quantity of 200 is the
    // base of the scheduled percentage, so 100 units count as 50. The 30 setup minutes lengthen an
    // item only when a test sets useSetup. The one break runs from 10:00 to 10:30.
    ScheduleJob job(double hour, double quantity, double minutes, const QString& mode = "1")
    {
        ScheduleJob j;
        j.step = "60";
        j.quantity = quantity;
        j.setupMinutes = 30;
        j.cleanupMinutes = 15;
        j.ratePerHour = 50;
        j.start = day() + hour / 24;
        j.group = "11";
        j.minutes = minutes;
        j.stepQuantity = 200;
        j.caption = "Cut";
        j.quantityMode = mode;
        j.breaks = BreakListText({{10.0 / 24, 10.5 / 24}});
        return j;
    }
    static double n(const QString& text) { return MarkedTextToFloat(text); }
};

// The cases pile their items up on step 60 without deleting any, so the step's running totals at
// reply indexes 3 and 4 are left to the next test. Each case finds its own row by the key at index
// 5.
TEST_F(ScheduleActivities, ANewItemTakesItsSpanFromTheQuantityOrTheMinutes)
{
    // spanMinutes is the working time without the break; the reply's span is expected to be the
    // sum of both.
    const struct {
        const char* what;
        ScheduleJob job;
        double spanMinutes, breakMinutes, quantity;
        QString caption;
        int endDay;
    } cases[] = {
        {"100 units at 50 an hour", job(6, 100, -1), 120, 0, 100, "100 / Cut", 0},
        {"30 minutes at 60 an hour",
         [&] {
             // With the length given, the quantity is worked back from it: 30 minutes at 60 an
             // hour make 30 units.
             auto j = job(6, 0, 30);
             j.ratePerHour = 60;
             return j;
         }(),
         30, 0, 30, "30 / Cut", 0},
        {"90 minutes of a time-based step with setup",
         [&] {
             // In mode "0" the quantity is the minutes themselves: 90, not the 75 units that 50 an
             // hour would give. Setup lengthens the 90 minutes to 120, while the 15 cleanup
             // minutes add nothing.
             auto j = job(6, 0, 90, "0");
             j.useSetup = 1;
             return j;
         }(),
         120, 0, 90, "Cut", 0},
        {"starting where the break starts", job(10, 50, -1), 60, 30, 50, "50 / Cut", 0},
        {"late in the day", job(23, 100, -1), 120, 0, 100, "100 / Cut", 1},
    };
    for (const auto& c : cases) {
        const QStringList reply = schedule(c.job);
        // A shorter reply has to end the test here, because the checks below index up to 7.
        ASSERT_EQ(reply.size(), 8) << c.what << ": " << reply.join('|').toStdString();
        EXPECT_EQ(reply[0], "ok") << c.what;
        // For the item that starts at 10:00, 50 units give 60 minutes and the break adds 30, so 90
        // are expected.
        EXPECT_NEAR(n(reply[1]) / kMinute, c.spanMinutes + c.breakMinutes, 1e-6) << c.what;
        EXPECT_NEAR(n(reply[2]) / kMinute, c.breakMinutes, 1e-6) << c.what;
        EXPECT_NEAR(n(reply[6]), c.quantity, 1e-9) << c.what;
        EXPECT_EQ(reply[7], c.caption) << c.what;
        const auto row = world->rows("SELECT * FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + reply[5]).value(0);
        // An item from 23:00 with 120 minutes ends at 01:00, so its end date is the 16th while the
        // others end on the 15th.
        EXPECT_EQ(row.value("SDATE2"), QDate(2026, 12, 15 + c.endDay).toString("dd/MM/yyyy")) << c.what;
        EXPECT_EQ(row.value("STAT"), "NONSTARTED") << c.what;
        EXPECT_EQ(row.value("HAS_BREAK"), c.breakMinutes > 0 ? "1" : "0") << c.what;
        EXPECT_EQ(row.value("OV_STEP_STAND"), "70") << c.what;
        EXPECT_EQ(row.value("OV_RESOURCE_GROUP"), "11") << c.what;
        EXPECT_EQ(row.value("STITLE"), c.caption) << c.what;
    }
}

TEST_F(ScheduleActivities, StepFiguresFollowTheItemsToTheLastDeletion)
{
    const QStringList first = schedule(job(6, 100, -1));
    EXPECT_NEAR(n(first[3]), 100, 1e-9);
    EXPECT_NEAR(n(first[4]), 50, 1e-9);
    const QStringList second = schedule(job(12, 50, -1));
    EXPECT_NEAR(n(second[3]), 150, 1e-9);
    // The percentage is taken over both items: 150 of 200 is 75.
    EXPECT_NEAR(n(second[4]), 75, 1e-9);
    EXPECT_EQ(value("SELECT QUANT_SCHED FROM OV_STEP WHERE OV_STEP = 60"), "150");
    // What is still to make, as the planner asks for the rest: new items have made nothing.
    EXPECT_EQ(value("SELECT SUM(QUANT0-QUANT1) FROM OV_STEP_SCHED WHERE OV_STEP = 60"), "150");

    // Stretched to 08:00-10:00 on its day without setup: 100 units at 50 an hour.
    ChangeScheduledTime change{first[4 + 1], "60",  100, 200, 150, 30,    15,  50, 8.0 / 24,
                               10.0 / 24,    day(), 0,   0,   0,   "Cut", "1", "0"};
    // Two hours at 50 an hour give the item the same 100 units it had, so the step's total stays
    // at 150 with the second item's 50. The closing "0" is a break list without breaks.
    const QStringList stretched = send(ScheduleArguments(world->session->SessionKey, "admin", change));
    ASSERT_EQ(stretched.size(), 7) << stretched.join('|').toStdString();
    EXPECT_NEAR(n(stretched[1]), 2.0 / 24, 1e-9);
    EXPECT_NEAR(n(stretched[3]), 150, 1e-9);
    EXPECT_NEAR(n(stretched[5]), 100, 1e-9);
    EXPECT_EQ(stretched[6], "100 / Cut");

    const QStringList moved =
        send(ScheduleArguments(world->session->SessionKey, "admin",
                               ChangeScheduledPosition{first[5], day(1) + 9.0 / 24, day(1) + 11.0 / 24, "12", 0,
                                                       BreakListText({{10.0 / 24, 10.5 / 24}})}));
    ASSERT_EQ(moved.size(), 3);
    // From 09:00 to 11:00 is two hours of work, and the 10:00 break falls inside it, so the item
    // grows to two and a half hours.
    EXPECT_NEAR(n(moved[1]), 2.5 / 24, 1e-9);
    EXPECT_NEAR(n(moved[2]), 0.5 / 24, 1e-9);
    EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + first[5]), "12");
    EXPECT_EQ(value("SELECT SDATE1 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + first[5]), "16/12/2026");

    // The order matters for the expected figures: without the first item 50 units, or 25 percent,
    // remain, and without the second nothing does. Both calls send the same 100 and 200, although
    // the second item holds 50 units.
    for (const QStringList& item : {first, second})
        EXPECT_EQ(
            send(ScheduleArguments(world->session->SessionKey, "admin", ScheduledDelete{item[5], "60", 100, 200, "1"})),
            (QStringList{"ok", marked(item == first ? 50 : 0), marked(item == first ? 25 : 0)}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_STEP = 60"), "0");
}

// The request carries no standard, so the server has to find one for step 61. The stored item must
// show 70, which is also what the items of step 60 get.
TEST_F(ScheduleActivities, AStepWithoutItsOwnStandardTakesTheOneOfItsDescriptionAndProcess)
{
    ScheduleJob j = job(6, 10, -1);
    j.step = "61";
    const QStringList reply = schedule(j);
    EXPECT_EQ(value("SELECT OV_STEP_STAND FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + reply.value(5)), "70");
}

TEST_F(ScheduleActivities, BadInputIsRefusedWithAMessageAndZeroTotalsGiveZero)
{
    const QString key = world->session->SessionKey;
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {ScheduleArguments(key, "admin",
                           [&] {
                               auto j = job(6, 100, -1);
                               // With minutes at -1 the length would be the quantity divided by
                               // this rate, so zero must be refused before the division.
                               j.ratePerHour = 0;
                               return j;
                           }()),
         "produces nothing per hour"},
        {[&] {
             auto a = ScheduleArguments(key, "admin", job(6, 100, -1));
             // Index 13 holds the setup flag, which must be a number. Overwriting the finished
             // list is the way to send text that the typed job cannot hold.
             a[13] = "yes";
             return a;
         }(),
         "is not a whole number"},
        {[&] {
             auto a = ScheduleArguments(key, "admin", job(6, 100, -1));
             // The list opens with its count, and 7 is over the limit of five breaks.
             a[20] = "7;0;0";
             return a;
         }(),
         "at most 5 breaks"},
        {[&] {
             auto a = ScheduleArguments(key, "admin", job(6, 100, -1));
             a[12] = "11); DROP TABLE OV_STEP; --";
             return a;
         }(),
         "is not a key"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(refusal(c.arguments).contains(c.message)) << refusal(c.arguments).toStdString();
    // A refused request must leave no item behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED"), "0");

    ScheduleJob zero = job(6, 100, -1);
    // A percentage of a zero step quantity would divide by zero; the reply must give 0 and the
    // item is still scheduled.
    zero.stepQuantity = 0;
    const QStringList reply = schedule(zero);
    EXPECT_EQ(reply.value(4), marked(0));
    // An event name that the handler does not know gets an empty reply, not a refusal.
    EXPECT_EQ(send(QStringList{key, kScheduleEvent, "synch", "admin", "OnSomethingElse"}), QStringList{});
}

TEST_F(ScheduleActivities, NumberedRecordsCarryTheirLevelAndTheKeysOfTheirPath)
{
    // The parent's code names a 3 that has no row in this table. The child's code is therefore the
    // parent's stored text plus "-" and the new key, not a walk up the tree.
    run("INSERT INTO OV_TOPO (OV_TOPO, TITLE, TLEVEL, TCODE) VALUES (17, 'Hall', 2, '3-17')");
    // Key 41 is taken so that the next record gets 42, which keeps the child's key apart from the
    // parent's 17 plus one.
    run("INSERT INTO OV_TOPO (OV_TOPO, TITLE) VALUES (41, 'Filler')");
    const QString child = InsertNumberedRecord(TopologyTree(), "17", "New Topo", *world->session);
    EXPECT_EQ(child, "42");
    const auto row = world->rows("SELECT * FROM OV_TOPO WHERE OV_TOPO = 42").value(0);
    EXPECT_EQ(row.value("TLEVEL"), "3");
    EXPECT_EQ(row.value("TCODE"), "3-17-42");
    EXPECT_EQ(row.value("OV_TOPO_PARENT"), "17");
    EXPECT_EQ(row.value("TITLE"), "New Topo");

    const QString root = InsertNumberedRecord(CategoryTree(), "", "New Category", *world->session);
    // A root's code is just its own key, so it can be written only once the key is known.
    EXPECT_EQ(value("SELECT CCODE FROM OV_CATEGORY_ITEM WHERE OV_CATEGORY_ITEM = " + root), root);
    EXPECT_EQ(value("SELECT CLEVEL FROM OV_CATEGORY_ITEM WHERE OV_CATEGORY_ITEM = " + root), "1");
    const QString under = InsertNumberedRecord(CategoryTree(), root, "New Category", *world->session);
    EXPECT_EQ(value("SELECT CCODE FROM OV_CATEGORY_ITEM WHERE OV_CATEGORY_ITEM = " + under), root + "-" + under);
    // A parent that is not there makes a root that still names it.
    const QString orphan = InsertNumberedRecord(CategoryTree(), "999", "New Category", *world->session);
    EXPECT_EQ(value("SELECT CCODE FROM OV_CATEGORY_ITEM WHERE OV_CATEGORY_ITEM = " + orphan), orphan);
    EXPECT_EQ(value("SELECT OV_CATEGORY_ITEM_PARENT FROM OV_CATEGORY_ITEM WHERE OV_CATEGORY_ITEM = " + orphan), "999");

    NumberedTree bad = TopologyTree();
    // A field name becomes part of the statement, so one with other characters in it must throw;
    // the next line asks the same of a parent key.
    bad.codeField = "TCODE] = 'x'; --";
    EXPECT_THROW(InsertNumberedRecord(bad, "17", "x", *world->session), std::exception);
    EXPECT_THROW(InsertNumberedRecord(TopologyTree(), "17 OR 1=1", "x", *world->session), std::exception);
    // The three rows are 17, 41 and 42, which shows that neither throwing call left a record.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_TOPO"), "3");
}

}  // namespace
}  // namespace zentra::sched::test
