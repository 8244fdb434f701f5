#pragma once
// The form runtime in the running program: its ports filled from the application object
// (the form opened last, the main window's pagers and redraw bracket, the pending step of
// an agent window, the desktop's shell and messages), the application object's slots that
// ask for forms bound to it, and its open and close built-ins.

namespace zentra {

class FormRuntime;
class TDAppl;

void RegisterFormPorts(TDAppl& appl, FormRuntime& runtime);

}  // namespace zentra
