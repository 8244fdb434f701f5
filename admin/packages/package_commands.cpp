/*
 * Connects the package builder to the script engine: it registers the command that opens the
 * window and supplies the functions its jobs call. The command checks the user's rights, the
 * application and the screen, in that order, before it creates anything. The services it passes on
 * bind the session and engine, so the jobs can run script commands, message an agent and change
 * the schema or action map without knowing either.
 */
#include "admin/packages/package_commands.h"

#include "admin/packages/package_builder_window.h"
#include "admin/schema_requests.h"
#include "agents/agent_messages.h"
#include "core/command_text.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "devtools/action_catalogue.h"
#include "platform/ui/window_placement.h"
#include "script/engine.h"
#include "script/script_error.h"

#include <QApplication>

namespace zentra {

// The lambdas hold the session and the engine by reference and are stored in the window, so both
// must outlive it and not just the command that opened it.
PackageServices SessionPackageServices(TZThread& session, ScriptEngine& engine)
{
    PackageServices s;
    s.exportAgentCode = [&session, &engine](const QString& agent, const QString& file) {
        engine.RunCommandText(CallCommandText(QStringLiteral("ExportAgentCode"), {agent, file}), nullptr, &session);
    };
    s.replaceAgentPrototype = [&session, &engine](const QString& agent, const QString& file) {
        engine.RunCommandText(CallCommandText(QStringLiteral("ReplaceAgentPrototype"), {agent, file}), nullptr,
                              &session);
    };
    // Unlike export and replacement, which run as script commands, deletion is sent as a message
    // to the agent SERVER_AG under this session's key.
    s.deleteAgentPrototype = [&session](const QString& agent) {
        SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("delete_agent_prototype"), {agent}, QString(),
                         session.SessionKey, true, false, session);
    };
    s.readSchema = [&session](const QString& scope) { return ReadDatabaseSchema(scope, session); };
    s.upgradeDatabase = [&session](const QString& scope, const QString& table) {
        return UpgradeDatabase(scope, table, session);
    };
    s.publishAction = [&session](const QString& description, const QString& command) {
        return PublishToActionMap(session, description, command);
    };
    s.deleteAction = [&session](const QString& description) { return DeleteFromActionMap(session, description); };
    s.prepareToolbars = [&session, &engine] {
        engine.RunCommandText(QStringLiteral("call PrepareToolbars()"), nullptr, &session);
    };
    s.showMessage = [](const QString& text) { UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text); };
    return s;
}

void RegisterPackageCommands(ScriptEngine& engine)
{
    engine.commands().add(QStringLiteral("OpenPackageBuilder"), [](CommandCall& call) {
        // Packages install code, tables and menus: developers and administrators only.
        if (!MayDevelop(call.session)) {
            // A missing right is told to the user and ends the command normally, whereas the
            // unsuitable surroundings below raise a script error.
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("You must have the \"Developer\" role!"));
            return;
        }
        if (!call.session->Application)
            throw EScriptError(QStringLiteral("OpenPackageBuilder needs the session of an application"));
        // The cast gives null for a plain QCoreApplication or for none at all; creating a widget
        // then would abort the process.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(QStringLiteral("OpenPackageBuilder opens a window, which needs the screen"));
        // A second call leaves the open window as it is, and its arguments are ignored.
        if (PackageBuilderWindow::Open())
            return;
        // Only a trimmed "1" sets a flag: " 1 " does, while "true", "01" or a missing argument
        // doesn't.
        const auto flag = [&call](int i) { return call.count > i && call.args.at(i).trimmed() == u"1"; };
        // Arguments are the node text, the import flag and the delete flag, all optional; without
        // them an empty build window opens. It has no parent and frees itself when closed.
        auto* window = new PackageBuilderWindow(*call.session, ReadPackageSettings(*call.session),
                                                SessionPackageServices(*call.session, call.engine),
                                                call.count > 0 ? call.args.at(0) : QString(), flag(1), flag(2));
        ShowToolWindow(window);
    });
}

}  // namespace zentra
