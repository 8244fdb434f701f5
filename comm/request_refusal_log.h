#pragma once
// The lines that refused and unauthenticated requests from other computers write. They
// share one limit (comm_log.h's TLogLineLimit), whatever refused them and however many
// senders there are, so a flood of such requests writes a few lines a minute; and what a
// request brought (a caller, an action, a name) is cut short and cannot start a line of
// its own, so no sender writes more than a line's worth or passes his words off as ours.

#include "comm/comm_log.h"

#include <QString>

namespace zentra {

// The one limit of those lines.
TLogLineLimit& RequestRefusalLines();

// A text a request brought, as a log line may show it: at most `length` characters, none
// of which starts a line of its own.
QString ShownRequestText(const QString& text, qsizetype length = 64);

// Writes a line about a refused or unauthenticated request under the shared limit, cut to
// a few hundred characters, through `log` (the process's log when it has no hooks).
void LimitedRequestTrace(const QString& line, const TCommLog& log = {});

}  // namespace zentra
