#pragma once
// The columns the diagrams add to the position and task tables: a position's level, head
// and department marks, child count, code and, on the head position, the stored drawing
// and layout; a task's second child counter, end date and, on a project's root, its
// drawing and layout. An install adds the ones a database lacks.

#include "workflow/workflow_tables.h"

#include <span>

namespace zentra::diagrams {

std::span<const WorkflowTable> DiagramTables();
QStringList EnsureDiagramTables(const WorkflowTableTarget& target);

}  // namespace zentra::diagrams
