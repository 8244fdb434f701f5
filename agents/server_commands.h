#pragma once
// What a received command does, by its kind (parameter 2):
// "agent_execute" runs one action of an agent, "update_info" stores a client's changed
// agent variables, "return_info" loads returned variables into a local agent. A
// "return_info" is only ever the answer to a request this process sent: one that arrives
// as a request from another computer is refused.

#include "comm/command_reply.h"

#include <QByteArray>

namespace zentra {

class TCommand;
class TZThread;

// The executor the remote wiring is given. An "agent_execute" that the agent answers with
// nothing is answered "ok" (without a message number); one for an agent that does not
// exist is traced and answered with nothing.
CommandReply ExecuteReceivedCommand(TCommand& command, bool replyWanted, TZThread& context);

}  // namespace zentra
