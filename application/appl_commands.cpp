/*
 * Passes commands and the start of the remote service on to functions that other layers register,
 * held in one side object per application object. Callers copy the shared pointer to that side
 * under the global lock and use it after the lock is released, so a slow command does not hold up
 * registering or forgetting. The side's own lock covers just the started flag, and no function
 * here holds both locks at once.
 */
#include "application/appl_commands.h"

#include "application/session_renewal.h"

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"

#include <mutex>

namespace zentra {

// The command side of one application object. It is replaced whole when the services are
// registered again, so a command still running keeps the side it started with.
class ApplCommandSide {
public:
    ApplCommandServices services;
    std::mutex lock;
    bool remoteServiceStarted = false;
};

namespace {

// Reads and swaps of the object's side pointer.
std::mutex g_sideLock;

std::shared_ptr<ApplCommandSide> sideOf(const TDAppl& appl)
{
    std::lock_guard<std::mutex> guard(g_sideLock);
    return appl.CommandSide;
}

}  // namespace

void RegisterApplCommandServices(TDAppl& appl, ApplCommandServices services)
{
    auto side = std::make_shared<ApplCommandSide>();
    side->services = std::move(services);
    std::lock_guard<std::mutex> guard(g_sideLock);
    appl.CommandSide = std::move(side);
}

void ForgetApplCommandServices(TDAppl& appl)
{
    std::lock_guard<std::mutex> guard(g_sideLock);
    appl.CommandSide.reset();
}

CommandReply ExecuteServerCommand(TDAppl& appl, TCommand& command, bool replyWanted, TZThread& context)
{
    // Tested once on entry: a command already past this line runs on when the flag is set later.
    if (appl.Maintenance.load())
        return nullptr;
    const std::shared_ptr<ApplCommandSide> side = sideOf(appl);
    if (!side || !side->services.ExecuteServerCommand) {
        appl.WriteTrace(QStringLiteral("ExecuteServerCommand: the agents are not available"));
        return nullptr;
    }
    // Both handlers end in the empty reply, so the caller cannot tell a failure from a command
    // without an answer; the log can.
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
    const std::shared_ptr<ApplCommandSide> side = sideOf(appl);
    if (!side)
        return;
    {
        std::lock_guard<std::mutex> guard(side->lock);
        if (side->remoteServiceStarted)
            return;
        // Set under the lock and before the start is tried: of two threads calling together one
        // goes on, and a failed start is not repeated on this side.
        side->remoteServiceStarted = true;
    }
    // Comes before the service is looked for, so the object gets its main context even where no
    // remote service is registered.
    appl.MainContext = &context;
    if (!side->services.StartRemoteService) {
        appl.WriteTrace(QStringLiteral("StartRemoteService: the remote service is not available"));
        return;
    }
    try {
        side->services.StartRemoteService(context);
    } catch (const std::exception& e) {
        // An application hosted here without its service would have its clients (this
        // one too) talk to whatever program holds the port.
        ReportServiceNotStarted(appl, context, e, QStringLiteral("DovaRuzirServerPort"));
    }
}

void ReportServiceNotStarted(TDAppl& appl, TZThread& context, const std::exception& error, const QString& portSetting)
{
    QString text = ExceptionMessage(error);
    appl.LogException(error);
    const bool hosting = context.Application && context.Application->HostedHere;
    // One arg call fills the three places in a single pass, so a "%3" inside the error text is not
    // taken for a place.
    if (hosting)
        text = QStringLiteral("%1 cannot be hosted here: %2. Another program may hold the port; give the "
                              "installation a free one (%3) or end that program.")
                   .arg(context.Application->Name, text, portSetting);
    if (hosting)
        appl.ReportStartError(text);
    if (appl.Services.ShowUserMessage)
        appl.Services.ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), text);
    // The flag goes up before Terminate, so it is already set while the run winds down.
    if (hosting && appl.ClientRole) {
        appl.State<FailedStart>().ended = true;
        appl.Terminate();
    }
}

RemotePorts RemotePortsOf(TDAppl& appl)
{
    RemotePorts ports;
    // The ports hold a reference to the object, so they must not be called once it is gone.
    ports.Install = [&appl](ReceivedCommandExecutor execute, std::function<void(TZThread&)> start) {
        RegisterApplCommandServices(appl, {std::move(execute), std::move(start)});
    };
    ports.Forget = [&appl] { ForgetApplCommandServices(appl); };
    ports.RenewSession = [&appl](TZThread& context) { return RenewSession(appl, context); };
    return ports;
}

bool RemoteServiceStarted(TDAppl& appl)
{
    const std::shared_ptr<ApplCommandSide> side = sideOf(appl);
    if (!side)
        return false;
    std::lock_guard<std::mutex> guard(side->lock);
    return side->remoteServiceStarted;
}

}  // namespace zentra
