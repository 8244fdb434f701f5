#pragma once
// Activations of agents: one run of an agent's action code in the procedure of its
// activation slot, with the whole run inside one session transaction. A run that
// suspends leaves its state in a run-state file under AGENTS (named by the agent's step
// counter); a wake-up reads that file back and goes on with the branch its event names.
//
// An activation that fails (its code raises, runs more statements than its budget or
// past its time, or its run state cannot be read whole) is undone: the transaction is
// rolled back, the run-state files it replaced are put back, its variables are restored,
// and the agent is marked failed ("__failed" "1", the reason in "__failed_reason", a log
// line). Whoever started it goes on serving.
//
// An activation a request from another computer starts runs with that request's rights
// (agent_rights.h): the network statement rules on its session, and its file, registry,
// shell and process built-ins confined to the application's folders.

#include "comm/command_reply.h"

#include <QString>
#include <QStringList>

namespace zentra {

class TAgent;
class TProcedure;
class TZThread;

// agent_run: the first activation of instance NAME.ID (created by AgentCreate), in mode
// "WAIT" or "NOWAIT", with `parameters` as "__params" 1 to n. With a calling procedure
// whose branch must wait for the instance ("WAIT" and the instance did not end), that
// branch is put to waiting. Raises the failure's reason after undoing the activation.
void AgentRun(TProcedure* caller, const QString& instance, const QString& mode, const QStringList& parameters,
              TZThread& session);

// The action "agent_rerun": parameter 0 names the event ("userstependded",
// "expertcall", "timerwakeup", "agentended", "messagearrived"). The finishing of a step
// and the activation it wakes are one transaction: a failing activation leaves the step
// open, and the reply carries "error" with the reason.
CommandReply ContinueExecution(TAgent& agent, const QString& caller, const QStringList& parameters, TZThread& session);

// The action "branch_cancel": cancels the step (parameter 1, user in 4) and lets its
// branch end without running its remaining lines.
void CancelBranch(TAgent& agent, const QStringList& parameters, TZThread& session);

// The file of the state instance `agent` saved at `step` ("<name>.<id>.<step>.pr" in the
// application's AGENTS folder); empty for an agent that keeps a single state under its own
// name (a planner, a debugged run) or has no instance id.
QString NumberedRunStatePath(TAgent& agent, TZThread& session, qint64 step);

// The action "GetAllVars": every variable of the agent's store, element by element.
CommandReply GetAllVars(TAgent& agent, const QStringList& parameters);

// The user-defined agents' actions served by the run loop, and the server agent's
// "start_agent" and "start_childagent".
void RegisterAgentActivation();
void UnregisterAgentActivation();

}  // namespace zentra
