#pragma once
// The services the application object asks of the layers below it. Until it calls them
// directly, each layer's implementation is registered here at start-up by the program body's one
// composition root (RegisterAllServices in app/start_application.h). Each slot says
// where it is declared whether the start needs it (application/service_slot.h): a required slot
// left empty stops the program's start with its name; an optional one names the layer
// that will fill it, and a call that finds it empty traces "<routine>: <service> is not
// available until <layer> exists" and goes on as if it had done nothing.

#include "agents/agent_spec.h"
#include "application/service_slot.h"
#include "core/config/appl_settings.h"
#include "core/result_row.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zentra {

class TAgent;
class TCommand;
class TDAppl;
class TDForm;
class TZServer;
class TZThread;
class FormDock;
class HookFormPort;
class HookPanelPort;
struct TAppMessage;

// What the application object needs of the main window; the window layer implements it.
class MainFormPort {
public:
    virtual ~MainFormPort() = default;
    virtual void SetCaption(const QString& caption) = 0;
    // The window icon and the wallpaper picture; a missing or unreadable file raises.
    virtual void LoadIcon(const QString& path) = 0;
    virtual void LoadWallpaper(const QString& path) = 0;
    virtual void EnableHints() = 0;
    // Makes the window visible (the caller runs the message loop when it wants one).
    virtual void Show() = 0;
    virtual void Close() = 0;
    // The two pagers: hidden while all pages are closed.
    virtual void SetPagersVisible(bool visible) = 0;
    virtual int MainPagerPageCount() const = 0;
    // Scrolls the first tab into view and frees the first page with its form.
    virtual void FreeFirstMainPage() = 0;
    virtual void RightPagerClosePage() = 0;
    // The window as the calling form of scripts, when it is one.
    virtual TDForm* Form() const { return nullptr; }
    // The pagers that dock run-time forms (core/form_dock.h), when the window has them.
    virtual FormDock* Dock() { return nullptr; }
    // The window's own redraw lock (nested), when it has one.
    virtual void LockRedraw(bool begin) {}
    // A new user at the station starts from a folded navigation bar: the bar collapses
    // (opening the screen-update bracket its change handler closes, as a press on its
    // button would), and its shown "__NAVBAR" tree is remembered with every node folded.
    virtual void FoldNavigationBar() {}
    // The right-hand page (where activity forms open when the application places them
    // there) narrowed to `width` pixels, inside the window's screen-update bracket.
    virtual void CollapseRightPage(int width) {}
    // The user's unread counters (activities, info, support, warnings), written from any
    // thread; the window shows them when their posted notices arrive.
    virtual void SetUnreadCounters(int activities, int info, int support, int warnings) {}
    // A short message in the desktop alert at the screen's corner (a chat line, a new job).
    virtual void ShowDesktopAlert(const QString& text) {}
    // Whole seconds since the user's last key or mouse input to any window of the
    // process; -1 when the window does not watch.
    virtual int IdleSeconds() const { return -1; }
    // The keys of the user's positions marked as machines, collected when the tool bars
    // were built for the user.
    virtual QStringList MachinePositionKeys() const { return {}; }
};

struct ApplServices : RequiredSlots {
    // --- Roles and the framework (program body, administration tools) ---
    Optional<void(TDAppl&)> ShowProjectManager{"the project manager"};
    Optional<void(TDAppl&, const QString& role)> RunInstallationWizard{"the installation wizard"};
    Required<int()> RunMessageLoop{this, "RunMessageLoop"};   // returns the exit code
    Required<void()> EndApplication{this, "EndApplication"};  // asks the message loop to end
    // Message to the user by its translation key (a dialog when interactive).
    Required<void(const QString& key, const QString& text)> ShowUserMessage{this, "ShowUserMessage"};
    // Opens a document or address with the desktop's "open" action.
    Required<void(const QString& target)> OpenWithShell{this, "OpenWithShell"};
    // Binds the framework's exception, idle and active-form events to the object.
    Required<void(TDAppl&)> BindApplicationEvents{this, "BindApplicationEvents"};

    // --- Installed applications ---
    // Gives an installed application, as it is added, what its sessions reach through it:
    // the way to its server agent and the resource file transfer (app/ wires them).
    Required<void(TZServer&)> PrepareApplication{this, "PrepareApplication"};

