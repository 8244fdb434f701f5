#pragma once
// The schema model of an application is rebuilt, and its tables brought in line with it,
// on the application's server alone: only there are the authoritative schema files and a
// connection that may alter tables. The server agent's actions, for administrators:
//   "read_database_schema"  0 user, 1 computer, 2 scope ("data": the whole schema, saved
//                           as "data.db"; "sys": the system set alone, "OV_DATASYS.DB")
//   "upgrade_database"      0 user, 1 computer, 2 scope ("ALL": "DATA.DB", "SYSTEM":
//                           "OV_DATASYS.DB"; any other: the indexes of the loaded schema
//                           only), 3 one table or empty for every one
// Each answers one text, the log of what the server did, lines joined by CR LF. The user
// is the request's own (its session token), never the one the parameters name. During an
// upgrade the process is in maintenance (admin/maintenance_scope.h).

#include "agents/agent_execute.h"

#include <QString>

namespace zentra {

class TZThread;

inline const QString kSchemaScopeData = QStringLiteral("data");
inline const QString kSchemaScopeSystem = QStringLiteral("sys");
inline const QString kUpgradeScopeAll = QStringLiteral("ALL");
inline const QString kUpgradeScopeSystem = QStringLiteral("SYSTEM");

// How much longer than the fetch time-out each call waits for its reply.
inline constexpr int kSchemaReadWaitFactor = 20;
inline constexpr int kUpgradeWaitFactor = 10;

// The client side, on `session`'s application and as its user. Each returns the server's
// log; a refusal or a failure on the server raises with its reason, and so does a reply
// that never comes. After a read of "data" or "sys" the server's fresh file replaces the
// session's cached copy and is loaded as the application's schema; an upgrade reloads
// nothing (the caller follows it with a read).
QString ReadDatabaseSchema(const QString& scope, TZThread& session);
QString UpgradeDatabase(const QString& scope, const QString& table, TZThread& session);

// The server side.
CommandReply ServerReadDatabaseSchema(TActionCall& call);
CommandReply ServerUpgradeDatabase(TActionCall& call);

void RegisterSchemaRequests();
void UnregisterSchemaRequests();

}  // namespace zentra
