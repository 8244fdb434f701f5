#pragma once
// What the optimiser's built-in needs of the layers above it: the ERP company and fiscal
// year the user chose at login, which the plan's activities are created under. The program
// body fills the ports and hands them to RegisterPlanBuiltins; a member left empty gives
// no key.

#include <QString>

#include <functional>

namespace zentra::planning {

struct PlanPorts {
    // The key of the ERP company chosen at login ("0" or empty when none).
    std::function<QString()> CompanyKey;
    // The key of the fiscal year chosen at login ("0" or empty when none).
    std::function<QString()> FiscalYearKey;
};

}  // namespace zentra::planning
