#pragma once
// Record locks: one OV_RECLOCK row per form file and record. A form in ptEdit asks the
// server for its record's lock as it starts and gives it back as it closes; a form that did
// not get it refuses to save. The server answers the request at once with the holder, so
// the form knows before its user types anything and two users can never both save; the
// warning is also queued for the requester's terminal ("unlock_edit_form"), which other
// senders of "lock_data" rely on.
//
// A record (its table and key) has one holder, whatever form file it is locked under; a user
// locks only rows of tables he may write (a form of another table gets no lock and bars
// nobody), and at most kMaxRecordLocksPerUser at once.
// Who asks is always the request's own user. A lock goes back at its holder's or an
// administrator's request, and lapses with the session that took it (a lease the server
// keeps while the holder lives): a client's once its session token is gone (logout,
// expiry) or has not been used for kRecordLockLeaseSeconds (a running client polls every
// few seconds); the host's own desktop's once its user is no longer logged in; and any
// lock no session of this run took, since its holder or the server stopped. The next
// request takes a lapsed lock over. A session's own lock whose form is gone (none of its
// program's open forms holds it) never bars that session.

#include "documents/form_record.h"
#include "remote/locked_row_triggers.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zentra {

class FormRuntime;
class TDForm;
class TZThread;
class TSessionTokens;
struct TActionCall;

// How long a holder's client may stay silent before its locks lapse.
inline constexpr qint64 kRecordLockLeaseSeconds = 10 * 60;

// The most live record locks one user holds at once: each open edit form holds one.
inline constexpr int kMaxRecordLocksPerUser = 100;

// Who took a lock in this run: the session token of a client's, none for the host's own
// desktop.
struct RecordLockLease {
    QString token;
};

// Whether a lock's holder still lives: `lease` none when no session of this run took it,
// `tokens` the remote service's (none when it is not running), `holderLoggedIn` whether the
// holder is logged in here (asked for the host's own locks only).
bool RecordLockLeaseAlive(const std::optional<RecordLockLease>& lease, const TSessionTokens* tokens,
                          bool holderLoggedIn);

// The user whose live lock, taken by another session than the call's, holds the record of
// `table` with `recordKey` (under any form); empty when none does. A save that would change
// such a record is refused.
QString RecordLockBarring(TActionCall& call, const QString& table, const QString& recordKey);

// Every record live locks hold for other sessions than the one of `token` (empty: the
// host's own desktop), with the key column the dictionary gives its table (empty for a
// table it does not know). A statement of the session that would change one is refused.
std::vector<LockedRow> RecordsLockedByOthers(TZThread& session, const QString& token);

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
