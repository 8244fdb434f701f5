#pragma once
// The shop floor's events on the server ("ActivitySchedulerEvent", arguments and replies
// in scheduler_protocol.h): shift events change the day state, step events move an item
// through its states (activity_states.h) and finish it with its performance sheet, step
// moves re-plan an item over the breaks, resource moves change the day's staffing. Every
// event of a started day is recorded with its step and resource log intervals; the whole
// event is one transaction of the request's session.
//
// Beyond the bare rules: "finish_start_step" finishes a part of an item (its produced
// quantity adds to the item's and the step's finished figures; the item keeps working);
// a refused resource move logs nothing, so the log never disagrees with the placements;
// divisions by a zero rate or quantity give 0. Times of day carry no date, so a shift
// that runs past midnight cannot be finished with a performance sheet (its production
// hours come out negative and are refused).

#include "agents/agent_execute.h"

namespace zentra::sched {

CommandReply ActivitySchedulerEvent(TActionCall& call);
CommandReply ActivitySchedulerEventOn(TZThread& session, const QStringList& p);

// The performance sheet's failures, as the finishing user reads them.
inline const QString kNoStandard = QStringLiteral("There is not defined a standard!");
inline const QString kBadProductionHours = QStringLiteral("Correct the starting and finish production hours!");

}  // namespace zentra::sched
