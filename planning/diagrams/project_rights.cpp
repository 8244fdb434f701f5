/*
 * Finds the project a task belongs to and decides whether the request's user may change it,
 * callers passing the key from the first step to the second.
 */
#include "planning/diagrams/project_rights.h"

#include "agents/agent_execute.h"
#include "core/context/zthread.h"
#include "remote/request_identity.h"
#include "scheduling/schedule_sql.h"

namespace zentra::diagrams {

QString RequestUserOf(const TActionCall& call, const TZThread& session)
{
    return call.identity ? call.identity->userName : session.UserName;
}

QString ProjectChangeRefusal(sched::ScheduleSql& db, const TSessionIdentity* who, const QString& project)
{
    if (!who || who->isAdmin || who->isDeveloper)
        return {};
    const QString owner = db.value(
        QStringLiteral("SELECT UNAME FROM OV_STEP WHERE (STEP_CODE = '_PROJECT') AND (PARAMS = :P)"), {project});
    // A project without a registration step has no owner; the empty test keeps it from matching an
    // empty user name.
    if (!owner.isEmpty() && owner.compare(who->userName, Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral("The project %1 is not yours to change").arg(project);
}

QString ProjectOfTask(sched::ScheduleSql& db, const QString& task)
{
    const QString project = db.value(QStringLiteral("SELECT OV_PROJECT FROM OV_STEP WHERE (OV_STEP = :K)"), {task});
    bool ok = false;
    // Text that is not a number, zero and negative values all count as no project.
    return project.toLongLong(&ok) > 0 && ok ? project : QString();
}

}  // namespace zentra::diagrams
