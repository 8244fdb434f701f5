// End to end in one process: a command sent through a remote-service client on 127.0.0.1
// to the server whose executor is the application object's, reaching a handler of the
// server agent, with the session token checked and the maintenance flag honoured.

#include "agents_fixture.h"

#include "agents/agent_messages.h"
#include "agents/server_commands.h"
#include "application/appl_commands.h"
#include "comm/command.h"
#include "core/users/user_rights.h"
#include "remote/appl_remote.h"

#include <atomic>
#include <functional>

namespace zentra::test {
namespace {

// Each test drives one service object, remote, from both ends: it holds the token the client side
// sends and the token store the host side checks. SetUp starts the host on a free port and points
// a second application object at that port, so a send with clientContext crosses the network while
// one with context() stays in process. Two stub handlers stand in for the server agent; the one
// for GetAgentVar records in seenUser whose identity the request carried. A test usually issues a
// token, sets it for "DEMO", calls ask and then reads the reply and seenUser.
class RoundTripTest : public AgentsFixture {
protected:
    // The order matters: the ports are completed before they are moved into the service, the
    // service is installed and started before its port can be read, and the client application
    // needs that port.
    void SetUp() override
    {
        AgentsFixture::SetUp();
        // The client's user, asked for a new login when the host ended his session.
        RemotePorts ports = RemotePortsOf(*appl);
        // The lambda looks up renew at the moment of the call, so a test may assign it after
        // SetUp. With none assigned it returns false, which counts as the user declining a new
        // login.
        ports.RenewSession = [this](TZThread& context) { return renew ? renew(context) : false; };
        remote = std::make_unique<TApplRemote>(*appl, ExecuteReceivedCommand, std::move(ports));
        remote->ListenAddress = "127.0.0.1";
        remote->FetchTimeoutSeconds = 10;
        remote->Install();
        application->ServerPort = "0";  // any free port
        StartRemoteService(*appl, context());
        port = remote->Host().Server().Port();
        // Port "0" asked for a free port, so a positive number here shows that the server is
        // listening; the client address below is built from it.
        ASSERT_GT(port, 0);

        // The client's side: the same application, served at 127.0.0.1.
        clientApplication = std::make_unique<TZServer>("DEMO");
        clientApplication->ServerAddress = "127.0.0.1";
        clientApplication->ServerPort = QString::number(port);
        clientContext.Application = clientApplication.get();
        clientContext.UserName = "Maria";

        // In this stub parameters[3] is the variable that ask puts last. The message number takes
        // position 1 of a command, so the strings added here are read back at positions 2 and 3.
        RegisterServerAgentHandler("GetAgentVar", [this](TActionCall& call) {
            // A request without an identity writes a visible marker, so an empty seenUser can only
            // mean that the handler has not run.
            seenUser = call.identity ? call.identity->userName : QString("<in process>");
            auto reply = std::make_shared<TCommand>(NewCommand(0));
            AddCommandString(*reply, "ok");
            AddCommandString(*reply, "value of " + call.parameters[3]);
            return reply;
        });
        RegisterServerAgentHandler("UserLoggedIn", [this](TActionCall& call) {
            // The token is issued for user Maria with the login name taken from the request and
            // both rights false. The store belongs to the same service that later checks the
            // token, so it is accepted at once.
            const QString token = remote->Tokens().Issue({"", "DEMO", "Maria", call.parameters[3], false, false});
            auto reply = std::make_shared<TCommand>(NewCommand(0));
            AddCommandString(*reply, "return_info");
            AddCommandString(*reply, token);
            return reply;
        });
    }
    // The handlers capture this fixture and are registered outside it, so they are removed before
    // it goes away. The service refers to the application object of the base fixture and must
    // therefore be destroyed before the base TearDown.
    void TearDown() override
    {
        RegisterServerAgentHandler("GetAgentVar", nullptr);
        RegisterServerAgentHandler("UserLoggedIn", nullptr);
        remote.reset();
        AgentsFixture::TearDown();
    }

