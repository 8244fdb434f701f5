/*
 * Switches the agents' actions on and off as one set, by calling each family's own register or
 * unregister function. Most families take no argument and so keep their registration outside the
 * application object; a few are handed the application or ports drawn from it. The code here holds
 * no state, so the two lists are the only record of what belongs to the set.
 */
#include "app/agent_services.h"

#include "app/service_ports_wiring.h"
#include "application/appl.h"
#include "documents/document_store.h"
#include "documents/record_locks.h"
#include "erp/activity_costing.h"
#include "erp/currency_server_events.h"
#include "mail/mail_actions.h"
#include "messaging/client_messages.h"
#include "messaging/inbound_messages.h"
#include "messaging/unread_items.h"
#include "messaging/user_messaging.h"
#include "reports/metrics/metric_events.h"
#include "scheduling/scheduler_run.h"
#include "scheduling/scheduling_events.h"
#include "services/agent_admin.h"
#include "services/claim_services.h"
#include "services/expert_services.h"
#include "services/file_transfer.h"
#include "services/form_data_save.h"
#include "services/terminal_agent.h"
#include "workflow/activity/activity_server.h"
#include "workflow/activity_data.h"
#include "workflow/activity_publishing.h"
#include "workflow/agent_activation.h"
#include "workflow/agent_calls.h"
#include "workflow/calendar_notices.h"
#include "workflow/chat_server.h"
#include "workflow/process_records.h"
#include "workflow/server_statuses.h"

namespace zentra {

// A new family is added here, and its removal, where it has one, in the function below.
void RegisterAgentServiceFamilies(TDAppl& appl)
{
    RegisterFormDataSave();
    RegisterClientMessages();
    RegisterUserMessaging();
    // The terminal agent receives its ports as an argument, so they are obtained from the
    // application before the registration runs.
    RegisterTerminalAgentActions(TerminalAgentPortsOf(appl));
    RegisterUnreadItems();
    RegisterUnreadItemsCheck(appl);
    RegisterFileTransfer();
    RegisterClaimServices();
    RegisterExpertServices();
    RegisterActivityData();
    RegisterAgentAdmin();
    RegisterAgentActivation();
    RegisterSchedulerRunService();
    RegisterJobListNotifications();
    RegisterInboundMessages();
    RegisterMailActions();
    // Takes the application itself, which must therefore be constructed before this function is
    // called.
    RegisterActivityPublishing(appl);
    RegisterDocumentStore();
    RegisterRecordLocks();
    RegisterChatServer();
    RegisterCalendarNotices();
    RegisterServerStatuses();
    RegisterMetricEvents();
    erp::RegisterCurrencyServerEvents();
    erp::RegisterActivityCosting();
    sched::RegisterSchedulingEvents();
    RegisterProcessRecordActions();
    RegisterActivityServer();
}

// Runs without the application object, so it can be called where none is at hand. Families go in
// the order they were registered, not in reverse: one that is being removed cannot count on an
// earlier one still being there.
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
    UnregisterMailActions();
    UnregisterDocumentStore();
    UnregisterRecordLocks();
    UnregisterChatServer();
    UnregisterCalendarNotices();
    UnregisterServerStatuses();
    UnregisterMetricEvents();
    erp::UnregisterCurrencyServerEvents();
    erp::UnregisterActivityCosting();
    sched::UnregisterSchedulingEvents();
    UnregisterProcessRecordActions();
    UnregisterActivityServer();
}

}  // namespace zentra
