/*
 * Keeps the running request's identity and peer address per thread; scopes nest, each putting back
 * what it replaced.
 */
#include "remote/request_identity.h"

namespace zentra {

namespace {

thread_local const TSessionIdentity* t_identity = nullptr;
thread_local QString t_peer;

}  // namespace

const TSessionIdentity* CurrentRequestIdentity()
{
    return t_identity;
}

QString CurrentRequestPeer()
{
    return t_peer;
}

RequestIdentityScope::RequestIdentityScope(const TSessionIdentity* identity, const QString& peerAddress)
    : m_previous(t_identity), m_previousPeer(t_peer)
{
    // Only the pointer is kept, so the identity must outlive the scope.
    t_identity = identity;
    t_peer = peerAddress;
}

RequestIdentityScope::~RequestIdentityScope()
{
    t_identity = m_previous;
    t_peer = m_previousPeer;
}

}  // namespace zentra
