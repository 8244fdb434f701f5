/*
 * Connects script and menu commands to the administrators' windows and to the database upgrade
 * work. Commands are registered on the script engine as lambdas that take their session from the
 * call and check it before they open a window. Two of them open the database manager with a fresh
 * set of callbacks from SessionUpgradeServices, so schema reads, upgrades, uploads and nested
 * script commands run on the same session as the manager. A refused role shows a message and
 * returns normally, while a missing application session or screen raises a script error.
 */
#include "admin/admin_commands.h"

#include "admin/admin_ports.h"
#include "admin/communication_check.h"
#include "admin/database_manager.h"
#include "admin/docs/documentor_window.h"
#include "admin/file_transfer_window.h"
#include "admin/installation_wizard.h"
#include "admin/master_data_import.h"
#include "admin/packages/package_commands.h"
#include "admin/packages/project_export.h"
#include "admin/packages/update_windows.h"
#include "admin/schema_requests.h"
#include "builtins/office/workbook_import.h"
#include "builtins/system/ini_files.h"
#include "core/command_text.h"
#include "core/config/application_folders.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "devtools/dictionary_tools.h"
#include "office/office_error.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "services/file_transfer.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

#include <QApplication>

namespace zentra {

// Each callback just forwards to one function or script command and does nothing until it is
// called. Those that use the session or the engine hold references to them, so both must outlive
// the returned struct and its copies.
UpgradeServices SessionUpgradeServices(TZThread& session, ScriptEngine& engine)
{
    UpgradeServices s;
    s.readSchema = [&session](const QString& scope) { return ReadDatabaseSchema(scope, session); };
    s.upgradeDatabase = [&session](const QString& scope, const QString& table) {
        return UpgradeDatabase(scope, table, session);
    };
    // The agent work goes through the engine as command text, not as a direct C++ call, so the
    // commands of these names must be registered by the time the callback runs.
    s.exportAgentCode = [&session, &engine](const QString& agent, const QString& file) {
        engine.RunCommandText(CallCommandText(QStringLiteral("ExportAgentCode"), {agent, file}), nullptr, &session);
    };
    s.replaceAgentPrototype = [&session, &engine](const QString& agent, const QString& file) {
        engine.RunCommandText(CallCommandText(QStringLiteral("ReplaceAgentPrototype"), {agent, file}), nullptr,
                              &session);
    };
    s.sendFileToServer = [&session](const QString& path, const QString& name) {
        SendFileToServer(session, QStringLiteral("Resource"), path, name);
    };
    s.importResourceFiles = [&session, &engine] {
        engine.RunCommandText(CallCommandText(QStringLiteral("ImportResFiles"), {}), nullptr, &session);
    };
    s.createAdminUser = [&session] { CreateAdminUser(session); };
    // The port is looked up at each call, not when the struct is built. With no AdminPorts, or
    // with its OfflineSetUpLogin left unset, the answer is false, so a tool or test without ports
    // counts as an ordinary login.
    s.offlineSetUp = [] {
        const AdminPorts* ports = ProcessPort<AdminPorts>();
        return ports && ports->OfflineSetUpLogin && ports->OfflineSetUpLogin();
    };
    s.confirm = [](const QString& text) { return UserAtScreen().Confirm(text); };
    s.runCommand = [&session, &engine](const QString& text) { engine.RunCommandText(text, nullptr, &session); };
    return s;
}

// Acts on an empty user table and otherwise returns before anything is written, so a second call
// after a successful first one changes nothing. The count comes back as text and is compared with
// "0" after trimming. A failing query is logged and ends the work without an error for the caller.
void CreateFirstAdministrator(TZThread& session)
{
    try {
        if (QueryValue(&session, QStringLiteral("SELECT COUNT(*) FROM OV_USER")).trimmed() != u"0")
            return;
    } catch (const std::exception& error) {
        LogTrace(QStringLiteral("No first administrator: ") + ExceptionMessage(error));
        return;  // the upgrade that should have made the table has said why it did not
    }
    const QString password = RandomPassword();
    // The argument list is evaluated before the statement runs: CreateAdminUser makes the row
    // first and its result becomes :K, the key of the row to update. The table receives the hash,
    // while the plain text stays in the local variable for the message below.
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_USER SET UPASSWORD = :P WHERE (OV_USER = :K)"),
                     {HashPassword(password), CreateAdminUser(session)});
    // An exception from the insert or the update leaves before this point, so no password is
    // announced for a user that was not stored. The log line leaves the password out.
    LogNotice(QStringLiteral("The first administrator \"admin\" was made"));
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                               QStringLiteral("The administrator of this project is \"admin\" with the password "
                                              "\"%1\" (shown only now): log in with it and change it.")
                                   .arg(password));
}

