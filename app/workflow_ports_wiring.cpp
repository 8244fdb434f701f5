#include "app/workflow_ports_wiring.h"

#include "app/application_forwards.h"
#include "application/appl.h"
#include "core/context/zthread.h"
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
    workflow.OpenTimeRecord = [](TZThread& session, const QString& step, const QString& process,
                                 const QString& activity, const QString& user, const QString& group,
                                 const QString& flag) {
        sched::InsertJobTrackingRow(session, {step, process, activity, user, group, flag},
                                    daynum::fromDateTime(QDateTime::currentDateTime()));
    };

    SchedulingPorts& scheduling = appl.State<SchedulingPorts>();
    scheduling.CheckForUnreadItems = checkForUnreadItems;
    scheduling.MemoryCounterText = [&appl] { return appl.MemoryCounterText(); };

    planning::PlanPorts& plans = appl.State<planning::PlanPorts>();
    // A plan's production orders go into the books a form's save would use: the company and
    // year the session's forms set (an application without the login's tables sets them
    // there), else the login's.
    const auto sessionValue = [&appl](const char* name, const QString& login) {
        const QString set = appl.MainContext ? GetThrVal(appl.MainContext, QLatin1String(name)) : QString();
        return set.isEmpty() ? login : set;
    };
    plans.CompanyKey = [&appl, sessionValue] { return sessionValue("VADOD", appl.Login.CompanyKey); };
    plans.FiscalYearKey = [&appl, sessionValue] { return sessionValue("XRHSH", appl.Login.FiscalYearKey); };

    ReportPorts& reports = appl.State<ReportPorts>();
    reports.OpenWithShell = ForwardOpenWithShell(appl);
}

}  // namespace zentra
