#include "app/workflow_ports_wiring.h"

#include "app/application_forwards.h"
#include "application/appl.h"
#include "planning/view/plan_ports.h"
#include "platform/base/day_number.h"
#include "reports/windows/report_ports.h"
#include "scheduling/scheduling_ports.h"
#include "scheduling/time_records.h"
#include "workflow/workflow_ports.h"

#include <QDateTime>

namespace zentra {

void RegisterWorkflowPortsWiring(TDAppl& appl)
{
    // Each asks the application object when it is called: the main window comes later than
    // the registration, and the services may be replaced.
    const auto checkForUnreadItems = [&appl](TZThread& session) {
        if (appl.Services.CheckForUnreadItems)
            appl.Services.CheckForUnreadItems(session);
    };

    WorkflowPorts& workflow = appl.State<WorkflowPorts>();
    workflow.MainDock = [&appl]() -> FormDock* { return appl.MainForm ? appl.MainForm->Dock() : nullptr; };
    workflow.FoldNavigationBar = [&appl] {
        if (appl.MainForm)
            appl.MainForm->FoldNavigationBar();
    };
    workflow.FormOpenedLast = [&appl] { return appl.FormOpenedLast; };
    workflow.CheckForUnreadItems = checkForUnreadItems;
    workflow.CloseTimeRecord = [](TZThread& session, const QString& recordKey) {
        sched::CloseJobTracking(session, QString(), recordKey, false,
                                daynum::fromDateTime(QDateTime::currentDateTime()), nullptr);
    };

    SchedulingPorts& scheduling = appl.State<SchedulingPorts>();
    scheduling.CheckForUnreadItems = checkForUnreadItems;
    scheduling.MemoryCounterText = [&appl] { return appl.MemoryCounterText(); };

    planning::PlanPorts& plans = appl.State<planning::PlanPorts>();
    plans.CompanyKey = [&appl] { return appl.Login.CompanyKey; };
    plans.FiscalYearKey = [&appl] { return appl.Login.FiscalYearKey; };

    ReportPorts& reports = appl.State<ReportPorts>();
    reports.OpenWithShell = ForwardOpenWithShell(appl);
}

}  // namespace zentra
