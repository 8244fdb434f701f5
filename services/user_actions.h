#pragma once
// The server agent's actions on user data: the password change, a contact made from a mail
// address and the day's job tracking of a user. Each runs in its own transaction of the
// request's session context.

#include "agents/agent_execute.h"

namespace zentra {

class TDAppl;

// change_user_password: argument 0 the user name (UNAME), 1 the new password, 2 the
// current one. The new password is stored hashed in OV_USER.UPASSWORD of every row of
// that user; reply "ok". Only the user himself (who must give the current password) or
// an administrator may change it; a refusal, or no such user, answers "error".
CommandReply ServerChangeUserPassword(TActionCall& call);

// insert_contact_from_maddress: argument 1 a mail address, 2 the responsible user, 3 the
// responsible role. A contact named after the address's OV_MAILADDRESS row (the address
// itself when it has no name) linked to that row; reply "ok" and the new contact's key.
// A failure rolls back and answers an empty reply.
CommandReply ServerInsertContactFromMAddress(TActionCall& call);

// save_user_job_tracking: argument 0 the user name, 1 the job-tracking list (items
// separated by the character with code 1: the number of entries, then per entry the step
// key, start time, end time, quantity and comment). Today's schedule rows of the user's
// resource group are replaced by the list and each step's finished quantity and
// percentage are brought up to date; reply "ok". Only the user himself or an
// administrator may save it. A failure (also a step without a planned quantity) rolls
// back and answers an empty reply.
CommandReply ServerSaveUserJobTracking(TActionCall& call);

// The client's side of change_user_password (core's ChangeUserPwd sends through it):
// the action sent to the session's server agent and waited for; the reply's first text,
// empty when no reply came.
QString SendPasswordChange(TZThread& context, const QStringList& arguments);

// Registers the three handlers with the server agent.
void RegisterUserActions();

}  // namespace zentra