    // --- Storage ---
    Required<void(const QString& path, ApplSettings& settings)> ReadApplicationFile{this, "ReadApplicationFile"};
    Required<void(const QString& path, const ApplSettings& settings)> WriteApplicationFile{this,
                                                                                           "WriteApplicationFile"};
    // Loads the application's schema from its resource file "data.db".
    Required<void(TZThread&)> LoadSchema{this, "LoadSchema"};
    // Closes and frees every table of the application's schema.
    Optional<void(TZServer&)> CloseSchemaTables{"the schema's table cache"};
    // Runs a query on the context's connection; raises on failure.
    Required<QList<ResultRow>(TZThread&, const QStringList& sql)> SelectRows{this, "SelectRows"};
    // The value of `field` of the first row of `table` found through `index` with `key`.
    Required<QString(TZThread&, const QString& table, const QString& index, const QString& key, const QString& field)>
        LookUp{this, "LookUp"};

    // --- Sessions, parameters, translations ---
    // The whole session start-up and login of the main session context.
    Required<void(TZThread&)> StartUpSession{this, "StartUpSession"};
    Required<void(TZThread&)> ReleaseSessionContext{this, "ReleaseSessionContext"};
    Required<QString(TZThread&, const QString& name)> GetAppParam{this, "GetAppParam"};
    Optional<void(TZServer&)> FreeParameters{"the parameter cache"};
    Optional<void(TZThread&)> FreeTranslations{"the translation cache"};
    Required<void(TZThread&)> SynchroniseActiveDirectoryUsers{this, "SynchroniseActiveDirectoryUsers"};

    // --- Script engine ---
    // Runs a script command line with a session context and a calling form (or none).
    Required<void(const QString& command, TZThread& context, TDForm* form)> RunScript{this, "RunScript"};
    // The procedure cache (with the classes scripts reach by name) and the lookup-table cache.
    Required<void(TDAppl&)> CreateScriptCache{this, "CreateScriptCache"};
    Required<void(TDAppl&)> FreeScriptCache{this, "FreeScriptCache"};
    Optional<void(TDAppl&)> CreateLookupCache{"the lookup tables"};
    Optional<void(TDAppl&)> FreeLookupCache{"the lookup tables"};

    // --- Command transport, agents and the remote service ---
    // Makes the application's fixed agent of that spec, unless it has one.
    Required<void(TZServer&, const AgentSpec&)> StartFixedAgent{this, "StartFixedAgent"};
    // Frees every agent of the application (the running ones with their changed variables
    // written); a failure to free one does not stop the others.
    Required<void(TZServer&)> FreeAgents{this, "FreeAgents"};
    // Starts one planner agent from its OV_AGENT row; raises on failure.
    Optional<void(TZServer&, const ResultRow&)> StartPlannerAgent{"the scheduler and planner agents"};
    Optional<void(TZServer&)> StartSchedulerTimer{"the scheduler and planner agents"};
    // An agent action with a reply wanted; the reply is dropped.
    Required<void(TZThread&, const QString& agent, const QString& address, const QStringList& arguments)>
        SendAgentMessage{this, "SendAgentMessage"};
    // Copies a server file of the resource folder to a local path.
    Required<void(TZThread&, const QString& name, const QString& target)> CopyFileFromServer{this,
                                                                                             "CopyFileFromServer"};
    // Fetches every local file of <resources>\<folder> again from the server.
    Required<void(TZThread&, const QString& folder)> RefreshResourceFolder{this, "RefreshResourceFolder"};
    Required<void(TDAppl&)> CreateHttpDaemon{this, "CreateHttpDaemon"};
    Required<void(TDAppl&)> FreeRemoteService{this, "FreeRemoteService"};

