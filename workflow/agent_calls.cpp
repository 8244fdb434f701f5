/*
 * Adds the script built-ins through which agents are started, exchange messages and read or write
 * each other's variables, and the server agent's actions that tell users' clients to refresh their
 * job lists. Starts and sent messages travel as messages to SERVER_AG, while variables are reached
 * directly through a leased agent where the application is hosted here. The refresh functions look
 * up the logins that asked for notifications and queue one client message for each through a
 * shared helper. The built-ins are registered on a script engine, the refresh actions separately
 * through a table that serves both registering and unregistering.
 */
#include "workflow/agent_calls.h"

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "messaging/client_messages.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "script/builtin_signature_up_to.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/query/service_queries.h"
#include "workflow/expert_answers.h"

namespace zentra {

namespace {

// Queues nothing unless GetUserHost finds a host for the user and the login is filled, so callers
// may pass users who are not reachable. The host is only tested; the message itself is addressed
// by login.
void notify(TZThread& session, const QString& user, const QString& login, const QStringList& parameters)
{
    const QString host = GetUserHost(user, QString(), session);
    if (host.isEmpty() || login.isEmpty())
        return;
    QueueForUser(session, login, QStringLiteral("refresh_jobs_windows"), parameters, session.SessionKey);
}

// The ten values of a start: arguments 1 to 10 of the call.
void startAgent(CommandCall& call)
{
    // A null agent means the call comes from a script outside an agent, and that decides between
    // the two forms of start below.
    TAgent* agent = CallingAgent(call.procedure);
    TZThread* session = &CallSession(call);
    const QString prototype = call.args.at(0);
    if (agent) {
        // The receiver reads these by position: prototype, user, starting agent's name and id,
        // mode, then the start values from position 5 on. The second form keeps name and id as
        // empty strings so that the positions stay the same.
        SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("start_agent"),
                         QStringList{prototype, session->UserName, agent->Name, agent->Id, QStringLiteral("NOWAIT")}
                             + call.args.texts(1, 10),
                         QString(), session->SessionKey, false, false, *session);
        return;
    }
    // A script outside an agent waits for the instance's first activation.
    const CommandReply reply =
        SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("start_agent"),
                         QStringList{prototype, session->UserName, QString(), QString(), QStringLiteral("WAIT")}
                             + call.args.texts(1, 10),
                         QString(), session->SessionKey, true, false, *session);
    Q_UNUSED(reply);
}

}  // namespace

// Serves as a side notice to other work: a std::exception from the query or the queueing is logged
// and goes no further, so the caller carries on. The flag is tested in the query, so a user who
// did not ask for notices gives no login and is skipped.
void RefreshUserJobs(TZThread& session, const QString& user, const QString& message, const QString& openAtOnce,
                     const QString& noBrowser, const QString& step)
{
    if (user.isEmpty())
        return;
    try {
        const QString login = QueryValue(
            &session,
            QStringLiteral("SELECT NUNAME FROM OV_USER WHERE (UNAME = :U) AND (GET_NEW_ACTIV_NOT_FLAG = '1')"), {user});
        if (!login.isEmpty())
            notify(session, user, login, {user, message, openAtOnce, noBrowser, step});
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("The job list of %1 was not refreshed: %2").arg(user, ExceptionMessage(e)));
    }
}

// Unlike the notice to a single user, this one carries four parameters, without a step, and fits
// its text to each holder of the position.
void RefreshRoleJobs(TZThread& session, const QString& position, const QString& message, const QString& openAtOnce,
                     const QString& noBrowser)
{
    if (position.isEmpty())
        return;
    try {
        const QList<ServiceRow> users = QueryRows(
            &session,
            QStringLiteral(
                "SELECT OV_USER.UNAME, OV_USER.NUNAME FROM OV_USER, OV_ORGAN, OV_POS WHERE (OV_USER.OV_USER = "
                "OV_ORGAN.KUSER) AND (OV_ORGAN.OV_POS = OV_POS.OV_POS) AND "
                "(OV_USER.GET_NEW_ACTIV_NOT_FLAG = '1') AND (OV_POS.POS_D = :P)"),
            {position});
        for (const ServiceRow& user : users) {
            const QString name = user.value("UNAME");
            // The replacement works on a copy, so the template keeps its "%s" for the next user:
            // "Job for %s" becomes "Job for ANNA" and then "Job for BEN".
            const QString text = message.isEmpty() ? message : QString(message).replace(QStringLiteral("%s"), name);
            notify(session, name, user.value("NUNAME"), {name, text, openAtOnce, noBrowser});
        }
    } catch (const std::exception& e) {
        LogTrace(
            QStringLiteral("The job lists of position %1 were not refreshed: %2").arg(position, ExceptionMessage(e)));
    }
}

