#pragma once
// The planner control in the running program: record 10024 of form files and its script
// built-ins, on the form runtime of the screen's thread.

namespace zentra {

class FormRuntime;

void RegisterSchedulerViewWiring(FormRuntime& forms);

}  // namespace zentra
