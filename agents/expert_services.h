#pragma once
// Agents that live on the server, asked by other parts of the system:
//   "AskExpert"     3 the expert, 4 the parent step, 5-14 ten input values: the expert is
//                   woken ("agent_rerun" with "expertcall" and the values) and its reply
//                   answered
//   "ExecuteExpert" 3 the expert, 4-13 the values: the same without an answer; the
//                   expert's changes are written and it is unloaded
//   "RunScheduler"  3 the planner: woken with "timerwakeup"
//   "GetAgentVar"   3 the agent's full name, 4 the variable, 5 the element: "return_info",
//                   the caller and the value (empty for an agent, variable or element that
//                   does not exist; an element that is no number raises)
// A wake-up is the agent's activation, one transaction of the session of its own, run
// through the agent's own action,
// which the agent engine serves; an agent that does not exist is not woken (the receiver
// answers "ok").

#include "agents/agent_execute.h"

namespace zentra {

CommandReply AskExpert_Ov(TActionCall& call);
CommandReply ExecuteExpert_Ov(TActionCall& call);
CommandReply RunScheduler_Ov(TActionCall& call);
CommandReply GetAgentVar(TActionCall& call);

void RegisterExpertServices();
void UnregisterExpertServices();

}  // namespace zentra
