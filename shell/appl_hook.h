#pragma once
// The application object's message hook: every key and mouse message of a client passes
// here before any control sees it. It gives the run-time forms their keyboard: F1 help,
// the designer's keys, the key filters of the form, the data-group panel and the field,
// Tab, Enter and the arrows moving between fields in tab order, the wheel scrolling list
// grids, in-place cell editing on double click, and it feeds the macro recorder.
// The forms are reached through the views of forms/hook_ports.h.

namespace zentra {

class TDAppl;
class TWinControl;
struct TAppMessage;

// TDAppl.HandleAppMessage: sets `handled` to stop the message. Nothing happens until the
// application object's forms-running flag is set.
void HandleAppMessage(TDAppl& appl, TAppMessage& message, bool& handled);

// Puts the hook into the application-wide chain; returns the id AppHook::Remove takes. The
// hook holds the application object: remove it before the object goes (the main window
// does at shutdown).
int BindAppMessageHook(TDAppl& appl);

// Whether the control is one of the main window's search boxes, which handle their keys
// themselves.
bool IsMainSearchBox(const TWinControl* control);

}  // namespace zentra
