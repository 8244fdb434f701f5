#pragma once
// The script built-ins that copy, paste and number the top form's business document
// (FormTransDocument in form_records.h).

namespace zentra {

class FormRuntime;

// CopyTrans and PasteTrans (commands) and EventAutoNum (function), on the top form.
void RegisterFormTransBuiltins(FormRuntime& runtime);

}  // namespace zentra
