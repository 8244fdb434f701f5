#pragma once
// The data built-ins of the storage layer under their script names: working copies of
// schema tables (OpenTable, CloseTable), statements (ExecuteSQL), updates and inserts
// from field/value pairs (UpdateTable, UpdateField, InsertInto), the first row of a
// query as one text (SelectFrom), keys (SelectLastId, SelectIdentity, TSetUniqueField),
// rows moved between datasets (TMoveData, SaveToClientDataSet), lookups and parameters
// (LookUp, LookUpId, GetApplParameter, GetParameter), the schema's tables (SysDbGet), connections and tables a script opens itself
// (OpenDBConnection, CloseDBConnection, OpenConnTable, CloseConnTable) and rows saved to
// files (TSaveToFile, OpenClientTable, CloseClientTable).

namespace zentra {

class ScriptEngine;

void RegisterDataBuiltins(ScriptEngine& engine);

}  // namespace zentra
