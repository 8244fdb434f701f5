#pragma once
// A project's tasks as the Scheduler Browser's grid shows and changes them: the rows in
// code order with their progress, a task renamed, the dates of a leaf task with every
// ancestor's span following, and a leaf task deleted with its ancestors' counters lowered.
// Keys are checked as integers and values bound; a walk up the tree ends at the root (its
// own parent) and also on any key met twice, so a stored cycle cannot hold it.

#include "planning/diagrams/diagram_data.h"
#include "planning/diagrams/tree_nodes.h"

#include <QString>

#include <vector>

namespace zentra::diagrams {

// A task row of the grid.
struct TTreeRecord {
    QString projectKey, id, parentId, activity, code;
    int level = 0, childCount = 0, childrenTotal = 0, childrenFinished = 0, finished = 0;
    QString stepCode, start, end, role, associate;  // start and end as the grid writes them
};

// round(finished / total × 100), halves to even; 0 without children; 100 once finished.
int TaskProgress(const TTreeRecord& task);

// The project's tasks (code prefix `projectCode`) in code order; none for an empty or "0"
// code.
std::vector<TTreeRecord> LoadProjectTasks(const DiagramData& data, const QString& projectCode);

void RenameTask(const DiagramData& data, const QString& task, const QString& name);

enum class DateColumn { Start, End };
// Sets the task's start or end to `day`, then walks up: each ancestor's start becomes its
// children's earliest start and its end their latest end. Returns the keys updated.
QStringList RollUpDates(const DiagramData& data, const QString& task, DateColumn column, double day);

// Deletes a leaf task marked "Project Task" and not finished; every ancestor's CHILD_COUNT
// drops by one, the parent's CLD_TOT too. False, changing nothing, for any other task.
bool DeleteLeafTask(const DiagramData& data, const TTreeRecord& task);

}  // namespace zentra::diagrams
