#pragma once
// Agents that live on the server, asked by other parts of the system:
//   "AskExpert"     3 the expert, 4 the parent step, 5-14 ten input values: the expert is
//                   woken ("agent_rerun" with "expertcall" and the values) and its reply
//                   answered
//   "ExecuteExpert" 3 the expert, 4-13 the values: the same without an answer; the
//                   expert's changes are written (it stays loaded: a prototype is shared)
//   "RunScheduler"  3 the planner: woken with "timerwakeup"
//   "GetAgentVar"   3 the agent's full name, 4 the variable, 5 the element: "return_info",
//                   the caller and the value (empty for an agent, variable or element that
//                   does not exist; an element that is no number raises)
// A wake-up is the agent's activation, one transaction of the session of its own, run
// through the agent's own action,
// which the agent engine serves; an agent that does not exist is not woken (the receiver
// answers "ok"). Each of the four is for the agent's owner, a holder of its position or
// an administrator (agent_rights.h), and holds a lease of the agent while it works.

#include "agents/agent_execute.h"

namespace zentra {

CommandReply AskExpert_Ov(TActionCall& call);
CommandReply ExecuteExpert_Ov(TActionCall& call);
CommandReply RunScheduler_Ov(TActionCall& call);
CommandReply GetAgentVar(TActionCall& call);

void RegisterExpertServices();
void UnregisterExpertServices();

}  // namespace zentra
