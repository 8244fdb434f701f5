// The executors: the server agent's whole table with its locks, errors answered "error",
// the labels of error reports, rights, and the other agents' tables.

#include "agents/agent_lookup.h"
#include "agents_fixture.h"

#include "agents/action_table.h"
#include "comm/command.h"

#include <QSet>

#include <thread>

namespace zentra::test {
namespace {

// The table as the protocol fixes it: action and lock.
const std::pair<const char*, int> kServerActions[] = {
    {"GetAgentVar", 16},
    {"user_viewed_activity", 17},
    {"GetUserActivityData", 18},
    {"AskExpert", 19},
    {"ExecuteExpert", 20},
    {"RunScheduler", 21},
    {"TakeIt", 22},
    {"LeaveIt", 23},
    {"check_for_unread_items", 24},
    {"UserLoggedIn", 25},
    {"LoadActivityScheduler", 26},
    {"ScheduleActivities_Event", 28},
    {"ActivitySchedulerEvent", 29},
    {"GetFile", 31},
    {"SendFile", 0},
    {"UserLoggedOut", 33},
    {"AppendOutlookContact", 34},
    {"AppendOutlookMail", 35},
    {"ExecuteQuery", 0},
    {"ExecuteExecSQL", 37},
    {"ExecuteArrayOfQueries", 0},
    {"SaveFormData", 39},
    {"lock_data", 40},
    {"clear_record_locks", 41},
    {"unlock_data", 42},
    {"get_document", 43},
    {"calcUNCOST", 44},
    {"GetIsotNearest", 45},
    {"load_directory_to_documents", 46},
    {"refresh_all_users_windows", 49},
    {"delete_step", 50},
    {"calendar_entry", 51},
    {"read_database_schema", 52},
    {"upgrade_database", 53},
    {"organogram_save", 54},
    {"project_save", 55},
    {"chat_del_user", 56},
    {"calendar_confirm_entry", 57},
    {"insert_document", 58},
    {"catalog_permissions", 59},
    {"document_from_rec", 60},
    {"set_document_perm", 61},
    {"drop_document_perm", 62},
    {"document_entry", 63},
    {"document_edit_perm", 64},
    {"relate_document", 65},
    {"unrelate_document", 66},
    {"decline_chatting", 68},
    {"submit_chatting", 69},
    {"client_changes_process_comments", 70},
    {"start_stop_scheduler", 71},
    {"start_agent", 72},
    {"get_inbound_smses", 73},
    {"get_inbound_mails", 74},
    {"recreate_document_permissions_for_user", 75},
    {"get_mail", 76},
    {"terminate_users", 77},
    {"followup_setup", 78},
    {"followup_results", 79},
    {"invite_users", 80},
    {"broadcast_users", 81},
    {"show_popup_to_user", 82},
    {"refresh_role_jobs", 83},
    {"refresh_user_jobs", 84},
    {"create_agent", 85},
    {"delete_agent_prototype", 86},
    {"delete_active_agent", 87},
    {"change_user_password", 88},
    {"untilmessage", 89},
    {"get_servers_statuses", 100},
    {"ask_for_related_records", 101},
    {"LoadActivityCalendar", 104},
    {"GetMetricGraph", 105},
    {"abc_schedcalculation", 106},
    {"GetMetricData", 107},
    {"reload_one_mail", 108},
    {"user_viewed_msg", 109},
    {"insert_contact_from_maddress", 110},
    {"send_mail", 111},
    {"save_user_job_tracking", 112},
    {"start_childagent", 115},
    {"abc_stepcalculation", 116},
    {"create_prod_plan_activities", 117},
    {"delete_prod_plan_activities", 118},
    {"delete_mail", 119},
    {"mail_change_folder", 120},
    {"mail_send_draft", 148},
    {"mail_accounts", 149},
    {"mail_folder", 150},
    {"mail_sender_records", 151},
    {"mail_document_names", 152},
    {"mail_prototypes", 153},
    {"mail_prototype", 154},
    {"mail_signature", 155},
    {"mail_contact_sending", 156},
    {"mail_contact_refuses", 157},
    {"get_client_messages", 121},
    {"update_records", 122},
    {"search_documents", 123},
    {"reassign_step", 124},
    {"store_run_state_var", 125},
    {"store_prod_plan_input", 126},
    {"publish_to_action_map", 127},
    {"delete_from_action_map", 145},
    {"set_field_description", 146},
    {"set_language_expression", 147},
    {"insert_rule", 128},
    {"project_create", 134},
    {"project_insert_child", 135},
    {"project_delete_child", 136},
    {"project_task_rename", 142},
    {"project_task_dates", 143},
    {"project_delete_leaf", 144},
    {"step_status", 141},
    {"import_res_files", 177},
};

// Handlers are registered through free functions that are given no application, so a handler set
// by one test could still answer in the next. The fixture therefore notes what handle() registers
// and takes it out again after each test.
class DispatcherTest : public AgentsFixture {
protected:
    // Registering nullptr removes a handler. The scheduler's run is cleared whether or not the
    // test set one. Terminal-agent handlers are not noted here, so a test that sets one must
    // remove it itself. The handlers go first, while the base fixture is still up.
    void TearDown() override
    {
        for (const QString& action : registered)
            RegisterServerAgentHandler(action, nullptr);
        RegisterSchedulerRun(nullptr);
        AgentsFixture::TearDown();
    }
    // The name is noted only after the registration succeeded: an action outside the table throws,
    // and TearDown must not try to remove it, since that would name the same unknown action again.
    void handle(const QString& action, ActionHandler handler)
    {
        RegisterServerAgentHandler(action, std::move(handler));
        registered << action;
    }
    // Runs the action on the server agent as a remote user would ask for it, with the caller given
    // as user and address parted by a semicolon. The result is null for an action that answers
    // nothing, so a test that expects text should check the pointer before it reads the strings.
    CommandReply server(const QString& action, QStringList parameters = {})
    {
        return AgentExecute(*application->State<AgentDirectory>().ServerAgent, "maria;10.0.0.2", action, parameters,
                            nullptr, &context());
    }
    // The text added here is what the tests read back as string 2 of the reply, the place where a
    // failed action carries "error".
    static CommandReply replyOf(const QString& text)
    {
        auto reply = std::make_shared<TCommand>(NewCommand(0));
        AddCommandString(*reply, text);
        return reply;
    }
    QStringList registered;
};

TEST_F(DispatcherTest, EveryServerActionHasItsLock)
{
    const std::vector<ActionSpec>& table = ServerAgentActions();
    // The loop below finds an action that is listed here but missing from the table; the size
    // finds the opposite, an action added to the table without its entry in the list. A new action
    // therefore needs a line in kServerActions as well.
    EXPECT_EQ(table.size(), std::size(kServerActions));
    QSet<int> locks;
    for (const auto& [action, lock] : kServerActions) {
        const ActionSpec* spec = FindServerAgentAction(action);
        // Stops the whole test on a missing action, because the next line, and the rights checks
        // after the loop, use the looked-up pointers unchecked.
        ASSERT_NE(spec, nullptr) << action;
        EXPECT_EQ(spec->lock, lock) << action;
        // Zero is left out of the uniqueness check because SendFile, ExecuteQuery and
        // ExecuteArrayOfQueries all have it. Any other number may occur once: if calendar_entry
        // were given 50 instead of 51, the set would already hold delete_step's 50 and the check
        // would fail.
        if (lock) {
            EXPECT_FALSE(locks.contains(lock)) << action;
            locks.insert(lock);
            EXPECT_FALSE(lock >= 90 && lock <= 97) << action;  // the executors' and the store's own
        }
    }
    for (const char* admin :
         {"read_database_schema", "upgrade_database", "create_agent", "delete_agent_prototype", "delete_active_agent",
          "terminate_users", "start_stop_scheduler", "organogram_save", "clear_record_locks", "get_servers_statuses"})
        EXPECT_EQ(FindServerAgentAction(admin)->rights, ActionRights::Administrator) << admin;
    EXPECT_EQ(FindServerAgentAction("change_user_password")->rights, ActionRights::OwnUserOrAdministrator);
    EXPECT_EQ(FindServerAgentAction("ExecuteQuery")->rights, ActionRights::AnyUser);
}

TEST_F(DispatcherTest, UnknownOrUnservedActionsAnswerError)
{
    // Three roads to the same answer: a known name in the wrong case, a name that does not exist,
    // and a name that is in the table but has no handler in this test. Each time string 2 is
    // "error" and string 3 names the action as it was sent.
    for (const QString& action : {QString("executequery"), QString("NoSuchAction"), QString("ExecuteQuery")}) {
        const CommandReply reply = server(action);
        ASSERT_NE(reply, nullptr) << action.toStdString();
        EXPECT_EQ(GetCommandString(*reply, 2), "error") << action.toStdString();
        EXPECT_TRUE(GetCommandString(*reply, 3).contains(action)) << action.toStdString();
    }
}

// An action whose handler's layer is not written yet is answered "error", and the trace
// says which layer will serve it; every action of every table names one.
TEST_F(DispatcherTest, AnUnservedActionTracesTheLayerThatWillServeIt)
{
    for (const auto* table : {&ServerAgentActions(), &TerminalAgentActions(), &AssistantActions()})
        for (const ActionSpec& spec : *table)
            EXPECT_FALSE(spec.layer.isEmpty()) << spec.action.toStdString();
    EXPECT_EQ(FindServerAgentAction("get_document")->layer, "the document store");
    // Record locks wait for the documents layer, not for the form runtime that exists.
    for (const char* action : {"lock_data", "unlock_data", "clear_record_locks", "refresh_all_users_windows"})
        EXPECT_EQ(FindServerAgentAction(action)->layer, "the record-lock service of the documents layer") << action;
    // The call is made for its trace as much as for its reply: the text looked for below is
    // written while the unserved action is being answered.
    EXPECT_EQ(GetCommandString(*server("get_document"), 2), "error");
    EXPECT_TRUE(traceText().contains(
        "ERROR : No handler serves the action \"get_document\" of SERVER_AG until the document store exists"))
        << traceText().toStdString();
}

TEST_F(DispatcherTest, HandlerRunsUnderItsLockAndItsReplyGoesBack)
{
    bool heldElsewhere = false;
    handle("ExecuteExecSQL", [&](TActionCall& call) {
        // Six parameters are sent, and the handler can count on a list of kActionParameterCount
        // with the sixth, "1", still at index 5.
        EXPECT_EQ(call.parameters.size(), kActionParameterCount);
        EXPECT_EQ(call.parameters[5], "1");
        // The lock is tried from a second thread because the handler's own thread would prove
        // nothing: a recursive mutex would let it in again, and trying a plain one it already
        // holds is undefined.
        std::thread other([&] {
            heldElsewhere = !call.agent.Lock(37).try_lock();
            // Reached only when the lock was free. It must be released by the thread that took it,
            // before that thread ends, or it would stay locked for good.
            if (!heldElsewhere)
                call.agent.Lock(37).unlock();
        });
        // Joined inside the handler, so that the attempt falls within the time the lock should be
        // held and the flag is written before the test reads it.
        other.join();
        return replyOf("ok");
    });
    const CommandReply reply = server("ExecuteExecSQL", {"c", "ExecuteExecSQL", "synch", "u", "h", "1"});
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 2), "ok");
    EXPECT_TRUE(heldElsewhere);
}

