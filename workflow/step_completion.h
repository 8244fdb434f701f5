#pragma once
// How the steps of a process end: finished by their user, closed by the agent's code or
// by the end of its process, canceled with the process, or undone by a step-back of the
// agent's last activation. S1 of a step is the agent's step counter when the step was
// made, S2 the counter when it was finished; together with the run-state files numbered
// by the same counter they let a step-back undo exactly one activation.

#include "comm/command_reply.h"

#include <QString>

namespace zentra {

class TAgent;
class TCommand;
class TZThread;

// Finishes an open step; true when it was finished. A step with open child steps (or a
// missing step) is refused: with a reply, "error" and "There are (<n>) Child Activities
// Open. You cannot continue!" are appended. Opens no transaction; database failures
// are raised.
bool BpmFinishStep(TZThread& session, const QString& step, const QString& s2, const QString& user, TCommand* reply);

// The statement "end_action" and the action "agent_end": the agent's open WAIT steps
// and its process are finished, in one transaction. Nothing for a planner agent.
void AgentSuccessfullEnd(TAgent& agent, TZThread* session);

// The actions "finish_step", "agent_cancel", "agent_end", "agent_step_back" and
// "branch_cancel" from the network are refused but for the process's owner and
// administrators.

// The action "agent_cancel": every open step and the process canceled, one transaction.
void CancelProcedure(TAgent& agent, const QString& user, TZThread& session);

// The action "agent_step_back": deletes the steps (and the records their jobs made) of
// the agent's last activation, reopens the steps whose finishing started it, and steps
// the counter back, so the next wake-up reads the state saved before it. All or nothing:
// one transaction. A job's record is deleted only from a table a user's form may save.
void StepBack(TAgent& agent, TZThread& session);

// The table a job row names as the dictionary spells it, when a user's form may save it
// (remote/system_tables.h): a data table of the dictionary (any plain name without one) or
// a platform table of the allow list, never the process tables or the audit table; empty
// otherwise.
QString StepBackTable(TZThread& session, const QString& named);

// The statement bpm_closeactivities: the agent's open steps of that description canceled.
void CloseActivities(TAgent& agent, const QString& description, TZThread& session);

// The statement bpm_deleteactivity: the step deleted, its ancestors counted down.
void DeleteActivity(TZThread& session, const QString& step, const QString& parent);

// What "Set Status" of the planner's step list records on the step: the outcome of its
// call (PRIORITY, a whole number) and the reminder (STEP_INFO). A client that does not
// host the application sends it as the action "step_status" [step, outcome, reminder],
// which only the step's assignee, the process's owner or an administrator may send: the
// step table is written by no statement of a user's.
void SetStepStatus(TZThread& session, const QString& step, int outcome, const QString& reminder);

// The actions above and "step_status", and the agent's own end ("end_action") subscribed to finish its
// process as "agent_end" does.
void RegisterStepCompletionActions();
void UnregisterStepCompletionActions();

}  // namespace zentra
