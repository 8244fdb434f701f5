#pragma once
// The expert's agent from its generated source: registered with the server as a
// prototype of kind "Expert" the first time (the server lets administrators only), then
// given the source, its agent-info declarations and, when new, its maker as the user it
// belongs to, as "update_info" (which the server takes from developers and
// administrators). Asking the expert ("AskExpert") then runs the new code.

#include <QString>

namespace zentra {

class ScriptEngine;
class TZThread;

// Empty when the agent has the source; else why not.
QString CreateExpertAgent(TZThread& session, ScriptEngine& engine, const QString& code, const QString& source);

}  // namespace zentra
