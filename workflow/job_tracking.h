#pragma once
// The user's time record of the day: a logout and the opening of another job close the
// one still "WORKING", and opening a monitored job starts the next. Both are the scheduling
// layer's (WorkflowPorts::CloseTimeRecord, OpenTimeRecord); a program without that layer
// only traces the record it would close or open.

#include <QString>

namespace zentra {

class TZThread;

// Closes the user's newest monitored "WORKING" time record of today, when there is one, in
// the session's transaction; the process agent is not told.
void CloseUserJobTracking(const QString& caller, const QString& userName, TZThread* session);

// Starts the user's time record of a monitored step he opens, charged to his own resource
// group, in the session's transaction.
void StartUserJobTracking(TZThread& session, const QString& stepKey, const QString& process, const QString& activity,
                          const QString& userName);

}  // namespace zentra