    // Sends one GetAgentVar request over the network and returns the reply, which is null when the
    // host answers nothing. Tests that dereference the result directly rely on an answer coming
    // back.
    CommandReply ask(const QString& variable)
    {
        return SendAgentMessage("SERVER_AG", "GetAgentVar", {"maria;10.0.0.9", "GetAgentVar", "synch", variable},
                                QString(), "maria;10.0.0.9", true, false, clientContext);
    }

    std::unique_ptr<TApplRemote> remote;
    int port = 0;
    // clientContext keeps a plain pointer to this object. It is declared first, so it is destroyed
    // after the context.
    std::unique_ptr<TZServer> clientApplication;
    TZThread clientContext;
    QString seenUser;
    std::function<bool(TZThread&)> renew;
};

TEST_F(RoundTripTest, RequestWithoutTokenIsRefused)
{
    const CommandReply reply = ask("total");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 2), "error");
    EXPECT_TRUE(GetCommandString(*reply, 3).contains("session token"));
    EXPECT_TRUE(seenUser.isEmpty());
    // A token the store never issued must fare like none at all: an error reply, and the handler
    // still not reached.
    remote->SetClientToken("DEMO", "forged-token");
    EXPECT_EQ(GetCommandString(*ask("total"), 2), "error");
    EXPECT_TRUE(seenUser.isEmpty());
}

TEST_F(RoundTripTest, LoginNeedsNoTokenAndItsTokenOpensTheRest)
{
    const CommandReply login =
        SendAgentMessage("SERVER_AG", "UserLoggedIn", {"maria;10.0.0.9", "UserLoggedIn", "synch", "maria", "secret"},
                         QString(), "maria;10.0.0.9", true, false, clientContext);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(GetCommandString(*login, 2), "return_info");
    // The client token is kept by application name, so the ask that follows picks it up without
    // being handed it.
    remote->SetClientToken("DEMO", GetCommandString(*login, 3));

    const CommandReply reply = ask("total");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 2), "ok");
    EXPECT_EQ(GetCommandString(*reply, 3), "value of total");
    EXPECT_EQ(seenUser, "Maria");
}

// A session the host ended is renewed by a new login and the request sent once more;
// one the user does not renew gets the host's refusal.
TEST_F(RoundTripTest, ARequestOfAnEndedSessionIsSentAgainAfterANewLogin)
{
    // Issuing and then revoking gives a token that was once valid, which is the case of an ended
    // session, unlike the invented one of the first test.
    const QString ended = remote->Tokens().Issue({"", "DEMO", "Maria", "maria", false, false});
    remote->SetClientToken("DEMO", ended);
    remote->Tokens().Revoke(ended);
    int asked = 0;
    renew = [&](TZThread& context) {
        ++asked;
        EXPECT_EQ(&context, &clientContext);
        // This login is sent while the stored token is still the revoked one. It gets through
        // because a login request needs no token; otherwise a renewal could not succeed.
        const CommandReply login = SendAgentMessage("SERVER_AG", "UserLoggedIn",
                                                    {"maria;10.0.0.9", "UserLoggedIn", "synch", "maria", "secret"},
                                                    QString(), "maria;10.0.0.9", true, false, clientContext);
        remote->SetClientToken("DEMO", GetCommandString(*login, 3));
        return true;
    };
    const CommandReply reply = ask("total");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 2), "ok");
    EXPECT_EQ(GetCommandString(*reply, 3), "value of total");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(seenUser, "Maria");

    // Declined: the refusal stands, and nothing ran on the host.
    remote->Tokens().Revoke(remote->ClientToken("DEMO"));
    // The first half left "Maria" here, which would hide whether the refused request ran the
    // handler.
    seenUser.clear();
    renew = [&](TZThread&) {
        ++asked;
        return false;
    };
    const CommandReply refused = ask("total");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(GetCommandString(*refused, 2), "error");
    EXPECT_TRUE(IsNotLoggedInReply(*refused));
    // The counter runs on from the first half: one renewal there and one declined here make 2, so
    // a declined request is not asked about again.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(seenUser.isEmpty());
}

