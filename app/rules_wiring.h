#pragma once
// The rule tools in the running program: their script commands on the agents' engine and
// the server agent's "insert_rule".

namespace zentra {

class ScriptEngine;

void RegisterRulesWiring(ScriptEngine& engine);

}  // namespace zentra
