#pragma once
// Agent messages: the "agent_execute" command that carries one action to an agent, how it
// is addressed and sent, the replies without a message number, and pop-ups to a caller.

#include "comm/command.h"
#include "comm/command_reply.h"

#include <QString>
#include <QStringList>

namespace zentra {

class TAgent;
class TZThread;

// "NAME.ID": the text before the first "." and the text after it (empty without ".").
QString GetAgentNamePart(const QString& fullName);
QString GetAgentIdPart(const QString& fullName);

// The "agent_execute" command: message number, "agent_execute", name, id, caller, action
// and `parameterCount` parameters (missing ones empty): all 1001 unless the caller appends
// its own.
TCommand BuildAgentExecuteCommand(const QString& fullName, const QString& action, const QStringList& parameters,
                                  const QString& caller, int parameterCount = kActionParameterCount);

// A command without the message number, and one more string of it.
TCommand NewReplyCommand();
void AddReplyString(TCommand& command, const QString& text);

// SendAgentMessage: builds the command and hands it to the transport. The host is chosen
// here, whatever `host` says: a terminal agent's user's computer, the session user's
// computer for the scheduler agent, else the application's server. Returns the reply, or
// none (no reply wanted, queued, or the send failed).
CommandReply SendAgentMessage(const QString& fullName, const QString& action, const QStringList& parameters,
                              const QString& host, const QString& caller, bool replyWanted, bool queued,
                              TZThread& session);

// The texts of an agent's reply after its message number; none without a reply.
QStringList AgentReplyTexts(const CommandReply& reply);
// An action sent to the server agent of the session's application with the session's own
// key as its caller, a reply wanted: the reply's texts after its message number, none when
// no reply came (where SendServerAgentAction of client-mode queries raises).
QStringList ServerAgentReplyTexts(TZThread& session, const QString& action, const QStringList& parameters);

// ForwardAgentMessage: the same, with the source command's parameters 2 on as the
// action's parameters (copied as byte runs, so a file's bytes pass unchanged); the
// scheduler agent's messages go to the application's server. The source is taken by
// value: a caller that moves a large one in (a file to send) has it freed before the send.
CommandReply ForwardAgentMessage(const QString& fullName, const QString& action, TCommand source, const QString& host,
                                 const QString& caller, bool replyWanted, bool queued, TZThread& session);

// TAgent.SendUpdateInfo: the agent's changed elements to the server's copy of the agent,
// with a reply wanted (dropped). The marks stay as they are.
void SendUpdateInfo(TAgent& agent, TZThread& session);
// TAgent.FetchAllVars: the variables of the server's copy of agent `fullName` loaded into
// `agent` through `session` (its key is the caller); false, and shown to the user, when
// the server does not answer or refuses.
bool FetchAllVars(TAgent& agent, const QString& fullName, TZThread& session);

// The computer a user last logged in from (OV_USER.HOST), by user name or by login name;
// empty unless exactly one row answers. Read through the server on a client; a query
// that fails raises.
QString GetUserHost(const QString& userName, const QString& loginName, TZThread& session);

// Shows a text to the user named by a caller identity ("login;host"): here when the host
// is this computer, else through the server agent's "show_popup_to_user".
void SendPopupMessage(const QString& caller, const QString& text, TZThread* session);

}  // namespace zentra