// The package, update, project export and documentor commands come from their own registration
// functions; the commands defined here take everything from the CommandCall, so they keep no
// reference to this function's engine.
void RegisterAdminCommands(ScriptEngine& engine)
{
    RegisterPackageCommands(engine);
    RegisterUpdateCommands(engine);
    RegisterProjectExportCommands(engine);
    RegisterDocumentorCommands(engine);
    // A sheet for a table of the application (named, or the sheet's own name) goes into
    // it here; any other sheet is master data, uploaded for the server to import.
    engine.commands().add(QStringLiteral("ImportDataFromXLS"), [](CommandCall& call) {
        TZThread* session = call.session;
        if (!session)
            throw EScriptError(QStringLiteral("ImportDataFromXLS: no session to import into"));
        // The arguments are path, sheet and table, in that order. A missing one becomes an empty
        // string, so a call with two arguments leaves the table to be decided from the sheet's
        // name.
        const QString sheet = call.count > 1 ? call.args.at(1) : QString();
        const QString table = call.count > 2 ? call.args.at(2) : QString();
        // The path from the script is resolved here, before the two branches part, so the upload
        // and the local import both work on the checked path. Passing the raw argument to either
        // would skip that check.
        const QString path = ConfinedScriptPath(call.count > 0 ? call.args.at(0) : QString(),
                                                ApplicationFolders(session), QStringLiteral("ImportDataFromXLS"));
        const TRdb* schema = session->Application ? session->Application->Schema.get() : nullptr;
        // A named table leads to the direct import even when the schema does not know it. Without
        // a table, the sheet's own name must be found in the application's schema; a session with
        // no application or no schema finds nothing, and the sheet is uploaded as master data.
        if (table.isEmpty() && !(schema && schema->FindTable(sheet))) {
            BusyCursorScope busy;
            try {
                UploadMasterDataSheet(*session, path, sheet);
            } catch (const std::exception& error) {
                throw EScriptError(QStringLiteral("ImportDataFromXLS: ") + ExceptionMessage(error));
            }
            return;
        }
        office::Workbook book;
        // Errors of the workbook reader are turned into script errors that carry the command's
        // name. The import that follows is outside the try block, so its exceptions reach the
        // caller unchanged.
        try {
            book = office::ReadXlsx(path);
        } catch (const office::EOfficeError& error) {
            throw EScriptError(QStringLiteral("ImportDataFromXLS: ") + error.message());
        }
        const SheetImport done = ImportWorkbookSheet(book, sheet, table, *session);
        call.engine.host().WriteTrace(
            QStringLiteral("ImportDataFromXLS: %1 rows added, %2 rows updated").arg(done.inserted).arg(done.updated));
    });
    engine.commands().add(QStringLiteral("OpenCheckCommunications"), [](CommandCall& call) {
        if (!MayDevelop(call.session)) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("You must have the \"Developer\" role!"));
            return;
        }
        // Widgets need a QApplication. In a process that runs on a plain QCoreApplication the cast
        // gives null, and the command raises an error instead of constructing a window there.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(QStringLiteral("OpenCheckCommunications opens a window, which needs the screen"));
        CheckCommunicationsWindow window(*call.session);
        window.exec();
    });
    engine.commands().add(QStringLiteral("OpenFileTransfer"), [](CommandCall& call) {
        if (!call.session || !call.session->Application)
            throw EScriptError(QStringLiteral("OpenFileTransfer needs the session of an application"));
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(QStringLiteral("OpenFileTransfer opens a window, which needs the screen"));
        OpenFileTransfer(*call.session);
    });
    engine.commands().add(QStringLiteral("OpenDatabaseManager"), [](CommandCall& call) {
        if (!MayDevelop(call.session)) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("You must have the \"Developer\" role!"));
            return;
        }
        if (!call.session->Application)
            throw EScriptError(QStringLiteral("OpenDatabaseManager needs the session of an application"));
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(QStringLiteral("OpenDatabaseManager opens a window, which needs the screen"));
        QStringList arguments;
        // Argument 0 is the option, so the list starts at 1 and stops at 9: with a count of 12,
        // arguments 1 to 9 are passed on and 10 and 11 are dropped.
        for (int i = 1; i < call.count && i < 10; ++i)
            arguments << call.args.at(i);
        OpenDatabaseManager(*call.session, SessionUpgradeServices(*call.session, call.engine),
                            call.count > 0 ? call.args.at(0) : QString(), arguments);
    });
}

// The command keeps references to the engine and the process context for as long as it stays
// registered, so both must live at least as long as the command can be called.
void RegisterInstallationSettingsCommand(ScriptEngine& engine, ProcessContext& process)
{
    engine.commands().add(QStringLiteral("SetInstallationParameters"), [&process, &engine](CommandCall& call) {
        // The settings are the installation's configuration: developers and administrators only.
        if (!MayDevelop(call.session)) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("You must have the \"Developer\" role!"));
            return;
        }
        if (!call.session->Application)
            throw EScriptError(QStringLiteral("SetInstallationParameters needs the session of an application"));
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(QStringLiteral("SetInstallationParameters opens a window, which needs the screen"));
        TZThread& session = *call.session;
        // The server's page where this program serves the application, the client's elsewhere.
        InstallationWizard wizard(process, session,
                                  session.Application->Local ? QStringLiteral("SETUP_SERVER")
                                                             : QStringLiteral("SETUP_CLIENT"));
        // The wizard gets the database manager as a callback, which builds new upgrade services at
        // each use. It holds the session by reference, which holds good here because the wizard is
        // a local object and ends with this call.
        wizard.OpenDatabaseManager = [&session, &engine](const QString& option) {
            OpenDatabaseManager(session, SessionUpgradeServices(session, engine), option, {}, true);
        };
        wizard.exec();
    });
}

}  // namespace zentra