    // --- Screens ---
    Required<std::unique_ptr<MainFormPort>(TDAppl&)> CreateMainForm{this, "CreateMainForm"};
    // The designer, inspectors, message hook and design menu of an interactive client.
    Optional<void(TDAppl&)> CreateDesignTools{"the designer"};
    Optional<void(TDAppl&)> FreeDesignTools{"the designer"};
    // The main menu (from the user's menu file, else the fixed system menu and the
    // navigation bar) and the tool bars.
    Required<void(TDAppl&)> BuildMainMenu{this, "BuildMainMenu"};
    Required<void(TDAppl&)> PrepareToolbars{this, "PrepareToolbars"};
    // Runs the command the action map gives an action code.
    Required<void(TDAppl&, const QString& action)> RunMenuAction{this, "RunMenuAction"};
    Required<void(TDAppl&, bool begin)> ScreenUpdate{this, "ScreenUpdate"};
    // The upgrade a hosted project's refresh flags announce. `firstStart`: before anybody
    // logs in, where only a new project's or database's upgrade runs (its database has no
    // tables, its users among them, until then); after the login every other one.
    Optional<void(TZThread&, bool firstStart)> CheckProjectUpgrade{"the project updater"};
    Required<TDForm*(const QString& resourceName)> FindFormByResName{this, "FindFormByResName"};
    Required<void(TDForm*)> BringFormToFront{this, "BringFormToFront"};
    Required<void(TDForm*)> ShowForm{this, "ShowForm"};
    // The document browser: brought to the front, created when none exists.
    Optional<void(TDAppl&)> OpenDocBrowser{"the document browser"};
    Optional<void(TDAppl&)> FreeHtmlPopup{"the document browser"};
    // The application design session: the designer's "Edit" menu and the inspector on
    // the application object; ending it rebuilds the user's menu, switches the designer
    // off and tells whether anything was changed; then the "Developer" design menu.
    Optional<void(TDAppl&)> BeginApplicationDesign{"the designer"};
    Optional<bool(TDAppl&)> EndApplicationDesign{"the designer"};
    Optional<void(TDAppl&)> BuildDesignMenu{"the designer"};

    // --- Session start-up and login ---
    // Takes the context into the session pool with its own connection (the main context
    // of a client start); the pool reports a connection that cannot be opened.
    Required<TZThread*(const QString& application, const QString& callerType, TZThread* given)> AcquireSessionContext{
        this, "AcquireSessionContext"};
    // Sends the server agent's login action with these arguments and answers the reply's
    // variables by name (element 0); empty when no reply came. The transport keeps the
    // session token of a successful login for every later request.
    Required<QHash<QString, QString>(TZThread&, const QStringList& arguments)> SendLogin{this, "SendLogin"};
    // After the logout: the transport forgets the session token of the context's application.
    Required<void(TZThread&)> ForgetLogin{this, "ForgetLogin"};
    // The rows parameters and translations load, through the context's queries.
    Required<std::unique_ptr<class RowSource>(TZThread&)> MakeRowSource{this, "MakeRowSource"};
    // Asks the server for the user's unread counters.
    Required<void(TZThread&)> CheckForUnreadItems{this, "CheckForUnreadItems"};
    // The application updater's offer of a newer client (modal).
    Optional<void(const QString& version, bool forced, const QString& clientUrl, const QString& clientPath,
                  const QString& serverUrl)>
        ShowUpdateForm{"the application updater"};
    // A field value of a run-time form, and closing a form (the company selection).
    Required<QString(TDForm*, const QString& field)> FormFieldValue{this, "FormFieldValue"};
    Required<void(TDForm*)> CloseForm{this, "CloseForm"};
    // The resource name of a run-time form ("" for none).
    Required<QString(TDForm*)> FormResourceName{this, "FormResourceName"};
    // --- Message hook, idle handler and office servers ---
    // The top run-time form (the form of the main pager's active page, else the topmost
    // run-time form) as the message hook sees it; null for none.
    Required<HookFormPort*()> HookTopForm{this, "HookTopForm"};
    // The panel of the data group that has the keyboard (the current data panel); null for none.
    Required<HookPanelPort*()> HookCurrentPanel{this, "HookCurrentPanel"};
    // The designer's keys on a form in design mode; true when it handled the message.
    Optional<bool(HookFormPort& form, TAppMessage& message)> DesignKeyDown{"the designer"};
    // Shows the help file's topic for a keyword.
    Optional<void(const QString& helpFile, const QString& keyword)> ShowHelpKeyword{"the help viewer"};
    // An agent action whose reply is wanted; the reply command, or none when none came.
    Required<std::shared_ptr<TCommand>(TZThread&, const QString& agent, const QString& action,
                                       const QStringList& arguments, const QString& address)>
        SendAgentRequest{this, "SendAgentRequest"};
    // Saves a picture of the whole screen as a JPEG file.
    Required<void(const QString& path)> SaveScreenshotJpeg{this, "SaveScreenshotJpeg"};
    // The demo playback lets a recording go on after its paused message was confirmed.
    Required<void()> ResumeDemoPlayback{this, "ResumeDemoPlayback"};
    // Re-applies a browse form's filter and reopens its query.
    Optional<void(TDForm* form, const QString& condition, int mode)> BrowseFilter{"the browse filters"};
    // Shows the file of a document (by its OV_DOC key) in its viewer.
    Optional<void(TZThread&, const QString& documentKey)> DocView{"the document viewer"};
};

}  // namespace zentra
