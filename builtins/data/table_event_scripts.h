#pragma once
// Table event scripts: an application attaches behaviour to the writes of a table by a
// script file <TABLE>_<EVENT>.CD in its resources folder (BEFOREINSERT, BEFOREEDIT,
// BEFOREDELETE, BEFOREPOST, AFTERPOST and the series events). The script gets the table's
// handle as its first argument and refuses the operation by leaving "0" in its variable
// "result". The file is read and compiled anew for every event, so an edited script
// counts at once; a script added meanwhile counts from the session's next transaction on
// (within one, a table's event found without a script is not looked for again).

namespace zentra {

class ScriptEngine;
class TSTable;
class TZServer;
class TZThread;

// Runs the script of the event on the table; true for "accept". A table whose event
// hooks are off, an event without a word and a missing file accept.
bool RunTableEventScript(ScriptEngine& engine, int code, TSTable* table, TZThread* session);

// The same, where the caller's operation must stop on a refusal: a refused "before" event
// raises the script's message (its raise_exception text, else one that names the table
// and the event), which the user is shown; other results are true.
bool RunTableEventScriptOrRefuse(ScriptEngine& engine, int code, TSTable* table, TZThread* session);

// The schema tables of the installed application hand their events to the scripts from
// now on: a refused "before" event fails the operation with the script's message (its
// raise_exception text, else one that names the table and the event), which the user is
// shown. The engine must stay until UnregisterTableEventScripts.
void RegisterTableEventScripts(TZServer& application, ScriptEngine& engine);
void UnregisterTableEventScripts(TZServer& application);

}  // namespace zentra