TEST_F(RoundTripTest, OnlyTheServerAgentsLoginGoesWithoutToken)
{
    // For ServerAction the inner action is the second parameter: {"c", "UserLoggedIn"} is a login,
    // while the same word in first or third place is not. Nor is it one when addressed to a
    // terminal agent or given as a parameter of GetFile.
    const struct {
        const char* agent;
        const char* action;
        QStringList parameters;
        bool login;
    } cases[] = {
        {"SERVER_AG", "UserLoggedIn", {"c", "synch"}, true},
        {"SERVER_AG", "ServerAction", {"c", "UserLoggedIn"}, true},
        {"TERMINAL_AG.maria", "UserLoggedIn", {}, false},
        {"TERMINAL_AG.maria", "ServerAction", {"c", "UserLoggedIn"}, false},
        {"SERVER_AG", "ServerAction", {"c", "GetFile"}, false},
        {"SERVER_AG", "GetFile", {"c", "UserLoggedIn"}, false},
        {"SERVER_AG", "ServerAction", {"UserLoggedIn", "GetFile"}, false},
        {"SERVER_AG", "ServerAction", {"c", "GetFile", "UserLoggedIn"}, false},
    };
    for (const auto& c : cases) {
        TCommand command = BuildAgentExecuteCommand(c.agent, c.action, c.parameters, "c");
        EXPECT_EQ(IsLoginRequest(command), c.login)
            << c.agent << " " << c.action << " " << c.parameters.join(',').toStdString();
    }
}

TEST_F(RoundTripTest, RequestsRunOnPooledContextsOfTheTokensUser)
{
    TZThread pooled;
    pooled.Application = application;
    int acquired = 0, released = 0;
    remote->AcquireContext = [&](TZServer& app) {
        EXPECT_EQ(&app, application);
        ++acquired;
        return &pooled;
    };
    remote->ReleaseContext = [&](TZThread* context) {
        EXPECT_EQ(context, &pooled);
        ++released;
    };
    // The login name "maria.k" differs from the user name "Maria", so the checks below can tell
    // which of the two ends up in which field.
    remote->SetClientToken("DEMO", remote->Tokens().Issue({"", "DEMO", "Maria", "maria.k", true, false}));
    const CommandReply reply =
        SendAgentMessage("SERVER_AG", "GetAgentVar", {}, QString(), "mallory;10.0.0.9", true, false, clientContext);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 2), "ok");
    EXPECT_EQ(acquired, 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(pooled.UserName, "Maria");
    EXPECT_TRUE(pooled.State<UserRights>().Administrator);
    EXPECT_EQ(pooled.CommandCaller, "maria.k;10.0.0.9");
}

TEST_F(RoundTripTest, APooledContextTakesItsRightsFromTheTokenOnly)
{
    TZThread pooled;
    pooled.Application = application;
    remote->AcquireContext = [&](TZServer&) { return &pooled; };
    remote->ReleaseContext = [](TZThread*) {};
    const struct {
        bool isAdmin, isDeveloper;
    } cases[] = {{true, false}, {false, true}, {false, false}, {true, true}};
    // All four combinations run on one context, each starting from both flags inverted. For {true,
    // false} it arrives with Administrator false and Developer true, so a flag that was merely
    // left alone or only ever added would fail.
    for (const auto& c : cases) {
        // The context comes back from the previous user with the opposite rights.
        pooled.State<UserRights>().Administrator = !c.isAdmin;
        pooled.State<UserRights>().Developer = !c.isDeveloper;
        remote->SetClientToken("DEMO",
                               remote->Tokens().Issue({"", "DEMO", "Maria", "maria", c.isAdmin, c.isDeveloper}));
        const CommandReply reply = ask("total");
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(GetCommandString(*reply, 2), "ok");
        EXPECT_EQ(pooled.State<UserRights>().Administrator, c.isAdmin)
            << "admin " << c.isAdmin << ", developer " << c.isDeveloper;
        EXPECT_EQ(pooled.State<UserRights>().Developer, c.isDeveloper)
            << "admin " << c.isAdmin << ", developer " << c.isDeveloper;
    }
}

