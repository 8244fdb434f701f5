// The script built-ins that open and close forms. What the application object asks of the
// runtime, the program body binds (app/form_ports_wiring.cpp).

#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "forms/form_trans.h"
#include "platform/base/log_sink.h"
#include "platform/ui/application.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

TDForm* LiveForm(const void* reference)
{
    if (!reference)
        return nullptr;
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i)); form && static_cast<const void*>(form) == reference)
            return form;
    return nullptr;
}

namespace {

void AddOpenCommand(FormRuntime& runtime, const char* name, bool modal, bool top, bool right)
{
    using namespace builtin_kinds;
    runtime.Engine().commands().add(QString::fromLatin1(name), UpTo(Takes(), Text, 15),
                                    [&runtime, modal, top, right](CommandCall& call) {
                                        FormOpenRequest request;
                                        request.Modal = modal;
                                        request.Top = top;
                                        request.Right = right;
                                        request.CallerProcedure = call.procedure;
                                        request.Session = call.session;
                                        // The built-ins always pass fifteen arguments, empty ones included:
                                        // the form's code sees all but the last as "_PARAM", so a list
                                        // opened with a table and a key finds both there.
                                        const int count = std::min(call.count, 31);
                                        for (int i = 0; i < count; ++i)
                                            request.Arguments << call.args.at(i);
                                        while (request.Arguments.size() < 15)
                                            request.Arguments << QString();
                                        runtime.OpenForm(request);
                                    });
}

}  // namespace

void RegisterFormCommands(FormRuntime& runtime)
{
    using namespace builtin_kinds;
    // OpenForm(mode, options, source, argument, link, ...) and its siblings; CloseForm(save,
    // ask, stay, forward) closes the form of the call, or the form whose reference is its
    // first argument with every flag off.
    AddOpenCommand(runtime, "OpenForm", false, false, false);
    AddOpenCommand(runtime, "OpenFormTop", false, true, false);
    AddOpenCommand(runtime, "OpenFormRight", false, true, true);
    AddOpenCommand(runtime, "OpenFormModal", true, false, false);
    RegisterFormTransBuiltins(runtime);
    runtime.Engine().commands().add(
        QStringLiteral("CloseForm"), Takes().Optional({Text, Flag, Flag, Flag}), [&runtime](CommandCall& call) {
            bool isNumber = false;
            const quintptr reference = call.args.at(0).toULongLong(&isNumber);
            if (TDForm* named =
                    isNumber && reference > 1 ? LiveForm(reinterpret_cast<const void*>(reference)) : nullptr) {
                runtime.CloseForm(named, FormCloseRequest{});
                return;
            }
            TDForm* form = LiveForm(call.form);
            if (!form)
                form = runtime.FindTopForm();
            FormCloseRequest request;
            request.Save = call.args.at(0) == u"1";
            request.Ask = call.args.at(1) == u"1";
            request.Stay = call.args.at(2) == u"1";
            request.Forward = call.args.at(3) == u"1";
            runtime.CloseForm(form, request);
        });
    // The metric-value form hands its record on in the workflow: saved, "Form_AfterForward"
    // fired, closed. A form opened from an activity window is forwarded by that window (the
    // activity layer puts its own handling in front of this one); any other form is left
    // as it is.
    runtime.Engine().commands().add(QStringLiteral("FormForward"), Takes(), [&runtime](CommandCall& call) {
        TDForm* form = LiveForm(call.form);
        if (!form)
            form = runtime.FindTopForm();
        if (!form)
            return;
        if (form->ResourceName().compare(QLatin1String("OV_METRIC_VAL_E.FM"), Qt::CaseInsensitive) != 0) {
            LogTrace(QStringLiteral("FormForward: %1 belongs to no activity window").arg(form->ResourceName()));
            return;
        }
        FormCloseRequest request;
        request.Save = true;
        request.Forward = true;
        runtime.CloseForm(form, request);
    });
    // One more documents panel on the form the script names; a reference that names no
    // live form does nothing.
    runtime.Engine().commands().add(QStringLiteral("CheckForAttachments"), Takes(Handle), [](CommandCall& call) {
        bool isNumber = false;
        const quintptr reference = call.args.at(0).toULongLong(&isNumber);
        if (TDForm* form = isNumber && reference != 0 ? LiveForm(reinterpret_cast<const void*>(reference)) : nullptr)
            form->AddDocumentsPanel();
    });
}

}  // namespace zentra
