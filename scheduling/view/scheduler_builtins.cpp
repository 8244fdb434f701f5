// Record 10024 in form files and the planner's script built-ins. A built-in whose first
// argument names no planner control does nothing, as the statements of other controls do.

#include "builtins/form_access.h"
#include "forms/form_elements.h"
#include "forms/form_runtime.h"
#include "scheduling/view/scheduler_frame.h"
#include "script/engine.h"

namespace zentra {

namespace {

TSchedulerFrame* frameAt(const QString& handle)
{
    return dynamic_cast<TSchedulerFrame*>(ComponentAt(handle));
}

}  // namespace

void RegisterSchedulerView(FormRuntime& forms)
{
    forms.Elements.AddClass<TSchedulerFrame>(form_kind::Scheduler, ElementOwner::Form, true);

    using namespace builtin_kinds;
    ScriptEngine& engine = forms.Engine();
    // SetScheduler(control, options...): the options joined without separator.
    engine.commands().add(QStringLiteral("SetScheduler"), Takes(Handle, Text).Rest(Text), [](CommandCall& call) {
        if (TSchedulerFrame* frame = frameAt(call.args.at(0))) {
            QString options;
            for (int i = 1; i < call.count; ++i)
                options += call.args.at(i);
            frame->SetScheduler(options);
        }
    });
    engine.commands().add(QStringLiteral("SchedShowRelatedItems"), Takes(Handle, Text), [](CommandCall& call) {
        if (TSchedulerFrame* frame = frameAt(call.args.at(0)))
            frame->ShowRelatedItems(call.args.at(1));
    });
    engine.commands().add(QStringLiteral("SchedShowAllItems"), Takes(Handle), [](CommandCall& call) {
        if (TSchedulerFrame* frame = frameAt(call.args.at(0)))
            frame->ShowAllItems();
    });
}

}  // namespace zentra
