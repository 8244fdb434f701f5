#pragma once
// The form controls join the form runtime: the record kinds they read from form files,
// how a group shown as a grid gets its list, and the script commands that act on a
// painted list grid ("FrameCell", "FrameCells", "FormatCells").

namespace zentra {

class FormRuntime;

void RegisterFormControls(FormRuntime& runtime);

}  // namespace zentra
