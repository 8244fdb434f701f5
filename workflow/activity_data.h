#pragma once
// "GetUserActivityData": everything the activity window shows of one step, answered as
// entries ("1", variable, index, value) of a "return_info" reply ("UserActivity",
// "10000"): the step's jobs (RecCount, OV_PROCESS, RecId/JobNo/OV_JOB per job), its ten
// "__params", OV_ACTIVITY, notes_flag, count_pos, EXPERT_FLAG, BU_FLAG and the agent's
// variables of the step. Parameters: 3 step key, 4 step number, 5 agent name, 6 agent
// id, 7 position, 8 user. The user's running time record of today is closed, and a new
// one is started for a monitored, unfinished step, by the scheduling layer's services.
//
// "update_records" (0 table, 1 a SELECT): raises "end of updates" (3013) on every record
// of the table whose key the SELECT returns, each in its own transaction, so the record
// triggers derive their values again. From the network only for developers and
// administrators, the SELECT held to the rules for statements from the network.

#include "agents/agent_execute.h"

namespace zentra {

CommandReply GetUserActivityData(TActionCall& call);
CommandReply ServerUpdateRecords(TActionCall& call);

void RegisterActivityData();
void UnregisterActivityData();

}  // namespace zentra
