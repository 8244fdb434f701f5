#pragma once
// Administration of agents, for administrators (the action table says which):
//   "create_agent"           0 name, 1 id (empty: a prototype), 2 host, 5 kind, 7 planner
//                            number: an OV_AGENT row and, except for "SERVER_AG", a running
//                            persistent agent; answers [id, "", name.id] or ["", "", name]
//   "delete_agent_prototype" 0 name: its OV_AGENT row and stored variables go
//   "delete_active_agent"    1 name, 2 id: the agent leaves the running agents
//   "start_stop_scheduler"   0 the OV_AGENT key: a running planner stops (STARTED "0"),
//                            a stopped one is marked started for the scheduler's ticks
//   "terminate_users"        every user logged in is told to end the application
//   "untilmessage"           0 the waiting agent, 1 the message: noted in the server
//                            agent's variables untilmessagecount/-agent/-msg, for
//                            agents and administrators only, at most 10000 waits
//   "start_agent", "start_childagent"
//                            an activation of a prototype: answered "error" until the
//                            agent engine that makes and runs instances exists
// Rows are written with bound values; the tables' changes run in one transaction.

#include "agents/agent_execute.h"

namespace zentra {

CommandReply ServerCreateAgent(TActionCall& call);
CommandReply ServerDeleteAgentPrototype(TActionCall& call);
CommandReply ServerDeleteActiveAgent(TActionCall& call);
CommandReply ServerStartStopScheduler(TActionCall& call);
CommandReply ServerTerminateUsers(TActionCall& call);
CommandReply ServerUnitlMessage(TActionCall& call);

void RegisterAgentAdmin();
void UnregisterAgentAdmin();

// The follow-up of workflow time limits (any user; the summary pops up at the requester):
//   "followup_setup"   every agent prototype and step description gets its follow-up row
//   "followup_results" open steps whose time limit has run out get their elapsed days
CommandReply ServerFollowUpSetup(TActionCall& call);
CommandReply ServerFollowUpResults(TActionCall& call);

}  // namespace zentra
