#pragma once
// Who may change a project's tasks from another computer: administrators and developers,
// and the user who registered the project (the UNAME of its "_PROJECT" step). The hosting
// instance's own calls pass. A task names its project in OV_PROJECT (the root task names
// itself), so a request's task key is checked to lie in the project it claims.

#include <QString>

namespace zentra {
struct TActionCall;
struct TSessionIdentity;
class TZThread;
}  // namespace zentra

namespace zentra::sched {
class ScheduleSql;
}

namespace zentra::diagrams {

// The user a request runs for: its session's; the session's own user for the hosting
// instance's calls.
QString RequestUserOf(const TActionCall& call, const TZThread& session);

// Why the request's user may not change the project; empty when he may.
QString ProjectChangeRefusal(sched::ScheduleSql& db, const TSessionIdentity* who, const QString& project);

// The project of a task (its OV_PROJECT); empty when the key names no project task.
QString ProjectOfTask(sched::ScheduleSql& db, const QString& task);

}  // namespace zentra::diagrams
