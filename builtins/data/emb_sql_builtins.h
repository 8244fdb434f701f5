#pragma once
// The embedded-SQL and query built-ins: named queries of the application and its forms
// (PrepareEmbSQL, ParamsEmbSQL, RunEmbSQL, CloseEmbSQL, FreeEmbSQL, NameEmbSQL,
// AssignQuery, RunSQL, QueryByName) and queries by handle (TSetParam, TSetKParam,
// TExecute, TSetRemote, TPrepare, error_message). The query tools of the user interface
// (ShowQuery, AccessReport, AccessCommand) end in a script error saying so.

namespace zentra {

class ScriptEngine;

void RegisterEmbSqlBuiltins(ScriptEngine& engine);

}  // namespace zentra
