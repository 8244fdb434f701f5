#pragma once
// Claims of activities: "TakeIt" gives a step of a position (OV_STEP.UNAME empty) to the
// requesting user, "LeaveIt" gives it back; both then ask the server agent to refresh the
// job windows of the position's users ("refresh_role_jobs"). Parameters: 3 the step key,
// 4 the user who takes it (a request from the network takes the user of its token), 5 the
// position. "TakeIt" answers "return_info", the caller and "ok", or "Activity has just
// been taken by <user>" when somebody holds the step (nothing is changed then); "LeaveIt"
// answers "return_info" and the caller.

#include "agents/agent_execute.h"

namespace zentra {

CommandReply TakeIt_Ov(TActionCall& call);
CommandReply LeaveIt_Ov(TActionCall& call);

// The mail header upload, "AppendOutlookMail": one header of the requesting user's desktop
// mail (3 user, 4 "1" on the first item of a transfer, which replaces the user's earlier
// transferred headers, 5 folder, 6 the mail program's id, 7 priority, 8 sender, 9 subject)
// stored in OV_MAIL; answers "return_info", the caller, "AppendOutlookMail", "1000". The
// user of a request from the network is the token's.
CommandReply AppendOutlookMail_Ov(TActionCall& call);

void RegisterClaimServices();
void UnregisterClaimServices();

}  // namespace zentra
