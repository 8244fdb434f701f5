#pragma once
// The variables of processes that ended long ago leave the working table: those of a
// process finished more than 30 days before today move from OV_STATUS to OV_STATUS2 and the
// process is marked backed up (BU_FLAG "1"), from where its agent's variables are read
// when it is loaded again (agents/agent_status_rows.h). A process that finished exactly 30
// days ago stays; 31 days ago it moves.

#include <QString>
#include <QStringList>

namespace zentra {

class TZThread;

// The statements that copy one variable row to OV_STATUS2 (values bound as :V, :A, :O,
// :I) in a session's dialect. The row keeps its ID: SQL Server takes a value for an
// identity column only between "SET IDENTITY_INSERT [OV_STATUS2] ON" and "... OFF", which
// bracket every insert there; a failing switch is passed over.
QStringList StatusBackupStatements(const QString& dialect);

// Backs up every finished, not yet backed-up process of a stored agent whose end lies
// more than 30 days before today (the workflow's clock). Returns how many moved.
int CheckForBuckingupStatusRecords(TZThread& session);

// Moves the rows of the agent "<agentName>.<agentId>" to OV_STATUS2 and marks the process,
// all in one transaction: a failing statement leaves both tables and the process as they
// were. Nothing happens, and false is answered, for an empty or "0" agent id.
bool BackupProcessStatus(const QString& processKey, const QString& agentName, const QString& agentId,
                         TZThread& session);

}  // namespace zentra
