/*
 * Keeps the definition of OV_SCHEDULING in a one-entry static array, which is exposed as a span
 * and handed to EnsureTables to be applied to a target database.
 */
#include "planning/plan_tables.h"

namespace zentra::planning {

namespace {

const WorkflowTable kTables[] = {
    {"OV_SCHEDULING",
     "CREATE TABLE OV_SCHEDULING (OV_SCHEDULING COUNTER PRIMARY KEY, UNAME TEXT(40), PROD_ID INTEGER, STATION_ID "
     "INTEGER, SETUP_ID INTEGER, D_SETUP DOUBLE, D_RATE DOUBLE, HD_SETUP DOUBLE, HD_RATE DOUBLE)"},
};

}  // namespace

std::span<const WorkflowTable> PlanningTables()
{
    return kTables;
}

QStringList EnsurePlanningTables(const WorkflowTableTarget& target)
{
    return EnsureTables(kTables, target);
}

}  // namespace zentra::planning
