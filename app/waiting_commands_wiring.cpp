#include "app/waiting_commands_wiring.h"

#include "script/engine.h"
#include "script/pending_builtin.h"

namespace zentra {

const std::vector<WaitingCommand>& WaitingCommands()
{
    const QString jobs = QStringLiteral("the scheduling job windows");
    static const std::vector<WaitingCommand> commands = {
        {QStringLiteral("OpenJobScheduler"), QStringLiteral("the task scheduling grid"), jobs},
        {QStringLiteral("LoadActivitiesExecutor"), QStringLiteral("a reload of the job scheduler window"), jobs},
        {QStringLiteral("OpenJobTrackingForm"), QStringLiteral("the job time-tracking form"), jobs},
        {QStringLiteral("OpenJobTracking"), QStringLiteral("a working time record of a step"), jobs},
        {QStringLiteral("CloseJobTracking"), QStringLiteral("the close of a working time record"), jobs},
        {QStringLiteral("PictureViewer"), QStringLiteral("the picture viewer"),
         QStringLiteral("the mail layer's windows")},
    };
    return commands;
}

QString WaitingMessage(const WaitingCommand& command)
{
    return QStringLiteral("%1 opens %2; it waits for %3, which this version of the program does not have yet")
        .arg(command.name, command.window, command.waitsFor);
}

void RegisterWaitingCommands(ScriptEngine& engine)
{
    for (const WaitingCommand& command : WaitingCommands())
        engine.commands().add(command.name, PendingCommand{WaitingMessage(command)});
}

}  // namespace zentra