TEST_F(RoundTripTest, FailingRequestsGiveTheirPooledContextBack)
{
    TZThread pooled;
    pooled.Application = application;
    std::atomic<int> acquired = 0, released = 0;
    remote->AcquireContext = [&](TZServer&) {
        ++acquired;
        return &pooled;
    };
    remote->ReleaseContext = [&](TZThread*) { ++released; };
    // This replaces the stub from SetUp for the rest of the test; TearDown removes whichever
    // handler is registered.
    RegisterServerAgentHandler("GetAgentVar", [](TActionCall&) -> CommandReply { throw Exception("it fails"); });
    remote->SetClientToken("DEMO", remote->Tokens().Issue({"", "DEMO", "Maria", "maria", false, false}));
    for (int i = 0; i < 8; ++i)
        ask("total");
    // Requests that run nothing and answer nothing give it back too.
    appl->Maintenance = true;
    for (int i = 0; i < 3; ++i)
        ask("total");
    appl->Maintenance = false;
    // Eight throwing requests and three under maintenance make 11, so a context is taken even for
    // a request that is then not executed.
    EXPECT_EQ(acquired, 11);
    EXPECT_EQ(released, acquired);
}

TEST_F(RoundTripTest, AConfiguredApplicationNotHostedHereRunsNothing)
{
    application->HostedHere = false;
    // The token is valid, so the refusal below comes from the hosting flag and not from the
    // session check.
    remote->SetClientToken("DEMO", remote->Tokens().Issue({"", "DEMO", "Maria", "maria", false, false}));
    const CommandReply reply = ask("total");
    // The flag is put back before the assertions, because a failing ASSERT leaves the test at
    // once.
    application->HostedHere = true;
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 2), "error");
    EXPECT_TRUE(GetCommandString(*reply, 3).contains("not served here"));
    EXPECT_TRUE(seenUser.isEmpty());
}

TEST_F(RoundTripTest, UnknownActionAnswersErrorOverTheWire)
{
    remote->SetClientToken("DEMO", remote->Tokens().Issue({"", "DEMO", "Maria", "maria", false, false}));
    const CommandReply reply =
        SendAgentMessage("SERVER_AG", "NoSuchAction", {}, QString(), "maria;h", true, false, clientContext);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 2), "error");
}

TEST_F(RoundTripTest, MaintenanceFlagLeavesCommandsUnexecuted)
{
    remote->SetClientToken("DEMO", remote->Tokens().Issue({"", "DEMO", "Maria", "maria", false, false}));
    appl->Maintenance = true;
    // Maintenance shows as a null reply, not as an error reply. The same token works again below
    // once the flag is cleared.
    EXPECT_EQ(ask("total"), nullptr);
    EXPECT_TRUE(seenUser.isEmpty());
    appl->Maintenance = false;
    EXPECT_NE(ask("total"), nullptr);
    EXPECT_EQ(seenUser, "Maria");
}

TEST_F(RoundTripTest, HostedApplicationRunsInProcess)
{
    // The hosting instance's own sends skip the network and need no token.
    const CommandReply reply = SendAgentMessage("SERVER_AG", "GetAgentVar", {"c", "GetAgentVar", "synch", "x"},
                                                QString(), "c", true, false, context());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 3), "value of x");
    EXPECT_EQ(seenUser, "<in process>");
}

TEST_F(RoundTripTest, PoolStartsWithFiftyClientsAndGrows)
{
    EXPECT_EQ(remote->Host().Pool().Count(), 50);
    std::vector<TROClientPool::Lease> leases;
    // The vector keeps every lease alive, so the 51st request finds all 50 clients taken and the
    // pool has to add one. The leases end with the test body, before TearDown destroys the service
    // and its pool.
    for (int i = 0; i < 51; ++i)
        leases.push_back(remote->GetROClient());
    EXPECT_EQ(remote->Host().Pool().Count(), 51);
    EXPECT_EQ(leases.back()->Number(), "50");
}

}  // namespace
}  // namespace zentra::test
