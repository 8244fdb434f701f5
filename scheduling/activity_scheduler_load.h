#pragma once
// The server events that load the scheduler screens (layouts in scheduler_protocol.h):
// "LoadActivityScheduler" in its four modes and "LoadActivityCalendar". Each runs in one
// transaction of the request's session; the only rows they create are the shift day of a
// position's shift (NONSTARTED, without staffing) and the users' calendar days (WORKING,
// staffed with the asking resource by the scheduler's load, not by the calendar's), once
// per date. The position tree, its groups, their items and staffing, the waiting items and
// the resources are each fetched in one statement and laid out in memory, so the number
// of statements does not grow with the tree.

#include "agents/agent_execute.h"

namespace zentra::sched {

// The longest range a load covers, in days.
inline constexpr int kMaxLoadDays = 1000;

CommandReply LoadActivityScheduler(TActionCall& call);
CommandReply LoadActivityCalendar(TActionCall& call);

// The same on a session, for the in-process callers (the benchmark, tests): `p` holds the
// 1001 parameters.
CommandReply LoadActivitySchedulerOn(TZThread& session, const QStringList& p);
CommandReply LoadActivityCalendarOn(TZThread& session, const QStringList& p);

}  // namespace zentra::sched
