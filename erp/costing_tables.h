#pragma once
// The cost tables as data-definition texts of the Access flavour every provider runs, like
// the process and scheduling tables: the resources' cost rates, a step's extra
// consumptions, and the cost rows the activity costing and the production forms write;
// with the columns costing reads of the steps, activities and logs and writes back to the
// work items and logs. Tables other families hold list only the columns costing adds; an
// install adds what a database lacks.

#include "workflow/workflow_tables.h"

#include <span>

namespace zentra::erp {

std::span<const WorkflowTable> CostingTables();

}  // namespace zentra::erp
