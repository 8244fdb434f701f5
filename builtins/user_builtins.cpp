// The script built-ins of the session's user and station: who the user is (GetUserName,
// GetUserId, IsAdmin, IsDeveloper), the computer's name, ChangeUserPwd and
// ChangeTerminalUser.

#include "builtins/call_session.h"
#include "core/appl.h"
#include "core/appl_users.h"
#include "core/station.h"
#include "core/user_rights.h"
#include "core/zthread.h"
#include "script/engine.h"

#include <QSysInfo>

namespace zentra {

void RegisterUserBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& commands = engine.commands();
    commands.add(QStringLiteral("ChangeUserPwd"), Takes(), [](CommandCall& call) { ChangeUserPwd(CallSession(call)); });
    auto& functions = engine.functions();
    functions.add(QStringLiteral("GetUserName"), Takes().Returns(Text),
                  [](FunctionCall& call) { call.result = CallSession(call).UserName; });
    functions.add(QStringLiteral("GetUserId"), Takes().Returns(Text),
                  [](FunctionCall& call) { call.result = CallSession(call).UserKey; });
    functions.add(QStringLiteral("IsAdmin"), Takes().Returns(Flag), [](FunctionCall& call) {
        call.result = CallSession(call).State<UserRights>().Administrator ? QStringLiteral("1") : QStringLiteral("0");
    });
    functions.add(QStringLiteral("IsDeveloper"), Takes().Returns(Flag), [](FunctionCall& call) {
        call.result = CallSession(call).State<UserRights>().Developer ? QStringLiteral("1") : QStringLiteral("0");
    });
    functions.add(QStringLiteral("GetComputerName"), Takes().Returns(Text),
                  [](FunctionCall& call) { call.result = QSysInfo::machineHostName(); });
    commands.add(QStringLiteral("ChangeTerminalUser"), Takes(Text, Text).Optional({Text}), [](CommandCall& call) {
        if (TDAppl* appl = TDAppl::Instance())
            ChangeTerminalUser(*appl, CallSession(call), call.args.at(0), call.args.at(1), call.args.at(2));
    });
}

}  // namespace zentra
