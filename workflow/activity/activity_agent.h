#pragma once
// The agent an activity window works on: a client-side agent filled from one step and its
// process (the step's columns, the process's agent, owner and expert flag), and the rows
// the window and its frames read, fetched through the server when the application is not
// hosted here.

#include "storage/query/service_queries.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zentra {

class TAgent;
class TZThread;

// Rows of a statement whose values are bound in order (":NAME" marks), read in client
// mode. A statement the database refuses raises.
QList<ServiceRow> ClientRows(TZThread& session, const QString& sql, const QStringList& values = {});

// A new agent holding step `step` as the activity window shows it ("FullName", "OV_STEP",
// "STEP_ID", "OV_PROCESS", "FINISHED", "ISTEP", "UNAME", "RNAME", "EXPRET_ACTV_FLAG",
// "AGENT_NAME", "AGENT_ID", "USER_OWNER", "DESCR", "_MODE" …). None when the step does not
// exist; a key that is no number raises.
std::unique_ptr<TAgent> LoadActivityAgent(const QString& step, const QString& mode, TZThread& session);

}  // namespace zentra
