#pragma once
// The optimiser's own table, OV_SCHEDULING: the durations of the last plan input each user
// loaded (per product and station: set-up group, set-up and production days and labour),
// as a data-definition text of the Access flavour every provider runs; an install adds it,
// or the columns it lacks, to a database.

#include "workflow/workflow_tables.h"

#include <span>

namespace zentra::planning {

std::span<const WorkflowTable> PlanningTables();
QStringList EnsurePlanningTables(const WorkflowTableTarget& target);

}  // namespace zentra::planning
