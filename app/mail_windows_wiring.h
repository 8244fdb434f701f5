#pragma once
// The mail windows in the running program: their built-ins on the agents' engine, docked
// in the main window's pagers, attachments opened with the desktop's program, and a stored
// mail a document names shown in the viewer.

namespace zentra {

class ScriptEngine;
class TDAppl;

void RegisterMailWindowsWiring(TDAppl& appl, ScriptEngine& engine);

}  // namespace zentra
