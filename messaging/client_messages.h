#pragma once
// The commands the hosting instance keeps for a client until its next poll: the server
// agent's "get_client_messages" hands the client the first command queued for its user
// (one per poll, in the order they were queued). The user is the one of the request's
// session token, whatever name the request carries, so nobody collects another user's
// commands. Without anything waiting the receiver answers "ok", which the client ignores.

#include "agents/agent_execute.h"

namespace zentra {

CommandReply ServerGetClientMessages(TActionCall& call);

// Queues an action of the terminal agent of the user with that login name (the name the
// user's client polls with) on the session's application.
void QueueForUser(TZThread& session, const QString& loginName, const QString& action, const QStringList& parameters,
                  const QString& caller);

void RegisterClientMessages();
void UnregisterClientMessages();

}  // namespace zentra
