/*
 * Connects lower layers to the desktop and the main window by assigning callbacks, in both
 * directions: ports kept in the application's state receive what those layers call, and slots of
 * its service board receive what the application calls. Most callbacks hold a reference to the
 * application, engine or form runtime and test for a window, slot or context when they run, not
 * when they are registered. Those objects must therefore outlive the callbacks.
 */
#include "app/service_ports_wiring.h"

#include "app/application_forwards.h"
#include "application/appl.h"
#include "core/users/appl_users.h"
#include "core/users/user_passwords.h"
#include "documents/document_browser.h"
#include "documents/document_builtins.h"
#include "documents/document_ports.h"
#include "documents/record_locks.h"
#include "messaging/messaging_ports.h"
#include "messaging/unread_items.h"
#include "platform/base/log_sink.h"
#include "platform/ui/peer.h"
#include "script/engine.h"
#include "services/service_ports.h"
#include "services/user_actions.h"
#include "shell/appl_users_password_form.h"
#include "shell/copy_data.h"
#include "workflow/collaboration_commands.h"

#include <QGuiApplication>

namespace zentra {

TerminalAgentPorts& TerminalAgentPortsOf(TDAppl& appl)
{
    // Slots are assigned one by one instead of replacing the whole object, so RereadJobLists,
    // which RegisterAgentServices fills, survives repeated calls.
    TerminalAgentPorts& ports = appl.State<TerminalAgentPorts>();
    ports.EndProgram = [&appl] {
        // The session is ended before EndApplication stops the message loop; that slot may be
        // empty, hence the test.
        appl.EndSession();
        appl.Terminate();
        if (appl.Services.EndApplication)
            appl.Services.EndApplication();
    };
    ports.ShowUserMessage = ForwardUserMessage(appl);
    ports.CheckForUnreadItems = [&appl](TZThread& session) {
        if (appl.HasService(appl.Services.CheckForUnreadItems, "refresh_jobs_windows", "the unread-items check"))
            appl.Services.CheckForUnreadItems(session);
    };
    ports.BringFormToFront = [&appl](const QString& resourceName) {
        // Both slots are needed, one to find the form and one to raise it; if the first is
        // missing, the second is not checked.
        if (!appl.HasService(appl.Services.FindFormByResName, "refresh_user_window", "the form lookup")
            || !appl.HasService(appl.Services.BringFormToFront, "refresh_user_window", "the form lookup"))
            return;
        if (TDForm* form = appl.Services.FindFormByResName(resourceName))
            appl.Services.BringFormToFront(form);
    };
    ports.MarkRecordLockLost = [](const QString& formFile, const QString& recordKey, const QString& holder) {
        MarkRecordLockLost(formFile, recordKey, holder);
    };
    ports.OpenChatWindow = [&appl](TZThread& session, const QString& chat) {
        // The opener is read at call time, so it may be registered after this port; without one
        // the request leaves only a trace line.
        if (const auto& open = appl.State<CollaborationPorts>().OpenChatWindow)
            open(session, chat);
        else
            LogTrace(QStringLiteral("show_chat_window: chat %1 has no window in this program").arg(chat));
    };
    ports.RefreshChatWindow = [&appl](const QString& chat) {
        if (const auto& refresh = appl.State<CollaborationPorts>().RefreshChatWindow)
            refresh(chat);
    };
    ports.ShowDesktopAlert = [&appl](const QString& text) {
        if (appl.MainForm)
            appl.MainForm->ShowDesktopAlert(text);
        else
            LogTrace(QStringLiteral("alert: ") + text);
    };
    // Qt reports a focus window only while one of this program's own windows has the focus; a run
    // without widgets answers false before asking Qt.
    ports.ProgramHasFocus = [] { return ui::IsInteractive() && QGuiApplication::focusWindow() != nullptr; };
    return ports;
}

void RegisterUnreadItemsCheck(TDAppl& appl)
{
    MessagingPorts& ports = appl.State<MessagingPorts>();
    ports.ShowUnreadCounters = [&appl](int activities, int info, int support, int warnings) {
        // Counts that arrive while there is no main window are dropped, not kept for later.
        if (appl.MainForm)
            appl.MainForm->SetUnreadCounters(activities, info, support, warnings);
    };
    appl.Services.CheckForUnreadItems = [](TZThread& session) { CheckForUnreadItems(session); };
}

void RegisterUserActionServices(TDAppl& appl)
{
    RegisterUserActions();
    appl.State<ApplUsersPorts>().SendPasswordChange = SendPasswordChange;
    appl.State<UserPasswordPorts>().AskPasswordFor = AskPasswordFor;
    appl.Services.SynchroniseActiveDirectoryUsers = [](TZThread& context) { SyncWindowsUsers(context); };
}

void RegisterDocumentServices(TDAppl& appl, ScriptEngine& engine, FormRuntime& forms)
{
    DocumentPorts& ports = appl.State<DocumentPorts>();
    ports.OpenWithShell = ForwardOpenWithShell(appl);
    ports.ShowUserMessage = ForwardUserMessage(appl);
    ports.OpenDocBrowser = [&appl] { appl.OpenDocBrowser(); };
    RegisterDocumentBuiltins(engine, ports);
    // A document a path handed to the running program names opens as the "DocView"
    // built-in opens it: its open command, else its stored file.
    appl.Services.DocView = [&engine](TZThread& session, const QString& documentKey) {
        // The key becomes part of script text, so it goes through ScriptStringLiteral; inserted
        // bare, a quote or bracket in it would be read as script.
        engine.RunCommandText(QStringLiteral("call DocView(%1)").arg(ScriptStringLiteral(documentKey)), nullptr,
                              &session);
    };
    appl.Services.OpenDocBrowser = [&forms](TDAppl& opener) {
        // Without a main context there is no session to browse with, so the call does nothing.
        if (opener.MainContext)
            OpenDocumentBrowser(forms, *opener.MainContext);
    };
}

}  // namespace zentra