TEST_F(DispatcherTest, AnswerNoneDropsTheHandlersReply)
{
    // The handler does return a reply, yet the caller gets null: for this action the dispatcher,
    // not the handler, decides that nothing is answered.
    handle("delete_step", [](TActionCall&) { return replyOf("ignored"); });
    EXPECT_EQ(server("delete_step"), nullptr);
}

TEST_F(DispatcherTest, ThrowingHandlerAnswersErrorAndReports)
{
    QStringList popups;
    // Collects the text of each popup, which is parameter 1. The lambda refers to a local list, so
    // it has to be removed before the test ends, and TearDown does not do that for terminal
    // handlers.
    RegisterTerminalAgentHandler("show_popup", [&](TActionCall& call) {
        popups << call.parameters[1];
        return CommandReply();
    });
    appl->LocalIP = "10.0.0.2";
    handle("lock_data", [](TActionCall&) -> CommandReply { throw Exception("record is busy"); });
    handle("SaveFormData", [](TActionCall&) -> CommandReply { throw Exception("form broke"); });
    handle("AskExpert", [](TActionCall&) -> CommandReply { throw Exception("no expert"); });

    for (const char* action : {"lock_data", "SaveFormData", "AskExpert"}) {
        const CommandReply reply = server(action);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(GetCommandString(*reply, 2), "error");
    }
    RegisterTerminalAgentHandler("show_popup", nullptr);
    // All three actions answer "error", but they are reported differently: lock_data and AskExpert
    // raise a popup, while SaveFormData appears only in the trace. The labels are compared to the
    // letter, including the leading space that lock_data's has and AskExpert's lacks.
    EXPECT_EQ(popups, (QStringList{" ERROR ServerLockData record is busy", "ERROR AskExpert_Ov no expert"}));
    EXPECT_TRUE(traceText().contains(" ERROR ServerSaveFormData form broke"));
}

