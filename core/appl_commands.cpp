/*
 * Keeps the registered command services for each application object, with a flag for the started
 * remote service, and routes calls to them. g_lock guards both the map and the flag. The services
 * run outside the lock, through a shared pointer that keeps an entry alive even if it is forgotten
 * or replaced during the call.
 */
#include "core/appl_commands.h"

#include "core/appl.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"

#include <map>
#include <mutex>

namespace zentra {

namespace {

struct CommandSide {
    ApplCommandServices services;
    bool remoteServiceStarted = false;
};

std::mutex g_lock;
// Callers hold g_lock for as long as they use the returned reference.
std::map<const TDAppl*, std::shared_ptr<CommandSide>>& registry()
{
    static std::map<const TDAppl*, std::shared_ptr<CommandSide>> sides;
    return sides;
}

std::shared_ptr<CommandSide> sideOf(const TDAppl& appl)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const auto it = registry().find(&appl);
    return it == registry().end() ? nullptr : it->second;
}

}  // namespace

void RegisterApplCommandServices(TDAppl& appl, ApplCommandServices services)
{
    auto side = std::make_shared<CommandSide>();
    side->services = std::move(services);
    std::lock_guard<std::mutex> guard(g_lock);
    // Registering again replaces the whole entry, so remoteServiceStarted is false again.
    registry()[&appl] = std::move(side);
}

void ForgetApplCommandServices(TDAppl& appl)
{
    std::lock_guard<std::mutex> guard(g_lock);
    registry().erase(&appl);
}

CommandReply ExecuteServerCommand(TDAppl& appl, TCommand& command, bool replyWanted, TZThread& context)
{
    // Null is also the answer for an absent service or an exception, so a caller can't tell these
    // cases apart.
    if (appl.Maintenance.load())
        return nullptr;
    const std::shared_ptr<CommandSide> side = sideOf(appl);
    // An entry may exist with this function empty; calling an empty std::function would throw.
    if (!side || !side->services.ExecuteServerCommand) {
        appl.WriteTrace(QStringLiteral("ExecuteServerCommand: the agents are not available"));
        return nullptr;
    }
    try {
        return side->services.ExecuteServerCommand(command, replyWanted, context);
    } catch (const std::exception& e) {
        appl.LogException(e);
    } catch (...) {
        appl.LogCurrentException();
    }
    return nullptr;
}

void StartRemoteService(TDAppl& appl, TZThread& context)
{
    const std::shared_ptr<CommandSide> side = sideOf(appl);
    {
        // Test and set share one lock, so of two simultaneous callers only one goes on. The flag
        // stays set when the start below fails, and later calls return at once.
        std::lock_guard<std::mutex> guard(g_lock);
        if (!side || side->remoteServiceStarted)
            return;
        side->remoteServiceStarted = true;
    }
    appl.MainContext = &context;
    if (!side->services.StartRemoteService) {
        appl.WriteTrace(QStringLiteral("StartRemoteService: the remote service is not available"));
        return;
    }
    try {
        side->services.StartRemoteService(context);
    } catch (const std::exception& e) {
        const QString text = ExceptionMessage(e);
        appl.LogException(e);
        if (appl.Services.ShowUserMessage)
            appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
    }
}

bool RemoteServiceStarted(TDAppl& appl)
{
    const std::shared_ptr<CommandSide> side = sideOf(appl);
    std::lock_guard<std::mutex> guard(g_lock);
    return side && side->remoteServiceStarted;
}

void AddRunningAgent(TAgent* agent, TZThread& context)
{
    if (agent && context.Application)
        context.Application->RunningAgents.append(agent);
}

void RemoveRunningAgent(TAgent* agent, TZThread& context)
{
    // Removes one occurrence; an agent that isn't listed changes nothing.
    if (context.Application)
        context.Application->RunningAgents.removeOne(agent);
}

}  // namespace zentra
