#pragma once
// Reading and keeping the records of processes: a step's number by its description, the
// record a job saved, the snapshot of the agents' variables, and the repair of processes
// that lost the link to their agent's row. Queries bind every value they are given.

#include <QString>

namespace zentra {

class ScriptEngine;
class TZThread;

// bpm_getagentstep_id: the element index of the agent's "__step_descr" element holding
// `description`; empty when none does. Wildcards in the agent's name match themselves.
QString AgentStepId(TZThread& session, const QString& agentName, const QString& description);

// bpm_getrecid: REC_ID of job `jobNo` of the step, found within the process agent `agentId`
// when given, else within the step or (without one) the process. Empty when none matches,
// a key is no number, or the query fails.
struct JobRecordQuery {
    QString jobNo, step, process, agentId;
};
QString JobRecordId(TZThread& session, const JobRecordQuery& query);

// Status_to_status0: OV_STATUS0 rebuilt with one row per agent, its variables as lines
// "<AVO>#@!!@#<VVAL>#@!!@#", in one transaction.
void SnapshotAgentVariables(TZThread& session);

// CheckForProcessAgents: every process without OV_AGENT linked to its agent's instance
// row, else the agent's prototype, else to nothing. Returns how many were linked.
int CheckForProcessAgents(TZThread& session);

// The script's process-record commands and functions: bpm_clientchangescomments,
// DeleteWorks, bpm_getagentstep_id, bpm_getrecid, Status_to_status0, CheckForProcessAgents.
void RegisterProcessRecordCommands(ScriptEngine& engine);

}  // namespace zentra
