#pragma once
// What the built-ins need of the layers above them: the user's messages, the shell's open,
// the top form and the main window's pieces, the server agent, the station's user and the
// action recorder. The program body fills these once at registration
// (`context.State<BuiltinPorts>()`); a member left empty is done without, as in a tool or a
// test that runs no desktop.

#include "core/context/process_context.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zentra {

class FormDock;
class HookFormPort;
class TCommand;
class TDForm;
class TMacroRecorder;
class TMenuItem;
class TObject;
class TZThread;

struct BuiltinPorts {
    // A message to the user by its translation key (a dialog when interactive).
    std::function<void(const QString& key, const QString& text)> ShowUserMessage;
    // Opens a document or address with the desktop's "open" action.
    std::function<void(const QString& target)> OpenWithShell;
    // An application parameter as the session reads it.
    std::function<QString(TZThread& session, const QString& name)> GetAppParam;
    // An agent action whose reply is wanted; the reply, or none when none came.
    std::function<std::shared_ptr<TCommand>(TZThread& session, const QString& agent, const QString& action,
                                            const QStringList& arguments, const QString& address)>
        SendAgentRequest;
    // The desktop's main session: what the host answers for when a caller names none.
    std::function<TZThread*()> MainSession;
    // Runs a script command line in the main session, without a calling form.
    std::function<void(const QString& command)> RunInMainSession;
    // The top run-time form as the message hook sees it; none when no form is open.
    std::function<HookFormPort*()> HookTopForm;
    // A field value of a run-time form.
    std::function<QString(TDForm* form, const QString& field)> FormFieldValue;
    // The form's shown records read again (the idle handler's refresh).
    std::function<void(TDForm* form)> RefreshForm;
    // Re-applies a browse form's filter and reopens its query.
    std::function<void(TDForm* form, const QString& condition, int mode)> BrowseFilter;
    // The run-time form opened last; none before the first.
    std::function<TDForm*()> FormOpenedLast;
    // Queues an open option ("HideField;NAME" ...) for the next form that opens.
    std::function<void(const QString& option)> QueueOpenFormOption;
    // The menu item the user clicked last; none.
    std::function<TMenuItem*()> LastClickedMenuItem;
    // The click handler of menu items built from a script's menu text.
    std::function<void(TObject* sender)> MenuItemClicked;
    // A script's "create a new version" before it closes a form; the close reads it.
    std::function<void()> RequestNewVersion;
    // --- The main window ---
    // The main window's caption.
    std::function<void(const QString& caption)> SetMainCaption;
    // The pagers that dock run-time forms; none without a main window.
    std::function<FormDock*()> MainDock;
    // Folds the navigation bar; narrows the right-hand page to `width` pixels (nothing
    // without a main window).
    std::function<void()> FoldNavigationBar;
    std::function<void(int width)> CollapseRightPage;
    // The keys of the user's positions marked as machines.
    std::function<QStringList()> MachinePositionKeys;
    // Replaces the main menu by that menu file's; prepares the tool bars again.
    std::function<void(const QString& menuFile)> SetMainMenu;
    std::function<void()> PrepareToolbars;
    // The menu file the user's menu is read from.
    std::function<QString()> UserMenuFileName;
    // --- The application's state and its end ---
    // The last error's flag and text the log keeps.
    std::function<int()> LastErrorFlag;
    std::function<QString()> LastErrorText;
    // What "SYSDATE" in a query text stands for.
    std::function<double()> DateValue;
    // Asks the application to end; the built-in "Terminate" ends the session first.
    std::function<void()> Terminate;
    std::function<void(TZThread& session)> TerminateSession;
    // --- The station and its user ---
    // The working company and fiscal year of the local ERP tables, chosen for the session.
    std::function<void(TZThread& session)> SelectWorkDB;
    // Hands the station to another user (raises for a key that names none).
    std::function<void(TZThread& session, const QString& userKey, const QString& title, const QString& mode)>
        ChangeTerminalUser;
    // Hands the station to the named user for support.
    std::function<void(const QString& user)> SupportUser;
    // --- Demonstrations ---
    // The action recorder of the main window; none without one.
    std::function<TMacroRecorder*()> Macro;
    // The station as a recording started: the user "admin", no form open, the bar folded.
    std::function<void()> PrepareDemonstration;
    // Starts a recording's lines (raises for a damaged recording); stops the playback.
    std::function<void(const QStringList& lines)> StartDemoPlayback;
    std::function<void()> StopDemoPlayback;
};

// The ports this process's program body filled; empty ones in a tool or a lower layer's test.
inline const BuiltinPorts& Ports()
{
    static const BuiltinPorts none;
    const BuiltinPorts* ports = ProcessPort<BuiltinPorts>();
    return ports ? *ports : none;
}

// True when the port is filled; otherwise traces "<routine>: <what> is not available".
bool HasPort(bool filled, const char* routine, const char* what);

}  // namespace zentra
