/*
 * Joins the form runtime and the application object in both directions: the runtime's ports become
 * lambdas over application state, and the application's service slots become lambdas that call the
 * runtime. The lambdas hold references, so both objects must outlive every call made through them.
 */
#include "app/form_ports_wiring.h"

#include "app/application_forwards.h"
#include "application/appl.h"
#include "application/menu_click.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"

namespace zentra {

namespace {

void FillPorts(TDAppl& appl, FormPorts& ports)
{
    // Gives out a reference to the pointer itself, so the runtime can replace the form opened last
    // as well as read it.
    ports.OpenedLast = [&appl]() -> TDForm*& { return appl.FormOpenedLast; };
    ports.OpenOptions = [&appl]() -> QStringList& { return appl.OpenFormOptions; };
    ports.HasMainWindow = [&appl] { return appl.MainForm != nullptr; };
    // The main window is looked up on each call, so one made after this binding is found; without
    // one the dock is null.
    ports.Dock = [&appl]() -> FormDock* { return appl.MainForm ? appl.MainForm->Dock() : nullptr; };
    ports.ScreenUpdate = [&appl](bool begin) {
        if (appl.Services.ScreenUpdate)
            appl.Services.ScreenUpdate(appl, begin);
    };
    ports.FormsStarted = [&appl] { appl.FormsRunning = true; };
    // Hands a pending step out once: the text is copied before flag and text are cleared, and a
    // second call gets nullopt. The flag decides, not the text, so a pending step with empty text
    // is still returned.
    ports.TakePendingStep = [&appl]() -> std::optional<QString> {
        MenuClickState& clicks = MenuClicksOf(appl);
        if (!clicks.PendingStep)
            return std::nullopt;
        const QString step = clicks.PendingStepText;
        clicks.PendingStep = false;
        clicks.PendingStepText.clear();
        return step;
    };
    ports.RunCommandText = [&appl] { return appl.RunCommandText(); };
    ports.ShowUserMessage = ForwardUserMessage(appl);
    ports.OpenWithShell = ForwardOpenWithShell(appl);
}

void BindApplicationSlots(ApplServices& s, FormRuntime& runtime)
{
    s.FindFormByResName = [&runtime](const QString& name) { return runtime.FByResName(name); };
    s.BringFormToFront = [](TDForm* form) {
        if (form)
            form->SetVisible(true);
    };
    s.ShowForm = [](TDForm* form) {
        if (form)
            form->SetVisible(true);
    };
    s.FormFieldValue = [](TDForm* form, const QString& field) {
        // A null form and a field without an edit both end in an empty string, which a caller
        // cannot tell from an empty field.
        TEdit1* edit = form ? form->FindFieldEdit(field) : nullptr;
        return edit ? edit->Source().GetFieldText() : QString();
    };
    s.CloseForm = [&runtime](TDForm* form) { runtime.CloseForm(form, FormCloseRequest{}); };
    s.FormResourceName = [](TDForm* form) { return form ? form->ResourceName() : QString(); };
    s.HookTopForm = [&runtime]() -> HookFormPort* {
        TDForm* top = runtime.FindTopForm();
        return top ? top->HookView() : nullptr;
    };
    s.HookCurrentPanel = [&runtime]() -> HookPanelPort* { return runtime.CurrentPanel(); };
    // The list layer filters a browse form's list (controls/register_controls.cpp).
    s.BrowseFilter = [&runtime](TDForm* form, const QString& condition, int code) {
        // Tested at call time, so a filter installed after this registration still takes effect;
        // until then the request does nothing.
        if (runtime.BrowseFilter)
            runtime.BrowseFilter(form, condition, code);
    };
}

}  // namespace

void RegisterFormPorts(TDAppl& appl, FormRuntime& runtime)
{
    FillPorts(appl, runtime.Ports);
    BindApplicationSlots(appl.Services, runtime);
    RegisterFormCommands(runtime);
}

}  // namespace zentra
