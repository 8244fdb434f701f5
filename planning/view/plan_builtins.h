#pragma once
// The script built-in "sched_calculate"(process, start date): the plan input read from the
// calling procedure's variables (LoadPlanInput), its durations stored for the user on the
// server, and the optimiser's window opened over it for the process. A plan past the
// optimiser's limits opens the window with the reason instead of a plan. Without a screen
// the input is still read and stored, and no window opens. `ports` is kept by reference.

namespace zentra {
class FormRuntime;
}

namespace zentra::planning {

struct PlanPorts;

void RegisterPlanBuiltins(FormRuntime& runtime, PlanPorts& ports);

}  // namespace zentra::planning
