#pragma once
// The script commands of the rule tools, for developers and administrators:
//   OpenAgentRules(expert code)   the expert rules editor on that expert
//   ShowAgentLanguageForm()       the agent language's editor
// Each opens its window beside the others (one at a time is not enforced); both need the
// screen and the session of an application.

namespace zentra {

class ScriptEngine;

void RegisterRulesCommands(ScriptEngine& engine);

}  // namespace zentra
