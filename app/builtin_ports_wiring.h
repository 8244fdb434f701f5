#pragma once
// The built-ins' ports (builtins/builtin_ports.h) filled from the application object: its
// main window and session, its service slots, the station's user and the action recorder;
// and the application's script services run by the agents' engine.

namespace zentra {

class ScriptEngine;
class TDAppl;

// Fills `appl.State<BuiltinPorts>()` member by member (the shell fills the main menu's and
// the demo playback's), and the screen capture the idle handler asks for.
void WireBuiltinPorts(TDAppl& appl);

// Running command texts, the procedure cache (its end frees the host's named queries) and
// the lookup-table cache on the engine, with the table event scripts.
void WireScriptServices(TDAppl& appl, ScriptEngine& engine);

}  // namespace zentra
