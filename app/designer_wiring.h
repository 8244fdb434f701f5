#pragma once
// The form designer in the running program: the designer's tools made with the client's
// main window and freed at its end, its keys from the application's message hook, its
// menu codes, the application settings' design session, and the script commands that
// start and end a form's design.

namespace zentra {

class ScriptEngine;
class TDAppl;

void RegisterDesignerWiring(TDAppl& appl, ScriptEngine& engine);

}  // namespace zentra
