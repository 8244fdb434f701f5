// The script built-ins of the session's user and station: who the user is (GetUserName,
// GetUserId, IsAdmin, IsDeveloper), the computer's name, ReloadParameters, ChangeUserPwd
// and ChangeTerminalUser.

#include "builtins/appl_script_host.h"
#include "core/appl_users.h"
#include "core/station.h"
#include "core/user_rights.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/zquery_services.h"

#include <QSysInfo>

namespace zentra {

// Pairs each name and argument pattern with a lambda that captures nothing: the session is taken
// from the call when it runs, so the same registration serves different sessions. Commands act and
// give nothing back; functions leave their answer in call.result.
void RegisterUserBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& commands = engine.commands();
    commands.add(QStringLiteral("ChangeUserPwd"), Takes(), [](CommandCall& call) { ChangeUserPwd(CallSession(call)); });
    auto& functions = engine.functions();
    functions.add(QStringLiteral("GetUserName"), Takes().Returns(Text),
                  [](FunctionCall& call) { call.result = CallSession(call).UserName; });
    // The id is the session's UserKey, handed over as text, apart from the UserName that
    // GetUserName returns.
    functions.add(QStringLiteral("GetUserId"), Takes().Returns(Text),
                  [](FunctionCall& call) { call.result = CallSession(call).UserKey; });
    // Rights are read from the session's state at each call, so a script sees a change of them at
    // its next question. The flag travels as the text "1" or "0".
    functions.add(QStringLiteral("IsAdmin"), Takes().Returns(Flag), [](FunctionCall& call) {
        call.result = CallSession(call).State<UserRights>().Administrator ? QStringLiteral("1") : QStringLiteral("0");
    });
    functions.add(QStringLiteral("IsDeveloper"), Takes().Returns(Flag), [](FunctionCall& call) {
        call.result = CallSession(call).State<UserRights>().Developer ? QStringLiteral("1") : QStringLiteral("0");
    });
    functions.add(QStringLiteral("GetComputerName"), Takes().Returns(Text),
                  [](FunctionCall& call) { call.result = QSysInfo::machineHostName(); });
    // The parameters read again with the user's overrides: a reader elsewhere keeps the list
    // it holds until it asks again.
    commands.add(QStringLiteral("ReloadParameters"), Takes(), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        // The parameters belong to the application, so a session without one has to stop before
        // the pointer is used.
        if (!session.Application)
            throw EScriptError(QStringLiteral("ReloadParameters needs a session of an application"));
        TZQueryRowSource rows(&session);
        // Reload reports failure as a text and success as an empty one; the text becomes a script
        // error behind the command's name. The overrides are chosen by LoginName, not UserName.
        if (const QString why = session.Application->Parameters.Reload(rows, session.LoginName); !why.isEmpty())
            throw EScriptError(QStringLiteral("ReloadParameters: %1").arg(why));
    });
    commands.add(QStringLiteral("ChangeTerminalUser"), Takes(Text, Text).Optional({Text}), [](CommandCall& call) {
        // With an engine that has no application host the command ends quietly, where
        // ReloadParameters raises an error for its absent application.
        if (TApplScriptHost* host = ApplScriptHost(call.engine))
            ChangeTerminalUser(host->Appl(), CallSession(call), call.args.at(0), call.args.at(1), call.args.at(2));
    });
}

}  // namespace zentra
