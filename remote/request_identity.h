#pragma once
// Who a request from another instance runs for and where it came from. The remote service
// sets both around each received command; everything the command starts on this thread
// (actions, statements, activations) reads them to decide what the request may do.

#include <QString>

namespace zentra {

// The user a request from another instance runs for, taken from its session token.
struct TSessionIdentity {
    QString token;
    QString application;
    QString userName;   // UNAME
    QString loginName;  // NUNAME
    bool isAdmin = false;
    bool isDeveloper = false;
    QString userKey = {};  // OV_USER
};

// The identity of the request this thread executes and the network address it came
// from: set by the remote service around each received command (a login has an address
// but no identity yet); neither for the hosting instance's own calls.
const TSessionIdentity* CurrentRequestIdentity();
QString CurrentRequestPeer();
class RequestIdentityScope {
public:
    explicit RequestIdentityScope(const TSessionIdentity* identity, const QString& peerAddress = {});
    ~RequestIdentityScope();
    RequestIdentityScope(const RequestIdentityScope&) = delete;
    RequestIdentityScope& operator=(const RequestIdentityScope&) = delete;

private:
    const TSessionIdentity* m_previous;
    QString m_previousPeer;
};

}  // namespace zentra
