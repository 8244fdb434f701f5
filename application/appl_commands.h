#pragma once
// The command side of the application object: executing received commands (on the remote
// service's threads, sent in process, from the idle poll) and the start of the remote
// service. Commands, agents and the remote service live in layers below the application;
// they register their work here at start-up. It keeps what is the application object's own:
// nothing runs while the maintenance flag is set, the remote service starts once and with
// the main session context, and a failure is logged and turns into no reply. Every path
// of a command passes here once.

#include "comm/command_reply.h"
#include "remote/remote_ports.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace zentra {

class TAgent;
class TCommand;
class TDAppl;
class TZServer;
class TZThread;

struct ApplCommandServices {
    // Runs one received command by its kind ("agent_execute", "update_info",
    // "return_info"); the reply or none. May raise.
    std::function<CommandReply(TCommand& command, bool replyWanted, TZThread& context)> ExecuteServerCommand;
    // Creates the remote-service server and its client pool. May raise.
    std::function<void(TZThread& context)> StartRemoteService;
};

// The implementations of one application object; registering again replaces them and
// lets the remote service start anew.
void RegisterApplCommandServices(TDAppl& appl, ApplCommandServices services);
void ForgetApplCommandServices(TDAppl& appl);

// TDAppl.ExecuteServerCommand: none while the maintenance flag is set or when nothing is
// registered; a failure is logged and gives none.
CommandReply ExecuteServerCommand(TDAppl& appl, TCommand& command, bool replyWanted, TZThread& context);
// TDAppl.StartRemoteService: only the first call acts. It makes `context` the main
// session context and starts the service; a failure is shown to the user as
// "A_USERS_MESSAGE" and what was created stays.
void StartRemoteService(TDAppl& appl, TZThread& context);
bool RemoteServiceStarted(TDAppl& appl);
// A start that cannot host its application (a port held) ends as a failed run, with 1,
// wherever in the start it found out.
struct FailedStart {
    bool ended = false;
};
// A service of the application (the remote service, the web pages) did not start: logged
// and shown to the user; for an application hosted here also reported as the start's
// error, naming the setting of its port (`portSetting`), and a client's start then ends.
void ReportServiceNotStarted(TDAppl& appl, TZThread& context, const std::exception& error, const QString& portSetting);
// The remote wiring's way in: what it installs becomes the object's command services.
RemotePorts RemotePortsOf(TDAppl& appl);

}  // namespace zentra
