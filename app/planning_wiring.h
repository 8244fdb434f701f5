#pragma once
// The production-plan optimiser in the running program: its server events on the server
// agent's table and its script built-in "sched_calculate" on the form runtime of the
// screen's thread.

namespace zentra {

class FormRuntime;
class TDAppl;

void RegisterPlanningWiring(TDAppl& appl, FormRuntime& forms);

}  // namespace zentra
