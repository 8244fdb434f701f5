/*
 * Describes the columns the diagrams need in OV_POS and OV_STEP as CREATE TABLE statements and
 * passes them to EnsureTables for a target database.
 */
#include "planning/diagrams/diagram_tables.h"

namespace zentra::diagrams {

namespace {

// DiagramTables returns a view of this array, which stays valid because it is static.
const WorkflowTable kTables[] = {
    {"OV_POS",
     "CREATE TABLE OV_POS (OV_POS COUNTER PRIMARY KEY, POS_D TEXT(40), PARENT_POS INTEGER, DLEVEL INTEGER, DHEAD "
     "TEXT(1), IS_DEP TEXT(1), CHILD_COUNT INTEGER, DCODE TEXT(250), DDATA MEMO, DDATA1 MEMO)"},
    {"OV_STEP",
     "CREATE TABLE OV_STEP (OV_STEP COUNTER PRIMARY KEY, SDATE1 DATETIME, SDATE2 DATETIME, CHILD_COUNT0 INTEGER, "
     "SDATA MEMO, SDATA1 MEMO)"},
};

}  // namespace

std::span<const WorkflowTable> DiagramTables()
{
    return kTables;
}

QStringList EnsureDiagramTables(const WorkflowTableTarget& target)
{
    return EnsureTables(kTables, target);
}

}  // namespace zentra::diagrams