TEST_F(DispatcherTest, NsePrefixTakesItsLockAndAnswersNothing)
{
    // Fails the test if it runs at all: the prefixed name must not reach the handler of the plain
    // one. ADD_FAILURE is used because the fatal assertions return void, which a lambda returning
    // a reply cannot do.
    handle("ExecuteQuery", [](TActionCall&) -> CommandReply {
        ADD_FAILURE();
        return nullptr;
    });
    EXPECT_EQ(server("NSE_ExecuteQuery"), nullptr);
    EXPECT_TRUE(traceText().contains("caller=maria;10.0.0.2 event=NSE_ExecuteQuery"));
}

TEST_F(DispatcherTest, ClientPollsLeaveNoCallerTrace)
{
    handle("get_client_messages", [](TActionCall&) { return CommandReply(); });
    server("get_client_messages");
    // Other actions do leave such a line, as the test of the NSE_ prefix shows with its
    // "event=NSE_ExecuteQuery"; a poll must not.
    EXPECT_FALSE(traceText().contains("event=get_client_messages"));
}

TEST_F(DispatcherTest, ServerActionWithLoginRunsTheLoginHandler)
{
    int logins = 0;
    // The request is sent as ServerAction with the real action in parameter 1, and the handler
    // sees that inner name as its action.
    handle("UserLoggedIn", [&](TActionCall& call) {
        ++logins;
        EXPECT_EQ(call.action, "UserLoggedIn");
        return replyOf("return_info");
    });
    EXPECT_NE(server("ServerAction", {"c", "UserLoggedIn"}), nullptr);
    // UserLoggedOut has its own entry in the table but no handler here, and wrapped in
    // ServerAction it answers "error" without touching the login count.
    EXPECT_EQ(GetCommandString(*server("ServerAction", {"c", "UserLoggedOut"}), 2), "error");
    EXPECT_EQ(logins, 1);
}

