#pragma once
// Puts the built-in families of this library into an engine's dispatch tables, replacing
// the placeholders that name a family not yet present.

namespace zentra {

class ScriptEngine;

void RegisterLibraryBuiltins(ScriptEngine& engine);

}  // namespace zentra
