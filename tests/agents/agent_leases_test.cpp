// Requests on many threads at once use, wake, write and unload the same agents, and an
// answer from outside wakes one meanwhile: every request holds the agent it found until
// it has answered, so an agent unloaded meanwhile is freed by the last request that held
// it, and a shared prototype is never unloaded by one. Built and run under the thread sanitizer too (scripts/test tsan).

#include "agents/agent_lookup.h"
#include "agents_fixture.h"

#include "agents/server_commands.h"
#include "app/agent_services.h"
#include "comm/command.h"
#include "core/users/server_accounts.h"
#include "messaging/inbound_messages.h"
#include "messaging/inbound_sources.h"

#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace zentra::test {
namespace {

class AgentLeases : public AgentsFixture {
protected:
    void SetUp() override
    {
        AgentsFixture::SetUp();
        // Nothing is stored: what matters is who holds the agents, not their rows.
        application->State<zentra::AgentStatusRows>().Store = nullptr;
        application->State<StoredAgentRows>().Read = [](TZThread&,
                                                        const QString& fullName) -> std::optional<ResultRow> {
            if (fullName != u"RISK" && fullName != u"RISK.7")
                return std::nullopt;
            return ResultRow{{QStringLiteral("AGENTTYPE"), QStringLiteral("Expert")}};
        };
        RegisterAgentServiceFamilies(*appl);
    }

    void TearDown() override
    {
        UnregisterAgentServiceFamilies();
        AgentsFixture::TearDown();
    }

    // A received command on a session of its own, as the remote service runs it.
    static TCommand command(const QStringList& texts)
    {
        TCommand made = NewCommand(0);
        for (const QString& text : texts)
            AddCommandString(made, text);
        return made;
    }
    static TCommand serverAction(const QString& action, const QStringList& parameters)
    {
        return command(QStringList{"agent_execute", "SERVER_AG", "", "admin;10.0.0.9", action} + parameters);
    }
    static TCommand agentAction(const QString& id, const QString& action, const QStringList& parameters)
    {
        return command(QStringList{"agent_execute", "RISK", id, "admin;10.0.0.9", action} + parameters);
    }
    static TCommand updateInfo(const QString& id, int n)
    {
        return command(
            {"update_info", "RISK", id, "admin;10.0.0.9", "GetAllVars", "1", "1", "level", "0", QString::number(n)});
    }

