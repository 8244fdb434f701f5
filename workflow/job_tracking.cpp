/*
 * Decides which time record to close or open and leaves the doing to the scheduling layer's ports.
 * Closing looks up the key of the record first and stops when there is none; opening looks up the
 * user's resource group and passes it on with the step. Each function checks both the port table
 * and the one callback it needs, because either may be absent.
 */
#include "workflow/job_tracking.h"

#include "core/context/process_context.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/sql/sql_literal.h"
#include "workflow/workflow_ports.h"

#include <QDate>

namespace zentra {

void CloseUserJobTracking(const QString& caller, const QString& userName, TZThread* session)
{
    Q_UNUSED(caller);  // no agent is told, so the caller is handed to no one
    const QString today = sql::SqlDateLiteral(session->SqlFlavour, daynum::fromDate(QDate::currentDate()));
    TZQuery query(session);
    // The descending key with TOP 1 picks the newest matching record; if several are still
    // "WORKING", only that one key is passed on.
    query.SQL = {QStringLiteral("SELECT TOP 1 OV_STEP_SCHED FROM OV_STEP_SCHED WHERE (UNAME = :UNAME) AND "
                                "(RDATE1=CDATE('%1')) AND (MONIT_FLAG='1') AND (STAT='WORKING') "
                                "ORDER BY OV_STEP_SCHED DESC")
                     .arg(today)};
    query.ParamValues = {userName};
    query.Activate(true);  // a database without time records answers nothing
    if (!query.IsOpen() || query.Eof())
        return;
    // The key is copied out because the query is closed before the port is called.
    const QString record = query.Field(0).asString();
    query.Close();
    const WorkflowPorts* ports = ProcessPort<WorkflowPorts>();
    if (!ports || !ports->CloseTimeRecord) {
        LogTrace(QStringLiteral("CloseUserJobTracking: the time record %1 stays open in a program without the "
                                "scheduling layer")
                     .arg(record));
        return;
    }
    ports->CloseTimeRecord(*session, record);
}

void StartUserJobTracking(TZThread& session, const QString& stepKey, const QString& process, const QString& activity,
                          const QString& userName)
{
    // The group belongs to the user through RECID, which holds the user's key; RTYPE keeps out
    // groups whose RECID refers to another kind of record.
    const QString group = QueryValue(
        &session,
        QStringLiteral("SELECT OV_RESOURCE_GROUP.OV_RESOURCE_GROUP FROM OV_USER INNER JOIN OV_RESOURCE_GROUP ON "
                       "OV_USER.OV_USER = OV_RESOURCE_GROUP.RECID WHERE (((OV_RESOURCE_GROUP.RTYPE) = "
                       "'OV_USER') AND ((OV_USER.UNAME) = :U))"),
        {userName});
    const WorkflowPorts* ports = ProcessPort<WorkflowPorts>();
    if (!ports || !ports->OpenTimeRecord) {
        LogTrace(QStringLiteral("StartUserJobTracking: no time record of step %1 in a program without the scheduling "
                                "layer")
                     .arg(stepKey));
        return;
    }
    ports->OpenTimeRecord(session, stepKey, process, activity, userName, group, QStringLiteral("1"));
}

}  // namespace zentra
