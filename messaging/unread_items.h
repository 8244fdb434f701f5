#pragma once
// The unread counters of a user: the server agent's "check_for_unread_items" counts the
// user's unviewed activities and information steps (unfinished steps named to the user
// while their position has no holder, named to the user who holds their position, or
// unnamed in a position the user holds) and the unacknowledged pop-ups addressed to the
// user or to a position the user holds, and answers four numbers (2 activities, 3 info,
// 4 support, always "0", 5 warnings; a count whose query fails is "0"). The user is the
// one of the request's session token.
//
// CheckForUnreadItems is the client's side: after login, on the scheduler's client tick
// and when the terminal agent is told to refresh the job windows, it asks the server and
// hands the counts to the main window, which shows them on its navigation tree (and
// beeps when anything waits).

#include "agents/agent_execute.h"
#include "messaging/messaging_ports.h"

namespace zentra {

struct UnreadCounts {
    int activities = 0, info = 0, support = 0, warnings = 0;
};

CommandReply ServerCheckForUnreadItems(TActionCall& call);
// The counts of one user on the session's database.
UnreadCounts CountUnreadItems(TZThread& session, const QString& userName);

// Asks the server for the counts of the session's user and shows them through the
// process's MessagingPorts (without them the counts only post their notices).
void CheckForUnreadItems(TZThread& session);

// Registers the server agent's handler.
void RegisterUnreadItems();
void UnregisterUnreadItems();

}  // namespace zentra
