#pragma once
// The server's side of two actions of the activity window that the process agents do not
// serve themselves, each checked against the user of the request:
//
// "reassign_step" ([3] step, [4] user): an open step handed to another existing user, by
// its holder, the process's owner or an administrator; the new holder's job list is told.
// Answers "return_info", caller, "ok" or the reason of a refusal.
//
// "store_run_state_var" ([3] agent NAME.ID, [4] variable, [5] element, [6] value): one
// variable of the run state the instance sleeps in, written into its run-state file under
// the agent's activation lock, so an activation never reads half of it nor writes over
// it; refused while an activation runs. For developers, administrators and the process's
// owner. The instance reads the value on its next activation.

#include "agents/agent_execute.h"

namespace zentra {

CommandReply ServerReassignStep(TActionCall& call);
CommandReply ServerStoreRunStateVar(TActionCall& call);

void RegisterActivityServer();
void UnregisterActivityServer();

}  // namespace zentra
