// The real start-up serves every action of the server agent's service families and every
// action of the terminal agent: none of them answers that no handler serves it.

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const char* const kServerActions[] = {
    // experts, planners and agent variables
    "GetAgentVar", "AskExpert", "ExecuteExpert", "RunScheduler",
    // claims, mail headers, record triggers, form data, files, activity data
    "TakeIt", "LeaveIt", "AppendOutlookMail", "update_records", "SaveFormData", "GetFile", "SendFile",
    "GetUserActivityData",
    // agent administration and follow-ups
    "start_stop_scheduler", "start_agent", "start_childagent", "terminate_users", "create_agent",
    "delete_agent_prototype", "delete_active_agent", "untilmessage", "followup_setup", "followup_results",
    // unread items, user messaging, queued client messages
    "check_for_unread_items", "show_popup_to_user", "broadcast_users", "invite_users", "AppendOutlookContact",
    "get_client_messages",
    // answers from outside
    "get_inbound_smses", "get_inbound_mails",
    // the ERP's exchange rates and unit costs
    "GetIsotNearest", "calcUNCOST"};

TEST(ServiceFamiliesWiring, TheRealStartUpServesEveryActionOfTheFamilies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    for (const char* action : kServerActions) {
        ASSERT_TRUE(FindServerAgentAction(QString::fromLatin1(action))) << action;
        EXPECT_TRUE(HasServerAgentHandler(QString::fromLatin1(action))) << action;
    }

    // The terminal agent of a client: each action is served (none answers "error").
    QStringList shown;
    appl.Services.ShowUserMessage = [&](const QString&, const QString& text) { shown << text; };
    TZServer* application = appl.AddServer("DEMO");
    application->ServerContext = std::make_unique<TZThread>();
    application->ServerContext->Application = application;
    application->HostedHere = true;  // "terminate" then leaves this test running
    TAgent* terminal = CreateAgent(*application, {1, "TERMINAL_AG", "maria", false});
    for (const ActionSpec& spec : TerminalAgentActions()) {
        const CommandReply reply =
            AgentExecute(*terminal, "server", spec.action, {"text", ""}, nullptr, application->ServerContext.get());
        EXPECT_FALSE(reply && GetCommandString(*reply, 2) == u"error")
            << spec.action.toStdString() << ": " << GetCommandString(*reply, 3).toStdString();
    }
    EXPECT_EQ(shown, QStringList{"text"});
    FreeAgent(terminal, false, nullptr);
}

}  // namespace
}  // namespace zentra
