/*
 * Puts the scheduler's event names and their handlers on the server agent's table and takes them
 * off again.
 */
#include "scheduling/scheduling_events.h"

#include "agents/agent_execute.h"
#include "scheduling/activity_scheduler_events.h"
#include "scheduling/activity_scheduler_load.h"
#include "scheduling/schedule_activities.h"

namespace zentra::sched {

namespace {

const ServerAgentHandlerRow kSchedulingEvents[] = {
    {"LoadActivityScheduler", LoadActivityScheduler},
    {"LoadActivityCalendar", LoadActivityCalendar},
    {"ActivitySchedulerEvent", ActivitySchedulerEvent},
    {"ScheduleActivities_Event", ScheduleActivitiesEvent},
};

}  // namespace

void RegisterSchedulingEvents()
{
    // Both functions pass the same array, so a row added to it is registered and unregistered
    // without further change.
    RegisterServerAgentHandlers(kSchedulingEvents);
}

void UnregisterSchedulingEvents()
{
    UnregisterServerAgentHandlers(kSchedulingEvents);
}

}  // namespace zentra::sched
