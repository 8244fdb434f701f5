#pragma once
// The coordinator in the running program: the script command OpenCoordDraw(mode, agent).
// "setup" opens an agent prototype's action code for editing through the diagram, and
// "Save" stores it on the server the way the agent editor does (the server takes code
// from developers and administrators, and of a developer's own agents only); "running"
// shows the code of a running instance ("NAME.id") with the holders of its reached steps.

class QString;

namespace zentra {
class ScriptEngine;
class TZThread;
}  // namespace zentra

namespace coordinator {

class CoordinatorWindow;

void RegisterCoordinatorCommands(zentra::ScriptEngine& engine);

// Opens the window as OpenCoordDraw does; none when the session may not or the agent
// cannot be read (the user is told why).
CoordinatorWindow* OpenCoordinator(zentra::ScriptEngine& engine, zentra::TZThread& session, const QString& mode,
                                   const QString& agentName);

}  // namespace coordinator
