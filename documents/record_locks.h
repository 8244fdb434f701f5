#pragma once
// Record locks: one OV_RECLOCK row per form file and record. A form in ptEdit asks the
// server for its record's lock as it starts and gives it back as it closes; a form that did
// not get it refuses to save. The server answers the request at once with the holder, so
// the form knows before its user types anything and two users can never both save; the
// warning is also queued for the requester's terminal ("unlock_edit_form"), which other
// senders of "lock_data" rely on.
//
// Who asks is always the request's own user. A lock goes back only at its holder's or an
// administrator's request. A lock lives as long as the login that took it: once the
// holder's session token is gone or has not been used for kRecordLockLeaseSeconds (a
// running client polls every few seconds), or for a row no session of this run took, once
// its holder is no longer logged in, the next request takes the record over.

#include "documents/form_record.h"

#include <QDateTime>
#include <QString>

namespace zentra {

class FormRuntime;
class TDForm;
class TZThread;

// How long a holder's client may stay silent before its locks lapse.
inline constexpr qint64 kRecordLockLeaseSeconds = 10 * 60;

// The client's requests. TakeRecordLock answers the user who holds the record when the lock
// went to somebody else, empty when the session holds it now; raises when the server did
// not answer or failed.
QString TakeRecordLock(TZThread& session, const FormRecord& record);
void GiveBackRecordLock(TZThread& session, const FormRecord& record);

// The terminal's reaction to "unlock_edit_form": the open form of that file on that record
// (the last opened first) that still holds its lock loses it and its user is told. False
// when no such form is open or it knew already.
bool MarkRecordLockLost(const QString& formFile, const QString& recordKey, const QString& holder);
// "Form is locked by user <holder>".
QString RecordLockedText(const QString& holder);

// The server agent's "lock_data" and "unlock_data", and the form runtime's ports.
void RegisterRecordLocks();
void UnregisterRecordLocks();
void ConnectRecordLocks(FormRuntime& runtime);

}  // namespace zentra
