/*
 * Sends the scheduler's requests to the server agent under the session's own key and returns the
 * texts of the event replies. The action is given twice, as the message's action and as item 1 of
 * its arguments, and the two must agree.
 */
#include "scheduling/scheduler_client.h"

#include "agents/agent_messages.h"
#include "comm/send_command.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "scheduling/scheduler_protocol.h"

#include <optional>

namespace zentra::sched {

QStringList SendSchedulerEvent(TZThread& session, const QStringList& arguments)
{
    // A list of fewer than two items gives an empty action here, since value() does not raise.
    const QString action = arguments.value(1);
    // Empty unless the action is the schedule load. It is declared outside the if so that it lives
    // through the send below and ends when the function returns or raises.
    std::optional<CallTimeoutScope> longCall;
    if (action == kLoadSchedulerEvent)
        longCall.emplace(kLoadSchedulerTimeoutSeconds);
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), action, arguments, QString(),
                                                session.SessionKey, true, false, session);
    if (!reply)
        throw Exception(QStringLiteral("The server did not answer \"%1\"").arg(action));
    return AgentReplyTexts(reply);
}

QStringList ABCSchedCalculationMessage(const QString& caller, const QString& workItem, const QString& step,
                                       const QString& costDate)
{
    return {caller, QStringLiteral("abc_schedcalculation"), QStringLiteral("synch"), workItem, step, costDate};
}

void RequestABCSchedCalculation(TZThread& session, const QString& workItem, const QString& step,
                                const QString& costDate)
{
    SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("abc_schedcalculation"),
                     ABCSchedCalculationMessage(session.SessionKey, workItem, step, costDate), QString(),
                     session.SessionKey, true, false, session);
}

}  // namespace zentra::sched
