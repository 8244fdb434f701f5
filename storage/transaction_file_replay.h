#pragma once
// Replays the SQL transaction file (<resources>/BACKUP/zentra.sql) that the application
// object writes while the debug log is on: each "<query" ... "/>" block is one statement,
// run against the main session's database. A failing statement is skipped.

namespace zentra {

class TDAppl;
class TZThread;

// Raises EInOutError when the file is missing.
void RunTransactionFile(TDAppl& appl, TZThread* mainContext);

}  // namespace zentra
