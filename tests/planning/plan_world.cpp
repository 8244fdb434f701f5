/*
 * Sets up a small database for the plan tests and makes plan inputs for them. The constructor
 * creates the tables, fills in a few rows and then registers the plan events, which the destructor
 * takes back. Tests pass requests through `send` and read the outcome from the same world. `Input`
 * needs no database: it builds its figures from a seed, so a test can repeat the same plan.
 */
#include "tests/planning/plan_world.h"

#include "planning/plan_events.h"
#include "planning/plan_tables.h"
#include "scheduling/scheduling_tables.h"

namespace zentra::planning::test {

PlanWorld::PlanWorld()
{
    world = std::make_unique<zentra::test::WorkflowWorld>(dir.path(), true);
    const WorkflowTableTarget target = world->tableTarget();
    // Both calls come before the inserts below, which need their tables in place.
    sched::EnsureSchedulingTables(target);
    EnsurePlanningTables(target);
    // Run in order: OV_GOOD has to exist before its rows. Good 3 has a NULL title, so a test can
    // see what is shown when only DESCR is filled.
    for (const char* sql : {
             "CREATE TABLE OV_GOOD (OV_GOOD COUNTER PRIMARY KEY, TITLE TEXT(60), DESCR TEXT(60))",
             "INSERT INTO OV_GOOD (OV_GOOD, TITLE, DESCR) VALUES (1, 'Bracket', 'bracket, steel')",
             "INSERT INTO OV_GOOD (OV_GOOD, TITLE, DESCR) VALUES (2, 'Shaft', 'shaft, 20 mm')",
             "INSERT INTO OV_GOOD (OV_GOOD, TITLE, DESCR) VALUES (3, NULL, 'Plate')",
             "INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE) VALUES (901, 'Press')",
             "INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, GTITLE) VALUES (902, 'Lathe')",
             "INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME) VALUES (50, 'Production order')",
             "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_DESCR, RNAME) VALUES (70, 50, 'Inspection', 'Quality')",
             "INSERT INTO OV_STEP_SCHED (OV_STEP_SCHED, OV_STEP, OV_PROCESS, OV_RESOURCE_GROUP, STITLE) VALUES (80, "
             "70, 50, 901, 'By hand')",
         })
        world->execute(QString::fromLatin1(sql));
    RegisterPlanEvents();
}

// The body runs before the members are destroyed, so the events are unregistered while `world`
// still exists.
PlanWorld::~PlanWorld()
{
    UnregisterPlanEvents();
}

QStringList PlanWorld::send(const QStringList& arguments)
{
    // The second argument names the action; for a shorter list, value(1) gives an empty string
    // instead of failing.
    return world->serverAction(arguments.value(1), arguments);
}

PlanInput PlanWorld::Input(int products, int stations, std::uint64_t seed)
{
    SeededRandom random(seed);
    PlanInput input;
    input.resize(products, stations);
    input.start = 46370;  // 14 December 2026
    input.stepDescr = QStringLiteral("Plan");
    input.stepRole = QStringLiteral("Production");
    input.setupStepId = QStringLiteral("11");
    input.prodStepId = QStringLiteral("12");
    input.massOrderId = QStringLiteral("77");
    // Keys run on from 901, but the constructor adds resource groups only for 901 and 902; a third
    // station gets key 903 without a row.
    for (int s = 0; s < stations; ++s)
        input.stationKey[static_cast<size_t>(s)] = QString::number(901 + s);
    for (int p = 0; p < products; ++p) {
        // The order of the draws is part of the result: one for the quantity, then five per
        // station. Adding or moving one changes the later figures for the same seed.
        input.quantity[static_cast<size_t>(p)] = 20 + random.Draw(100);
        input.colour[static_cast<size_t>(p)] = 1000 + p;
        for (int s = 0; s < stations; ++s) {
            PlanCell& c = input.cell(p, s);
            // The fourth product (p = 3) gets key 1 again, matching the three goods in the table.
            c.productKey = QString::number(p % 3 + 1);
            c.setupGroup = random.Draw(4);
            c.setupMinutes = 15 + random.Draw(60);
            c.setupPersons = 1 + random.Draw(2);
            // The added 20 gives a rate even when the draw is 0; derive() throws on a rate of
            // zero.
            c.ratePerHour = 20 + random.Draw(60);
            c.productionPersons = 1 + random.Draw(3);
        }
    }
    // Comes last because durations follow from the figures above: 60 pieces at 30 per hour make
    // 60/30/24 of a day, two hours.
    input.derive();
    return input;
}

}  // namespace zentra::planning::test
