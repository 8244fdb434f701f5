#include "app/admin_wiring.h"

#include "admin/admin_commands.h"
#include "admin/admin_ports.h"
#include "admin/database_manager.h"
#include "admin/docs/documentor_window.h"
#include "admin/installation_wizard.h"
#include "admin/master_data_import.h"
#include "admin/packages/update_windows.h"
#include "admin/project_folders.h"
#include "admin/project_manager.h"
#include "admin/schema_requests.h"
#include "admin/system_forms/system_forms.h"
#include "application/appl.h"
#include "builtins/system/os_builtins.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "documents/record_lock_clearing.h"
#include "mail/mail_actions.h"
#include "mail/stored_mail_ini.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/window_placement.h"
#include "services/service_ports.h"

#include <QDir>
#include <QFileInfo>

namespace zentra {

namespace {

// What the administrators' tools reach of the application object.
AdminPorts& fillAdminPorts(TDAppl& appl)
{
    AdminPorts& ports = appl.State<AdminPorts>();
    ports.AddApplication = [&appl](const QString& name) { return appl.AddServer(name); };
    ports.TakeServerRole = [&appl] { appl.ServerRole = true; };
    ports.ReportStartError = [&appl](const QString& text) { appl.ReportStartError(text); };
    ports.Terminate = [&appl] { appl.Terminate(); };
    ports.ProgramVersion = [&appl] { return appl.ApplVersion; };
    ports.OfflineSetUpLogin = [&appl] { return appl.Login.OfflineMode; };
    ports.CopyFileFromServer = [&appl](TZThread& session, const QString& name, const QString& target) {
        if (appl.HasService(appl.Services.CopyFileFromServer, "ReadDatabaseSchema", "the file transfer"))
            appl.Services.CopyFileFromServer(session, name, target);
    };
    return ports;
}

}  // namespace

void RegisterAdministration(TDAppl& appl, ScriptEngine& engine)
{
    AdminPorts& ports = fillAdminPorts(appl);
    RegisterSchemaRequests();
    RegisterRecordLockClearing();
    RegisterAdminCommands(engine);
    RegisterInstallationSettingsCommand(engine, appl);
    // F1 in the designer: the page of the application's generated help.
    appl.Services.ShowHelpKeyword = [&appl](const QString&, const QString& keyword) {
        if (appl.MainContext && appl.MainContext->Application)
            ShowHelpKeyword(*appl.MainContext, keyword);
    };
    // The offer of a newer program after a login (modal; the new program replaces this one).
    appl.Services.ShowUpdateForm = [&appl](const QString& version, bool forced, const QString& clientUrl,
                                           const QString& clientPath, const QString&) {
        if (appl.MainContext)
            ShowUpdateWindow(*appl.MainContext, version, forced, clientUrl, clientPath);
    };
    // An uploaded "Import_<sheet>" file of the server's file transfer.
    appl.State<ServicePorts>().ImportMasterDataSheet = [](TZThread& session, const QString& path,
                                                          const QString& sheet) {
        return ImportMasterDataFile(path, sheet, session);
    };
    // An uploaded outgoing-mail file of the server's file transfer.
    appl.State<ServicePorts>().SendUploadedMail = SendUploadedMail;
    appl.State<ServicePorts>().StoredMailIni = StoredMailIni;
    // "__SERVER": the project manager over the projects beside the first one's folder (or
    // the current folder), opening and serving them in this process.
    appl.Services.ShowProjectManager = [&engine, &ports](TDAppl& hosting) {
        const TZServer* first = hosting.ServerCount() > 0 ? hosting.Server(0) : nullptr;
        const QString base =
            first && !first->InstalledFolder.isEmpty() ? ParentDir(first->InstalledFolder) : QDir::currentPath();
        const auto contextOf = [](TZServer& project) -> TZThread& {
            if (!project.ServerContext) {
                project.ServerContext = std::make_unique<TZThread>();
                project.ServerContext->Application = &project;
            }
            return *project.ServerContext;
        };
        ProjectManagerActions actions;
        actions.openProject = [&hosting, contextOf](TZServer& project) {
            hosting.ClientRole = true;
            hosting.MainContext = &contextOf(project);
            hosting.OpenApplicationForms(true);
        };
        actions.startServer = [&hosting, contextOf](TZServer& project) {
            hosting.MainContext = &contextOf(project);
            hosting.StartUpSession(*hosting.MainContext);
        };
        actions.openSettings = [&hosting, &engine, contextOf](TZServer& project, const QString& role) {
            TZThread& session = contextOf(project);
            InstallationWizard wizard(hosting, session, role);
            wizard.OpenDatabaseManager = [&](const QString& option) {
                OpenDatabaseManager(session, SessionUpgradeServices(session, engine), option, {}, true);
            };
            wizard.exec();
        };
        auto* window = new ProjectManagerWindow(hosting, ports, base, std::move(actions));
        window->setAttribute(Qt::WA_DeleteOnClose);
        ShowToolWindow(window);
    };
    // At start-up of an application hosted here: the upgrade the project's refresh flags
    // announce, asked first unless the project or its database is new. A new one's runs
    // at its first start, before the login; its database then has no user yet, and gets
    // its first administrator, whose password the person at the screen reads once (as does
    // a database made with its tables, which needs no upgrade). A database that has users
    // gets none.
    appl.Services.CheckProjectUpgrade = [&engine](TZThread& session, bool firstStart) {
        const TZServer* application = session.Application;
        if (!application || application->ResourceFolder.isEmpty())
            return;
        const QString name = application->RegistryKeyName.isEmpty() ? application->Name : application->RegistryKeyName;
        const UpgradeCheck check = CheckRefreshFlags(ResolvePath(application->ResourceFolder), name);
        if (firstStart) {
            // A project whose database was made with the platform's tables has no upgrade
            // due, and no user until its first administrator is made here.
            if (check.due == DueUpgrade::None)
                CreateFirstAdministrator(session);
            if (check.due == DueUpgrade::None || check.ask)
                return;
        } else {
            // The platform's own forms the application lacks (installed before they existed).
            try {
                const QStringList written = InstallSystemForms(ResolvePath(application->ResourceFolder));
                if (!written.isEmpty())
                    LogNotice(QStringLiteral("System forms written: %1").arg(written.join(QStringLiteral(", "))));
            } catch (const Exception& error) {
                LogError(error);
            }
            if (check.due == DueUpgrade::None)
                return;
        }
        const bool local = check.due == DueUpgrade::Local;
        if (check.ask
            && !UserAtScreen().Confirm(local ? QStringLiteral("Upgrade Local Database in this Project?")
                                             : QStringLiteral("Upgrade System Database in this Project?")))
            return;
        OpenDatabaseManager(session, SessionUpgradeServices(session, engine), QStringLiteral("SERVER_UPGRADE"),
                            {local ? QStringLiteral("LOC_UPGRADE") : QStringLiteral("SYS_UPGRADE")});
        if (firstStart)
            CreateFirstAdministrator(session);
    };
    appl.Services.RunInstallationWizard = [&engine, &ports](TDAppl& installing, const QString& role) {
        RunInstallation(installing, ports, role, [&engine](TZThread& session, const QString& option) {
            OpenDatabaseManager(session, SessionUpgradeServices(session, engine), option, {}, true);
        });
    };
}

}  // namespace zentra
