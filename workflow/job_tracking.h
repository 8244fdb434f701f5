#pragma once
// The user's time record of the day: a logout and the opening of another job close the
// one still "WORKING". Closing it is the scheduling layer's; until that layer has the
// closing step (to be handed to the two callers), a record found open is only traced.

#include <QString>

namespace zentra {

class TZThread;

// Closes the user's "WORKING" time record of today, when there is one.
void CloseUserJobTracking(const QString& caller, const QString& userName, TZThread* session);

}  // namespace zentra
