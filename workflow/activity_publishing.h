#pragma once
// TAgent.PublishActivities: the activities an agent prototype's code declares, as its
// compiled variables hold them ("__step_count", and per activity "__step_descr",
// "__step_rname", "__step_agform", "__job_count", "__production_code<j>", "__btn_caps<j>",
// "__validation_code", "__beforeassign_code"), written into the catalogue tables where
// users and the job creators find them: OV_ACTIVITY (the published script), OV_ACTIV_HELP,
// OV_STEP_STAND (created once, never changed) and OV_PROCEDURE (the agent's description).
// An activity is found again by its title and agent; one that left the code keeps its
// rows. Agents whose "AgentName" begins with "OV_" are the system's: their rows carry
// SYSTEM_FLAG and PUBLISH_FLAG "1" and codes "OV_<n>", and a help text edited by hand
// survives. Nothing is published for an agent instance ("Id" set), during maintenance or an upgrade.
//
// It runs inside the caller's transaction ("update_info" on the hosting instance, which
// rolls everything back when a statement fails); every value is bound.

#include <QString>

namespace zentra {

class ProcessContext;
class TAgent;
class TZThread;

void PublishActivities(TAgent& agent, TZThread& session);

// The published script of activity `index` ("start_bpm_activity" ... "end_bpm_activity",
// lines joined by CR LF) and its help text.
QString PublishedActivityScript(const TAgent& agent, int index);
QString PublishedActivityHelp(const TAgent& agent, int index);

// Gives the agents of the process the publisher (AgentPorts), so that "update_info"
// republishes; it goes with the context.
void RegisterActivityPublishing(ProcessContext& context);

}  // namespace zentra