TEST_F(DispatcherTest, AdministratorActionsRefuseOtherUsersOfRemoteRequests)
{
    int created = 0;
    handle("create_agent", [&](TActionCall&) {
        ++created;
        return replyOf("ok");
    });
    TSessionIdentity clerk{"t1", "DEMO", "Clerk", "clerk", false, false};
    TSessionIdentity admin{"t2", "DEMO", "Admin", "admin", true, false};
    {
        // The identity holds for as long as the scope object lives, hence the braces: after them
        // the last call runs with no identity at all. The clerk is refused before the handler
        // starts, so of three calls only two are counted.
        RequestIdentityScope scope(&clerk);
        EXPECT_EQ(GetCommandString(*server("create_agent"), 2), "error");
    }
    {
        RequestIdentityScope scope(&admin);
        EXPECT_EQ(GetCommandString(*server("create_agent"), 2), "ok");
    }
    EXPECT_EQ(GetCommandString(*server("create_agent"), 2), "ok");  // the host's own call
    EXPECT_EQ(created, 2);
}

TEST_F(DispatcherTest, CallerOfARemoteRequestIsTheTokensUser)
{
    QString caller;
    handle("TakeIt", [&](TActionCall& call) {
        caller = call.caller;
        return replyOf("ok");
    });
    TSessionIdentity maria{"t", "DEMO", "Maria", "maria.k", false, false};
    RequestIdentityScope scope(&maria);
    AgentExecute(*application->State<AgentDirectory>().ServerAgent, "mallory;10.0.0.66", "TakeIt", {}, nullptr,
                 &context());
    EXPECT_EQ(caller, "maria.k;10.0.0.66");
}

TEST_F(DispatcherTest, SchedulerTickRunsEveryApplicationAndGivesContextsBack)
{
    // A second application beside the fixture's own, with the context and scheduler agent a tick
    // needs to run it.
    TZServer* remoteApp = appl->AddServer("OTHER");
    remoteApp->ServerContext = std::make_unique<TZThread>();
    remoteApp->ServerContext->Application = remoteApp;
    remoteApp->State<AgentDirectory>().SchedulerAgent = CreateAgent(*remoteApp, {5, "OV_SCHEDULER", "", false});
    TZThread pooled;
    pooled.Application = application;
    QStringList runs;
    RegisterSchedulerRun([&](TActionCall& call) {
        // Records which application ran and whether it ran on the pooled context or on another.
        runs << call.session->Application->Name + (call.session == &pooled ? "/pooled" : "/main");
        return CommandReply();
    });
    int released = 0;
    auto acquire = [&](TZServer&) { return &pooled; };
    auto release = [&](TZThread* context) {
        EXPECT_EQ(context, &pooled);
        ++released;
    };
    SchedulerTimerTick(*appl, acquire, release);
    // The pooled context belongs to DEMO and serves it alone; OTHER runs on a different one. One
    // context was borrowed, so one release is expected.
    EXPECT_EQ(runs, (QStringList{"DEMO/pooled", "OTHER/main"}));
    EXPECT_EQ(released, 1);

    // During maintenance a tick starts no run, so the list stays at two entries.
    appl->Maintenance = true;
    SchedulerTimerTick(*appl, acquire, release);
    EXPECT_EQ(runs.size(), 2);
    appl->Maintenance = false;

    // The exception leaves the tick, but the borrowed context must still come back: one release
    // from the first tick and one from this failed one make two. Without it each failed run would
    // cost the pool a context. The new run also replaces the one that refers to the local list.
    RegisterSchedulerRun([](TActionCall&) -> CommandReply { throw Exception("run failed"); });
    EXPECT_THROW(SchedulerTimerTick(*appl, acquire, release), Exception);
    EXPECT_EQ(released, 2);
    FreeAgent(remoteApp->State<AgentDirectory>().SchedulerAgent, false, nullptr);
    // Cleared so that the directory does not keep a pointer to the agent just freed.
    remoteApp->State<AgentDirectory>().SchedulerAgent = nullptr;
}

