#pragma once
// TDAppl: the application object, one per process. It is the process's context
// (core/context/process_context.h: the installed applications, the registry, the resource
// switches) and adds the start and end of the roles, the main window and session, the
// logs, the login, the settings and the service slots the layers below it fill.

#include "application/appl_services.h"
#include "application/login_state.h"
#include "core/config/appl_settings.h"
#include "core/context/process_context.h"
#include "core/macro_recorder.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

class ApplCommandSide;
class LogSink;
struct MenuClickState;
class TDForm;
class UserInteraction;
class TZServer;
class TZThread;

class TDAppl : public ProcessContext {
public:
    TDAppl();
    ~TDAppl() override;
    TDAppl(const TDAppl&) = delete;
    TDAppl& operator=(const TDAppl&) = delete;

    // The application object of this process, or none (tools and tests may run without).
    static TDAppl* Instance();

    // --- Diagnostics (logs, traces) ---
    // 0 = off; any other value = on; 5 also traces every value the resource readers read.
    std::atomic<int> DebugLog{0};
    // One line of the daily log: "<time>, threads=<n>, msg=<text>", written only while
    // the debug log is on.
    void WriteTrace(const QString& text);
    // The same line, written whatever the debug-log level.
    void WriteNotice(const QString& text);
    // One exception entry of the daily log with the exception's call stack; also sets the
    // last-error flag and text. The std::exception form serves the boundary, where
    // anything may arrive; LogCurrentException is for a catch (...) block.
    void LogException(const std::exception& exception);
    void LogCurrentException();
    // Appends one statement block to the transaction file (debug log on, help mode off).
    void WriteTransaction(const QString& statement);
    // The working-set size in bytes, remembered as the last memory value.
    QString MemoryCounter();
    // "<working set> / <difference to the last memory value>".
    QString MemoryCounterText();

    int ApplVersion = 9;  // first line of every daily log: "Version 9"
    // Every trace line's text and every logged message also goes here while it is set
    // (the progress memo of a form that asked for it).
    void SetTraceMemo(std::function<void(const QString&)> memo);
    int LastErrorFlag() const;
    QString LastErrorText() const;
    void SetLastError(int flag, const QString& text);
    // The script command text run last; written after "comm=" in exception entries.
    void SetRunCommandText(const QString& text);
    QString RunCommandText() const;

    // The daily log's file name for a day: zentra<d>.<m>.<yyyy>.log.
    static QString DailyLogFileName(const QDate& day);
    // Real path of <resources>/BACKUP (the resource folder of the main session's application).
    QString BackupFolder() const;

    // --- Roles and start-up ---
    // What higher layers provide; see ApplServices.
    ApplServices Services;
    // The role chosen by the command-line arguments (without the program name): none
    // (no argument), "__SERVER", "INSTALL_CLIENT" / "INSTALL_DEMO_CLIENT" /
    // "INSTALL_SERVER" with the application's name, or an application name (a client).
    // Returns the exit code once the role's message loop has ended.
    int Start(const QStringList& arguments);
    // The object's defaults, once per process after the role is known.
    void Initialize();
    // A client's session start-up and screens; with `showOnly` false it runs the message
    // loop itself. Returns the exit code.
    int OpenApplicationForms(bool showOnly);
    // Prepares the main window for the main session context; false: do not go on.
    bool InitializeMainForm(MainFormPort* form, TZThread& context);
    // The main window's activation event: the first one runs StartUp.
    void MainFormActivated();
    void StartUp();
    // Asks the application to end: the message loop is not entered (or ends).
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // ShutDown is closing the main window: the session has ended already, and the
    // window's close handler must not end it again.
    bool ClosingMainFormAtShutDown() const { return m_closingMainForm; }
    // Stderr, and the daily log while it is on: a start that cannot go on says why.
    void ReportStartError(const QString& text);
    // Runs "call X_OnDblClick("N")" for a tree view created by a script.
    void TreeDoubleClick(const QString& treeName, quintptr treeReference);

    bool ServerRole = false;
    bool ClientRole = false;
    // Set by the session start-up's login.
    LoginState Login;
    QString UserMenuFileName;
    // How received commands run and the remote service starts (application/appl_commands.h).
    std::shared_ptr<ApplCommandSide> CommandSide;
    double DateValue = 0;  // what "SYSDATE" in a query text stands for
    // Machine positions of the user, counted while the tool bars are prepared.
    int MachinePositionCount = 0;
    // The user's task form; the tool bars may name another.
    QString TasksFormName = QStringLiteral("OV_BPM_JOBS11.FM");

    std::unique_ptr<MainFormPort> MainForm;
    TDForm* FormOpenedLast = nullptr;  // not owned
    // Open options scripts queue for the next form that opens ("HideField;NAME" …); the
    // opening form applies and clears them.
    QStringList OpenFormOptions;
    // Set by a script's "create a new version" before it closes a form; the close reads it.
    bool NewVersionRequested = false;

    // --- Application file and settings (the settings themselves: ProcessContext) ---
    QString ApplicationFileName;  // "ZENTRA.APL" once the main window is prepared
    // The file's path in the main application's resource folder itself.
    QString ApplicationFilePath() const;
    // Reads the file into Settings (raising on a truncated file); afterwards the debug
    // log is on. A missing file is not read.
    void ReadApplicationFile();
    // Writes every setting to a new file (the safe write of the resource stream).
    void WriteApplicationFile();
    // The script built-in "design_appl": true opens the application's settings in the
    // inspector, false ends that design session and saves the file when anything changed.
    void DesignApplication(bool enter);
    // Leaving an application design session with `changed` saves the file: the old one
    // is copied to BACKUP first and restored when the write fails ("Resource Not Saved!").
    // Returns whether the settings reached the file (true when nothing had to be saved).
    bool SaveApplicationDesign(bool changed);
    // The column name for SQL in the main session's dialect (Oracle renames reserved words).
    QString OracleFieldName(const QString& name) const;

