/*
 * Registers the script command that gathers a plan's input and opens the optimiser over it. The
 * handler reads the caller's variables, builds an OptimiserSetup with keys, server and dashboard
 * callbacks and shifts, has the server store the input, and then moves the setup into the window.
 * The callbacks hold references to the session and the engine, which must therefore outlive the
 * window, not just the command.
 */
#include "planning/view/plan_builtins.h"

#include "agents/agent_messages.h"
#include "comm/send_command.h"
#include "core/command_text.h"
#include "core/context/gui_mode.h"
#include "core/context/process_context.h"
#include "core/context/zthread.h"
#include "forms/form_runtime.h"
#include "planning/plan_protocol.h"
#include "planning/view/optimiser_window.h"
#include "planning/view/plan_ports.h"
#include "platform/base/exception.h"
#include "scheduling/schedule_sql.h"
#include "script/builtin_args.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/query/zquery.h"

namespace zentra::planning {

namespace {

// The server agent of the session's application, with a hundredfold time-out: a plan of
// thousands of rows is written in one call.
PlanServer ServerAgentPlanServer(TZThread& session, int timeoutSeconds)
{
    // An "error" reply is returned for the caller to judge; no reply at all raises. The event's
    // name is the second argument, used for the call and again in the message.
    return [&session, timeoutSeconds](const QStringList& arguments) {
        // Lasts for this one call: a configured 30 becomes 3000.
        CallTimeoutScope longCall(timeoutSeconds * 100);
        const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), arguments.value(1), arguments,
                                                    QString(), session.SessionKey, true, false, session);
        if (!reply)
            throw Exception(QStringLiteral("The server did not answer \"%1\"").arg(arguments.value(1)));
        return AgentReplyTexts(reply);
    };
}

// The shifts of the position named `position` (OV_POS.POS_D) in their order; none when the
// position, its shifts or their table are missing: the plan is then shown without them.
std::vector<PlanShift> PositionShifts(TZThread& session, const QString& position)
{
    std::vector<PlanShift> shifts;
    if (position.isEmpty())
        return shifts;
    try {
        TZQuery query(&session);
        // The shift's own key ends the ordering, so shifts with equal SHIFT_ORDER still come in a
        // fixed order. The position is bound as a parameter, not written into the text.
        query.SQL = QStringList{QStringLiteral(
            "SELECT S.SDESCR, S.TIME1, S.TIME2 FROM OV_POS_SHIFT S, OV_POS P WHERE (S.OV_POS = P.OV_POS) AND "
            "(P.POS_D = :P) ORDER BY S.SHIFT_ORDER, S.OV_POS_SHIFT")};
        query.ParamValues = {position};
        query.Activate(true);
        for (query.First(); query.IsOpen() && !query.Eof(); query.Next())
            shifts.push_back({sched::Text(query, QStringLiteral("SDESCR")),
                              sched::TimeOfDay(query, QStringLiteral("TIME1")),
                              sched::TimeOfDay(query, QStringLiteral("TIME2"))});
    } catch (const Exception&) {
        // Returns an empty list rather than the shifts read so far, so a failure halfway does not
        // pass for a complete set.
        return {};
    }
    return shifts;
}

}  // namespace

void RegisterPlanBuiltins(FormRuntime& runtime, PlanPorts& ports)
{
    using namespace builtin_kinds;
    runtime.Engine().commands().add(QStringLiteral("sched_calculate"), Takes(Text, Text), [&ports](CommandCall& call) {
        TZThread& session = CallSession(call);
        TProcedure* caller = call.procedure;
        // A plain variable is element 0 and an array's elements count from 1; the plan
        // input asks for element 1 of both.
        const PlanVariables variable = [caller](const QString& name, int element) {
            QString value;
            int type = 0;
            if (caller && !caller->GetVar(name, value, type, element) && element == 1)
                caller->GetVar(name, value, type, 0);
            return value;
        };
        OptimiserSetup setup;
        // On refusal the input stays empty and the reason lands in the setup, which is why the
        // steps below test the input first.
        setup.input = LoadPlanInput(variable, call.args.at(1), &setup.refusal);
        setup.process = call.args.at(0);
        // A port left unset gives an empty key; the ports are asked at each call, so a later
        // change of company or year is picked up.
        setup.yearKey = ports.FiscalYearKey ? ports.FiscalYearKey() : QString();
        setup.companyKey = ports.CompanyKey ? ports.CompanyKey() : QString();
        setup.sessionKey = session.SessionKey;
        setup.user = session.UserName;
        const ProcessContext* context = ProcessContext::Instance();
        // The process's own time-out applies when there is a process context, otherwise the
        // application's.
        setup.server =
            ServerAgentPlanServer(session, context ? context->Settings.FetchTimeout : ApplSettings().FetchTimeout);
        // The process's metrics, as the application's scripts would open them.
        setup.dashboard = [&engine = call.engine, &session, process = setup.process] {
            engine.RunCommandText(
                CallCommandText(QStringLiteral("OpenMetrics"), {QStringLiteral("OV_PPC_EXPERT"), process}), nullptr,
                &session);
        };
        if (setup.input)
            setup.shifts = PositionShifts(session, setup.input->stepRole);
        if (setup.input) {
            // Stored before the window opens and also without a screen. A refusal keeps the input
            // and reaches the window as text, whereas a missing reply raises out of the command
            // and no window opens.
            const QStringList reply = setup.server(StorePlanInputArguments(setup.sessionKey, setup.user, *setup.input));
            if (reply.value(0) == u"error")
                setup.refusal = QStringLiteral("The plan input was not stored: ") + reply.value(1);
        }
        if (IsGuiMode())
            OpenOptimiserWindow(std::move(setup));
    });
}

}  // namespace zentra::planning