    // Four threads for each kind of request, each sending its kind `rounds` times.
    void race(const std::vector<std::function<TCommand(int)>>& kinds, int rounds)
    {
        std::vector<std::thread> threads;
        std::atomic<int> served{0};
        for (const auto& kind : kinds)
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&, kind] {
                    TZThread session;
                    session.Application = application;
                    for (int n = 0; n < rounds; ++n) {
                        TCommand request = kind(n);
                        ExecuteReceivedCommand(request, true, session);
                        ++served;
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(served.load(), int(kinds.size()) * 4 * rounds);
    }

    // What the running agents' list holds of RISK with that id.
    int running(const QString& id)
    {
        std::lock_guard<std::mutex> guard(RunningAgentsLock());
        int count = 0;
        for (TAgent* agent : application->State<AgentDirectory>().RunningAgents)
            count += agent->Name == u"RISK" && agent->Id == id;
        return count;
    }
};

TEST_F(AgentLeases, AnExpertIsAskedRunReadAndWrittenFromManyThreadsAtOnce)
{
    race({[](int) {
              return serverAction("ExecuteExpert", {"", "AskExpert", "synch", "RISK", "1"});
          },
          [](int) {
              return serverAction("AskExpert", {"", "AskExpert", "synch", "RISK", "", "1"});
          },
          [](int) {
              return serverAction("GetAgentVar", {"", "GetAgentVar", "synch", "RISK", "level", "0"});
          },
          [](int n) { return updateInfo("", n); }},
         40);
    // The prototype stayed loaded, once, and still answers.
    EXPECT_EQ(running(""), 1);
    TCommand asked = serverAction("AskExpert", {"", "AskExpert", "synch", "RISK", "", "1"});
    const CommandReply reply = ExecuteReceivedCommand(asked, true, context());
    ASSERT_TRUE(reply);
    EXPECT_EQ(GetCommandString(*reply, 2), "return_info");
}

TEST_F(AgentLeases, AnInstanceUnloadedWhileOthersUseItLivesUntilTheLastOfThemIsDone)
{
    race({[](int) {
              return serverAction("delete_active_agent", {"RISK.7", "RISK", "7"});
          },
          [](int) {
              return agentAction("7", "agent_rerun", {"expertcall", "1"});
          },
          [](int) {
              return serverAction("GetAgentVar", {"", "GetAgentVar", "synch", "RISK.7", "level", "0"});
          },
          [](int n) { return updateInfo("7", n); }},
         40);
    EXPECT_LE(running("7"), 1);
    // The prototype is not what "delete_active_agent" takes away.
    TCommand lookup = serverAction("GetAgentVar", {"", "GetAgentVar", "synch", "RISK", "level", "0"});
    ExecuteReceivedCommand(lookup, true, context());
    TCommand unload = serverAction("delete_active_agent", {"RISK", "RISK", ""});
    ExecuteReceivedCommand(unload, true, context());
    EXPECT_EQ(running(""), 1);
}

// A developer's update of a prototype's variables that arrives while an activation of it
// runs is kept, though the activation is undone (here it runs past its time): the undo
// puts back what the activation found, and the update comes after it, never under it.
TEST_F(AgentLeases, AnUpdateArrivingDuringAnActivationThatIsUndoneIsKept)
{
    const AgentLease risk = LeaseAgent("RISK", "", context());
    ASSERT_TRUE(risk);
    risk->SetVar("level", 0, nullptr, "1");
    risk->SetVar("__action_code", 0, nullptr, "for i = 1 to 2000000000\nnext\n");
    risk->MaxActivationSeconds = 2;
    std::thread expert([&] {
        TZThread session;
        session.Application = application;
        TCommand run = serverAction("ExecuteExpert", {"", "AskExpert", "synch", "RISK", "1"});
        ExecuteReceivedCommand(run, true, session);
    });
    // The activation holds the agent's activation lock while it runs.
    std::recursive_mutex& activation = risk->Lock(TAgent::kActivationLock);
    QDeadlineTimer deadline(60000);
    bool running = false;
    while (!running && !deadline.hasExpired()) {
        running = !activation.try_lock();
        if (!running) {
            activation.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_TRUE(running) << "the activation did not start";
    TZThread session;
    session.Application = application;
    TCommand update = updateInfo("", 5);
    ExecuteReceivedCommand(update, true, session);
    expert.join();
    EXPECT_EQ(risk->GetVar("level", 0), "5");
    EXPECT_EQ(risk->GetVar("__failed", 0), "1") << "the activation was not undone";
}

// An SMS gateway that receives the same answer at every poll.
class RepeatingSmsGateway final : public InboundSmsSource {
public:
    QStringList Receive() override { return {QStringLiteral("1\t2\t3\t4\tZEN1")}; }
    void Acknowledge() override {}
};

TEST_F(AgentLeases, AnAnswerFromOutsideWakesAnInstanceWhileRequestsUnloadIt)
{
    // The poll's thread is the only one that touches the sender identities.
    application->State<ServerAccounts>().Sms.SenderIds = {
        TSmsSenderID{"ZEN1", false, "5", "9", "1", "maria", "RISK.7"}};
    std::atomic<int> woken{0};
    std::thread poll([&] {
        TZThread session;
        session.Application = application;
        RepeatingSmsGateway gateway;
        for (int n = 0; n < 40; ++n) {
            application->State<ServerAccounts>().Sms.SenderIds[0].InUse = true;
            woken += GetInboundSmses(session, "scheduler", gateway);
        }
    });
    race({[](int) {
              return serverAction("delete_active_agent", {"RISK.7", "RISK", "7"});
          },
          [](int) {
              return serverAction("GetAgentVar", {"", "GetAgentVar", "synch", "RISK.7", "level", "0"});
          }},
         40);
    poll.join();
    EXPECT_EQ(woken.load(), 40);
    EXPECT_LE(running("7"), 1);
}

}  // namespace
}  // namespace zentra::test
