/*
 * Sets the deadline a statement runs against and words the error for one that was cut short.
 */
#include "platform/db/statement_bounds.h"

#include "platform/db/db_error.h"

namespace zentra::db {

void StatementClock::start()
{
    if (stopped())
        throw EDatabaseError(stopReason());
    m_deadline = m_limitMs > 0 ? Clock::now() + std::chrono::milliseconds(m_limitMs) : Clock::time_point::max();
}

// A requested stop is reported ahead of the time limit, even when both apply.
QString StatementClock::stopReason() const
{
    if (stopped())
        return QStringLiteral("The statement was stopped: the request it served was abandoned.");
    return QStringLiteral("The statement was stopped: it ran longer than its time limit of %1 ms.").arg(m_limitMs);
}

}  // namespace zentra::db
