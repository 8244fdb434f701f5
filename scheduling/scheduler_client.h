#pragma once
// The screens' side of the scheduler's server events: one event sent to the server agent
// of the session's application, waiting for its reply; and the request that costs a
// scheduled item. A schedule's load gets the long
// time-out it needs on its own call; every other request keeps the application's.

#include <QStringList>

namespace zentra {
class TZThread;
}

namespace zentra::sched {

// `arguments` as the builders of scheduler_protocol.h make them. Returns the reply's items
// from parameter 2 on ("error" and the reason when the server refused the event). Raises
// when no reply comes.
QStringList SendSchedulerEvent(TZThread& session, const QStringList& arguments);

// Activity-based costing of one scheduled item: the server recomputes its cost rows from
// its logs, priced on `costDate` (an application date text). The message as sent, from
// `caller`, and its sending on the session; the reply is not read.
QStringList ABCSchedCalculationMessage(const QString& caller, const QString& workItem, const QString& step,
                                       const QString& costDate);
void RequestABCSchedCalculation(TZThread& session, const QString& workItem, const QString& step,
                                const QString& costDate);

}  // namespace zentra::sched
