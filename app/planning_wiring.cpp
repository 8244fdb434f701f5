/*
 * Registers the plan events, fills the production-order port with the ERP write and delete
 * functions, and registers the plan built-ins with ports kept on the application object.
 */
#include "app/planning_wiring.h"

#include "application/appl.h"
#include "erp/production_orders.h"
#include "planning/plan_events.h"
#include "planning/view/plan_builtins.h"
#include "planning/view/plan_ports.h"

namespace zentra {

void RegisterPlanningWiring(TDAppl& appl, FormRuntime& forms)
{
    planning::RegisterPlanEvents();
    appl.State<planning::ProductionOrderPort>() = {erp::WriteProductionOrder, erp::DeleteProductionOrder};
    planning::RegisterPlanBuiltins(forms, appl.State<planning::PlanPorts>());
}

}  // namespace zentra
