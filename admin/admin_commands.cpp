#include "admin/admin_commands.h"

#include "admin/database_manager.h"
#include "admin/schema_requests.h"
#include "core/command_text.h"
#include "core/user_interaction.h"
#include "core/user_rights.h"
#include "core/zthread.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "services/file_transfer.h"

#include <QApplication>

namespace zentra {

namespace {

bool mayAdminister(const TZThread* session)
{
    if (!session)
        return false;
    const UserRights& rights = session->State<UserRights>();
    return rights.Developer || rights.Administrator;
}

}  // namespace

UpgradeServices SessionUpgradeServices(TZThread& session, ScriptEngine& engine)
{
    UpgradeServices s;
    s.readSchema = [&session](const QString& scope) { return ReadDatabaseSchema(scope, session); };
    s.upgradeDatabase = [&session](const QString& scope, const QString& table) {
        return UpgradeDatabase(scope, table, session);
    };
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
    s.confirm = [](const QString& text) { return UserAtScreen().Confirm(text); };
    return s;
}

void RegisterAdminCommands(ScriptEngine& engine)
{
    engine.commands().add(QStringLiteral("OpenDatabaseManager"), [](CommandCall& call) {
        if (!mayAdminister(call.session)) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("You must have the \"Developer\" role!"));
            return;
        }
        if (!call.session->Application)
            throw EScriptError(QStringLiteral("OpenDatabaseManager needs the session of an application"));
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EScriptError(QStringLiteral("OpenDatabaseManager opens a window, which needs the screen"));
        QStringList arguments;
        for (int i = 1; i < call.count && i < 10; ++i)
            arguments << call.args.at(i);
        OpenDatabaseManager(*call.session, SessionUpgradeServices(*call.session, call.engine),
                            call.count > 0 ? call.args.at(0) : QString(), arguments);
    });
}

}  // namespace zentra
