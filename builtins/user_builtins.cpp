// The script built-ins of the session's user and station: ChangeUserPwd and
// ChangeTerminalUser, both on the main session context.

#include "builtins/appl_script_host.h"
#include "core/appl_users.h"
#include "core/station.h"
#include "script/call_session.h"
#include "script/engine.h"

namespace zentra {

void RegisterUserBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& commands = engine.commands();
    commands.add(QStringLiteral("ChangeUserPwd"), Takes(), [](CommandCall& call) { ChangeUserPwd(CallSession(call)); });
    commands.add(QStringLiteral("ChangeTerminalUser"), Takes(Text, Text).Optional({Text}), [](CommandCall& call) {
        if (TApplScriptHost* host = ApplScriptHost(call.engine))
            ChangeTerminalUser(host->Appl(), CallSession(call), call.args.at(0), call.args.at(1), call.args.at(2));
    });
}

}  // namespace zentra
