#pragma once
// A run-time form's business document for the storage layer's copy, paste and numbering
// of documents, and the script built-ins that reach them through the top form.

#include "storage/offline_copy.h"

namespace zentra {

class FormRuntime;
class TDForm;

// The form's first data group's main table and the main tables of its editable grids.
TTransDocument FormTransDocument(TDForm& form);

// CopyTrans and PasteTrans (commands) and EventAutoNum (function), on the top form.
void RegisterFormTransBuiltins(FormRuntime& runtime);

}  // namespace zentra