TEST_F(DispatcherTest, RegisteringAnActionOutsideTheTableFails)
{
    EXPECT_THROW(RegisterServerAgentHandler("MyOwnAction", [](TActionCall&) { return CommandReply(); }), Exception);
}

TEST_F(DispatcherTest, SchedulerAgentRunsTheSchedulerForAnyAction)
{
    int runs = 0;
    // Must come before a run is registered: without one the scheduler agent answers "error".
    // Afterwards the action's name does not matter, and "anything" starts the run just as "tick"
    // would.
    EXPECT_EQ(GetCommandString(*AgentExecute(*application->State<AgentDirectory>().SchedulerAgent, "c", "tick", {},
                                             nullptr, &context()),
                               2),
              "error");
    RegisterSchedulerRun([&](TActionCall&) {
        ++runs;
        return CommandReply();
    });
    EXPECT_EQ(
        AgentExecute(*application->State<AgentDirectory>().SchedulerAgent, "c", "anything", {}, nullptr, &context()),
        nullptr);
    EXPECT_EQ(runs, 1);
}

TEST_F(DispatcherTest, TerminalAndAssistantTables)
{
    appl->LocalIP = "10.0.0.2";
    int popups = 0;
    RegisterTerminalAgentHandler("show_popup", [&](TActionCall&) {
        ++popups;
        return CommandReply();
    });
    RegisterTerminalAgentHandler("terminate", [](TActionCall&) -> CommandReply { throw Exception("cannot end"); });
    AgentExecute(*application->State<AgentDirectory>().TerminalAgent, "maria;10.0.0.2", "terminate", {}, nullptr,
                 &context());
    // Unlike lock_data on the server agent, a failing terminate is only traced and raises no
    // popup.
    EXPECT_EQ(popups, 0);
    EXPECT_TRUE(traceText().contains(" ERROR ZidoraruRoza_Terminate cannot end"));
    // Removed here rather than at the end because the check further down needs terminate without a
    // handler.
    RegisterTerminalAgentHandler("terminate", nullptr);
    RegisterTerminalAgentHandler("show_popup", nullptr);

    // Neither action has a handler at this point, yet show_mail answers nothing and terminate
    // answers "error".
    EXPECT_EQ(
        AgentExecute(*application->State<AgentDirectory>().TerminalAgent, "c", "show_mail", {}, nullptr, &context()),
        nullptr);
    EXPECT_EQ(GetCommandString(*AgentExecute(*application->State<AgentDirectory>().TerminalAgent, "c", "terminate", {},
                                             nullptr, &context()),
                               2),
              "error");
    // Lock numbers may repeat between agents: finish_step has 120 here, and so does
    // mail_change_folder in the server agent's table.
    const std::pair<const char*, int> assistant[] = {
        {"GetAllVars", 8},    {"agent_rerun", 9}, {"agent_step_back", 10}, {"branch_cancel", 11},
        {"agent_cancel", 12}, {"agent_end", 13},  {"finish_step", 120}};
    for (const auto& [action, lock] : assistant)
        EXPECT_EQ(FindAssistantAction(action)->lock, lock) << action;
    EXPECT_FALSE(FindAssistantAction("finish_step")->popupOnError);
    const std::pair<const char*, int> terminal[] = {
        {"terminate", 1},        {"show_popup", 2},           {"pupupinfo_message", 3},  {"show_chat_window", 4},
        {"unlock_edit_form", 5}, {"refresh_jobs_windows", 6}, {"refresh_user_window", 7}};
    for (const auto& [action, lock] : terminal)
        EXPECT_EQ(FindTerminalAgentAction(action)->lock, lock) << action;
}

}  // namespace
}  // namespace zentra::test
