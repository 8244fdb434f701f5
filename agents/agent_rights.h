#pragma once
// What a request from another computer may do with agents, and the rights every run it
// starts keeps. An agent is used (asked, woken, read) by the owner of its process, by a
// holder of its process's position, or by an administrator; its variables are written
// from the network by developers and administrators only, and only a prototype's (the
// code and settings the designer keeps). The application's own calls (no request
// identity on the thread) are the server's and pass.

#include "agents/agent_execute.h"
#include "remote/query_services_rules.h"
#include "script/confined_run.h"

#include <QString>

#include <optional>

namespace zentra {

class TAgent;
class TZThread;

// Whether the request's user may use the agent. Without a session only the agent's own
// record of who started it ("__activation_user") is read.
bool MayUseAgent(const TSessionIdentity* identity, TAgent& agent, TZThread* session);
// Whether the request's user may act on the process: its owner, a holder of its position
// (OV_PROCESS.ROLE_OWNER) or an administrator. The application's own calls pass; a process
// that cannot be read grants nothing.
// Whether the user (UNAME) holds the position (its name, POS_D) in the organisation.
bool HoldsPosition(TZThread& session, const QString& user, const QString& position);

bool MayActOnProcess(const TSessionIdentity* identity, const QString& process, TZThread& session);
// Why the request's user may not run the action on the agent (traced); empty when he may.
QString AgentUseRefusal(const TSessionIdentity* identity, TAgent& agent, TZThread* session, const QString& action);

// Why the request from another computer this thread serves may not write the agent's
// variables with "update_info"; empty when it may, and always for the application's own
// calls.
QString UpdateInfoRefusal(const TAgent& agent, const TZThread* session);

// Around one activation (or any script run) a request from another computer starts: the
// network statement rules on its session, with the request's identity, and the
// file, registry, shell and process built-ins confined to the application's folders. For
// the application's own runs it does nothing.
class RequestRunRights {
public:
    explicit RequestRunRights(TZThread& session);
    ~RequestRunRights();
    RequestRunRights(const RequestRunRights&) = delete;
    RequestRunRights& operator=(const RequestRunRights&) = delete;

private:
    TZThread* m_covered = nullptr;  // the session whose statement rules this scope installed
    std::optional<NetworkStatementScope> m_rules;
    std::optional<ConfinedRunScope> m_confined;
};

// A call the server makes for itself while it serves a request (the "create_agent" of a
// new instance, what an ended activation tells its creator): checked as the server's own,
// not against the request's user. The runs it starts stay confined, as the request is
// still what set them going.
class ServerOwnCall {
public:
    ServerOwnCall() : m_scope(nullptr, CurrentRequestPeer()) {}

private:
    RequestIdentityScope m_scope;
};

}  // namespace zentra
