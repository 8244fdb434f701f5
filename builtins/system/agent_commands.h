#pragma once
// The script commands that reach the server agent and the user sessions: ExecuteServer and
// ExecuteServerAsynch (any action, with the session's user, this computer's address, the
// mode and up to 14 values), the experts and planners (agent_startexpert, bpm_startfsm,
// agent_executeexpert, agent_runscheduler and its three other names), agent_free,
// SendPopupMessage, InviteUsers, BroadcastUsers, TerminateUsers and DeleteActiveAgent
// (each after the user's yes), SupportUser and Terminate. They send through the ports
// handed to the registration (the program body's agent request) on the calling session, so
// the server takes the user from the session's token.

#include <QString>
#include <QStringList>

namespace zentra {

class ScriptEngine;
struct BuiltinPorts;

// The parameters ExecuteServer, ExecuteServerAsynch and ExecuteServerFun send: the user,
// this computer's address and the mode, then the values, which the server's actions read
// as their request's elements from 0.
QStringList ExecuteServerParameters(const QString& user, const QStringList& values);

// The ports stay referenced by the commands: they live as long as the engine.
void RegisterAgentCommands(ScriptEngine& engine, const BuiltinPorts& ports);

}  // namespace zentra
