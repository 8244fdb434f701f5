#pragma once
// The planner's changes to the plan on the server ("ScheduleActivities_Event", arguments
// and replies in scheduler_protocol.h): a step dropped on a group becomes a new item, an
// item is stretched or shortened, moved, or deleted. An item's span follows from the
// step's standard (setup, clean-up, rate) or from minutes, stretched over the first break
// it meets; after every change the step's scheduled quantity and percentage are summed
// again from its items. One transaction of the request's session. A zero rate where the
// minutes follow from the quantity is refused with a message; a step total of 0 gives a
// scheduled percentage of 0.

#include "agents/agent_execute.h"

namespace zentra::sched {

CommandReply ScheduleActivitiesEvent(TActionCall& call);
CommandReply ScheduleActivitiesEventOn(TZThread& session, const QStringList& p);

// The caption of an item: in quantity mode "1" the quantity, " / " and the text; in mode
// "0" or empty the text alone; empty in any other mode.
QString ItemCaption(const QString& quantityMode, double quantity, const QString& text);

}  // namespace zentra::sched
