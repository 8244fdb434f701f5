// The optimiser's plan against a position's shifts: where an activity falls (inside one
// shift, across two, at night, partly outside, past midnight, over several days) and what
// the optimiser says of a whole plan.

#include "planning/plan_shifts.h"

#include <gtest/gtest.h>

namespace zentra::planning {
namespace {

// Times are day numbers: the whole part is the date, the fraction the time of day, so 46370 + 6 *
// kOneHour is 06:00 on that Monday.
constexpr double kPlanMonday = 46370;  // 14 December 2026
constexpr double kOneHour = 1.0 / 24;

// The two shifts meet at 14:00, so an activity from 12 to 15 has no gap between them; 22:00 to
// 06:00 is left uncovered.
const std::vector<PlanShift> kDayShifts{{QStringLiteral("Morning"), 6 * kOneHour, 14 * kOneHour},
                                        {QStringLiteral("Afternoon"), 14 * kOneHour, 22 * kOneHour}};

TEST(PlanShifts, AnActivityIsPlacedAgainstTheShifts)
{
    // An end before its start means the shift runs past midnight. Monday 01:00 to 03:00 therefore
    // belongs to the shift begun on Sunday evening.
    const std::vector<PlanShift> night{{QStringLiteral("Night"), 22 * kOneHour, 6 * kOneHour}};
    struct Case {
        const char* name;
        double from, to;  // hours from Monday 00:00
        // A reference, not a copy: `night` has to be declared before the table and outlive it.
        const std::vector<PlanShift>& shifts;
        // Shift names are expected in the order of the shift list, not in the order the activity
        // meets them: 20 to 32 touches Monday's afternoon first, yet shows "Morning, Afternoon".
        const char* shown;
        // True for an activity partly outside as well as for one wholly outside.
        bool outside;
    } const cases[] = {
        {"inside the morning", 7, 9.5, kDayShifts, "Morning", false},
        {"from the morning into the afternoon", 12, 15, kDayShifts, "Morning, Afternoon", false},
        {"at night", 0, 2, kDayShifts, "outside the shifts", true},
        {"starting before the morning", 5, 7, kDayShifts, "Morning, partly outside the shifts", true},
        {"ending past the afternoon", 21, 23, kDayShifts, "Afternoon, partly outside the shifts", true},
        {"ending as the afternoon ends", 20, 22, kDayShifts, "Afternoon", false},
        {"over the night to Tuesday's morning", 20, 24 + 8, kDayShifts, "Morning, Afternoon, partly outside the shifts",
         true},
        {"a moment in the morning", 10, 10, kDayShifts, "Morning", false},
        {"a moment at night", 23, 23, kDayShifts, "outside the shifts", true},
        {"a night shift past midnight", 23, 24 + 5, night, "Night", false},
        {"a night shift's morning before the plan's day", 1, 3, night, "Night", false},
        {"a night shift and the day after it", 24 + 5, 24 + 7, night, "Night, partly outside the shifts", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hours beyond 24 run into the next day: 24 + 8 gives 46370 + 32/24, Tuesday 08:00.
        const double from = kPlanMonday + c.from * kOneHour, to = kPlanMonday + c.to * kOneHour;
        EXPECT_EQ(ShiftsOfActivity(from, to, c.shifts), QString::fromUtf8(c.shown));
        EXPECT_EQ(OutsideShifts(from, to, c.shifts), c.outside);
    }
    // With no shifts the text is empty, not "outside the shifts", although the activity lasts a
    // whole day.
    EXPECT_EQ(ShiftsOfActivity(kPlanMonday, kPlanMonday + 1, {}), "") << "no shifts: nothing to show";
}

TEST(PlanShifts, ThePlanIsSaidToRunInContinuousTimeWithItsRowsOutsideTheShifts)
{
    // Only the second row lies wholly within the shifts. The third starts in the morning shift but
    // ends at 23:00, an hour past the afternoon, and still counts as outside, hence 2 of 3.
    std::vector<SchedRow> plan(3);
    plan[0].StartTime = kPlanMonday, plan[0].EndTime = kPlanMonday + 0.5 * kOneHour;                 // 00:00–00:30
    plan[1].StartTime = kPlanMonday + 6 * kOneHour, plan[1].EndTime = kPlanMonday + 13 * kOneHour;   // in the morning
    plan[2].StartTime = kPlanMonday + 13 * kOneHour, plan[2].EndTime = kPlanMonday + 23 * kOneHour;  // into the night
    EXPECT_EQ(PlanAgainstShifts(plan, kDayShifts),
              QStringLiteral("The optimiser plans in continuous time from 00:00 of the start day, not within the "
                             "shifts (Morning 06:00–14:00, Afternoon 14:00–22:00): 2 of 3 activities run outside "
                             "them"));
    EXPECT_EQ(PlanAgainstShifts(plan, {}), "");
}

}  // namespace
}  // namespace zentra::planning
