#pragma once
// SendCommand: how an instance hands a command to the instance that hosts an application.
// The direct path encodes the command as "standard1", delivers it at once (in process when
// this process hosts the application, else through a pooled remote-service client) and,
// when a reply is wanted, decodes the reply into the same command. The queued path is in
// outgoing_queue.h.

#include "comm/comm_log.h"
#include "comm/command.h"
#include "comm/remote_client.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace zentra {

// What the session context says about where its commands go.
struct TSendTarget {
    // The host and the application's port.
    TRemoteEndpoint endpoint;
    // The application the command is for (its name goes into the message header).
    QString applicationName;
    // The session's token, carried beside the command bytes.
    QString sessionToken;
    // FetchTimeout of the application object, in seconds.
    int timeoutSeconds = kDefaultFetchTimeoutSeconds;
    // Set when this process hosts the application: runs the encoded command in process
    // (TApplRemote::ExecuteEncodedCommand) and returns the encoded reply, empty for none.
    std::function<QByteArray(const QByteArray& encoded, bool replyWanted)> executeLocally;
};

// How many times its usual time-out a call may wait.
struct TimeoutFactor {
    int times = 1;
};

// A time-out of its own for the calls this thread sends while the scope lives (a call
// known to take long, such as loading a whole schedule), without raising the application's
// time-out for every other request: a number of seconds, or a factor of whatever the
// time-out would be without the scope (a sender that does not know the application's
// time-out). Scopes nest; the innermost wins, a factor scaling the scope around it.
class CallTimeoutScope {
public:
    explicit CallTimeoutScope(int seconds);
    explicit CallTimeoutScope(TimeoutFactor factor);
    ~CallTimeoutScope();
    CallTimeoutScope(const CallTimeoutScope&) = delete;
    CallTimeoutScope& operator=(const CallTimeoutScope&) = delete;
    // The time-out of the innermost scope of this thread, or `otherwise` outside any.
    static int Current(int otherwise);

private:
    int m_previous;
    int m_previousFactor;
};

// The direct path. Returns true when `command` has been overwritten with the reply; false
// when no reply was wanted, none came, or the send failed. Never raises: a failure
// (connection refused, time-out, malformed reply) is written to the exception log.
bool SendCommand(TROClientPool& pool, const TSendTarget& target, TCommand& command, bool replyWanted,
                 const TCommLog& log = {});

}  // namespace zentra
