#pragma once
// The form events of the table-event protocol (4001 to 4004) at the dispatcher. Before a
// form saves on closing (4002) the form's own checks run, in an interactive run only: its
// "Form_BeforeClose" function, the closing procedure its "_MREC" record names (editing
// forms), the required fields while a data group edits, and the form's file name into its
// record's empty "FM". Then, on the instance that hosts the application and posts, the
// posting engine's step of a closing form (the event form's date locks). The other form
// events pass: no engine handles them and a form has no table-event script.

namespace zentra {

class FormRuntime;
class TDForm;

// False refuses: the form stays open. A form being designed passes untouched.
bool DispatchFormEvent(FormRuntime& forms, int code, TDForm& form);

// The form runtime hands its form events here from now on; a refusal raised by a check
// is shown to the user and keeps the form open.
void RegisterFormEventDispatch(FormRuntime& forms);

}  // namespace zentra
