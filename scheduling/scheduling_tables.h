#pragma once
// The scheduling tables as data-definition texts of the Access flavour every provider
// runs, like the process tables: positions with their parents, shifts, shift days,
// resources and their groups, staffing, standards, scheduled items, shop-floor events,
// the step and resource logs, the performance sheet, and the two numbered trees. Tables
// the process tables also hold (OV_POS, OV_STEP, OV_STEP_STAND, OV_STEP_SCHED) list only
// the columns scheduling adds or reads; an install adds what a database lacks.

#include "workflow/workflow_tables.h"

#include <span>

namespace zentra::sched {

std::span<const WorkflowTable> SchedulingTables();

// Creates the scheduling tables a database lacks and the columns it lacks.
QStringList EnsureSchedulingTables(const WorkflowTableTarget& target);

}  // namespace zentra::sched
