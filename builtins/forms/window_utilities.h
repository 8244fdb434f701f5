#pragma once
// The window and picture utilities scripts reach by name: the main window's screen-update
// bracket, redraw switching, a message box owned by the active form, balloon tooltips, a
// control put above the other windows, a recorded event's line, and a control's picture
// captured, turned and printed.

namespace zentra {

class ScriptEngine;

void RegisterWindowUtilities(ScriptEngine& engine);

}  // namespace zentra
