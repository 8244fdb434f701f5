#pragma once
// The server's side of the rules editor's "Save Expert Rules": "insert_rule" stores one
// rule of an expert ([0] its place in the list from 0, [1] the expert's key, [2] name,
// [3] condition, [4] commands, [5] explanations, [6] level; [7] and [8] the editor's
// link and index, not kept). The first rule of a save replaces the expert's rules, so
// the rules read back in the order of the list. The rules become an agent's code: only
// administrators and developers write them, and a developer only for an expert whose
// agent is his own or does not exist yet. Answers "return_info", the caller and "ok" or
// the reason of a refusal.

#include "agents/agent_execute.h"

namespace zentra {

CommandReply ServerInsertRule(TActionCall& call);

void RegisterRulesServer();
void UnregisterRulesServer();

}  // namespace zentra
