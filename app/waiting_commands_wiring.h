#pragma once
// The planning, device and tool-window commands whose windows this version of the
// program does not have yet. Each is still a command scripts can call: it says which
// window it opens and which part of the program it waits for, where the engine's own
// placeholder names only the family. Registered before the parts' built-ins, so the part
// that builds a window takes its command over by registering it.

#include <QString>

#include <vector>

namespace zentra {

class ScriptEngine;

struct WaitingCommand {
    QString name;
    QString window;    // what the command opens or does
    QString waitsFor;  // the part of the program that will provide it
};

// The commands of the group, each with its window and the part it waits for.
const std::vector<WaitingCommand>& WaitingCommands();

void RegisterWaitingCommands(ScriptEngine& engine);

// "OpenTopoDraw opens the topology diagram; it waits for the scheduling diagrams, which
// this version of the program does not have yet"
QString WaitingMessage(const WaitingCommand& command);

}  // namespace zentra
