#pragma once
// What the remote wiring needs of the application object above it, handed in when the
// wiring is made (application/appl_commands.h fills it for the program and the tests). The
// application object runs the commands its idle poll collects and starts the remote
// service once, with its main session: both through what the wiring installs here.

#include "comm/command_reply.h"

#include <functional>

namespace zentra {

class TCommand;
class TZThread;

// Runs one received command by its kind; the reply or none. May raise.
using ReceivedCommandExecutor = std::function<CommandReply(TCommand& command, bool replyWanted, TZThread& context)>;

struct RemotePorts {
    // Makes the wiring's executor and its start of the service the application object's.
    std::function<void(ReceivedCommandExecutor execute, std::function<void(TZThread& context)> start)> Install;
    // Takes them back: the wiring ends.
    std::function<void()> Forget;
    // The host answered that the session of `context` has ended (logged out, lapsed, the
    // host restarted): the user is told and offered to log in again. True when a new
    // session is there, so the request is sent once more; none: the answer stands.
    std::function<bool(TZThread& context)> RenewSession;
};

}  // namespace zentra
