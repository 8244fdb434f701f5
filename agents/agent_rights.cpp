/*
 * Decides what the user behind a network request may do with agents and processes, and limits the
 * script runs such a request starts. The checks look up the owner and position in OV_PROCESS and
 * answer with a bool, or with a refusal text that is empty when the request may go on.
 * RequestRunRights works by scope: it sets its limits when constructed and lifts them when
 * destroyed, and a list kept per thread tells nested scopes that a session is already covered.
 */
#include "agents/agent_rights.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "comm/request_refusal_log.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "storage/query/service_queries.h"

#include <QList>

namespace zentra {

namespace {

// The sessions of this thread that carry the statement rules of a run: an activation
// started inside another on the same session must not take them away when it ends.
thread_local QList<TZThread*> t_coveredSessions;

// A blank name matches nobody, so a process without an owner is not granted to a user whose name
// is blank too. " Anna" and "anna" count as the same user.
bool sameUser(const QString& a, const QString& b)
{
    return !a.trimmed().isEmpty() && a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool HoldsPosition(TZThread& session, const QString& user, const QString& position)
{
    // The list binds in the order of the placeholders, user to :U and position to :P.
    // MayActOnProcess and MayUseAgent call this inside their try blocks, so a standard exception
    // from the query ends there as a refusal.
    return QueryValue(&session,
                      QStringLiteral("SELECT COUNT(*) FROM OV_USER, OV_ORGAN, OV_POS WHERE (OV_USER.OV_USER = "
                                     "OV_ORGAN.KUSER) AND (OV_ORGAN.OV_POS = OV_POS.OV_POS) AND (OV_USER.UNAME = :U) "
                                     "AND (OV_POS.POS_D = :P)"),
                      {user, position})
               .toLongLong()
           > 0;
}

bool MayActOnProcess(const TSessionIdentity* identity, const QString& process, TZThread& session)
{
    if (!identity || identity->isAdmin)
        return true;
    try {
        // Text that is no number becomes 0 here, so "abc" asks for process 0.
        const QList<ServiceRow> rows =
            QueryRows(&session, QStringLiteral("SELECT USER_OWNER, ROLE_OWNER FROM OV_PROCESS WHERE (OV_PROCESS = :P)"),
                      {QString::number(process.trimmed().toLongLong())});
        // An unknown process is refused outright, while MayUseAgent goes on to the agent's own
        // record of who started it.
        if (rows.isEmpty())
            return false;
        const QString position = rows.first().value(QStringLiteral("ROLE_OWNER")).trimmed();
        // The test for an empty position keeps a process without one from being matched against a
        // position with an empty name.
        return sameUser(rows.first().value(QStringLiteral("USER_OWNER")), identity->userName)
               || (!position.isEmpty() && HoldsPosition(session, identity->userName, position));
    } catch (const std::exception& e) {  // what cannot be read grants nothing
        LogTrace(QStringLiteral("The process %1 could not be read: %2").arg(process.left(40), ExceptionMessage(e)));
        return false;
    }
}

bool MayUseAgent(const TSessionIdentity* identity, TAgent& agent, TZThread* session)
{
    if (!identity || identity->isAdmin)
        return true;
    // Stands after the administrator test, so administrators still reach the fixed agents.
    if (session && session->Application && IsFixedAgent(*session->Application, &agent))
        return false;  // the server's own agents serve users through their actions only
    const QString process = agent.GetVar(QStringLiteral("__ov_process"), 0).trimmed();
    if (session && !process.isEmpty() && process != u"0") {
        try {
            const QList<ServiceRow> rows = QueryRows(
                session, QStringLiteral("SELECT USER_OWNER, ROLE_OWNER FROM OV_PROCESS WHERE (OV_PROCESS = :P)"),
                {QString::number(process.toLongLong())});
            // Once the process row is found it decides alone: a user who started the agent but
            // neither owns the process nor holds its position is refused.
            if (!rows.isEmpty()) {
                const QString position = rows.first().value(QStringLiteral("ROLE_OWNER")).trimmed();
                return sameUser(rows.first().value(QStringLiteral("USER_OWNER")), identity->userName)
                       || (!position.isEmpty() && HoldsPosition(*session, identity->userName, position));
            }
        } catch (const std::exception& e) {  // what cannot be read grants nothing
            LogTrace(
                QStringLiteral("The process of %1 could not be read: %2").arg(agent.FullName(), ExceptionMessage(e)));
            return false;
        }
    }
    // Reached without a session, without a process ("" or "0"), or when the process has no row.
    return sameUser(agent.GetVar(QStringLiteral("__activation_user"), 0), identity->userName);
}

QString AgentUseRefusal(const TSessionIdentity* identity, TAgent& agent, TZThread* session, const QString& action)
{
    if (MayUseAgent(identity, agent, session))
        return {};
    // The identity can be read without a null test, as MayUseAgent lets a null one pass.
    LimitedRequestTrace(QStringLiteral("ERROR : %1 of %2 refused to %3")
                            .arg(ShownRequestText(action), agent.FullName(), identity->userName));
    return QStringLiteral("\"%1\" of the agent %2 is for its owner, a holder of its position or an administrator")
        .arg(action, agent.FullName());
}

QString UpdateInfoRefusal(const TAgent& agent, const TZThread* session)
{
    if (CurrentRequestPeer().isEmpty())
        return {};
    const TSessionIdentity* identity = CurrentRequestIdentity();
    // With a peer set, a missing identity is refused here, unlike in MayUseAgent, so a
    // ServerOwnCall scope does not open this way.
    if (!identity || !(identity->isAdmin || identity->isDeveloper))
        return QStringLiteral("Only developers and administrators write agent variables from another computer");
    const TZServer* application = session ? session->Application : nullptr;
    // An agent with an id is a running instance, and this holds for administrators too.
    if ((application && IsFixedAgent(*application, &agent)) || !agent.Id.isEmpty())
        return QStringLiteral("The variables of %1 change through its own actions only: only a prototype's are "
                              "written from another computer")
            .arg(agent.FullName());
    return {};
}

RequestRunRights::RequestRunRights(TZThread& session)
{
    if (CurrentRequestPeer().isEmpty())
        return;
    // Every scope inside a request confines its run, nested or not; only the statement rules are
    // left to the outermost scope on a session.
    m_confined.emplace();
    if (t_coveredSessions.contains(&session))
        return;
    // A call the server makes for itself inside a request has no identity: its runs keep
    // the rules of a user without rights.
    static const TSessionIdentity noRights;
    const TSessionIdentity* identity = CurrentRequestIdentity();
    m_rules.emplace(session, identity ? *identity : noRights, StatementOrigin::Run);
    m_covered = &session;
    t_coveredSessions.append(&session);
}

RequestRunRights::~RequestRunRights()
{
    // Only the scope that installed the rules has m_covered set, so a nested one leaves the entry
    // alone. The list belongs to the thread, so a scope must end on the thread that began it.
    if (m_covered)
        t_coveredSessions.removeOne(m_covered);
}

}  // namespace zentra
