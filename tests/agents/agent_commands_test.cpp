// The script commands that reach the server agent: each sends its action with the
// parameters its server handler reads, on the calling session.

#include "agents_fixture.h"
#include "app/builtin_ports_wiring.h"
#include "builtins/builtin_ports.h"
#include "builtins/system/agent_commands.h"
#include "core/users/user_interaction.h"

namespace zentra::test {
namespace {

class AgentCommandsTest : public AgentsFixture {
protected:
    void SetUp() override
    {
        AgentsFixture::SetUp();
        WireBuiltinPorts(*appl);
        RegisterAgentCommands(engine, appl->State<BuiltinPorts>());
        appl->LocalIP = "10.0.0.9";
        context().UserName = "Maria";
        context().SessionKey = "maria;10.0.0.9";
        appl->Services.SendAgentRequest = [this](TZThread&, const QString& agent, const QString& action,
                                                 const QStringList& arguments, const QString&) {
            // At most six parameters are kept. For agent_startexpert the sixth is "1", so anything
            // after it, such as the "2", is not compared.
            sent << agent + " " + action + " " + arguments.mid(0, 6).join('|');
            // An empty pointer stands for no reply, so the commands must cope without one.
            return std::shared_ptr<TCommand>();
        };
        appl->Services.ShowUserMessage = [this](const QString&, const QString& text) { shown << text; };
    }
    void run(const QString& line) { engine.RunCommandText(line, nullptr, &context()); }

    QStringList sent, shown;
};

TEST_F(AgentCommandsTest, CommandsSendTheirActionsWithTheParametersTheServerReads)
{
    run("call ExecuteServer(\"get_servers_statuses\", \"a\", \"b\")");
    run("call agent_startexpert(\"RISK\", \"1\", \"2\")");
    run("call agent_executeexpert(\"RISK\", \"1\")");
    run("call agent_runplanner(\"PLAN\")");
    // The full name is sent along with its two parts: FLOW.7 gives FLOW and 7.
    run("call agent_free(\"FLOW.7\")");
    run("call BroadcastUsers(\"closing\")");
    run("call InviteUsers(\"1\")");
    // The key is split at the semicolon into login and address, and the two texts are joined into
    // one message.
    run("call SendPopupMessage(\"nikos;10.0.0.8\", \"hello \", \"there\")");
    // This is the session's own key, so the message is shown here and no request goes out.
    run("call SendPopupMessage(\"maria;10.0.0.9\", \"to myself\")");
    EXPECT_EQ(sent, (QStringList{
                        "SERVER_AG get_servers_statuses Maria|10.0.0.9|synch|a|b|",
                        "SERVER_AG AskExpert maria;10.0.0.9|AskExpert|synch|RISK||1",
                        "SERVER_AG ExecuteExpert maria;10.0.0.9|AskExpert|synch|RISK|1|",
                        "SERVER_AG RunScheduler maria;10.0.0.9||synch|PLAN",
                        "SERVER_AG delete_active_agent FLOW.7|FLOW|7",
                        "SERVER_AG broadcast_users Maria|closing",
                        "SERVER_AG invite_users Maria",
                        "SERVER_AG show_popup_to_user nikos|hello there|10.0.0.8",
                    }));
    EXPECT_EQ(shown, QStringList{"maria : to myself"});
}

TEST_F(AgentCommandsTest, TerminatingEveryUserNeedsTheUsersYes)
{
    run("call TerminateUsers()");  // nobody answers here: no
    // The stub would have recorded a request, so an empty list shows the command stopped at the
    // question.
    EXPECT_TRUE(sent.isEmpty());
}

}  // namespace
}  // namespace zentra::test
