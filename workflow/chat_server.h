#pragma once
// The chat's server side. A chat (OV_CHAT) has participants (OV_CHAT_USER: a user, a
// position or an outside contact; CDECLINED "1" once one left) and lines (OV_CHAT_ENTRY,
// keys ascending in posting order). A posted line is pushed at once to every participant
// who is logged in ("show_chat_window" [chat, login name, step, urgent flag]) and handed to
// the application's procedure ov_send_chat_mail for the others, which mails them.
//
//   "submit_chatting"   0 chat, 3 text, 4 "1" urgent: a line of the request's own user
//                       (arguments 1 and 2, the author, are not believed from the network),
//                       who owns the chat or takes part in it (himself or by a position)
//   "decline_chatting"  0 chat: the request's own user leaves it; its owner leaving closes
//                       it for everybody
//   "chat_del_user"     0 user: that user's job lists are refreshed
//   "refresh_all_users_windows": every logged-in user's job lists are refreshed
//
// Keys pasted into script lines are digits only; the rest is bound.

#include "agents/agent_execute.h"

#include <QString>

namespace zentra {

class TZThread;

// The chat line of `author` (a user key, or empty with a contact key) in one transaction
// with its pushes; raises and writes nothing when it fails.
void SubmitChatLine(TZThread& session, const QString& chat, const QString& userKey, const QString& contactKey,
                    const QString& text, const QString& urgent);
void NotifyChatUsers(TZThread& session, const QString& chat, const QString& openFlag);

// Whether the user (name and key) owns the chat or is among its participants, himself or
// through a position he holds; one who left still takes part (he may come back).
bool TakesPartInChat(TZThread& session, const QString& chat, const QString& userName, const QString& userKey);

// The script line that hands a chat's line to the application's mail procedure.
QString ChatMailLine(const QString& chat, const QString& userKey, const QString& contactKey);

void RegisterChatServer();
void UnregisterChatServer();

}  // namespace zentra
