#pragma once
// The script's workflow commands ("bpm_*", agent_run, agent_create and their companions)
// on the agents that run them. They sit with the agents rather than with the other
// built-ins because they work on the agent of the calling procedure and its activation.

namespace zentra {

class ScriptEngine;

void RegisterWorkflowCommands(ScriptEngine& engine);

}  // namespace zentra
