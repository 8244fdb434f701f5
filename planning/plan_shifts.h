#pragma once
// The plan against the shifts of the position it is made for. The optimiser plans in
// continuous time from midnight of its start day (a flow shop knows no working hours), so
// its activities may run at night; the shifts are read only to show where each activity
// falls and how many run outside every shift.

#include "planning/production_plan.h"

#include <QString>

#include <vector>

namespace zentra::planning {

// A shift: its name and its hours as fractions of a day; one whose end is not after its
// start runs past midnight.
struct PlanShift {
    QString name;
    double start = 0, end = 0;
};

// Where an activity from `start` to `end` (day numbers) falls: the names of the shifts it
// runs in ("Morning" or "Morning, Afternoon"), "outside the shifts", or those names with
// "partly outside the shifts"; empty when there are no shifts.
QString ShiftsOfActivity(double start, double end, const std::vector<PlanShift>& shifts);

// Whether any part of the activity lies outside every shift.
bool OutsideShifts(double start, double end, const std::vector<PlanShift>& shifts);

// The shifts as the user reads them: "Morning 06:00–14:00, Afternoon 14:00–22:00".
QString ShiftsText(const std::vector<PlanShift>& shifts);

// What the optimiser says of its plan against the shifts: that it plans in continuous time
// and how many of the rows run outside the shifts; empty when there are no shifts.
QString PlanAgainstShifts(const std::vector<SchedRow>& plan, const std::vector<PlanShift>& shifts);

}  // namespace zentra::planning
