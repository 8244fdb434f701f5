#pragma once
// Asking an expert agent from a script: `agent_askexpert(expert, v1 .. v10)` sends
// "AskExpert" to the server agent and waits (in process on the hosting instance), and its
// result is the handle of a local agent that holds the variables the expert's run ended
// with; `agent_getvar(handle, name, element)` reads them without another server call.
//
// Who frees the local agents: the script run that asked. Each answer is kept with the
// run's outermost procedure (an agent's activation, a form's event, a menu command) and
// freed with it, so a script that asks in a loop does not make the process grow, and the
// handle names no agent once the run has ended (a handle kept in a variable across an
// agent's sleep reads as empty after the wake-up). Handles are ids of the engine's
// object registry, of class "TAgent": a number is never taken on trust.

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;
class TAgent;
class TZThread;

// AskServerExpert: the expert's variables loaded into `into`; nothing loaded when the
// reply is empty or failed (the transport reports its own errors). `values` are up to ten.
void AskServerExpert(TZThread& session, const QString& expert, const QStringList& values, TAgent& into);

// The local agent of an answer's handle; none when the handle names no live answer.
TAgent* ExpertAnswerAgent(ScriptEngine& engine, const QString& handle);

void RegisterExpertAnswers(ScriptEngine& engine);

}  // namespace zentra