    // --- Session start-up services, session end and shutdown ---
    // Completes the configuration of the context's application at every session start:
    // registry values, folders, and whether the application is hosted in this process.
    void procGetConfiguration(TZThread& context);
    void StartUpActiveDirectory(TZThread& context);
    void StartUpSMSSenderIds(TZThread& context);
    void StartUpServerAgents(TZThread& context);
    void FreeSessionAgents(TZServer& application);
    void FetchSchemaFile(TZThread& context);
    void StartPlannerAgents(TZThread& context);
    void EndSession();
    // The built-in "Terminate" (interactive only): "call ShutDown()", the session end,
    // the release of the session, then the end of the application.
    void TerminateSession(TZThread& context);
    void CloseAllPages();
    void ShutDown(TZThread& context);
    // A session whose connection did not open: the message to the user, then the end.
    void SessionEntryFailed(const QString& key, const QString& text) override;
    // Handlers of the published events.
    void OpenMyStatus();
    void OpenMyProcedures();
    void OpenMyOldTasks();
    void OpenMyInfos();
    void OpenMyTasks();
    void OpenDocuments();
    void OpenLibrary();
    void OpenMyColleagues();
    void OpenContacts();
    void OpenBusinesses();
    void OpenDocBrowser();
    void OpenFileSystem() {}
    // The published procedures that scripts and the inspector reach by name, bound by
    // Initialize ("OpenMyStatus" ... "OpenMyColleagues"); "RefreshOutlookMail" and
    // "GetOutlookContacts" stay unbound. Empty for a name that is not bound.
    std::function<void()> PublishedEvent(const QString& name) const;
    // Timers created by scripts tick without running anything.
    void ScriptTimer(void* /*timer*/) {}

    // --- Installed applications ---
    // Every subkey of "Software\zentravel" (name empty) or only the one named exactly.
    void LoadApplications(const QString& name);
    // The application of that registry key name, with its own session context, hosted here
    // unless its registry names another computer as its server.
    TZServer* AddApplication(const QString& name);
    // A new installed application, prepared by the PrepareApplication service when it is set.
    TZServer* AddServer(const QString& name);
    // The main session context: the own context of the first installed application.
    TZThread* MainContext = nullptr;

    // --- Session start-up and login ---
    // The whole start-up of the main session context: configuration, database, agents,
    // the user identified and logged in, then the ERP company and year.
    void StartUpSession(TZThread& context);
    void StartUpApplication(TZThread& context);
    void StartUpDatabase(TZThread& context);
    // The server login with up to four requests and the reading of the reply.
    void LoginUser(bool clientRole, TZThread& context);
    // The login dialog, modal; its modal result.
    int ShowLoginDialog();
    void SelectWorkDB(TZThread& context);
    void SelectVudoVudYear(TZThread& context);
    void ShowUpdateOffer(const QString& version, const QString& forced, const QString& clientUrl,
                         const QString& clientPath, const QString& serverUrl);

    // --- Message hook and idle handler (appl_hook.h, appl_idle.h) ---
    // Set by the first OpenForm; until then the message hook lets every message pass.
    bool FormsRunning = false;
    // The action recorder: while it records, the hook hands it the key and mouse messages.
    TMacroRecorder Macro;
    // What the menu click dispatcher leaves for the command it runs and for later ones: the
    // last clicked item, the pending step and the pending mail (application/menu_click.h makes it).
    std::shared_ptr<MenuClickState> MenuClicks;
    // A message the demo playback leaves, from its own thread, for the idle handler.
    void SetPendingUserMessage(const QString& text);
    QString TakePendingUserMessage();

    // True when the service is registered; otherwise traces "<routine>: <service> is not
    // available" (with the layer that will fill an optional slot).
    template <typename Slot>
    bool HasService(const Slot& service, const char* routine, const char* name)
    {
        if (service)
            return true;
        WriteTrace(ServiceMissingText(service, routine, name));
        return false;
    }

private:
    void openFormOnce(const QString& resourceName, const QString& command);
    void appendToDailyLog(const QDate& day, const QByteArray& bytes, bool createFolder);

    static std::atomic<TDAppl*> s_instance;
    // The daily log as the process's log sink (platform/base/log_sink.h), registered while
    // the object lives.
    std::unique_ptr<LogSink> m_logSink;

    mutable std::mutex m_stateMutex;  // the fields below, read from any thread
    std::function<void(const QString&)> m_traceMemo;
    int m_lastErrorFlag = 0;
    QString m_lastErrorText;
    QString m_runCommandText;
    qint64 m_lastMemoryValue = 0;
    bool m_terminated = false;
    bool m_startUpBound = false;  // the main window's activation runs StartUp
    QHash<QString, std::function<void()>> m_publishedEvents;
    // The main window closed by ShutDown from within an event loop (its own close handler
    // ends the session): freed with the application object, never under its own close.
    std::unique_ptr<MainFormPort> m_closedMainForm;
    bool m_closingMainForm = false;
    std::mutex m_pendingMessageMutex;
    QString m_pendingUserMessage;
};

}  // namespace zentra
