#pragma once
// The library routine the engine answers itself (the others come with the built-in
// library, which reaches data): the check of a Greek tax registration number.

namespace zentra {

class ScriptEngine;

void RegisterEngineLibRoutines(ScriptEngine& engine);

}  // namespace zentra
