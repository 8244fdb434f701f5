#pragma once
// The project's tree edits on the server: a new project (its root task and its
// registration step), a child task under a task, a task taken away, and the Scheduler
// Browser's task renamed, a leaf's date changed (its ancestors' spans following) and a
// leaf "Project Task" deleted. The project diagram and the Scheduler Browser send them, on
// the hosting instance too, and read the answer's variables as an expert's: `result` ("ok" or not), `msg` (why not), `__ov_step` and `__project_id` (the new
// key) and `__code` (the new task's code).
//
// The server reads the parent's level, code and project from its row, never from the
// request; only tasks of projects the request's user may change are touched, a task with
// children or one that is not a plain project task is not deleted, and a parent's counters
// follow in the same transaction. The grid's edits run the task grid's own functions
// (project_tasks.h) on the server's session once the right is checked, so a user who is not
// an administrator never writes the steps table himself.

#include "agents/agent_execute.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace zentra::diagrams {

// The actions and their values after the user and the address.
inline constexpr const char* kCreateProject = "project_create";      // name
inline constexpr const char* kInsertChild = "project_insert_child";  // name, project, parent id, level, parent code
inline constexpr const char* kDeleteChild = "project_delete_child";  // task id, parent id
inline constexpr const char* kRenameTask = "project_task_rename";    // task id, name
inline constexpr const char* kTaskDates = "project_task_dates";      // task id, "start" or "end", day number
inline constexpr const char* kDeleteLeaf = "project_delete_leaf";    // task id

// The task code a task a user makes gets; the registration step's is "_PROJECT".
inline constexpr const char* kProjectTaskCode = "Project Task";

CommandReply CreateProjectEvent(TActionCall& call);
CommandReply InsertChildEvent(TActionCall& call);
CommandReply DeleteChildEvent(TActionCall& call);
CommandReply RenameTaskEvent(TActionCall& call);
CommandReply TaskDatesEvent(TActionCall& call);
CommandReply DeleteLeafEvent(TActionCall& call);

// The answer's variables from the reply's texts (after its message number).
QHash<QString, QString> ProjectAnswer(const QStringList& texts);

void RegisterDiagramEvents();
void UnregisterDiagramEvents();

}  // namespace zentra::diagrams
