#pragma once
// The one door of table events into the ERP: every write of a schema table (2001 to 2005)
// and the events around a saved record set (3011 to 3015, storage/schema/schema_model.h names them) come here. A platform table's
// (OV_) record triggers run first, on every instance. On the instance that hosts the
// application the event then goes to the posting engine of the schema the application
// posts in (A, the OV_ tables, wins when both are on), then to the table's event script;
// elsewhere neither runs, so a client never posts twice what its server posts. A form's
// events come in at erp/form_event_dispatch.h; a field's validation is the form runtime's
// own (forms/field_interaction.h), since no engine or script takes a field's events.

namespace zentra {

class ScriptEngine;
class TSTable;
class TZServer;
class TZThread;

// True lets the caller go on; a posting refuses by raising, and a table script by
// raising its message for a "before" event.
bool DispatchTableEvent(ScriptEngine& engine, int code, TSTable* table, TZThread* session);

// The schema tables of the installed application hand their events here from now on. The
// engine must stay until UnregisterTableEventDispatch.
void RegisterTableEventDispatch(TZServer& application, ScriptEngine& engine);
void UnregisterTableEventDispatch(TZServer& application);

}  // namespace zentra
