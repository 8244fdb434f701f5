/*
 * Registers a placeholder for every listed command, each carrying a message built from its entry.
 */
#include "app/waiting_commands_wiring.h"

#include "script/engine.h"
#include "script/pending_builtin.h"

namespace zentra {

const std::vector<WaitingCommand>& WaitingCommands()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<WaitingCommand> commands = {};
    return commands;
}

QString WaitingMessage(const WaitingCommand& command)
{
    return QStringLiteral("%1 opens %2; it waits for %3, which this version of the program does not have yet")
        .arg(command.name, command.window, command.waitsFor);
}

void RegisterWaitingCommands(ScriptEngine& engine)
{
    // The message text is composed here, at registration, not when a script calls the command.
    for (const WaitingCommand& command : WaitingCommands())
        engine.commands().add(command.name, PendingCommand{WaitingMessage(command)});
}

}  // namespace zentra
