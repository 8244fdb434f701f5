#pragma once
// The Word built-ins under their script names, on the office layer's documents held by
// the Word server: opening, creating, saving, closing and showing documents, marks
// replaced by the calling procedure's variables (SendVarsToWordDoc, ...List), document
// variables (SendVarsToWordDoc1), form fields (SendVarsToWordDocForm), pictures
// (SetPictureFields), merged documents (AppendWordSubDoc), table cells (SetWrdCell),
// FixVarsForWord and DisconnectWord.

namespace zentra {

class ScriptEngine;

void RegisterWordBuiltins(ScriptEngine& engine);

}  // namespace zentra
