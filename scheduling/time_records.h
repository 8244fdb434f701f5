#pragma once
// A user's time records of the steps he works on (rows of OV_STEP_SCHED): opened when the
// work starts, ending 14.4 minutes later until closed, and closed with their duration when
// it ends. The tracking window's built-ins and the server's logout both close them here.

#include <QString>
#include <QStringList>

#include <functional>

namespace zentra {
class TZThread;
}

namespace zentra::sched {

// Opens a time record of `stepKey` for `userName` at `now` (days), charged to the step's
// resource group; its key.
QString OpenJobTracking(TZThread& session, const QString& stepKey, const QString& userName, double now);
// The record itself, "WORKING" from `now` for 14.4 minutes until closed, of the step's
// process and activity, charged to `resourceGroup`, with the step's monitor flag; its key.
struct JobTrackingRow {
    QString step, process, activity, userName, resourceGroup, monitorFlag;
};
QString InsertJobTrackingRow(TZThread& session, const JobTrackingRow& row, double now);
// Closes the record at `now`: its end, its duration in days, finished. With `notify` the
// step's process agent is continued with "userstependded" through `continueAgent` (agent
// name, agent id, the parameters: the caller, "userstependded", step key, STEP_ID, process,
// the session's user) once the record's transaction is committed; a failure rolls that
// transaction back and raises. A process without an agent tells no one.
using AgentContinuation =
    std::function<void(const QString& agentName, const QString& agentId, const QStringList& parameters)>;
void CloseJobTracking(TZThread& session, const QString& caller, const QString& recordKey, bool notify, double now,
                      const AgentContinuation& continueAgent);

}  // namespace zentra::sched
