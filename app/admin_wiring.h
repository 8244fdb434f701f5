#pragma once
// The administrators' tools in the running program: the server agent's schema read and
// upgrade actions, the script command that opens the database manager (the Developer
// menu's "Database Manager"), and the installation wizard of the command-line roles
// INSTALL_CLIENT, INSTALL_DEMO_CLIENT and INSTALL_SERVER.

namespace zentra {

class ScriptEngine;
class TDAppl;

void RegisterAdministration(TDAppl& appl, ScriptEngine& engine);

}  // namespace zentra
