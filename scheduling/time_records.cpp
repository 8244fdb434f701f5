/*
 * Opens and closes time records in OV_STEP_SCHED. Opening reads the step's process, title, monitor
 * flag and resource group and hands them to the insert; closing writes the end and the duration,
 * then may continue the process's agent. Moments are day counts with the time of day as the
 * fraction, split by floor wherever date and time go to separate columns.
 */
#include "scheduling/time_records.h"

#include "core/context/zthread.h"
#include "scheduling/schedule_sql.h"
#include "storage/query/zquery.h"
#include "storage/sql/db_connection.h"

#include <cmath>

namespace zentra::sched {

namespace {

constexpr double kOpenRecordSpan = 0.01;  // an open record ends 14.4 minutes after its start

}  // namespace

QString OpenJobTracking(TZThread& session, const QString& stepKey, const QString& userName, double now)
{
    JobTrackingRow row;
    row.step = Key(stepKey, QStringLiteral("step"));
    row.userName = userName;
    ScheduleSql(session).forEach(
        QStringLiteral("SELECT OV_PROCESS, ACTIVITY, MONIT_FLAG, OV_RESOURCE_GROUP FROM OV_STEP WHERE (OV_STEP = :S)"),
        {row.step}, [&](TZQuery& q) {
            row.process = Text(q, QStringLiteral("OV_PROCESS"));
            row.activity = Text(q, QStringLiteral("ACTIVITY"));
            row.monitorFlag = Text(q, QStringLiteral("MONIT_FLAG"));
            row.resourceGroup = Text(q, QStringLiteral("OV_RESOURCE_GROUP"));
        });
    return InsertJobTrackingRow(session, row, now);
}

QString InsertJobTrackingRow(TZThread& session, const JobTrackingRow& row, double now)
{
    // With now = 45000.75 the day is 45000 and the time 0.75, which is 18:00; the provisional end
    // is 0.76, or 18:14:24.
    const ScheduleSql sql(session);
    const double day = std::floor(now);
    QString key;
    InSessionTransaction(session, [&] {
        // %1 stands twice in the statement, so the start and end dates are the same day.
        sql.execute(QStringLiteral("INSERT INTO OV_STEP_SCHED (RDATE1, RTIME1, RDATE2, RTIME2, FINISHED, UNAME, "
                                   "OV_STEP, OV_RESOURCE_GROUP, OV_PROCESS, STAT, STITLE, MONIT_FLAG) VALUES (%1, "
                                   "%2, %1, %3, 0, :U, :S, :G, :P, 'WORKING', :T, :M)")
                        .arg(sql.date(day), sql.time(now - day), sql.time(now - day + kOpenRecordSpan)),
                    {row.userName, Key(row.step, QStringLiteral("step")),
                     Key(row.resourceGroup, QStringLiteral("resource group")),
                     Key(row.process, QStringLiteral("process")), row.activity, row.monitorFlag});
        // Read inside the transaction of the insert, so the key asked for belongs to the row just
        // written.
        key = sql.lastKey(QStringLiteral("OV_STEP_SCHED"));
    });
    return key;
}

void CloseJobTracking(TZThread& session, const QString& caller, const QString& recordKey, bool notify, double now,
                      const AgentContinuation& continueAgent)
{
    const QString record = Key(recordKey, QStringLiteral("time record"));
    const ScheduleSql sql(session);
    QString step, stepId, process, agentName, agentId;
    InSessionTransaction(session, [&] {
        double start = 0;
        sql.forEach(QStringLiteral("SELECT RDATE1, RTIME1, OV_STEP FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :R)"),
                    {record}, [&](TZQuery& q) {
                        start = Days(q, QStringLiteral("RDATE1")) + TimeOfDay(q, QStringLiteral("RTIME1"));
                        step = Text(q, QStringLiteral("OV_STEP"));
                    });
        const double day = std::floor(now);
        // The duration is in days: a start at 45000.25 closed at 45000.5 stores 0.25, six hours.
        sql.execute(QStringLiteral("UPDATE OV_STEP_SCHED SET RDATE2 = %1, RTIME2 = %2, RTIME = :D, QUANT1 = 0, "
                                   "FINISHED = 1, STAT = 'FINISHED' WHERE (OV_STEP_SCHED = :R)")
                        .arg(sql.date(day), sql.time(now - day)),
                    {NumberText(now - start), record});
        // Leaves only the lambda. The record stays closed, and the agent's name stays empty, so
        // nothing is continued below.
        if (!notify || step.isEmpty())
            return;
        sql.forEach(QStringLiteral("SELECT STEP_ID, OV_PROCESS FROM OV_STEP WHERE (OV_STEP = :S)"), {step},
                    [&](TZQuery& q) {
                        stepId = Text(q, QStringLiteral("STEP_ID"));
                        process = Text(q, QStringLiteral("OV_PROCESS"));
                    });
        // These names are collected here but used only after the transaction, which keeps the
        // agent's work out of it.
        sql.forEach(QStringLiteral("SELECT AGENT_NAME, AGENT_ID FROM OV_PROCESS WHERE (OV_PROCESS = :P)"),
                    {Key(process, QStringLiteral("process"))}, [&](TZQuery& q) {
                        agentName = Text(q, QStringLiteral("AGENT_NAME"));
                        agentId = Text(q, QStringLiteral("AGENT_ID"));
                    });
    });
    // The agent runs its own transaction: it is told once the record is closed for good.
    if (notify && continueAgent && !agentName.isEmpty())
        continueAgent(agentName, agentId,
                      {caller, QStringLiteral("userstependded"), step, stepId, process, session.UserName});
}

}  // namespace zentra::sched
