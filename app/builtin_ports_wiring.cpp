/*
 * Fills the built-ins' ports and several application services with small functions that forward to
 * the application object or the script engine. Built-ins call a port, the port looks up the
 * service slot, window or session at that moment, and passes the call on. Slots and windows may
 * therefore be set or replaced after the wiring. The functions hold references, so the application
 * and the engine must outlive every call made through them.
 */
#include "app/builtin_ports_wiring.h"

#include "application/appl.h"
#include "application/appl_idle.h"
#include "application/menu_click.h"
#include "application/station.h"
#include "builtins/appl_script_host.h"
#include "builtins/builtin_ports.h"
#include "builtins/system/os_builtins.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "storage/tables/table_builtins.h"

namespace zentra {

namespace {

// A demonstration starts where its recording did: the station in the hands of the user
// "admin", no form open, the navigation bar folded. Each step that fails is logged and
// the demonstration goes on.
void prepareDemonstration(TDAppl& appl)
{
    // Runs one step on its own, so a failed change of user still lets the pages close. Only
    // exceptions derived from std::exception are caught; others leave the demonstration.
    const auto attempt = [](const auto& step) {
        try {
            step();
        } catch (const std::exception& e) {
            LogError(e);
        }
    };
    // Without a main session only the change of user is skipped; the other two steps still run.
    if (TZThread* main = appl.MainContext)
        attempt([&appl, main] {
            const QString admin = SelectFrom(QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME='admin')"), main);
            // Both an empty answer and "0" count as no such user, and the station then keeps its
            // present one.
            if (!admin.isEmpty() && admin != u"0")
                ChangeTerminalUser(appl, *main, admin, QString(), QString());
        });
    attempt([&appl] { appl.CloseAllPages(); });
    attempt([&appl] {
        if (appl.MainForm)
            appl.MainForm->FoldNavigationBar();
    });
}

// Message, shell and parameter calls whose slot is empty are passed over quietly, while the agent
// request asks HasService first, which is given names for the service and the action.
void wireMessagesAndServer(TDAppl& appl, BuiltinPorts& p)
{
    ApplServices& s = appl.Services;
    p.ShowUserMessage = [&s](const QString& key, const QString& text) {
        if (s.ShowUserMessage)
            s.ShowUserMessage(key, text);
    };
    p.OpenWithShell = [&s](const QString& target) {
        if (s.OpenWithShell)
            s.OpenWithShell(target);
    };
    p.GetAppParam = [&s](TZThread& session, const QString& name) {
        return s.GetAppParam ? s.GetAppParam(session, name) : QString();
    };
    p.SendAgentRequest = [&appl](TZThread& session, const QString& agent, const QString& action,
                                 const QStringList& arguments, const QString& address) -> std::shared_ptr<TCommand> {
        // The Latin-1 bytes live only until this condition has been evaluated, so HasService can
        // use the pointer during the call but not keep it. Callers get a null command when the
        // service is absent.
        if (!appl.HasService(appl.Services.SendAgentRequest, action.toLatin1().constData(), "the server agent"))
            return nullptr;
        return appl.Services.SendAgentRequest(session, agent, action, arguments, address);
    };
    p.MainSession = [&appl] { return appl.MainContext; };
    // The script runs with no form, since a null one is passed, and nothing runs until both the
    // main session and the script service exist.
    p.RunInMainSession = [&appl](const QString& command) {
        if (appl.MainContext && appl.Services.RunScript)
            appl.Services.RunScript(command, *appl.MainContext, nullptr);
    };
}

void wireForms(TDAppl& appl, BuiltinPorts& p)
{
    ApplServices& s = appl.Services;
    p.HookTopForm = [&s]() -> HookFormPort* { return s.HookTopForm ? s.HookTopForm() : nullptr; };
    p.FormFieldValue = [&s](TDForm* form, const QString& field) {
        return s.FormFieldValue ? s.FormFieldValue(form, field) : QString();
    };
    p.RefreshForm = [&appl](TDForm* form) { Refresh(appl, form); };
    p.BrowseFilter = [&appl](TDForm* form, const QString& condition, int mode) {
        if (appl.HasService(appl.Services.BrowseFilter, "BrowseFilter", "the browse filter"))
            appl.Services.BrowseFilter(form, condition, mode);
    };
    p.FormOpenedLast = [&appl] { return appl.FormOpenedLast; };
    // Options add up in the list: two calls before a form opens leave two entries, in call order.
    p.QueueOpenFormOption = [&appl](const QString& option) { appl.OpenFormOptions << option; };
    p.LastClickedMenuItem = [&appl] { return MenuClicksOf(appl).LastClicked.get(); };
    // Unlike its neighbours this is evaluated once, during the wiring, and the resulting handler
    // is kept.
    p.MenuItemClicked = MenuClickEvent(appl);
    p.RequestNewVersion = [&appl] { appl.NewVersionRequested = true; };
}

// The main window is tested at each call because it may not exist yet or any more. Without it,
// actions do nothing, the dock is null and the key list is empty.
void wireMainWindow(TDAppl& appl, BuiltinPorts& p)
{
    p.SetMainCaption = [&appl](const QString& caption) {
        if (appl.MainForm)
            appl.MainForm->SetCaption(caption);
    };
    p.MainDock = [&appl]() -> FormDock* { return appl.MainForm ? appl.MainForm->Dock() : nullptr; };
    p.FoldNavigationBar = [&appl] {
        if (appl.MainForm)
            appl.MainForm->FoldNavigationBar();
    };
    p.CollapseRightPage = [&appl](int width) {
        if (appl.MainForm)
            appl.MainForm->CollapseRightPage(width);
    };
    p.MachinePositionKeys = [&appl] { return appl.MainForm ? appl.MainForm->MachinePositionKeys() : QStringList(); };
    p.PrepareToolbars = [&appl] {
        if (appl.HasService(appl.Services.PrepareToolbars, "PrepareToolbars", "the tool bars"))
            appl.Services.PrepareToolbars(appl);
    };
    p.UserMenuFileName = [&appl] { return appl.UserMenuFileName; };
}

// Values such as DateValue are read at the time of the call, not copied during the wiring, so a
// script sees later changes.
void wireApplicationState(TDAppl& appl, BuiltinPorts& p)
{
    p.LastErrorFlag = [&appl] { return appl.LastErrorFlag(); };
    p.LastErrorText = [&appl] { return appl.LastErrorText(); };
    p.DateValue = [&appl] { return appl.DateValue; };
    p.Terminate = [&appl] { appl.Terminate(); };
    p.TerminateSession = [&appl](TZThread& session) { appl.TerminateSession(session); };
    p.SelectWorkDB = [&appl](TZThread& session) { appl.SelectWorkDB(session); };
    p.ChangeTerminalUser = [&appl](TZThread& session, const QString& userKey, const QString& title,
                                   const QString& mode) { ChangeTerminalUser(appl, session, userKey, title, mode); };
    p.SupportUser = [&appl](const QString& user) { SupportUser(appl, user); };
    // Hands out the address of the application's own object, so whatever a built-in changes
    // through it is changed for the application too.
    p.Macro = [&appl] { return &appl.Macro; };
    p.PrepareDemonstration = [&appl] { prepareDemonstration(appl); };
}

}  // namespace

// Works on the one BuiltinPorts object in the application's state and assigns single members, so
// members filled elsewhere are left as they are.
void WireBuiltinPorts(TDAppl& appl)
{
    BuiltinPorts& ports = appl.State<BuiltinPorts>();
    wireMessagesAndServer(appl, ports);
    wireForms(appl, ports);
    wireMainWindow(appl, ports);
    wireApplicationState(appl, ports);
    appl.Services.SaveScreenshotJpeg = [](const QString& path) { SaveScreenshotJpeg(path); };
}

// Replaces the five script and cache slots. Each that does work refers to this engine, so the
// slots must not be called once it is destroyed.
void WireScriptServices(TDAppl& appl, ScriptEngine& engine)
{
    ApplServices& s = appl.Services;
    s.RunScript = [&engine](const QString& command, TZThread& context, TDForm* form) {
        engine.RunCommandText(command, static_cast<ControlRef>(form), &context);
    };
    // The procedure cache lives with the engine; its start needs nothing more.
    s.CreateScriptCache = [](TDAppl&) {};
    // The host is looked up at the time of the call; an engine without one has no named queries to
    // free.
    s.FreeScriptCache = [&engine](TDAppl&) {
        if (TApplScriptHost* host = ApplScriptHost(engine))
            host->Queries().FreeAll();
    };
    // The lookup tables the engine caches belong to one session: it starts with none and
    // leaves none, so a table changed meanwhile is read again by the next.
    s.CreateLookupCache = [&engine](TDAppl&) { engine.tables().Clear(); };
    // Clears the same tables as the start does, so cached rows are dropped even if no further
    // session begins.
    s.FreeLookupCache = [&engine](TDAppl&) { engine.tables().Clear(); };
}

}  // namespace zentra
