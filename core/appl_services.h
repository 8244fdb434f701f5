#pragma once
// The services the application object asks of higher layers. Core cannot include them, so
// each layer registers its part here at start-up (the program body wires them). A service
// that nobody has registered is skipped: the caller traces "<routine>: <service> is not
// available" and goes on as if it had done nothing.

#include "core/appl_settings.h"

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
class TOfficeServer;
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
};

// A row of a query, each field's value as text.
using ResultRow = QHash<QString, QString>;

// An agent the application object creates: kind (2 server, 1 terminal, 5 scheduler or
// planner), name, id, and whether its variables are stored in OV_STATUS.
struct AgentSpec {
    int Kind = 0;
    QString Name;
    QString Id;
    bool Persistent = false;
};

struct ApplServices {
    // --- Roles and the framework (program body, administration tools) ---
    std::function<void(TDAppl&)> ShowProjectManager;
    std::function<void(TDAppl&, const QString& role)> RunInstallationWizard;
    std::function<int()> RunMessageLoop;   // returns the exit code
    std::function<void()> EndApplication;  // asks the message loop to end
    // Message to the user by its translation key (a dialog when interactive).
    std::function<void(const QString& key, const QString& text)> ShowUserMessage;
    // Opens a document or address with the desktop's "open" action.
    std::function<void(const QString& target)> OpenWithShell;
    // Binds the framework's exception, idle and active-form events to the object.
    std::function<void(TDAppl&)> BindApplicationEvents;

    // --- Storage ---
    std::function<void(const QString& path, ApplSettings& settings)> ReadApplicationFile;
    std::function<void(const QString& path, const ApplSettings& settings)> WriteApplicationFile;
    // Loads the application's schema from its resource file "data.db".
    std::function<void(TZThread&)> LoadSchema;
    // Closes and frees every table of the application's schema.
    std::function<void(TZServer&)> CloseSchemaTables;
    // Runs a query on the context's connection; raises on failure.
    std::function<QList<ResultRow>(TZThread&, const QStringList& sql)> SelectRows;
    // The value of `field` of the first row of `table` found through `index` with `key`.
    std::function<QString(TZThread&, const QString& table, const QString& index,
                          const QString& key, const QString& field)>
        LookUp;

    // --- Sessions, parameters, translations ---
    // The whole session start-up and login of the main session context.
    std::function<void(TZThread&)> StartUpSession;
    std::function<void(TZThread&)> ReleaseSessionContext;
    std::function<QString(TZThread&, const QString& name)> GetAppParam;
    std::function<void(TZServer&)> FreeParameters;
    std::function<void(TZThread&)> FreeTranslations;
    std::function<void(TZThread&)> SynchroniseActiveDirectoryUsers;

    // --- Script engine ---
    // Runs a script command line with a session context and a calling form (or none).
    std::function<void(const QString& command, TZThread& context, TDForm* form)> RunScript;
    // The procedure cache (with the classes scripts reach by name) and the lookup-table cache.
    std::function<void(TDAppl&)> CreateScriptCache;
    std::function<void(TDAppl&)> FreeScriptCache;
    std::function<void(TDAppl&)> CreateLookupCache;
    std::function<void(TDAppl&)> FreeLookupCache;

    // --- Command transport, agents and the remote service ---
    std::function<TAgent*(TZServer&, const AgentSpec&)> CreateAgent;
    // Writes the agent's changed variables (when asked) and frees it.
    std::function<void(TAgent*, bool flush)> FreeAgent;
    // Starts one planner agent from its OV_AGENT row; raises on failure.
    std::function<void(TZServer&, const ResultRow&)> StartPlannerAgent;
    std::function<void(TZServer&)> StartSchedulerTimer;
    // An agent action with a reply wanted; the reply is dropped.
    std::function<void(TZThread&, const QString& agent, const QString& address,
                       const QStringList& arguments)>
        SendAgentMessage;
    // Copies a server file of the resource folder to a local path.
    std::function<void(TZThread&, const QString& name, const QString& target)> CopyFileFromServer;
    // Fetches every local file of <resources>\<folder> again from the server.
    std::function<void(TZThread&, const QString& folder)> RefreshResourceFolder;
    std::function<void(TDAppl&)> CreateHttpDaemon;
    std::function<void(TDAppl&)> FreeRemoteService;

