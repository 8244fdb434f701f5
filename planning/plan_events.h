#pragma once
// The optimiser's server events on the server agent's table (plan_protocol.h), each run for
// the request's session and user, under its action's lock and the statement rules of a
// request from another computer, in one transaction: the plan input's durations stored for
// the user, a plan written for a process as steps and scheduled items, and that plan taken
// back. Keys are checked as integers and every value is bound; a plan row naming a station
// or product that is no key refuses the whole plan. A production slot's order document is
// written through the ERP's port (production_order_port.h) and named by its step; taking the
// plan back removes exactly its steps, items and the orders they name.

#include "agents/agent_execute.h"

namespace zentra::planning {

CommandReply StorePlanInputEvent(TActionCall& call);
CommandReply CreatePlanEvent(TActionCall& call);
CommandReply DeletePlanEvent(TActionCall& call);

void RegisterPlanEvents();
void UnregisterPlanEvents();

}  // namespace zentra::planning
