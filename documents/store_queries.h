#pragma once
// What the document store's actions share: document keys read from a peer's texts, the
// user an action runs for, and the transaction an action's writes run in.

#include "agents/agent_execute.h"

#include <QString>

namespace zentra {

class TZThread;

// A key a peer sent: digits only, else raises naming `what`.
QString StoreKeyOf(const QString& text, const char* what);

// The user an action runs for: the request's own for a call from the network, else the
// session's; never one an argument names.
QString CallerUserName(const TActionCall& call);
// His OV_USER key; empty when the table does not know him.
QString CallerUserKey(const TActionCall& call);
QString UserKeyByName(TZThread& session, const QString& userName);

}  // namespace zentra
