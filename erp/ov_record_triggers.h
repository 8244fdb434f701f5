#pragma once
// The record triggers of the platform's own tables (names beginning "OV_"): small rules
// that keep derived fields of a record in step before it is stored (2004), before it is
// deleted (2003), once a new record has its key (2005) and at the end of a saved record set
// (3013). They run on every instance,
// the client's included, before the posting engine and the table's event script; a
// trigger refuses by raising. Each trigger acts only for the operation marker its row
// names (the table's last operation: "append", "edit" or "delete").

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

// Runs the trigger of the code and table, if any; true lets the caller go on.
bool RunOvRecordTriggers(int code, TSTable& table, TZThread& session);

}  // namespace zentra::erp
