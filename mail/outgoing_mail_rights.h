#pragma once
// Who may send a mail, through which account and as whom: one rule for every way a mail
// leaves for a user — his upload ("SendFile" of "Mailoutbox" or "Maildraft", the action
// "send_mail"), his stored draft sent again, and his scheduled mail on its day, judged then
// with the rights he has then. The user is the request's, or for a scheduled mail the one
// the server recorded when he stored it (OV_MAIL.SCHED_USER), never one a file names; the
// files themselves are the user's to rewrite until they go.
//
// The hosting instance's own calls (no user) send anything. Every user attaches and shows
// only documents he may read. An administrator sends through any account as anybody; any
// other user only
//  - through an account he owns (OV_MAIL_POP3.OV_USER) or one of a position he holds,
//  - from the senders of his accounts: every address of FROM, the envelope's and the
//    header's,
//  - under his own name (OV_USER.UNAME) or none: another display name is replaced by his.

#include <QString>

namespace zentra {

class TZThread;
struct TSessionIdentity;

// Raises unless `user` may fetch or send through the account (an OV_MAIL_POP3 key).
void RequireMailAccountRight(TZThread& session, const QString& account, const TSessionIdentity* user);

// Raises with the reason unless `user` may send the outgoing-mail file at `path` through
// the account its name carries; rewrites the file's FROM when a display name in it is not
// his.
void AdmitOutgoingMail(TZThread& session, const QString& path, const TSessionIdentity* user);

}  // namespace zentra
