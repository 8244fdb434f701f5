#include "app/planning_wiring.h"

#include "planning/plan_events.h"
#include "planning/view/plan_builtins.h"

namespace zentra {

void RegisterPlanningWiring(FormRuntime& forms)
{
    planning::RegisterPlanEvents();
    planning::RegisterPlanBuiltins(forms);
}

}  // namespace zentra
