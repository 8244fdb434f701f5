#pragma once
// Activity-based costing: what the shop floor logged for a planned work item (resources'
// hours, resource groups' hours) and a step's extra consumptions become cost rows
// (OV_COST) priced from the resources' valid rates, with the lines the activity's own cost
// script adds; a work item keeps its total and unit cost. Served as the server events
// "abc_schedcalculation" (work item, step, cost date) and "abc_stepcalculation" (step, cost
// date), each in one transaction under the request's rights: an error leaves nothing of the
// calculation. A work item of quantity 0 has unit cost 0.

#include <QString>

namespace zentra {
class ScriptEngine;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

// `engine` runs the activities' cost scripts.
void CostWorkItem(const QString& workItem, const QString& step, const QString& costDate, TZThread& session,
                  ScriptEngine& engine);
void CostStep(const QString& step, const QString& costDate, TZThread& session, ScriptEngine& engine);

void RegisterActivityCosting();
void UnregisterActivityCosting();

}  // namespace zentra::erp
