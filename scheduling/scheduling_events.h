#pragma once
// The scheduler's four server events on the server agent's table, each run for the
// request's session under its action's lock (LoadActivityScheduler, LoadActivityCalendar,
// ActivitySchedulerEvent, ScheduleActivities_Event).

namespace zentra::sched {

void RegisterSchedulingEvents();
void UnregisterSchedulingEvents();

}  // namespace zentra::sched
