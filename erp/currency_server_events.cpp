/*
 * Answers two named requests through handlers kept in one table, which registering and
 * unregistering share so that both names come and go together. A handler picks its arguments from
 * the call by position, works in the call's session and returns a new command holding its numbers
 * as text.
 */
#include "erp/currency_server_events.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "erp/erp_helpers.h"
#include "erp/fixed_point.h"
#include "script/format_bridge.h"
#include "storage/query/service_queries.h"
#include "storage/sql/sql_literal.h"

namespace zentra::erp {

namespace {

// Element n of the request: its elements follow the caller, the action and the mode.
QString requestElement(const TActionCall& call, int n)
{
    // Element 0 is parameter 3. An index past the end gives an empty string, so a short request
    // still reaches the handler.
    return call.parameters.value(3 + n);
}

QString replyNumber(qint64 tenThousandths)
{
    // 12345 is sent as 1.2345, written with the application's separators.
    return FloatToStrApp(double(tenThousandths) / double(Amount::Scale), sql::ProcessFormatSettings());
}

CommandReply ServerGetIsotNearest(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const qint64 rate = GetIsotNearest(requestElement(call, 0), requestElement(call, 1), session);
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    AddReplyString(*reply, replyNumber(rate));
    return reply;
}

CommandReply ServercalcUNCOST(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString item = requestElement(call, 0).trimmed();
    const QString currency = QueryValue(&session, QStringLiteral("SELECT NOM FROM EIDH0 WHERE (EIDH0 = :K)"), {item});
    // The currency key may come back as a decimal text: "3.0000" is 30000 units, and dividing by
    // 10000 gives the plain key 3.
    const QString code = QueryValue(&session, QStringLiteral("SELECT [CODE] FROM NOM WHERE (NOM = :N)"),
                                    {QString::number(Amount::FromText(currency).units() / Amount::Scale)});
    const QString base = QueryValue(&session, QStringLiteral("SELECT [CODE] FROM NOM WHERE ([CODE] = 'EU')"));
    const qint64 rate = GetIsotNearest(code, base, session);
    const qint64 cost = Amount::FromText(CalcItemUnitCost(item, session)).units();
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    // Rate first, cost second: the strings carry no names, so their order is what tells them
    // apart.
    AddReplyString(*reply, replyNumber(rate));
    AddReplyString(*reply, replyNumber(cost));
    return reply;
}

const ServerAgentHandlerRow kCurrencyEvents[] = {
    {"GetIsotNearest", ServerGetIsotNearest},
    {"calcUNCOST", ServercalcUNCOST},
};

}  // namespace

void RegisterCurrencyServerEvents()
{
    RegisterServerAgentHandlers(kCurrencyEvents);
}

void UnregisterCurrencyServerEvents()
{
    UnregisterServerAgentHandlers(kCurrencyEvents);
}

}  // namespace zentra::erp