void RegisterAgentCalls(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& commands = engine.commands();
    // Both names share one handler and take the prototype plus up to ten start values.
    for (const char* name : {"bpm_startagent", "bpm_startcoordinator"})
        commands.add(QString::fromLatin1(name), UpTo(Takes(Text), Text, 10), startAgent);
    commands.add(QStringLiteral("bpm_untilmessage"), Takes(Text), [](CommandCall& call) {
        TAgent* agent = CallingAgent(call.procedure);
        TZThread* session = &CallSession(call);
        // Waiting makes sense only for an agent's procedure calling from a wait line, with the
        // server agent present in this application; otherwise the script simply goes on.
        // Application is tested before State is called on it.
        if (!agent || !call.procedure || call.waitFlag != kCallWaitLine || !session->Application
            || !session->Application->State<AgentDirectory>().ServerAgent)
            return;
        try {
            QStringList parameters{agent->FullName(), call.args.at(0)};
            // The server agent is told first and the branch put to waiting second. If this call
            // throws, the wait is not reached, so the branch does not stop for a message that was
            // never announced.
            AgentExecute(*session->Application->State<AgentDirectory>().ServerAgent, session->SessionKey,
                         QStringLiteral("untilmessage"), parameters, nullptr, session);
            // The branch waits at this line, as for a step: the activation saves its
            // state and ends, and a "messagearrived" wake-up goes on from here.
            TProcedure& p = *call.procedure;
            p.WaitInCurrentBranch();
        } catch (const std::exception& e) {
            LogTrace(QStringLiteral("bpm_untilmessage: ") + ExceptionMessage(e));
        }
    });
    commands.add(QStringLiteral("bpm_send_message"), UpTo(Takes(Text, Text, Text).Optional({Whole}), Text, 30),
                 [](CommandCall& call) {
                     TAgent* agent = CallingAgent(call.procedure);
                     TZThread* session = &CallSession(call);
                     if (!agent)
                         return;
                     bool ok = false;
                     // The cap equals the 30 texts the signature accepts, so the loop below reads
                     // no further than argument 33. A count of 45 becomes 30.
                     const int count = std::min(call.args.at(3).trimmed().toInt(&ok), 30);
                     // The third argument goes before the second in the message, so the order here
                     // differs from the script's. With a count of 2 and texts a and b, the message
                     // holds the sender, arguments 0, 2 and 1, "2", a, b.
                     QStringList parameters{agent->FullName(), call.args.at(0), call.args.at(2)};
                     parameters << call.args.at(1);
                     if (!ok || count <= 0) {
                         // Without a usable count the message still carries one value, an empty
                         // text, so the count and at least one value are present in either case.
                         parameters << QStringLiteral("1") << QString();
                     } else {
                         parameters << QString::number(count);
                         for (int i = 0; i < count; ++i)
                             parameters << call.args.at(4 + i);
                     }
                     SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("send_message"), parameters,
                                      QString(), session->SessionKey, false, false, *session);
                 });
    // The calling agent's variable of that name takes every element of the procedure's
    // variable; outside an agent's code it does nothing.
    engine.commands().add(QStringLiteral("agent_setvar"), Takes(Text), [](CommandCall& call) {
        if (call.procedure)
            call.procedure->CopyVarToAgent(call.args.at(0), call.session);
    });
    // An agent hands a result back to the agent that started it: its "__caller" variable
    // ("ag;name;id", which the scripts that start it write) names the receiver. An address
    // that names no live agent, or a caller that is no agent, does nothing.
    engine.commands().add(QStringLiteral("SendVarToCallerAgent"), Takes(Whole, Text), [](CommandCall& call) {
        TZThread& session = CallSession(call);
        // Text that is not a number converts to 0, so the test below stops it together with zero
        // and negative addresses.
        const qlonglong address = call.args.at(0).trimmed().toLongLong();
        if (address <= 0)
            return;
        const AgentLease agent = LeaseKnownAgent(session, quintptr(address));
        if (!agent)
            return;
        // "ag;ORDER;17" splits into "ag", "ORDER" and "17", the last two being the name and id to
        // lease. An unset variable gives fewer than three parts and ends the call.
        const QStringList caller = agent->GetVar(QStringLiteral("__caller"), 0).split(u';');
        if (caller.size() < 3 || caller.at(0) != u"ag")
            return;
        const AgentLease receiver = LeaseAgent(caller.at(1), caller.at(2), session);
        if (!receiver)
            return;
        const QString variable = call.args.at(1);
        // Only element 0 is handed over, under the same variable name in both agents.
        receiver->SetVar(variable, 0, &session, agent->GetVar(variable, 0));
    });
    // The target is either a number, taken as a handle, or an agent's name and id. The result is
    // cleared first, so an agent that is not found, or a missing reply, gives the script an empty
    // text.
    engine.functions().add(
        QStringLiteral("agent_getvar"), Takes(Text, Text).Optional({Whole}).Returns(Text), [](FunctionCall& call) {
            call.typeCode = 1;
            call.result.clear();
            const QString target = call.args.at(0).trimmed();
            const QString variable = call.args.at(1);
            bool isIndex = false;
            // A missing or unreadable index converts to 0 and a negative one is raised to 0, so
            // "x" and "-3" both read element 0.
            const int element = std::max(call.args.at(2).trimmed().toInt(&isIndex), 0);
            TZThread* session = &CallSession(call);
            bool isHandle = false;
            const qulonglong handle = target.toULongLong(&isHandle);
            // Declared outside the branches because the raw pointer below comes from it: the lease
            // must last until GetVar has run at the end.
            AgentLease leased;
            TAgent* agent = nullptr;
            if (isHandle && handle > 0) {
                // Only an agent this application knows, or an expert's answer the run keeps:
                // a number is never taken on trust.
                leased = LeaseKnownAgent(*session, quintptr(handle));
                agent = leased ? leased.get() : ExpertAnswerAgent(call.engine, target);
            } else if (session->Application && session->Application->HostedHere) {
                leased = LeaseAgent(GetAgentNamePart(target), GetAgentIdPart(target), *session);
                agent = leased.get();
            } else {
                // The application is not hosted here, so the server agent is asked and its reply
                // awaited; the value stands at position 4 of that reply.
                const CommandReply reply =
                    SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("GetAgentVar"),
                                     {session->SessionKey, QStringLiteral("GetAgentVar"), QStringLiteral("synch"),
                                      target, variable, QString::number(element)},
                                     QString(), session->SessionKey, true, false, *session);
                if (reply)
                    call.result = GetCommandString(*reply, 4);
                return;
            }
            if (agent)
                call.result = agent->GetVar(variable, element);
        });
    RegisterExpertAnswers(engine);
}

namespace {

// Needs five parameters, in the order RefreshUserJobs takes them after the session. The null
// return means the action has no reply to give.
CommandReply refreshUserJobs(TActionCall& call)
{
    const QStringList& p = call.parameters;
    RefreshUserJobs(ActionSession(call), p[0], p[1], p[2], p[3], p[4]);
    return nullptr;
}

// Needs four parameters, since the notice to a position has no step.
CommandReply refreshRoleJobs(TActionCall& call)
{
    const QStringList& p = call.parameters;
    RefreshRoleJobs(ActionSession(call), p[0], p[1], p[2], p[3]);
    return nullptr;
}

// Registering and unregistering both use this table, so a row added here is covered by both.
const ServerAgentHandlerRow kNotifications[] = {
    {"refresh_user_jobs", refreshUserJobs},
    {"refresh_role_jobs", refreshRoleJobs},
};

}  // namespace

void RegisterJobListNotifications()
{
    RegisterServerAgentHandlers(kNotifications);
}

void UnregisterJobListNotifications()
{
    UnregisterServerAgentHandlers(kNotifications);
}

}  // namespace zentra
