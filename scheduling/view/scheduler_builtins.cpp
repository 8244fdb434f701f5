// Record 10024 in form files and the planner's script built-ins. A built-in whose first
// argument names no planner control does nothing, as the statements of other controls do;
// one that is no whole number raises.

#include "agents/agent_messages.h"
#include "builtins/forms/form_access.h"
#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "forms/form_elements.h"
#include "forms/form_runtime.h"
#include "platform/base/day_number.h"
#include "scheduling/view/job_executor_window.h"
#include "scheduling/view/job_scheduler_form.h"
#include "scheduling/view/job_tracking_window.h"
#include "scheduling/view/scheduler_frame.h"
#include "script/builtin_args.h"
#include "script/call_session.h"
#include "script/engine.h"

#include <QDateTime>

namespace zentra {

namespace {

// The scheduler control of a call's first argument, read strictly: a text that is no
// whole number raises; a number that names no scheduler control gives none.
TSchedulerFrame* frameAt(const CommandCall& call)
{
    StrictIntArg(call, 0);
    return dynamic_cast<TSchedulerFrame*>(ComponentAt(call.args.at(0)));
}

}  // namespace

void RegisterSchedulerView(FormRuntime& forms)
{
    forms.Elements.AddClass<TSchedulerFrame>(form_kind::Scheduler, ElementOwner::Form, true);

    using namespace builtin_kinds;
    ScriptEngine& engine = forms.Engine();
    // SetScheduler(control, options...): the options joined without separator.
    engine.commands().add(QStringLiteral("SetScheduler"), Takes(Handle).Rest(builtin_kinds::Text),
                          [](CommandCall& call) {
                              if (TSchedulerFrame* frame = frameAt(call)) {
                                  QString options;
                                  for (int i = 1; i < call.count; ++i)
                                      options += call.args.at(i);
                                  frame->SetScheduler(options);
                              }
                          });
    engine.commands().add(QStringLiteral("SchedShowRelatedItems"), Takes(Handle, builtin_kinds::Text),
                          [](CommandCall& call) {
                              if (TSchedulerFrame* frame = frameAt(call))
                                  frame->ShowRelatedItems(call.args.at(1));
                          });
    // OpenJobExecutor(layout name, department[, up to six more, not used]): the shop-floor
    // screen of a department; a process without a screen opens nothing.
    engine.commands().add(
        QStringLiteral("OpenJobExecutor"),
        Takes(builtin_kinds::Text)
            .Optional({builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text,
                       builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text}),
        [](CommandCall& call) {
            if (IsGuiMode())
                sched::OpenJobExecutor(call.engine, CallSession(call), call.args.at(0),
                                       call.count > 1 ? call.args.at(1) : QString());
        });
    // OpenJobExecutorPos(layout name, department, shift order, group, special group[, up to
    // three more, not used]): the kiosk of a position.
    engine.commands().add(
        QStringLiteral("OpenJobExecutorPos"),
        Takes(builtin_kinds::Text)
            .Optional({builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text,
                       builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text}),
        [](CommandCall& call) {
            if (IsGuiMode())
                sched::OpenJobExecutorPos(call.engine, CallSession(call), call.args.at(0),
                                          {call.args.at(1), call.args.at(2), call.args.at(3), call.args.at(4)});
        });
    // OpenJobScheduler(layout name, position name, read-only mark[, up to five more, not
    // used]): the task scheduling screen of a position; the mark "1" makes its grid read-only.
    engine.commands().add(
        QStringLiteral("OpenJobScheduler"),
        Takes(builtin_kinds::Text)
            .Optional({builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text,
                       builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text}),
        [&forms](CommandCall& call) {
            if (IsGuiMode())
                OpenJobScheduler(forms, CallSession(call), call.args.at(0),
                                 call.count > 1 ? call.args.at(1) : QString(),
                                 call.count > 2 && call.args.at(2) == u"1");
        });
    // LoadActivitiesExecutor(): the open task scheduling screen's planner loads again;
    // without one nothing happens.
    engine.commands().add(QStringLiteral("LoadActivitiesExecutor"), Takes(), [](CommandCall&) {
        if (TJobSchedulerForm* form = FindJobSchedulerForm())
            form->RefreshPlanner();
    });
    // OpenJobTracking(step key, user name): a time record of the step opens for the user.
    engine.commands().add(QStringLiteral("OpenJobTracking"), Takes(builtin_kinds::Text, builtin_kinds::Text),
                          [](CommandCall& call) {
                              sched::OpenJobTracking(CallSession(call), call.args.at(0), call.args.at(1),
                                                     daynum::fromDateTime(QDateTime::currentDateTime()));
                          });
    // CloseJobTracking(caller, time record key, notify mark): the record closes now; with the
    // mark "1" the step's process agent hears that the user ended the step. The agent is
    // told in the session's own name, never in one a script hands over.
    engine.commands().add(QStringLiteral("CloseJobTracking"),
                          Takes(builtin_kinds::Text, builtin_kinds::Text, builtin_kinds::Text), [](CommandCall& call) {
                              TZThread& session = CallSession(call);
                              sched::CloseJobTracking(
                                  session, call.args.at(0), call.args.at(1), call.args.at(2) == u"1",
                                  daynum::fromDateTime(QDateTime::currentDateTime()),
                                  [&session](const QString& name, const QString& id, const QStringList& parameters) {
                                      SendAgentMessage(id.isEmpty() ? name : name + u'.' + id,
                                                       QStringLiteral("agent_rerun"), parameters.mid(1), QString(),
                                                       session.SessionKey, false, true, session);
                                  });
                          });
    // OpenJobTrackingForm(user name): the user's time tracking window, modal.
    engine.commands().add(QStringLiteral("OpenJobTrackingForm"), Takes(builtin_kinds::Text), [](CommandCall& call) {
        if (IsGuiMode())
            sched::OpenJobTrackingForm(CallSession(call), call.args.at(0));
    });
    engine.commands().add(QStringLiteral("SchedShowAllItems"), Takes(Handle), [](CommandCall& call) {
        if (TSchedulerFrame* frame = frameAt(call))
            frame->ShowAllItems();
    });
}

}  // namespace zentra
