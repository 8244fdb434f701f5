#pragma once
// The administrators' tools in the running program: the server agent's schema read and
// upgrade actions, and the script command that opens the database manager (the
// Developer menu's "Database Manager").

namespace zentra {

class ScriptEngine;

void RegisterAdministration(ScriptEngine& engine);

}  // namespace zentra
