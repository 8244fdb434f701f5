#pragma once
// Record triggers that keep workflow and contact rows in step: a new step keeps the names
// of its user and position, an edited step's deadline pop-up is renewed, a personal
// business has its contact, a campaign item names the campaign's contact, an agent
// variable edited in its stored row reaches the agent, and a deleted process takes its
// agent's stored variables with it.

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

void StepOwnerNames(TSTable& step, TZThread& session);               // 2004 of a new OV_STEP
void StepDeadlinePopup(TSTable& step, TZThread& session);            // 3013 of OV_STEP, "edit"
void PersonalBusinessContact(TSTable& business, TZThread& session);  // 3013 of OV_BUSINESS
void MailCampaignContact(TSTable& item, TZThread& session);          // 3013 of OV_MAILCAMP_ITM, "edit"
void AgentVariableEdited(TSTable& status, TZThread& session);        // 3013 of OV_STATUS, "edit"
void ProcessVariablesDeleted(TSTable& process, TZThread& session);   // 2003 of OV_PROCESS

}  // namespace zentra::erp