    // --- Screens ---
    std::function<std::unique_ptr<MainFormPort>(TDAppl&)> CreateMainForm;
    // The designer, inspectors, message hook and design menu of an interactive client.
    std::function<void(TDAppl&)> CreateDesignTools;
    std::function<void(TDAppl&)> FreeDesignTools;
    // The main menu (from the user's menu file, else the fixed system menu and the
    // navigation bar) and the tool bars.
    std::function<void(TDAppl&)> BuildMainMenu;
    std::function<void(TDAppl&)> PrepareToolbars;
    std::function<void(TDAppl&, const QString& action)> RunMenuAction;
    std::function<void(TDAppl&, bool begin)> ScreenUpdate;
    std::function<void(TZThread&)> CheckProjectUpgrade;
    std::function<TDForm*(const QString& resourceName)> FindFormByResName;
    std::function<void(TDForm*)> BringFormToFront;
    std::function<void(TDForm*)> ShowForm;
    // The document browser: brought to the front, created when none exists.
    std::function<void(TDAppl&)> OpenDocBrowser;
    std::function<void(TDAppl&)> FreeHtmlPopup;
    // The application design session: the designer's "Edit" menu and the inspector on
    // the application object; ending it rebuilds the user's menu, switches the designer
    // off and tells whether anything was changed; then the "Developer" design menu.
    std::function<void(TDAppl&)> BeginApplicationDesign;
    std::function<bool(TDAppl&)> EndApplicationDesign;
    std::function<void(TDAppl&)> BuildDesignMenu;

    // --- Session start-up and login ---
    // Takes the context into the session pool with its own connection (the main context
    // of a client start); the pool reports a connection that cannot be opened.
    std::function<TZThread*(const QString& application, const QString& callerType, TZThread* given)>
        AcquireSessionContext;
    // Sends the server agent's login action with these arguments and answers the reply's
    // variables by name (element 0); empty when no reply came. The transport keeps the
    // session token of a successful login for every later request.
    std::function<QHash<QString, QString>(TZThread&, const QStringList& arguments)> SendLogin;
    // After the logout: the transport forgets the session token of the context's application.
    std::function<void(TZThread&)> ForgetLogin;
    // The rows parameters and translations load, through the context's queries.
    std::function<std::unique_ptr<class RowSource>(TZThread&)> MakeRowSource;
    // Asks the server for the user's unread counters.
    std::function<void(TZThread&)> CheckForUnreadItems;
    // The application updater's offer of a newer client (modal).
    std::function<void(const QString& version, bool forced, const QString& clientUrl, const QString& clientPath,
                       const QString& serverUrl)>
        ShowUpdateForm;
    // A field value of a run-time form, and closing a form (the company selection).
    std::function<QString(TDForm*, const QString& field)> FormFieldValue;
    std::function<void(TDForm*)> CloseForm;
    // The resource name of a run-time form ("" for none).
    std::function<QString(TDForm*)> FormResourceName;
    // --- Message hook, idle handler and office servers ---
    // The top run-time form (the form of the main pager's active page, else the topmost
    // run-time form) as the message hook sees it; null for none.
    std::function<HookFormPort*()> HookTopForm;
    // The panel of the data group that has the keyboard (the current data panel); null for none.
    std::function<HookPanelPort*()> HookCurrentPanel;
    // The designer's keys on a form in design mode; true when it handled the message.
    std::function<bool(HookFormPort& form, TAppMessage& message)> DesignKeyDown;
    // Appends one line to the macro recording: message number, second parameter, first
    // parameter, time.
    std::function<void(quint32 message, qint64 lParam, quint64 wParam, qint64 time)> FormatMacroEventLine;
    // Shows the help file's topic for a keyword.
    std::function<void(const QString& helpFile, const QString& keyword)> ShowHelpKeyword;
    // An agent action whose reply is wanted; the reply command, or none when none came.
    std::function<std::shared_ptr<TCommand>(TZThread&, const QString& agent, const QString& action,
                                            const QStringList& arguments, const QString& address)>
        SendAgentRequest;
    // Saves a picture of the whole screen as a JPEG file.
    std::function<void(const QString& path)> SaveScreenshotJpeg;
    // Lets the paused demo playback go on.
    std::function<void()> ResumeDemoPlayback;
    // Makes a Word ("Word.Application") or Excel ("Excel.Application") server object.
    std::function<std::shared_ptr<TOfficeServer>(const QString& application)> CreateOfficeServer;
    // Re-applies a browse form's filter and reopens its query.
    std::function<void(TDForm* form, const QString& condition, int mode)> BrowseFilter;
    // Shows the file of a document (by its OV_DOC key) in its viewer.
    std::function<void(TZThread&, const QString& documentKey)> DocView;
};

}  // namespace zentra
