#pragma once
// The user's time record of the day: a logout and the opening of another job close the
// one still "WORKING". Closing it is the scheduling layer's; until it registers how, a
// record found open is only traced.

#include <QString>

#include <functional>

namespace zentra {

class TZThread;

// Closes the user's "WORKING" time record of today, when there is one.
void CloseUserJobTracking(const QString& caller, const QString& userName, TZThread* session);
// What closes one time record (the scheduling layer registers it): caller, the record's
// key, the flag "0" and the session.
using JobTrackingCloser =
    std::function<void(const QString& caller, const QString& key, const QString& flag, TZThread* session)>;
void SetJobTrackingCloser(JobTrackingCloser closer);

}  // namespace zentra
