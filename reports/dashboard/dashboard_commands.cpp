/*
 * Registers the script commands that open the dashboard windows. Each handler returns quietly
 * where there is no screen, then insists on a session, and only after that asks the expert or
 * builds its window. The two dashboard windows are shown and left open when the command returns,
 * whereas the wizard holds the script until it is closed.
 */
#include "reports/dashboard/dashboard_commands.h"

#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "reports/dashboard/box_dashboard.h"
#include "reports/dashboard/chart_window.h"
#include "reports/dashboard/expert_chart.h"
#include "reports/dashboard/kpi_wizard.h"
#include "script/builtin_args.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

namespace {

// Raises a script error naming the command when the call carries no session, so handlers can use
// the reference without a test.
TZThread& sessionOf(const CommandCall& call, const char* command)
{
    if (!call.session)
        throw EScriptError(QStringLiteral("%1 needs a session").arg(QLatin1String(command)));
    return *call.session;
}

void tell(const QString& text)
{
    if (!text.isEmpty())
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
}

}  // namespace

void RegisterDashboards(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("OpenChart"), UpTo(Takes(Text, Text), Text, 11), [](CommandCall& call) {
        if (!IsGuiMode())
            return;
        TZThread& session = sessionOf(call, "OpenChart");
        dashboard::DashboardChart chart =
            AskDashboardChart(call.engine, session, call.args.at(0), call.args.texts(1, 5));
        // The texts are told before the chart is moved into the window. A refused chart still
        // opens its window, with nothing to draw in it.
        tell(chart.message);
        tell(chart.refusal);
        auto* window = new TDashboardChartWindow(nullptr);
        window->Draw(std::move(chart));
        window->Show();
    });
    c.add(QStringLiteral("OpenBoxMatrix"), UpTo(Takes(Text), Text, 15), [](CommandCall& call) {
        if (!IsGuiMode())
            return;
        TZThread& session = sessionOf(call, "OpenBoxMatrix");
        auto* window = new TBoxesDashboardFrm(nullptr, call.engine, session, call.args.at(0), call.args.texts(1, 10));
        window->LayoutBoxes();
        tell(window->Layout().refusal);
        window->Show();
    });
    c.add(QStringLiteral("CreateKPI"), Takes(Text), [](CommandCall& call) {
        if (!IsGuiMode())
            return;
        // The wizard can live on the stack, since ShowModal returns only once it has closed.
        TWizKPIForm wizard(nullptr, sessionOf(call, "CreateKPI"), call.args.at(0));
        wizard.ShowModal();
    });
}

}  // namespace zentra
