#pragma once
// Who a request acts as, and what the dispatcher refuses it before reading it. A request
// from another computer acts as its session's user, whatever user its parameters name; an
// administrator may act for the user he names. The hosting instance's own calls act as the
// user they name.

#include "agents/agent_execute.h"

#include <QString>

namespace zentra {

class TAgent;

// The user an action acts for when its parameters name `named`.
QString ActingUser(const TActionCall& call, const QString& named);

// Why the dispatcher refuses a request from another computer by its action and rights
// alone: an action the server agent's table does not hold, an administrator's action or
// the scheduler run for a user. Empty when it does not, and for the application's own
// calls. Checked before a received request's parameters are read, so that a refused
// request costs no more than its bytes.
QString ActionRefusal(const TAgent& agent, const QString& action, const TSessionIdentity* identity);

}  // namespace zentra
