#pragma once
// The process coordinator in the running program: OpenCoordDraw on the agents' engine,
// which the demo's Experts menu and the scripts call.

namespace zentra {

class ScriptEngine;

void RegisterCoordinatorWiring(ScriptEngine& engine);

}  // namespace zentra
