// A session's application brought into service and taken down again: the configuration
// read at every session start, the start-up services, the end of the session and the
// release of everything it holds.

#include "application/appl.h"

#include "application/appl_commands.h"
#include "application/session_renewal.h"
#include "core/context/gui_mode.h"
#include "core/context/hosted_here.h"
#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/server_accounts.h"
#include "platform/base/path_resolver.h"

#include <QDir>
#include <QScopeGuard>
#include <QThread>

namespace zentra {

void TDAppl::procGetConfiguration(TZThread& context)
{
    TZServer& application = *context.Application;
    const QString key = application.RegistryKeyName;
    const bool readServerValues = application.HostedHere;
    ReadRegistryConfig(key, QString(), readServerValues, &context);
    application.ResourceFolder = application.InstalledFolder + QStringLiteral("\\RESOURCES");
    if (context.Language.isEmpty()) {
        const QString message = QStringLiteral("No Language Defined in Registry!");
        ReportStartError(QStringLiteral("\"%1\": %2").arg(application.Name, message));
        if (HasService(Services.ShowUserMessage, "procGetConfiguration", "the user message"))
            Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), message);
        Terminate();  // the remaining steps still run
    }
    LocalIP = LocalIPText();
    if (HostedByThisComputer(application.ServerAddress, LocalIP)) {
        application.HostedHere = true;
        // Whether this instance hosts is known only now: at its first start the server's own
        // values (its FTP, SMS and SMTP accounts) are read here.
        if (!readServerValues)
            ReadRegistryConfig(key, QString(), true, &context);
        application.ServerAddress = LocalIP;
        application.DbConnection = ReadRegistryConfig(key, QStringLiteral("DBCONNECTION"), false, nullptr);
    } else {
        application.HostedHere = false;
    }
    application.DocumentsFolder = ReadRegistryConfig(key, QStringLiteral("ORVODOCUMENTSDIR"), false, nullptr);
    application.MyEditsFolder = application.ResourceFolder + QStringLiteral("\\My Edits");
    WriteTrace(QStringLiteral("procGetConfiguration 2"));
}

void TDAppl::StartUpActiveDirectory(TZThread& context)
{
    WriteTrace(QStringLiteral("StartUpActiveDirectory 1"));
    if (context.DialogFreeLogin == QLatin1String("YES") && context.Application->HostedHere
        && HasService(Services.SynchroniseActiveDirectoryUsers, "StartUpActiveDirectory", "the user synchronisation")) {
        Services.SynchroniseActiveDirectoryUsers(context);
        WriteTrace(QStringLiteral("StartUpActiveDirectory 2"));
    }
}

void TDAppl::StartUpSMSSenderIds(TZThread& context)
{
    WriteTrace(QStringLiteral("StartUpSMSSenderIds 1"));
    ServerAccounts& accounts = context.Application->State<ServerAccounts>();
    if (!context.Application->HostedHere || accounts.Sms.User.isEmpty())
        return;
    if (HasService(Services.SelectRows, "StartUpSMSSenderIds", "the query")) {
        try {
            const QList<ResultRow> rows = Services.SelectRows(
                context, {QStringLiteral("SELECT OV_STEP.*, OV_PROCESS.*, OV_PROCESS.OV_PROCESS AS OV_PROCESS FROM "
                                         "OV_STEP, OV_PROCESS"),
                          QStringLiteral("WHERE (OV_STEP.OV_PROCESS = OV_PROCESS.OV_PROCESS) AND"),
                          QStringLiteral("(OV_STEP.FINISHED <> 1) AND (OV_STEP.SMSID <> '')")});
            BindSmsSenderIds(accounts.Sms, rows);
        } catch (...) {  // the identities stay as far as they were bound
        }
    }
    WriteTrace(QStringLiteral("StartUpSMSSenderIds 2"));
}

void TDAppl::StartUpServerAgents(TZThread& context)
{
    WriteTrace(QStringLiteral("StartUpServerAgents 1"));
    if (Login.OfflineMode)
        return;
    TZServer& application = *context.Application;
    if (application.HostedHere) {
        if (DebugLog.load() == 0)
            DebugLog = 1;
        if (HasService(Services.StartFixedAgent, "StartUpServerAgents", "the agents"))
            Services.StartFixedAgent(application, {2, QStringLiteral("SERVER_AG"), QStringLiteral("1"), true});
    }
    WriteTrace(QStringLiteral("StartUpServerAgents 2"));
}

void TDAppl::FetchSchemaFile(TZThread& context)
{
    TZServer& application = *context.Application;
    const QString resources = application.ResourceFolder;
    QDir().mkpath(ResolvePath(JoinPath(resources, QStringLiteral("TEMP"))));
    // With no address the copy would land in the resource folder itself, over the
    // developer's own schema file: then only the local copy is loaded.
    if (!application.ServerAddress.isEmpty()) {
        const QString serverFolder = JoinPath(resources, application.ServerAddress);
        QDir().mkpath(ResolvePath(serverFolder));
        if (HasService(Services.CopyFileFromServer, "FetchSchemaFile", "the file transfer")) {
            try {
                Services.CopyFileFromServer(context, QStringLiteral("data.db"),
                                            ResolvePath(JoinPath(serverFolder, QStringLiteral("data.db"))));
            } catch (const std::exception& e) {
                LogException(e);  // the previous local copy, if any, is loaded
            }
        }
    }
    if (HasService(Services.LoadSchema, "FetchSchemaFile", "the schema loader"))
        Services.LoadSchema(context);
}

