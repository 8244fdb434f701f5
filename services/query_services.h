#pragma once
// The query services of the server agent: "ExecuteQuery" runs a client's SELECT and
// answers the column descriptions, the row count and one page of rows; "ExecuteExecSQL"
// runs a statement without rows; "ExecuteArrayOfQueries" runs several SELECTs in one call.
// Each runs on the session context of the request (its user from the session token) with
// the server's own dialect rewriting, in a query of its own that is closed and freed
// before the reply leaves. What may stay between the pages of a client's sequential read
// is the result's texts, in the bounded cursors of query_services_cursors.h.
//
// Also the client's side: the transport through which client-mode queries of this process
// send their requests to the server agent.

#include "comm/command_reply.h"
#include "storage/query/zquery_client.h"

#include <QStringList>

#include <memory>

namespace zentra {

class TZThread;

struct TSessionIdentity;
class QueryCursors;
class TSessionTokens;

// The handlers: `parameters` are the action's 1001 texts. A line or value count that is
// no number raises (the dispatcher reports it); a statement the database refuses, and any
// failure while the reply is built, answer "error" with the reason. With `identity` (the
// user of a request from the network) each statement is held to the network rules
// (query_services_rules.h) and refused with "error" when it breaks them. With `cursors`,
// "ExecuteQuery" keeps the result for the next page of a sequential read (the registered
// handler has its own).
CommandReply ExecuteQuery(const QStringList& parameters, TZThread& session, const TSessionIdentity* identity = nullptr,
                          QueryCursors* cursors = nullptr);
CommandReply ExecuteExecSQL(const QStringList& parameters, TZThread& session,
                            const TSessionIdentity* identity = nullptr);
CommandReply ExecuteArrayOfQueries(const QStringList& parameters, TZThread& session,
                                   const TSessionIdentity* identity = nullptr);

// Registers the three handlers with the server agent; UnregisterQueryServices takes them
// back. "ExecuteQuery" keeps results in `cursors` (a set of its own when none); with
// `tokens` (the remote service's), those kept for a session whose token has ended are let
// go at the next request.
void RegisterQueryServices(const TSessionTokens* tokens = nullptr, std::shared_ptr<QueryCursors> cursors = nullptr);
void UnregisterQueryServices();

// The client's side: one action of the server agent through SendAgentMessage, waiting for
// the reply (the link of an installed application served by another process,
// storage/query/zquery_client.h). Raises when no reply comes.
QStringList SendToServerAgent(TZThread& session, const QString& action, const QStringList& parameters);
// The same, the reply's texts kept as the bytes they arrived in.
TReplyBytes SendToServerAgentForBytes(TZThread& session, const QString& action, const QStringList& parameters);

}  // namespace zentra
