#pragma once
// Clearing every record lock at once. Locks are advisory rows of OV_RECLOCK, one per form
// file and record; a program that stops without closing its forms leaves its rows behind,
// and only an administrator may clear them all ("clear_record_locks", refused to anyone
// else who asks from the network). The rest of the record locks (taking and giving back
// one lock) is the form runtime's.

namespace zentra {

class TZThread;

// Asks "Are you sure?" / "All Record Locks will be cleared!" (caption "Warning", OK and
// Cancel) and on OK asks the application's server to clear every lock. False when the
// user cancelled; raises with the server's reason when it refused or failed.
bool ClearRecordLocks(TZThread& session);

// The server agent's handler of "clear_record_locks".
void RegisterRecordLockClearing();
void UnregisterRecordLockClearing();

}  // namespace zentra
