#pragma once
// The server agent's actions that reach users:
//   "show_popup_to_user"   0 the user (UNAME, or the login name a caller identity carries),
//                          1 the text, 2 the host: "show_popup" [text] is queued for that
//                          user's client, [sender, text] when a user of the network sent
//                          it; a user without a known computer gets nothing
//   "broadcast_users"      1 the text: "show_popup" [sender, text] for every user logged
//                          in ([login name, text] for the hosting instance's own calls);
//                          from the network for administrators only
//   "invite_users"         0 a user or empty for all: the users are read; nothing is sent
//                          (an invitation carries nothing yet)
//   "AppendOutlookContact" a contact of the requesting user's desktop address book
//                          (5 display name, 6 last name, 7 mail, 8 position, 10 home, 11
//                          office, 12 fax, 13 mobile, 14 the book's entry id), inserted or
//                          updated by entry id in OV_CONTACT
// Pushes travel queued: each client fetches them with its idle poll. The contact belongs
// to the user of the request's session token, whatever name the request carries.

#include "agents/agent_execute.h"

namespace zentra {

CommandReply ServerShowPopupToUser(TActionCall& call);
CommandReply ServerBroadcastUsers(TActionCall& call);
CommandReply ServerInviteUsers(TActionCall& call);
CommandReply ServerAppendOutlookContact(TActionCall& call);

void RegisterUserMessaging();
void UnregisterUserMessaging();

}  // namespace zentra