void TDAppl::StartPlannerAgents(TZThread& context)
{
    TZServer& application = *context.Application;
    if (Login.OfflineMode || !application.HostedHere)
        return;
    if (!HasService(Services.SelectRows, "StartPlannerAgents", "the query")
        || !HasService(Services.StartPlannerAgent, "StartPlannerAgents", "the agents"))
        return;
    const QList<ResultRow> rows = Services.SelectRows(
        context, {QStringLiteral("SELECT * FROM OV_AGENT WHERE (PLANNER = '1') AND (STARTED = '1')")});
    for (const ResultRow& row : rows) {
        try {
            Services.StartPlannerAgent(application, row);
        } catch (...) {  // the other planners still start
            LogCurrentException();
        }
    }
}

void TDAppl::EndSession()
{
    if (Login.OfflineMode || !MainContext)
        return;
    // The session ends here: a host that already ended it is not asked for a new one.
    const SessionEndingScope ending(*this);
    try {
        TZThread& context = *MainContext;
        if (HasService(Services.RunScript, "EndSession", "the script engine"))
            Services.RunScript(QStringLiteral("call ApplEnd()"), context, MainForm ? MainForm->Form() : nullptr);
        if (HasService(Services.SendAgentMessage, "EndSession", "the command transport"))
            Services.SendAgentMessage(context, QStringLiteral("SERVER_AG"), context.Application->ServerAddress,
                                      {context.SessionKey, QStringLiteral("UserLoggedOut"), QStringLiteral("synch"),
                                       context.UserName, LocalIP});
        // The session token ends with the logout.
        if (Services.ForgetLogin)
            Services.ForgetLogin(context);
    } catch (...) {
        LogCurrentException();
    }
}

void TDAppl::TerminateSession(TZThread& context)
{
    if (!IsGuiMode())
        return;
    if (HasService(Services.RunScript, "Terminate", "the script engine")) {
        try {
            Services.RunScript(QStringLiteral("call ShutDown()"), context, nullptr);
        } catch (...) {  // the session still ends
            LogCurrentException();
        }
    }
    EndSession();
    ShutDown(context);
    Terminate();
}

void TDAppl::CloseAllPages()
{
    if (!MainForm)
        return;
    MainForm->SetPagersVisible(false);
    try {
        for (;;) {
            if (MainForm->MainPagerPageCount() == 0) {
                MainForm->RightPagerClosePage();
                break;
            }
            MainForm->FreeFirstMainPage();
        }
    } catch (...) {  // stops at the first page that cannot be closed
    }
    MainForm->SetPagersVisible(true);
}

// Frees the running agents (their variables written) and the session's own agents.
void TDAppl::FreeSessionAgents(TZServer& application)
{
    if (HasService(Services.FreeAgents, "ShutDown", "the agents"))
        Services.FreeAgents(application);
}

void TDAppl::ShutDown(TZThread& context)
{
    if (HasService(Services.FreeHtmlPopup, "ShutDown", "the HTML pop-up"))
        Services.FreeHtmlPopup(*this);
    CloseAllPages();
    try {
        TZServer& application = *context.Application;
        FreeSessionAgents(application);
        if (!application.HostedHere)
            RunSessionEvent(context, SessionEvent::End);  // its start did not pass the pool either
        else if (HasService(Services.ReleaseSessionContext, "ShutDown", "the session pool"))
            Services.ReleaseSessionContext(context);
        if (HasService(Services.CloseSchemaTables, "ShutDown", "the schema tables"))
            Services.CloseSchemaTables(application);
        if (HasService(Services.FreeDesignTools, "ShutDown", "the designer"))
            Services.FreeDesignTools(*this);
        if (HasService(Services.FreeRemoteService, "ShutDown", "the remote service"))
            Services.FreeRemoteService(*this);
        if (HasService(Services.FreeScriptCache, "ShutDown", "the script procedure cache"))
            Services.FreeScriptCache(*this);
        if (HasService(Services.FreeTranslations, "ShutDown", "the translations"))
            Services.FreeTranslations(context);
        if (HasService(Services.FreeParameters, "ShutDown", "the application parameters"))
            Services.FreeParameters(application);
        application.Parameters.Set(nullptr);
        if (HasService(Services.FreeLookupCache, "ShutDown", "the lookup-table cache"))
            Services.FreeLookupCache(*this);
        // The fonts go back to their defaults; the settings stay for the process.
        Settings.FieldFont = Settings.ButtonFont = Settings.ReportFont = Settings.PropertyFont = ApplFont{};
        if (MainForm) {
            std::unique_ptr<MainFormPort> window = std::move(MainForm);
            m_closingMainForm = true;
            const auto closed = qScopeGuard([this] { m_closingMainForm = false; });
            window->Close();
            // The window's close handler is what runs this when the user closes it:
            // freeing it now would pull it out from under its own close.
            if (QThread::currentThread()->loopLevel() > 0)
                m_closedMainForm = std::move(window);
        }
    } catch (...) {
        LogCurrentException();
    }
}

}  // namespace zentra
