// The session start-up of the main session context: configuration, remote service,
// database, start-up services and agents, then the user identified (login dialog,
// dialog-free login or the server role's own login), logged in, and the ERP company and
// year chosen. Each step writes its numbered progress trace while the debug log is on.

#include "application/appl.h"

#include "application/appl_commands.h"
#include "core/config/application_start_up.h"
#include "core/config/erp_switches.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/appl_users.h"
#include "core/users/user_interaction.h"
#include "platform/db/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

#include <memory>

namespace zentra {

namespace {

const QString kYes = QStringLiteral("YES");

}  // namespace

void TDAppl::StartUpSession(TZThread& context)
{
    StartUpApplication(context);
    // A start that could not go on has said why; nobody logs in.
    if (Terminated()) {
        Login.Result = 0;
        return;
    }
    TZServer& application = *context.Application;

    // The offline mode is off unless the installation switches it on.
    const QString key = application.RegistryKeyName;
    Login.OfflineModeName.clear();
    if (ReadRegistryConfig(key, QStringLiteral("OFFLINE_MODE"), false, nullptr).compare(kYes, Qt::CaseInsensitive)
        == 0) {
        Login.OfflineModeName = ReadRegistryConfig(key, QStringLiteral("OFFLINE_MODE_NAME"), false, nullptr);
        if (Login.OfflineModeName.isEmpty())
            Login.OfflineModeName = QStringLiteral("~");
    }

    // A hosted application whose database did not open cannot log anybody in.
    const bool databaseOpen = !application.HostedHere || (context.Connection && context.Connection->isConnected());
    // A new project's database gets its tables and its first administrator before the
    // login looks for users in it.
    if (application.HostedHere && databaseOpen
        && HasService(Services.CheckProjectUpgrade, "StartUpSession", "the project upgrade check"))
        Services.CheckProjectUpgrade(context, true);
    Login.Result = databaseOpen ? 1 : 0;
    Login.SelectionDone = true;

    bool login = false;
    if (ServerRole) {
        context.LoginName = QStringLiteral("admin");
        context.Password.clear();
        login = true;
    } else if (ClientRole && context.DialogFreeLogin != kYes) {
        if (databaseOpen && ShowLoginDialog() == mrOk) {
            login = true;
        } else {
            Login.Result = 0;
            Login.SelectionDone = false;
        }
    } else if (ClientRole) {
        context.LoginName = context.DialogFreeLoginName.isEmpty() ? GetWindowsUserName() : context.DialogFreeLoginName;
        context.Password.clear();
        login = true;
    }
    login = login && databaseOpen;
    context.SessionKey = context.LoginName + u';' + LocalIP;

    if (!Login.OfflineModeName.isEmpty() && context.LoginName == Login.OfflineModeName
        && context.Password == Login.OfflineModeName) {
        Login.OfflineMode = true;
        Login.Result = 1;
        Login.SelectionDone = true;
        application.State<ErpSwitches>().UseErpCompanyWindow = false;
    }

    if (login)
        LoginUser(ClientRole, context);
    if (Login.Result == 0) {
        const QString text = QStringLiteral("Wrong User Name or Password !");
        ReportStartError(QStringLiteral("\"%1\": %2").arg(application.Name, text));
        MessageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        if (ClientRole)
            Terminate();
    }
    if (!login || Login.Result != 1)
        return;
    // A client's schema asked for before the login got nothing from its server, which serves
    // files only to a logged-in session: it is fetched again now.
    if (!application.HostedHere)
        FetchSchemaFile(context);

    // ERP options: "TRUE" sets an option, anything else leaves the registry's value.
    ErpSwitches& erp = application.State<ErpSwitches>();
    auto isTrue = [&](const char* code) { return GetAppParam(&application, QString::fromLatin1(code)) == u"TRUE"; };
    if (isTrue("OV_GUSELOCALERP"))
        erp.UseLocalERP = true;
    if (isTrue("OV_GUSEVUDOVUD"))
        erp.UseVudovud = true;
    if (isTrue("OV_GUSEGENLOG"))
        erp.UseGenLog = 1;
    if (isTrue("OV_GUSEGENACC"))
        erp.UseGeneralAccounting = 1;
    if (isTrue("OV_GUSERUDAZUVA"))
        erp.UseErpCompanyWindow = true;

    if (erp.UseLocalERP) {
        if (erp.UseErpCompanyWindow) {
            // The form completes the choice through SelectWorkDB; a form closed without a
            // completed choice leaves the flag clear.
            Login.SelectionDone = false;
            if (HasService(Services.RunScript, "StartUpSession", "the script engine")) {
                try {
                    Services.RunScript(QStringLiteral("call OpenFormModal(\"ptAppend\",\"ETXRPER.FM;CP=Επιλογή "
                                                      "Χρήσης\",\"WORK.PARAMV\",1)"),
                                       context, nullptr);
                } catch (...) {
                    LogCurrentException();
                }
            }
            if (!Login.SelectionDone) {
                const QString text = QStringLiteral("Δεν έγινε εισαγωγή Εταιρίας και Χρήσης !");
                ReportStartError(text);
                if (HasService(Services.ShowUserMessage, "StartUpSession", "the user message"))
                    Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
                if (ClientRole)
                    Terminate();
                return;
            }
        } else {
            SelectWorkDB(context);
        }
    }
    if (erp.UseVudovud)
        SelectVudoVudYear(context);
}

void TDAppl::StartUpApplication(TZThread& context)
{
    WriteTrace(QStringLiteral("StartUpApplication 1"));
    TZServer& application = *context.Application;
    std::atomic<bool>& starting = application.State<ApplicationStartUp>().running;
    starting = true;
    const std::shared_ptr<void> started(nullptr, [&starting](void*) { starting = false; });
    procGetConfiguration(context);
    StartRemoteService(*this, context);
    if (Terminated())
        return;
    StartUpDatabase(context);
    StartUpActiveDirectory(context);
    StartUpSMSSenderIds(context);
    StartUpServerAgents(context);
    FetchSchemaFile(context);
    if (HasService(Services.StartFixedAgent, "StartUpApplication", "the agents")) {
        Services.StartFixedAgent(application, {1, QStringLiteral("TERMINAL_AG"), context.UserName, false});
        Services.StartFixedAgent(application, {5, QStringLiteral("OV_SCHEDULER"), QString(), false});
    }
    WriteTrace(QStringLiteral("StartUpApplication 2"));
}

void TDAppl::StartUpDatabase(TZThread& context)
{
    WriteTrace(QStringLiteral("StartUpDatabase 1"));
    if (context.Connection)
        return;
    TZServer& application = *context.Application;
    BusyCursorScope busy;
    if (application.HostedHere) {
        WriteTrace(QStringLiteral("LOGIN :") + (MainContext ? MainContext->LoginName : QString()));
        if (HasService(Services.AcquireSessionContext, "StartUpDatabase", "the session pool"))
            Services.AcquireSessionContext(application.Name, QStringLiteral("exe"), &context);
        if (!context.Connection || !context.Connection->isConnected())
            Login.Result = 0;
    } else {
        // A client's main session works through the server and never passes the pool,
        // which starts every other session: its subsystems hear of its start here.
        RunSessionEvent(context, SessionEvent::Start);
    }
    WriteTrace(QStringLiteral("StartUpDatabase 2"));
}

int TDAppl::ShowLoginDialog()
{
    if (!MainContext)
        return mrCancel;
    return UserAtScreen().Login(*MainContext) ? mrOk : mrCancel;
}

void TDAppl::ShowUpdateOffer(const QString& version, const QString& forced, const QString& clientUrl,
                             const QString& clientPath, const QString& serverUrl)
{
    if (HasService(Services.ShowUpdateForm, "ShowUpdateOffer", "the application updater"))
        Services.ShowUpdateForm(version, forced == u"1", clientUrl, clientPath, serverUrl);
}

}  // namespace zentra
