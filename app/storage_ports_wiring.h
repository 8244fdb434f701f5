#pragma once
// Storage and the ERP below the application object: the session services the object runs
// through storage's queries, the ports storage and the ERP helpers read of the layers
// above them, and the table events of the installed applications.

namespace zentra {

class ScriptEngine;
class TDAppl;
class TSessionPool;

// Gives the application object the session services built on storage: SelectRows,
// GetAppParam and, with a pool, releasing a context to it.
void RegisterSessionServices(TDAppl& appl, TSessionPool* pool);

// Fills the ports of storage (user messages, the error log, the schema tables' close) and
// of the ERP helpers (the company chosen at login) from the application object.
void RegisterStoragePorts(TDAppl& appl);

// The table events of every installed application, those there are and those added later
// (through PrepareApplication), go to the ERP's dispatcher on the engine: the posting on the
// hosting instance, then the tables' scripts.
void BindTableEvents(TDAppl& appl, ScriptEngine& engine);
// Before the engine goes: the applications' table events go nowhere.
void UnbindTableEvents(TDAppl& appl);

}  // namespace zentra
