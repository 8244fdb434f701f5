#pragma once
// The staffing of one shift day put on another ("StaffingEvent" / "paste_staffing"): the
// target day's placements are replaced by copies of the source day's, inside the event's
// transaction, so a failure leaves the old staffing whole. A paste onto the copied day
// itself, onto a working day, or from a day that does not exist is refused and changes
// nothing.

#include "agents/agent_execute.h"

namespace zentra::sched {

// `p` as ActivitySchedulerEvent's arguments: 5 the event, 8 the target shift day, list A
// item 1 the source shift day. Runs in the caller's transaction.
CommandReply PasteStaffingOn(TZThread& session, const QStringList& p);

}  // namespace zentra::sched
