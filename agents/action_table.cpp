#include "agents/action_table.h"

#include <QHash>

#include <initializer_list>

namespace zentra {

namespace {

using A = ActionAnswer;
using R = ActionRights;

struct Row {
    const char* action;
    int lock;
    const char* handler;
    A answer;
    R rights = R::AnyUser;
};

// The server agent's actions, by lock number.
const Row kServerRows[] = {
    {"GetAgentVar", 16, "GetAgentVar", A::Reply, R::AgentUserOrAdministrator},
    {"user_viewed_activity", 17, "ServerUserViewedActivity", A::None},
    {"GetUserActivityData", 18, "GetUserActivityData", A::Reply},
    {"AskExpert", 19, "AskExpert_Ov", A::Reply, R::AgentUserOrAdministrator},
    {"ExecuteExpert", 20, "ExecuteExpert_Ov", A::None, R::AgentUserOrAdministrator},
    {"RunScheduler", 21, "RunScheduler_Ov", A::Reply, R::AgentUserOrAdministrator},
    {"TakeIt", 22, "TakeIt_Ov", A::Reply},
    {"LeaveIt", 23, "LeaveIt_Ov", A::Reply},
    {"check_for_unread_items", 24, "ServerCheckForUnreadItems", A::Reply},
    {"UserLoggedIn", 25, "UserLoggedIn_Ov", A::Reply},
    {"LoadActivityScheduler", 26, "LoadActivityScheduler", A::Reply},
    {"ScheduleActivities_Event", 28, "ScheduleActivities_Event", A::Reply},
    {"ActivitySchedulerEvent", 29, "ActivitySchedulerEvent", A::Reply},
    {"GetFile", 31, "ServerGetFile", A::Reply},
    {"SendFile", 0, "ServerSendFile", A::Reply},
    {"UserLoggedOut", 33, "UserLoggedOut_Ov", A::Reply},
    {"AppendOutlookContact", 34, "ServerAppendOutlookContact", A::None},
    {"AppendOutlookMail", 35, "AppendOutlookMail_Ov", A::Reply},
    // The read-only queries run side by side, each on its request's own session: under one
    // lock a single slow query would hold up every user's.
    {"ExecuteQuery", 0, "ExecuteQuery", A::Reply},
    {"ExecuteExecSQL", 37, "ExecuteExecSQL", A::Reply},
    {"ExecuteArrayOfQueries", 0, "ExecuteArrayOfQueries", A::Reply},
    {"SaveFormData", 39, "ServerSaveFormData", A::Reply},
    {"lock_data", 40, "ServerLockData", A::Reply},
    {"clear_record_locks", 41, "ServerClearRecordLocks", A::Reply, R::Administrator},
    {"unlock_data", 42, "ServerUnLockData", A::Reply},
    {"get_document", 43, "ServerGetDocument", A::Reply},
    {"calcUNCOST", 44, "ServercalcUNCOST", A::Reply},
    {"GetIsotNearest", 45, "ServerGetIsotNearest", A::Reply},
    {"load_directory_to_documents", 46, "ServerLoadDirectoryToDocuments", A::None},
    {"refresh_all_users_windows", 49, "ServerRefreshAllUsersWindows", A::None},
    {"delete_step", 50, "ServerDeleteStep", A::None},
    {"calendar_entry", 51, "ServerCalendarEntry", A::None},
    {"read_database_schema", 52, "ServerReadDatabaseSchema", A::Reply, R::Administrator},
    {"upgrade_database", 53, "ServerUpgradeDatabase", A::Reply, R::Administrator},
    {"organogram_save", 54, "ServerOrganogramSave", A::Reply, R::Administrator},
    {"project_save", 55, "ServerProjectSave", A::Reply},
    {"chat_del_user", 56, "ServerChatDelUser", A::None},
    {"calendar_confirm_entry", 57, "ServerCalendarConfirmEntry", A::None},
    {"insert_document", 58, "ServerInsertDocument", A::Reply},
    {"catalog_permissions", 59, "ServerCatalogPermissions", A::None},
    {"document_from_rec", 60, "ServerDocumentFromRec", A::Reply},
    {"set_document_perm", 61, "ServerSetDocumentPerm", A::None},
    {"drop_document_perm", 62, "ServerDropDocumentPerm", A::None},
    {"document_entry", 63, "ServerDocumentEntry", A::Reply},
    {"document_edit_perm", 64, "ServerDocumentEditPerm", A::Reply},
    {"relate_document", 65, "ServerRelateDocument", A::None},
    {"unrelate_document", 66, "ServerUnRelateDocument", A::None},
    {"decline_chatting", 68, "ServerDeclineChatting", A::None},
    {"submit_chatting", 69, "ServerSubmitChatting", A::None},
    {"client_changes_process_comments", 70, "ServerClientChangesProcessComments", A::None},
    {"start_stop_scheduler", 71, "ServerStartStopScheduler", A::Reply, R::Administrator},
    {"start_agent", 72, "ServerStartAgent", A::Reply},
    {"get_inbound_smses", 73, "get_inbound_smses", A::None},
    {"get_inbound_mails", 74, "get_inbound_mails", A::None},
    {"recreate_document_permissions_for_user", 75, "ServerSet_OV_DOC_PERM_USER_FromUser", A::None},
    {"get_mail", 76, "ServerGetMail", A::None},
    {"terminate_users", 77, "ServerTerminateUsers", A::Reply, R::Administrator},
    {"followup_setup", 78, "ServerFollowUpSetup", A::None},
    {"followup_results", 79, "ServerFollowUpResults", A::None},
    {"invite_users", 80, "ServerInviteUsers", A::Reply},
    {"broadcast_users", 81, "ServerBroadcastUsers", A::Reply},
    {"show_popup_to_user", 82, "ServerShowPopupToUser", A::Reply},
    {"refresh_role_jobs", 83, "RefreshRoleJobs", A::None},
    {"refresh_user_jobs", 84, "RefreshUserJobs", A::None},
    {"create_agent", 85, "ServerCreateAgent", A::Reply, R::Administrator},
    {"delete_agent_prototype", 86, "ServerDeleteAgentPrototype", A::Reply, R::Administrator},
    {"delete_active_agent", 87, "ServerDeleteActiveAgent", A::Reply, R::Administrator},
    {"change_user_password", 88, "ServerChangeUserPassword", A::Reply, R::OwnUserOrAdministrator},
    // Agents note their waits in process; from another computer only an administrator.
    {"untilmessage", 89, "ServerUnitlMessage", A::Reply, R::Administrator},
    // The FTP account's servers are the host's configuration: read on an administrator's word.
    {"get_servers_statuses", 100, "ServerGetServersStatuses", A::None, R::Administrator},
    {"ask_for_related_records", 101, "ServerAskForRelatedRecords", A::Reply},
    {"LoadActivityCalendar", 104, "LoadActivityCalendar", A::Reply},
    {"GetMetricGraph", 105, "ServerGetMetricGraph", A::Reply},
    {"abc_schedcalculation", 106, "ServerABC_SchedCalculation", A::None},
    {"GetMetricData", 107, "ServerGetMetricData", A::Reply},
    {"reload_one_mail", 108, "ServerReloadOneMail", A::None},
    {"user_viewed_msg", 109, "ServerUserViewedMsg", A::None},
    {"insert_contact_from_maddress", 110, "ServerInsertContactFromMAddress", A::Reply},
    {"send_mail", 111, "ServerSendMail", A::None},
    {"save_user_job_tracking", 112, "ServerSaveUserJobTracking", A::Reply},
    {"start_childagent", 115, "ServerStartChildAgent", A::Reply},
    {"abc_stepcalculation", 116, "ServerABC_StepCalculation", A::None},
    {"create_prod_plan_activities", 117, "ServerCreateProdPlanActivities", A::None},
    {"delete_prod_plan_activities", 118, "ServerDeleteProdPlanActivities", A::None},
    {"delete_mail", 119, "ServerDeleteMail", A::None},
    // Blocks or unblocks an address and moves its incoming mail (the client's mail_changefolder).
    {"mail_change_folder", 120, "ServerMailChangeFolder", A::None},
    // The client's mail windows and commands: a stored draft sent, the user's accounts and
    // the rows of one of his folders, each for the request's own user.
    {"mail_send_draft", 148, "ServerMailSendDraft", A::Reply},
    {"mail_accounts", 149, "ServerMailAccounts", A::Reply},
    {"mail_folder", 150, "ServerMailFolder", A::Reply},
    // What the mail viewer and composer read: a sender's records, a document's file names, the
    // prototypes; each for the request's own user.
    {"mail_sender_records", 151, "ServerMailSenderRecords", A::Reply},
    {"mail_document_names", 152, "ServerMailDocumentNames", A::Reply},
    {"mail_prototypes", 153, "ServerMailPrototypes", A::Reply},
    {"mail_prototype", 154, "ServerMailPrototype", A::Reply},
    // The composer's signature and the mass-mail sender's contacts, for the request's own user.
    {"mail_signature", 155, "ServerMailSignature", A::Reply},
    {"mail_contact_sending", 156, "ServerMailContactSending", A::Reply},
    {"mail_contact_refuses", 157, "ServerMailContactRefuses", A::Reply},
    {"get_client_messages", 121, "ServerGetClientMessages", A::Reply},
    {"update_records", 122, "ServerUpdateRecords", A::None},
    {"search_documents", 123, "ServerSearchDocuments", A::Reply},
    {"reassign_step", 124, "ServerReassignStep", A::Reply},
    {"store_run_state_var", 125, "ServerStoreRunStateVar", A::Reply},
    {"store_prod_plan_input", 126, "ServerStoreProdPlanInput", A::None},
    // Its handler lets developers and administrators publish.
    {"publish_to_action_map", 127, "ServerPublishToActionMap", A::Reply},
    // Their handlers let developers and administrators remove catalogue entries and
    // describe the application's fields in its dictionary and translate its texts.
    {"delete_from_action_map", 145, "ServerDeleteFromActionMap", A::Reply},
    {"set_field_description", 146, "ServerSetFieldDescription", A::Reply},
    {"set_language_expression", 147, "ServerSetLanguageExpression", A::Reply},
    {"insert_rule", 128, "ServerInsertRule", A::Reply},
    // The project's tree edits the diagram and the Scheduler Browser send; their handlers
    // check that the request's user may change the project.
    {"project_create", 134, "ServerProjectCreate", A::Reply},
    {"project_insert_child", 135, "ServerProjectInsertChild", A::Reply},
    {"project_delete_child", 136, "ServerProjectDeleteChild", A::Reply},
    {"project_task_rename", 142, "ServerProjectTaskRename", A::Reply},
    {"project_task_dates", 143, "ServerProjectTaskDates", A::Reply},
    {"project_delete_leaf", 144, "ServerProjectDeleteLeaf", A::Reply},
    // A step's call outcome and reminder from the planner's step list; its handler checks
    // that the step is the user's.
    {"step_status", 141, "ServerStepStatus", A::Reply},
    // Its handler lets developers and administrators register the resource files.
    {"import_res_files", 177, "ServerImportResFiles", A::Reply},
};

const Row kTerminalRows[] = {
    {"show_mail", 0, "", A::None},
    {"new_mail_line", 0, "", A::None},
    {"terminate", 1, "ZidoraruRoza_Terminate", A::None},
    {"show_popup", 2, "ZidoraruRoza_ShowPopup", A::None},
    {"pupupinfo_message", 3, "ZidoraruRoza_ShowPopupInfo", A::None},
    {"show_chat_window", 4, "ZidoraruRoza_ShowChatWindow", A::None},
    {"unlock_edit_form", 5, "ZidoraruRoza_UnlockEditForm", A::None},
    {"refresh_jobs_windows", 6, "ZidoraruRoza_RefreshJobWindows", A::None},
    {"refresh_user_window", 7, "ZidoraruRoza_RefreshUserWindow", A::None},
};

const Row kAssistantRows[] = {
    {"GetAllVars", 8, "GetAllVars", A::Reply, R::AgentUserOrAdministrator},
    // Its handler checks who may wake the agent: a finished step's assignee may too.
    {"agent_rerun", 9, "ContinueExecution", A::Reply},
    {"agent_step_back", 10, "StepBack", A::None},
    {"branch_cancel", 11, "CancelBranch", A::None},
    {"agent_cancel", 12, "CancelProcedure", A::None},
    {"agent_end", 13, "SuccessfullEnd", A::None},
    {"finish_step", 120, "FinishStep", A::Reply},
};

// The layer whose registration serves each action, by action: a program whose handler for
// it is missing (a tool built without that layer) answers naming it. An action that is not
// named here belongs to its agent's layer (see layerOf).
const struct {
    const char* layer;
    std::initializer_list<const char*> actions;
} kPendingLayers[] = {
    // The process records and the activity window's actions, served by workflow/.
    {"the workflow (workflow/: process records, the activity window, the rules)",
     {"user_viewed_activity", "GetUserActivityData", "delete_step", "client_changes_process_comments",
      "refresh_role_jobs", "refresh_user_jobs", "reassign_step", "store_run_state_var", "insert_rule"}},
    // Experts, claims and the agents' follow-ups, served by the server agent's services.
    {"the server agent's services (services/: experts, claims, follow-ups)",
     {"AskExpert", "ExecuteExpert", "TakeIt", "LeaveIt", "followup_setup", "followup_results", "untilmessage"}},
    {"the messages (messaging/: unread counters and pushed commands)",
     {"check_for_unread_items", "get_client_messages"}},
    {"the scheduler and planner agents",
     {"GetAgentVar", "RunScheduler", "LoadActivityScheduler", "ScheduleActivities_Event", "ActivitySchedulerEvent",
      "start_stop_scheduler", "start_agent", "create_agent", "delete_agent_prototype", "delete_active_agent",
      "LoadActivityCalendar", "start_childagent"}},
    {"the document store",
     {"get_document", "load_directory_to_documents", "insert_document", "catalog_permissions", "document_from_rec",
      "set_document_perm", "drop_document_perm", "document_entry", "document_edit_perm", "relate_document",
      "unrelate_document", "recreate_document_permissions_for_user", "search_documents", "import_res_files"}},
    {"the mail and SMS layer", {"AppendOutlookContact",
                                "AppendOutlookMail",
                                "get_inbound_smses",
                                "get_inbound_mails",
                                "get_mail",
                                "reload_one_mail",
                                "send_mail",
                                "delete_mail",
                                "user_viewed_msg",
                                "mail_change_folder",
                                "mail_send_draft",
                                "mail_accounts",
                                "mail_folder",
                                "mail_sender_records",
                                "mail_document_names",
                                "mail_prototypes",
                                "mail_prototype",
                                "mail_signature",
                                "mail_contact_sending",
                                "mail_contact_refuses"}},
    {"the calendar of the collaboration tools", {"calendar_entry", "calendar_confirm_entry"}},
    // Status files of other servers on a shared FTP folder, read into SRV_REC.
    {"the server status records", {"get_servers_statuses"}},
    {"the chat",
     {"chat_del_user", "decline_chatting", "submit_chatting", "invite_users", "broadcast_users", "show_popup_to_user"}},
    {"the file transfer", {"GetFile", "SendFile"}},
    {"the form runtime", {"SaveFormData", "ask_for_related_records", "update_records"}},
    // Record locks and the refresh pushed to every user's windows after a locked record
    // changes belong together, with the documents.
    {"the record-lock service of the documents layer",
     {"lock_data", "clear_record_locks", "unlock_data", "refresh_all_users_windows"}},
    {"the production costing",
     {"calcUNCOST", "GetIsotNearest", "abc_schedcalculation", "abc_stepcalculation", "create_prod_plan_activities",
      "delete_prod_plan_activities", "GetMetricGraph", "GetMetricData"}},
    {"the diagrams",
     {"organogram_save", "project_save", "project_create", "project_insert_child", "project_delete_child",
      "project_task_rename", "project_task_dates", "project_delete_leaf"}},
    // Ending users' sessions is the agents' administration; the schema is read and upgraded
    // by the database manager's requests.
    {"the server agent's services (services/: agent administration)", {"terminate_users"}},
    {"the administration tools (admin/: the schema read and upgrade)", {"read_database_schema", "upgrade_database"}},
};

QString pendingLayerOf(const char* action, const char* agentLayer)
{
    for (const auto& group : kPendingLayers)
        for (const char* name : group.actions)
            if (qstrcmp(name, action) == 0)
                return QString::fromLatin1(group.layer);
    return QString::fromLatin1(agentLayer);
}

ActionSpec specOf(const Row& row)
{
    ActionSpec spec;
    spec.action = QString::fromLatin1(row.action);
    spec.lock = row.lock;
    spec.handler = QString::fromLatin1(row.handler);
    spec.answer = row.answer;
    spec.rights = row.rights;
    spec.popupLabel = spec.traceLabel = QStringLiteral(" ERROR ") + spec.handler + u' ';
    spec.layer = pendingLayerOf(row.action, "the agents");
    return spec;
}

std::vector<ActionSpec> serverTable()
{
    std::vector<ActionSpec> table;
    for (const Row& row : kServerRows) {
        ActionSpec spec = specOf(row);
        const QString& a = spec.action;
        if (a == u"AskExpert" || a == u"ExecuteExpert" || a == u"RunScheduler")
            spec.popupLabel = spec.traceLabel = QStringLiteral("ERROR ") + spec.handler + u' ';
        else if (a == u"ActivitySchedulerEvent")
            spec.popupLabel = QStringLiteral(" ERROR ActivityScheduleEvent ");
        else if (a == u"get_inbound_smses" || a == u"get_inbound_mails" || a == u"refresh_role_jobs"
                 || a == u"refresh_user_jobs")
            spec.popupLabel = spec.traceLabel = QStringLiteral(" ERROR ") + a + u' ';
        // A failing pop-up delivery is not reported by another pop-up delivery, which
        // could fail the same way without end.
        spec.popupOnError = !(a == u"SaveFormData" || a == u"get_mail" || a == u"update_records"
                              || a == u"get_client_messages" || a == u"show_popup_to_user");
        table.push_back(std::move(spec));
    }
    return table;
}

std::vector<ActionSpec> plainTable(const Row* begin, const Row* end)
{
    std::vector<ActionSpec> table;
    for (const Row* row = begin; row != end; ++row)
        table.push_back(specOf(*row));
    return table;
}

const ActionSpec* findIn(const std::vector<ActionSpec>& table, const QString& action)
{
    for (const ActionSpec& spec : table)
        if (spec.action == action)
            return &spec;
    return nullptr;
}

}  // namespace

const std::vector<ActionSpec>& ServerAgentActions()
{
    static const std::vector<ActionSpec> table = serverTable();
    return table;
}

const std::vector<ActionSpec>& TerminalAgentActions()
{
    static const std::vector<ActionSpec> table = [] {
        std::vector<ActionSpec> t = plainTable(std::begin(kTerminalRows), std::end(kTerminalRows));
        for (ActionSpec& spec : t) {
            spec.popupOnError = false;  // the client side only traces its failures
            spec.layer = QStringLiteral("the desktop shell");
        }
        return t;
    }();
    return table;
}

const std::vector<ActionSpec>& AssistantActions()
{
    static const std::vector<ActionSpec> table = [] {
        std::vector<ActionSpec> t = plainTable(std::begin(kAssistantRows), std::end(kAssistantRows));
        for (ActionSpec& spec : t) {
            if (spec.action == u"finish_step")
                spec.popupOnError = false;
            spec.layer = QStringLiteral("the workflow");
        }
        return t;
    }();
    return table;
}

const ActionSpec* FindServerAgentAction(const QString& action)
{
    return findIn(ServerAgentActions(), action);
}
const ActionSpec* FindTerminalAgentAction(const QString& action)
{
    return findIn(TerminalAgentActions(), action);
}
const ActionSpec* FindAssistantAction(const QString& action)
{
    return findIn(AssistantActions(), action);
}

}  // namespace zentra
