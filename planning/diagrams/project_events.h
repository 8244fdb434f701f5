#pragma once
// The project's tree edits on the server: a new project (its root task and its
// registration step), a child task under a task, and a task taken away. The project
// diagram and the Scheduler Browser send them and read the answer's variables as an
// expert's: `result` ("ok" or not), `msg` (why not), `__ov_step` and `__project_id` (the new
// key) and `__code` (the new task's code).
//
// The server reads the parent's level, code and project from its row, never from the
// request; only tasks of projects the request's user may change are touched, a task with
// children or one that is not a plain project task is not deleted, and a parent's counters
// follow in the same transaction.

#include "agents/agent_execute.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace zentra::diagrams {

// The actions and their values after the user and the address.
inline constexpr const char* kCreateProject = "project_create";      // name
inline constexpr const char* kInsertChild = "project_insert_child";  // name, project, parent id, level, parent code
inline constexpr const char* kDeleteChild = "project_delete_child";  // task id, parent id

// The task code a task a user makes gets; the registration step's is "_PROJECT".
inline constexpr const char* kProjectTaskCode = "Project Task";

CommandReply CreateProjectEvent(TActionCall& call);
CommandReply InsertChildEvent(TActionCall& call);
CommandReply DeleteChildEvent(TActionCall& call);

// The answer's variables from the reply's texts (after its message number).
QHash<QString, QString> ProjectAnswer(const QStringList& texts);

void RegisterDiagramEvents();
void UnregisterDiagramEvents();

}  // namespace zentra::diagrams
