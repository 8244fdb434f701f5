#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

class TDAppl;
class TSessionPool;
struct AgentServices;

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
AgentServicesPtr RegisterAgentServices(TDAppl& appl, TSessionPool* sessions);

// The session start-up and login of a client, with the main context taken into `sessions`.
void RegisterStartUpSession(TDAppl& appl, TSessionPool& sessions);

// The composition root: everything above, what the start routine registers with the
// application object before it chooses the role. The returned object must go before
// `appl` and `sessions` do.
AgentServicesPtr RegisterAllServices(TDAppl& appl, TSessionPool& sessions);

// Empty when every required service of the application object is registered; else the
// start's error, naming each one missing.
QString MissingServicesMessage(const TDAppl& appl);

}  // namespace zentra
