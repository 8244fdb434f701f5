#pragma once
// What users do to the records of a process from their activity windows: change the
// process's comment, stamp the first view of a step, and withdraw a step. The client
// sends each to the server agent; the server does it in one transaction, for the user of
// the request's session whatever name the request carries, and only where that user has
// the right: the comment for the process's owner, an administrator or a user the process
// has a step for; the first view for the step's assignee; a withdrawal for the process's
// owner or an administrator.

#include <QString>

namespace zentra {

class ScriptAgent;
class TZThread;

// Whether the step is assigned to the user by name, or to a position the user holds.
bool IsStepAssignee(TZThread& session, const QString& step, const QString& user);
// Whether any step of the process is the user's that way; false for no process.
bool HasStepInProcess(TZThread& session, const QString& process, const QString& user);

// The client's side (bpm_clientchangescomments): sends "client_changes_process_comments"
// with the step and process the activity agent serves. Nothing without both.
void SendProcessComment(ScriptAgent& agent, const QString& comment, TZThread& session);

// The client's side of the activity guide showing a step for the first time: sends
// "user_viewed_activity" for the agent's step and marks the agent's FIRST_VIEWED_AT_DATE
// at `element`, so the same agent object never sends it twice.
void NotifyActivityViewed(ScriptAgent& agent, int element, TZThread& session);

// DeleteWorks: sends "delete_step". Mode "1" only reloads the user's task lists.
void SendDeleteStep(const QString& mode, const QString& step, TZThread& session);

// The three server events of the server agent.
void RegisterProcessRecordActions();
void UnregisterProcessRecordActions();

}  // namespace zentra
