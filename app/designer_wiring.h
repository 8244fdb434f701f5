#pragma once
// The form designer in the running program: the designer's tools made with the client's
// main window and freed at its end, its keys from the application's message hook, its
// menu codes and the main menu's "Edit" and "Insert" while a form is designed, F1's
// help, the application settings' design session, and the script commands that
// start and end a form's design.

namespace zentra {

class FormRuntime;
class ScriptEngine;
class TDAppl;

void RegisterDesignerWiring(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms);

}  // namespace zentra
