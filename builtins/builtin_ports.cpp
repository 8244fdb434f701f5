/*
 * Passes a port's filled flag through unchanged, so a caller can test and trace in one condition.
 */
#include "builtins/builtin_ports.h"

#include "platform/base/log_sink.h"

namespace zentra {

bool HasPort(bool filled, const char* routine, const char* what)
{
    if (!filled)
        LogTrace(QStringLiteral("%1: %2 is not available").arg(QLatin1String(routine), QLatin1String(what)));
    return filled;
}

}  // namespace zentra
