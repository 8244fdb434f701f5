/*
 * Connects script commands to activity windows. The opening commands check the call's session,
 * build an agent and hand it to OpenActivityWindow, while the wrapped commands first look for an
 * activity window and otherwise pass the call to the handler that held the name before. That
 * earlier handler is looked up once, at registration, so the lower layers must have registered
 * theirs by then or there is nothing to fall back on. The handlers keep `ports` and `forms` by
 * reference, so both must outlive the commands.
 */
#include "workflow/activity/activity_builtins.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "core/command_text.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/dform.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "workflow/activity/activity_agent.h"
#include "workflow/activity/activity_guide.h"
#include "workflow/activity/activity_window.h"
#include "workflow/activity/agent_window_builtins.h"
#include "workflow/workflow_ports.h"

namespace zentra {

namespace {

// A missing session becomes a script error that names the command, so the handlers can work with a
// reference and need no null check of their own.
TZThread& sessionOf(const CommandCall& call, const char* command)
{
    if (!call.session)
        throw EScriptError(QStringLiteral("%1 needs a session").arg(QLatin1String(command)));
    return *call.session;
}

// Replaces a command a lower layer registered, keeping its signature; `previous` is what
// that layer does, for the calls the activity window has nothing to add to.
void wrapCommand(ScriptEngine& engine, const QString& name,
                 std::function<void(CommandCall&, const std::shared_ptr<CommandHandler>&)> wrapper)
{
    // Taken before the new handler goes in under the same name, since a later lookup would find
    // the wrapper itself and call it without end. The captured shared pointer keeps the old
    // handler alive once the table has replaced it; it is null when no layer registered the name,
    // which each wrapper has to test.
    std::shared_ptr<CommandHandler> previous = engine.commands().find(name);
    CommandHandler handler = [previous, wrapper = std::move(wrapper)](CommandCall& call) { wrapper(call, previous); };
    if (const auto signature = engine.commands().signature(name))
        engine.commands().add(name, *signature, std::move(handler));
    else
        engine.commands().add(name, std::move(handler));
}

void openStep(WorkflowPorts& ports, CommandCall& call)
{
    const QString step = call.args.at(0).trimmed();
    const QString mode = call.args.at(1).trimmed();
    const QString kind = call.args.at(2).trimmed();
    // No step is an ordinary case for a script, so it ends here, before a session is demanded:
    // such a call does nothing even without one.
    if (step.isEmpty() || step == u"0")
        return;
    TZThread& session = sessionOf(call, "OpenBPMStep");
    try {
        if (kind == u"_METRIC_VAL" || kind == u"_METRIC_VAL_SET") {
            const bool target = kind == u"_METRIC_VAL_SET";
            const QList<ServiceRow> rows =
                ClientRows(session, QStringLiteral("SELECT PARAMS FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
            // PARAMS holds several parts separated by "#$%", and the first is the metric record's
            // key. With "17#$%x" and the kind "_METRIC_VAL", the form is asked for
            // "17=OV_METRIC_VAL". For a step without a row, value(0) gives a default row instead
            // of reading past the list.
            const QString record = rows.value(0).value("PARAMS").section(QStringLiteral("#$%"), 0, 0).trimmed();
            const QString table = target ? QStringLiteral("OV_METRIC_TARGET") : QStringLiteral("OV_METRIC_VAL");
            call.engine.RunCommandText(QStringLiteral("call OpenFormTop(\"ptEdit\",%1,%2,1,%3,\"ACTIVITY_MODE\",%4)")
                                           .arg(ScriptLiteral(target ? QStringLiteral("OV_METRIC_TARGET_E.FM")
                                                                     : QStringLiteral("OV_METRIC_VAL_E.FM")),
                                                ScriptLiteral(QStringLiteral("WORK.") + table),
                                                ScriptLiteral(record + u'=' + table), ScriptLiteral(step)),
                                       call.form, &session);
            return;
        }
        const UserRights& rights = session.State<UserRights>();
        if (mode == u"history" && !rights.Administrator && !rights.Developer)
            return;
        std::unique_ptr<TAgent> agent = LoadActivityAgent(step, mode, session);
        if (!agent) {
            LogTrace(QStringLiteral("OpenBPMStep: there is no step %1").arg(step));
            return;
        }
        // The window takes the agent over; `agent` is empty after this call.
        OpenActivityWindow(ports, session, std::move(agent), QStringLiteral("UserView"),
                           {QStringLiteral("UserActivities")});
    } catch (const EScriptError&) {
        // Script errors belong to the calling script and must not end in the message box below, so
        // they are passed on ahead of the general handler.
        throw;
    } catch (const std::exception& e) {
        // The user asked for the activity: he learns why it does not open.
        LogError(e);
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(e));
    }
}

void viewAgent(WorkflowPorts& ports, CommandCall& call)
{
    TZThread& session = sessionOf(call, "agent_view");
    ScriptEngine* engine = AgentEngine();
    if (!engine)
        return;
    // The agent made here carries nothing but its full name; no step is loaded for it, unlike in
    // openStep.
    auto agent = std::make_unique<TAgent>(*engine);
    agent->SetVar(QStringLiteral("FullName"), 0, nullptr, call.args.at(0).trimmed());
    OpenActivityWindow(ports, session, std::move(agent), QStringLiteral("OwnerView"),
                       {QStringLiteral("AgentControlPanel"), QStringLiteral("AgentDB"), QStringLiteral("Values")});
}

}  // namespace

// A RereadJobLists port that is already set is kept; the reread of the browse forms only fills an
// empty one.
void RegisterActivityBuiltins(WorkflowPorts& ports, ScriptEngine& engine, FormRuntime& forms)
{
    auto& commands = engine.commands();
    // The job lists are the open browse forms (the demo's "My jobs" among them).
    if (!ports.RereadJobLists)
        ports.RereadJobLists = [&forms] { forms.RereadBrowses(); };
    commands.add(QStringLiteral("OpenBPMStep"), [&ports](CommandCall& call) { openStep(ports, call); });
    commands.add(QStringLiteral("agent_view"), [&ports](CommandCall& call) { viewAgent(ports, call); });
    RegisterAgentWindowBuiltins(ports, engine);
    // The handle comes out of command text and may outlive its guide, in which case FromHandle
    // gives null and nothing happens. A job that is no number becomes 0.
    commands.add(QStringLiteral("ShowAgentCode"), [](CommandCall& call) {
        if (TActivityGuide* guide = TActivityGuide::FromHandle(call.args.at(0)))
            guide->ShowAgentCode(call.args.at(1).trimmed(), call.args.at(2).trimmed().toInt());
    });
    // A form opened from an activity hands its record on: saved, closed, and the activity
    // forwarded on the user's behalf.
    wrapCommand(engine, QStringLiteral("FormForward"),
                [&forms](CommandCall& call, const std::shared_ptr<CommandHandler>& previous) {
                    TDForm* form = LiveForm(call.form);
                    if (!form)
                        form = forms.FindTopForm();
                    // Asked before the form is closed, because afterwards the form may no longer
                    // exist to be asked.
                    TActivityWindow* window = TActivityWindow::OwnerOf(form);
                    if (!window) {
                        if (previous)
                            (*previous)(call);
                        return;
                    }
                    FormCloseRequest request;
                    request.Save = true;
                    if (!forms.CloseForm(form, request))
                        return;  // the form kept its data (a refused save)
                    window->Forward(false);
                });
    // Without an activity, the help is the one of the activity open in the window.
    wrapCommand(engine, QStringLiteral("ShowActivityHelp"),
                [](CommandCall& call, const std::shared_ptr<CommandHandler>& previous) {
                    const QString given = call.args.at(0).trimmed();
                    TActivityWindow* window = TActivityWindow::Current();
                    if ((given.isEmpty() || given == u"0") && window) {
                        const QString activity = window->Agent().GetVar(QStringLiteral("OV_ACTIVITY"), 0).trimmed();
                        if (!activity.isEmpty() && activity != u"0") {
                            // Runs the same command again with the activity filled in. The second
                            // pass has a real key, skips this branch and reaches the earlier
                            // handler, so the detour happens once: an empty argument with
                            // OV_ACTIVITY 42 ends as the help of 42.
                            call.engine.RunCommandText(CallCommandText(QStringLiteral("ShowActivityHelp"), {activity}),
                                                       call.form, call.session);
                            return;
                        }
                    }
                    if (previous)
                        (*previous)(call);
                });
}

}  // namespace zentra
