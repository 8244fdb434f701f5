// The start-up of the application object: the roles of the command line, the object's
// defaults, a client's screens and the first activation of its main window. Each step
// writes its numbered progress trace while the debug log is on.

#include "application/appl.h"
#include "application/appl_commands.h"

#include "application/station.h"
#include "builtins/system/os_builtins.h"
#include "comm/port_not_opened.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"
#include "platform/format/format_settings.h"
#include "platform/ui/dialogs.h"
#include "storage/resources/project_resources.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cstdio>

namespace zentra {

namespace {

const QString kServerRole = QStringLiteral("__SERVER");
// The argument after one of these names the application to install; the role itself is handed on
// to the installation wizard.
const QStringList kInstallRoles = {QStringLiteral("INSTALL_CLIENT"), QStringLiteral("INSTALL_DEMO_CLIENT"),
                                   QStringLiteral("INSTALL_SERVER")};

void printError(const QString& text)
{
    std::fprintf(stderr, "zentra: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

// Writes to stderr first, because that works before any application is loaded; the log is added
// only once MainContext is set. A failing log is swallowed, so callers can report an error and
// still return their exit code.
void TDAppl::ReportStartError(const QString& text)
{
    printError(text);
    if (!MainContext)
        return;  // no application: no log folder either
    try {
        LogException(Exception(text));
    } catch (...) {  // the log cannot be written: stderr must do
    }
}

// The flag is set before the loop is asked to end, so a call made before the message loop runs
// still counts: Start and OpenApplicationForms test it and do not enter the loop.
void TDAppl::Terminate()
{
    m_terminated = true;
    if (Services.EndApplication)
        Services.EndApplication();
}

// Turns the command line into a role and returns the exit code: 0 without arguments, 2 for an
// install role without a usable name, 1 when no application is loaded, otherwise what the message
// loop or OpenApplicationForms returns. The order matters: applications are loaded, the first
// one's context becomes MainContext, Initialize sets the defaults, and only then does the role's
// screen open.
int TDAppl::Start(const QStringList& arguments)
{
    PoolCount = 0;
    ServerRole = false;
    ClientRole = false;
    // Set before Initialize, which carries this one value over its reset of the settings.
    Settings.QueryPageSize = 100;
    if (arguments.isEmpty())
        return 0;

    // Compared exactly: "__server" is an application name.
    const QString& first = arguments.first();
    const bool server = first == kServerRole;
    const bool install = kInstallRoles.contains(first);
    // "INSTALL_CLIENT demo" gives "demo", and so does "demo" alone; the server role gives an empty
    // name. value(1) is empty when the second argument is missing, which the next check catches.
    const QString name = server ? QString() : install ? arguments.value(1) : first;
    if (install && name.isEmpty()) {
        // Without a name every installed application would be loaded.
        ReportStartError(QStringLiteral("%1 needs the name of the application to install").arg(first));
        return 2;
    }
    LoadApplications(name);
    // Installing is what makes an application installed on a new machine: its wizard starts
    // with the name given, which becomes a registry key, so it must be one plain name.
    if (install && ServerCount() == 0) {
        // The first character must be a letter, digit or underscore; dots and hyphens may follow.
        // "demo-1.2" passes, while ".demo", "my app" and anything with a backslash are refused.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
        if (!plainName.match(name).hasMatch()) {
            ReportStartError(QStringLiteral("\"%1\" is no application name").arg(name));
            return 2;
        }
        AddApplication(name);
    }
    if (ServerCount() == 0) {
        ReportStartError(server ? QStringLiteral("no application is installed")
                                : QStringLiteral("\"%1\" is not an installed application").arg(name));
        return 1;
    }
    // A borrowed pointer: the application object keeps owning its context. Server(0) exists here
    // because the count was checked just above.
    MainContext = Server(0)->ServerContext.get();
    Initialize();

    // Shared by the server and install roles. If their screen has already called Terminate, the
    // loop is not entered and the exit code is 0.
    auto messageLoop = [this] {
        if (m_terminated || !HasService(Services.RunMessageLoop, "StartApplication", "the message loop"))
            return 0;
        return Services.RunMessageLoop();
    };
    if (server) {
        ServerRole = true;
        if (HasService(Services.ShowProjectManager, "StartApplication", "the project manager"))
            Services.ShowProjectManager(*this);
        return messageLoop();
    }
    if (install) {
        TZServer& application = *Server(0);
        application.ResourceFolder = QDir::currentPath() + QStringLiteral("\\RESOURCES");
        application.RegistryKeyName = name;
        ResourceSavePermission = true;
        if (HasService(Services.RunInstallationWizard, "StartApplication", "the installation wizard"))
            Services.RunInstallationWizard(*this, first);
        return messageLoop();
    }
    // Must be set before the call below, which runs the session start-up and login only for the
    // client role.
    ClientRole = true;
    return OpenApplicationForms(false);
}

// Puts the object's own state back to its defaults; no window or session is touched here. Start
// calls it for every role once MainContext is set, before anything of that role's screen is
// opened.
void TDAppl::Initialize()
{
    HelpMode = false;
    WriteTrace(QStringLiteral("Initialize 1"));
    WriteTrace(QStringLiteral("osname=") + GetOSNameVersion());
    SetAppFormatSettings(FormatSettings::fromLocale(QLocale::system()));
    ResourceSavePermission = true;
    WriteTrace(QStringLiteral("Initialize 2"));
    ApplVersion = 9;
    Settings.FetchTimeout = 30;
    DemoApplication = false;
    WheelScrolling = true;
    // Both flags start as false, so OpenApplicationForms refuses to go on unless the session
    // start-up sets them.
    Login.Result = false;
    Login.SelectionDone = false;
    Login.OfflineMode = false;
    // The start values of the application file's settings; the page size is the role's.
    const int pageSize = Settings.QueryPageSize;
    Settings = ApplSettings{};
    Settings.QueryPageSize = pageSize;
    DebugLog = 0;
    // The form services bind "TopForm" and "OpenForm" themselves.
    m_publishedEvents = {
        {QStringLiteral("OpenMyStatus"), [this] { OpenMyStatus(); }},
        {QStringLiteral("OpenMyProcedures"), [this] { OpenMyProcedures(); }},
        {QStringLiteral("OpenMyOldTasks"), [this] { OpenMyOldTasks(); }},
        {QStringLiteral("OpenMyInfos"), [this] { OpenMyInfos(); }},
        {QStringLiteral("OpenFileSystem"), [this] { OpenFileSystem(); }},
        {QStringLiteral("OpenMyTasks"), [this] { OpenMyTasks(); }},
        {QStringLiteral("OpenDocuments"), [this] { OpenDocuments(); }},
        {QStringLiteral("OpenDocBrowser"), [this] { OpenDocBrowser(); }},
        {QStringLiteral("OpenLibrary"), [this] { OpenLibrary(); }},
        {QStringLiteral("OpenContacts"), [this] { OpenContacts(); }},
        {QStringLiteral("OpenBusinesses"), [this] { OpenBusinesses(); }},
        {QStringLiteral("OpenMyColleagues"), [this] { OpenMyColleagues(); }},
    };
}

std::function<void()> TDAppl::PublishedEvent(const QString& name) const
{
    // An unknown name gives an empty function, which the caller must test before calling. The
    // stored handlers capture this object and must not outlive it.
    return m_publishedEvents.value(name);
}

// Runs the session start-up for a client, then builds the main window, prepares it, adds menu and
// tool bars, shows it and enters the message loop. With showOnly it returns after showing, and the
// caller runs the loop. The result is an exit code: 1 for a failed login or screens that could not
// be built, 0 when there is no application with a registry key.
int TDAppl::OpenApplicationForms(bool showOnly)
{
    TZServer* application = MainContext ? MainContext->Application : nullptr;
    if (!application || application->RegistryKeyName.isEmpty())
        return 0;
    if (ClientRole) {
        if (!HasService(Services.StartUpSession, "OpenApplicationForms", "the session start-up and login")) {
            ReportStartError(QStringLiteral("\"%1\": the session start-up and login are not available in this "
                                            "version; the start ends before the login")
                                 .arg(application->Name));
            return 1;
        }
        Services.StartUpSession(*MainContext);
        // A refused or cancelled login has already ended the program where it had to; the
        // agents the start-up made go with it, and the exit code tells a calling script
        // that nobody logged in.
        if (!Login.Result || !Login.SelectionDone) {
            if (MainContext->Application)
                FreeSessionAgents(*MainContext->Application);
            return 1;
        }
    }

    WriteTrace(QStringLiteral("OpenApplicationForms 1"));
    try {
        if (IsGuiMode() && HasService(Services.CreateMainForm, "OpenApplicationForms", "the main window")) {
            MainForm = Services.CreateMainForm(*this);
            // Set before the window is shown further down, so that its first activation already
            // finds the flag.
            m_startUpBound = true;  // its first activation runs StartUp
        }
        // Changes a copy and sets it back, so the other values Initialize took from the system's
        // locale are kept.
        FormatSettings format = AppFormatSettings();
        format.twoDigitYearCenturyWindow = 50;
        SetAppFormatSettings(format);

        // False comes back only in help mode. MainForm is null without a GUI or a window service,
        // and the call accepts that.
        if (!InitializeMainForm(MainForm.get(), *MainContext)) {
            if (IsGuiMode())
                Terminate();
            return 0;
        }
        if (IsGuiMode()) {
            if (HasService(Services.CreateDesignTools, "OpenApplicationForms", "the designer"))
                Services.CreateDesignTools(*this);
            if (MainForm)
                MainForm->LoadWallpaper(ProjectFileToRead(QStringLiteral("ZENTRA.BMP"), *MainContext));
        }
        WriteTrace(QStringLiteral("OpenApplicationForms 2"));
        // The inner try keeps a menu failure away from the outer handler, which would report that
        // the screens could not be built and return 1. If the menu raises, the tool bars are
        // skipped too, but the window is still shown.
        try {
            if (HasService(Services.BuildMainMenu, "OpenApplicationForms", "the main menu"))
                Services.BuildMainMenu(*this);
            if (HasService(Services.PrepareToolbars, "OpenApplicationForms", "the tool bars"))
                Services.PrepareToolbars(*this);
        } catch (...) {  // a menu that cannot be built leaves the window without it
        }
        if (MainForm)
            MainForm->Show();
    } catch (...) {
        // Read while the exception is still being handled; the text then serves both stderr and
        // the message box.
        const QString why = CurrentExceptionMessage();
        LogCurrentException();
        const QString text = QStringLiteral("The screens of \"%1\" could not be built: %2").arg(application->Name, why);
        printError(text);
        // The user started a program whose window never comes: he is told why, not only
        // a terminal nobody looks at.
        if (IsGuiMode())
            MessageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return 1;
    }
    if (showOnly || m_terminated || !HasService(Services.RunMessageLoop, "OpenApplicationForms", "the message loop"))
        return State<FailedStart>().ended ? 1 : 0;
    const int ended = Services.RunMessageLoop();
    // A start marked as failed gives exit code 1 whatever the loop returned, so a loop ending with
    // 0 does not hide it.
    return State<FailedStart>().ended ? 1 : ended;
}

// Prepares what the session needs whether or not there is a window: script cache, application
// file, registry values, lookup cache and framework events. The form may be null; window calls are
// made only when it exists in GUI mode. Help mode skips the application file, the registry and the
// events, and makes the result false, which ends the caller's start.
bool TDAppl::InitializeMainForm(MainFormPort* form, TZThread& context)
{
    TZServer& application = *context.Application;
    application.QueryWatch.fill(QStringLiteral("fixed"));  // names no application
    WriteTrace(QStringLiteral("Initialize 3"));
    TempFolder = QDir::tempPath().left(100);
    if (HasService(Services.CreateScriptCache, "InitializeMainForm", "the script procedure cache"))
        Services.CreateScriptCache(*this);
    WriteTrace(QStringLiteral("Initialize 4"));
    WriteTrace(QStringLiteral("Initialize 5"));
    const bool interactive = IsGuiMode() && form;
    if (interactive && !HelpMode)
        form->LoadIcon(ProjectFileToRead(QStringLiteral("zentra.ico"), context));
    ApplicationFileName = QString::fromLatin1(kApplicationFileName);
    // A missing application file is no error: the settings keep the defaults from Initialize.
    if (!HelpMode && QFileInfo(ApplicationFilePath()).isFile())
        ReadApplicationFile();
    WriteTrace(QStringLiteral("Initialize 6"));
    if (interactive && !HelpMode) {
        form->SetCaption(MainWindowTitle(context));
        form->EnableHints();
    }
    WriteTrace(QStringLiteral("Initialize 7"));
    if (!HelpMode && !application.RegistryKeyName.isEmpty()) {
        RegistryKey key(Registry, QStringLiteral("Software\\zentravel\\%1\\").arg(application.RegistryKeyName), true);
        key.WriteString(QStringLiteral("Language"), context.Language);
        // Stored paths may keep Windows separators; what goes to the registry is a path of
        // this file system.
        key.WriteString(QStringLiteral("BorrowedDocuments"), ResolvePath(application.MyEditsFolder));
        key.Close();
    }
    WriteTrace(QStringLiteral("Initialize 8"));
    if (HasService(Services.CreateLookupCache, "InitializeMainForm", "the lookup-table cache"))
        Services.CreateLookupCache(*this);
    bool result = false;
    if (!HelpMode) {
        if (HasService(Services.BindApplicationEvents, "InitializeMainForm", "the framework's events"))
            Services.BindApplicationEvents(*this);
        result = true;
    }
    WriteTrace(QStringLiteral("Initialize 9 end"));
    return result;
}

// Every activation of the window may come through here; the flag lets only the first after its
// creation run StartUp.
void TDAppl::MainFormActivated()
{
    if (m_startUpBound)
        StartUp();
}

void TDAppl::StartUp()
{
    // Cleared before the work begins: the scripts below can open forms, and an activation they
    // cause must not start a second run.
    m_startUpBound = false;  // runs once
    if (!MainContext)
        return;
    // Remembered so that the closing call at the end is made exactly when the opening one was. It
    // is made after the catch, so an exception cannot leave the bracket open.
    const bool bracket = HasService(Services.ScreenUpdate, "StartUp", "the screen-update bracket");
    if (bracket)
        Services.ScreenUpdate(*this, true);
    try {
        TZThread& context = *MainContext;
        TZServer& application = *context.Application;
        // These steps belong to the computer that hosts the application; a client of a remote host
        // skips them.
        if (application.HostedHere) {
            if (HasService(Services.CheckProjectUpgrade, "StartUp", "the project upgrade check"))
                Services.CheckProjectUpgrade(context, false);
            if (HasService(Services.StartSchedulerTimer, "StartUp", "the scheduler timer"))
                Services.StartSchedulerTimer(application);
        }
        const bool scripts = HasService(Services.RunScript, "StartUp", "the script engine");
        // The machine panel opens only when the user has machine positions, and before the
        // ApplStart script runs.
        if (scripts && MachinePositionCount > 0)
            Services.RunScript(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"POS_ACTIV_PANEL_B.FM\",\"QRY.DATA\")"),
                               context, nullptr);
        // If this script raises, control goes to the outer catch: the planner agents and the HTTP
        // daemon below are not started, but the bracket is still closed.
        if (scripts)
            Services.RunScript(QStringLiteral("call ApplStart()"), context, nullptr);
        WriteTrace(QStringLiteral("StartUp 3"));
        if ((application.Remote || DemoApplication) && HasService(Services.RunMenuAction, "StartUp", "the main menu"))
            Services.RunMenuAction(*this, QStringLiteral("OV_MN_MYSEC_TASKS"));
        if (application.HostedHere && HasService(Services.GetAppParam, "StartUp", "the application parameters")) {
            const QString help = Services.GetAppParam(context, QStringLiteral("OV_HELP_APPLICATIONSERVER"));
            if (!help.isEmpty() && HasService(Services.OpenWithShell, "StartUp", "the desktop's open action"))
                Services.OpenWithShell(help);
        }
        // Called without a condition because it tests offline mode and hosting itself. One planner
        // that fails does not stop the others.
        StartPlannerAgents(context);
        WriteTrace(QStringLiteral("StartUp 4"));
        if (application.HostedHere && HasService(Services.CreateHttpDaemon, "StartUp", "the HTTP daemon")) {
            // Has its own try so that a daemon that cannot start does not count as a failure of
            // the whole start-up; the steps before it stand.
            try {
                Services.CreateHttpDaemon(*this);
            } catch (const EPortNotOpened& error) {
                // Its users would reach whatever program holds the port: said as the remote
                // service's port is.
                ReportServiceNotStarted(*this, context, error, QStringLiteral("WEB_PORT"));
            } catch (...) {  // the pages are not to be opened: the log says why, the client goes on
            }
        }
        WriteTrace(QStringLiteral("StartUp 5"));
        WriteTrace(QStringLiteral("StartUp 2"));
    } catch (...) {
        LogCurrentException();
    }
    if (bracket)
        Services.ScreenUpdate(*this, false);
    WriteTrace(QStringLiteral("StartUp 7 END"));
}

// Calls the script procedure named after the tree, with the reference as decimal text: tree
// "Parts" and reference 42 give call Parts_OnDblClick("42"). The form opened last is passed as the
// calling form. Without a main context or script engine the click does nothing.
void TDAppl::TreeDoubleClick(const QString& treeName, quintptr treeReference)
{
    if (!MainContext || !HasService(Services.RunScript, "TreeDoubleClick", "the script engine"))
        return;
    Services.RunScript(QStringLiteral("call %1_OnDblClick(\"%2\")").arg(treeName).arg(treeReference), *MainContext,
                       FormOpenedLast);
}

}  // namespace zentra
