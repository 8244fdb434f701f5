/*
 * Gathers the registration of all agent service families in one pair of functions, so that the
 * application switches them on and off together.
 */
#include "agents/agent_services.h"

#include "agents/activity_data.h"
#include "agents/activity_publishing.h"
#include "agents/agent_activation.h"
#include "agents/agent_admin.h"
#include "agents/agent_calls.h"
#include "agents/claim_services.h"
#include "agents/client_messages.h"
#include "agents/expert_services.h"
#include "agents/file_transfer.h"
#include "agents/form_data_save.h"
#include "agents/inbound_messages.h"
#include "agents/scheduler_run.h"
#include "agents/terminal_agent.h"
#include "agents/unread_items.h"
#include "agents/user_messaging.h"

namespace zentra {

// A new family needs its call here and the matching one in UnregisterAgentServiceFamilies, or its
// handlers outlast the rest. The terminal agent, unread item and file transfer families also take
// the application object.
void RegisterAgentServiceFamilies(TDAppl& appl)
{
    RegisterFormDataSave();
    RegisterClientMessages();
    RegisterUserMessaging();
    RegisterTerminalAgentActions(appl);
    RegisterUnreadItems(appl);
    RegisterFileTransfer(appl);
    RegisterClaimServices();
    RegisterExpertServices();
    RegisterActivityData();
    RegisterAgentAdmin();
    RegisterAgentActivation();
    RegisterSchedulerRunService();
    RegisterJobListNotifications();
    RegisterInboundMessages();
    RegisterActivityPublishing();
}

// Runs through the families in the order of their registration, not in reverse, so no family may
// count on an earlier one while it unregisters.
void UnregisterAgentServiceFamilies()
{
    UnregisterFormDataSave();
    UnregisterClientMessages();
    UnregisterUserMessaging();
    UnregisterTerminalAgentActions();
    UnregisterUnreadItems();
    UnregisterFileTransfer();
    UnregisterClaimServices();
    UnregisterExpertServices();
    UnregisterActivityData();
    UnregisterAgentAdmin();
    UnregisterAgentActivation();
    UnregisterSchedulerRunService();
    UnregisterJobListNotifications();
    UnregisterInboundMessages();
    UnregisterActivityPublishing();
}

}  // namespace zentra
