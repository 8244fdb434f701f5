#pragma once
// The user's time record of the day: a logout and the opening of another job close the
// one still "WORKING". Closing it is the scheduling layer's (WorkflowPorts::CloseTimeRecord);
// a program without that layer only traces the record it found open.

#include <QString>

namespace zentra {

class TZThread;

// Closes the user's newest monitored "WORKING" time record of today, when there is one, in
// the session's transaction; the process agent is not told.
void CloseUserJobTracking(const QString& caller, const QString& userName, TZThread* session);

}  // namespace zentra
