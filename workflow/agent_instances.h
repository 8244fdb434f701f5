#pragma once
// Instances of workflow agents and their process records: a prototype (an OV_AGENT row
// with its code and variables) is copied into a numbered instance with its own OV_AGENT
// row, variables and OV_PROCESS row. Process codes are hierarchical: ten digits per
// level, levels joined by "-", each level numbered one past its highest sibling.

#include "agents/agent_lookup.h"

#include <QString>

namespace zentra {

class TAgent;
class TZThread;

struct ProcessRequest {
    QString agentName;
    QString agentId;
    QString owner;
    bool expert = false;
    QString parentAgentName;
    QString parentAgentId;
    QString parentProcess;  // empty or "0": a top-level process
    QString stepParent;
};

// Inserts the OV_PROCESS row (and its OV_DATAUPDATE_LOG row) in the caller's
// transaction and returns its key; the agent, when it exists, gets "__ov_process" and
// "__parent_agent_id". Raises what the database raises.
QString BpmCreateProcess(TZThread& session, const ProcessRequest& request);

// A new instance of `prototype`: the next OV_AGENT number as its id, its row made by the
// server agent's "create_agent", the prototype's variables copied. Under the prototype's
// lock 96, so one prototype never numbers two instances at once.
// Returned leased, so that it outlives an unload by another request while the caller fills it in.
AgentLease CreateInstance(TAgent& prototype, TZThread& session);

struct InstanceRequest {
    QString prototype;
    QString activationUser;
    QString creatorName;
    QString creatorId;
    QString mode;  // "__no_def_child": the instance has no creator
    QString parentProcess;
    QString stepParent;
};

// The instance, its process and its start variables in one transaction; returns its
// NAME.ID. Any failure (a missing prototype included) rolls everything back and raises.
QString AgentCreate(TZThread& session, const InstanceRequest& request);

// NAME.ID split at its first ".".
QString AgentNamePart(const QString& text);
QString AgentIdPart(const QString& text);

}  // namespace zentra
