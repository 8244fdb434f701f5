#pragma once
// How the server tells clients that their job lists changed, and the script built-ins
// that reach the server's agents from scripts and agents.
//
// RefreshUserJobs sends "refresh_jobs_windows" to the terminal agent of one user (only a
// user whose OV_USER.GET_NEW_ACTIV_NOT_FLAG is "1" and whose computer is known), queued
// without a reply; RefreshRoleJobs does the same for every such user of a position, with
// "%s" of the message replaced by each user's name. The server agent's actions
// "refresh_user_jobs" and "refresh_role_jobs" call them, and so do the routines that give,
// finish or cancel jobs. A client that cannot be told is logged: it never undoes the work
// that changed its jobs.
//
// Built-ins: bpm_startagent and bpm_startcoordinator (from an agent: "start_agent" without
// waiting, naming the calling agent; from a script: "start_agent", or "start_childagent"
// under the job step the script runs for, waiting for the reply), agent_getvar (a handle
// or NAME.ID), bpm_untilmessage (registers the agent's wait for a message and ends the
// activation at its line), bpm_send_message and agent_askexpert (expert_answers.h).

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;
class TZThread;

void RefreshUserJobs(TZThread& session, const QString& user, const QString& message = {},
                     const QString& openAtOnce = {}, const QString& noBrowser = {}, const QString& step = {});
void RefreshRoleJobs(TZThread& session, const QString& position, const QString& message = {},
                     const QString& openAtOnce = {}, const QString& noBrowser = {});

void RegisterAgentCalls(ScriptEngine& engine);
void RegisterJobListNotifications();
void UnregisterJobListNotifications();

}  // namespace zentra
