#pragma once

#include "builtins/appl_script_host.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

class TDAppl;
class TSessionPool;
struct AgentServices;

// The application's script host with its forms: a form owns the queries of its code's
// "start_sql" blocks, its code is where the calls of its scripts look first, and the form
// that opened it comes next. A headless runner derives from it to say where it reports.
class FormsScriptHost : public TApplScriptHost {
public:
    using TApplScriptHost::TApplScriptHost;
    ControlRef QueryOwner(ControlRef form) const override;
    TProcedure* FormProcedures(ControlRef form) const override;
    ControlRef ParentForm(ControlRef form) const override;
};

// The start routine: creates the application object, registers the services of the
// layers above core with it, and lets it choose the role from the command-line arguments
// (without the program name). Returns the process's exit code once the role's message
// loop has ended, at once when there is nothing to do; kMissingServicesExitCode at once
// when a required service of the application object is not registered.
int StartApplication(const QStringList& arguments);
inline constexpr int kMissingServicesExitCode = 3;

// The services this program provides to the application object (the message loop, the
// application file, the desktop's open action, the main window).
void RegisterApplicationServices(TDAppl& appl);

// The agents and the command side of the application object: the engine that holds the
// agents' variables, the remote service, the executor of received commands and the
// sends of agent messages. Received requests run on contexts of `sessions`, when given.
// The returned object must live as long as the application object and the pool.
struct AgentServicesDeleter {
    void operator()(AgentServices* services) const;
};
using AgentServicesPtr = std::unique_ptr<AgentServices, AgentServicesDeleter>;
// The engine's host is `host` when given, else a FormsScriptHost of its own.
AgentServicesPtr RegisterAgentServices(TDAppl& appl, TSessionPool* sessions,
                                       std::unique_ptr<FormsScriptHost> host = nullptr);

// The session start-up and login of a client, with the main context taken into `sessions`.
void RegisterStartUpSession(TDAppl& appl, TSessionPool& sessions);

// The composition root: everything above, what the start routine registers with the
// application object before it chooses the role; a headless runner gives the script host
// (see RegisterAgentServices). The returned object must go before `appl` and `sessions` do.
AgentServicesPtr RegisterAllServices(TDAppl& appl, TSessionPool& sessions,
                                     std::unique_ptr<FormsScriptHost> host = nullptr);

// Empty when every required service of the application object is registered; else the
// start's error, naming each one missing.
QString MissingServicesMessage(const TDAppl& appl);

}  // namespace zentra
