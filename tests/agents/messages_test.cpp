// Agent messages: addressing, the "agent_execute" layout, and what the application object
// does with each kind of received command.

#include "agents/agent_lookup.h"
#include "agents_fixture.h"

#include "agents/agent_messages.h"
#include "agents/server_commands.h"
#include "comm/command.h"
#include "comm/command_codec.h"
#include "remote/appl_remote.h"
#include "remote/session_tokens.h"

namespace zentra::test {
namespace {

class MessagesTest : public AgentsFixture {
protected:
    // Handlers are registered for the whole program, and one of them refers to a local variable of
    // its test. They are removed here so that this also happens when an assertion ends a test
    // early.
    void TearDown() override
    {
        RegisterServerAgentHandler("GetAgentVar", nullptr);
        RegisterServerAgentHandler("delete_step", nullptr);
        AgentsFixture::TearDown();
    }
};

// The id keeps any further dots, so "TERMINAL_AG.maria.k" gives the id "maria.k". A name without a
// dot has an empty id.
TEST_F(MessagesTest, FullNamesSplitAtTheFirstDot)
{
    EXPECT_EQ(GetAgentNamePart("SERVER_AG"), "SERVER_AG");
    EXPECT_EQ(GetAgentIdPart("SERVER_AG"), "");
    EXPECT_EQ(GetAgentNamePart("TERMINAL_AG.maria.k"), "TERMINAL_AG");
    EXPECT_EQ(GetAgentIdPart("TERMINAL_AG.maria.k"), "maria.k");
}

TEST_F(MessagesTest, AgentExecuteCarriesAllParametersEvenEmpty)
{
    const TCommand command = BuildAgentExecuteCommand("SERVER_AG.1", "GetFile", {}, "maria;10.0.0.2");
    // The first six slots hold the number, the command word, the agent's name and id, the caller
    // and the action. The other 1001 are for parameters and are present even when none is given.
    EXPECT_EQ(command.count, 1007);
    const int number = GetCommandString(command, 1).toInt();
    EXPECT_GE(number, 1000);
    EXPECT_LE(number, 9999);
    EXPECT_EQ(GetCommandString(command, 2), "agent_execute");
    EXPECT_EQ(GetCommandString(command, 3), "SERVER_AG");
    EXPECT_EQ(GetCommandString(command, 4), "1");
    EXPECT_EQ(GetCommandString(command, 5), "maria;10.0.0.2");
    EXPECT_EQ(GetCommandString(command, 6), "GetFile");
    EXPECT_EQ(GetCommandString(command, 1007), "");
}

TEST_F(MessagesTest, ActionWithoutReplyIsAnsweredOkWithoutNumber)
{
    QString seen;
    RegisterServerAgentHandler("delete_step", [&](TActionCall& call) {
        // Parameters count from 0, so index 3 is the fourth string passed, "step 4".
        seen = call.parameters[3] + "|" + call.caller;
        return CommandReply();
    });
    TCommand command = BuildAgentExecuteCommand("SERVER_AG.99", "delete_step", {"a", "b", "c", "step 4"}, "maria;h");
    const CommandReply reply = ExecuteReceivedCommand(command, true, context());
    ASSERT_NE(reply, nullptr);
    // The "ok" stands in slot 1, where an ordinary command has its number. Reading slot 2, past
    // the end, gives an empty string.
    EXPECT_EQ(GetCommandString(*reply, 1), "ok");
    EXPECT_EQ(GetCommandString(*reply, 2), "");
    EXPECT_EQ(seen, "step 4|maria;h");
}

// A command sent in process passes the rules of a received command once: decoded here,
// run as a received command, its wanted reply encoded again.
TEST_F(MessagesTest, AnEncodedCommandRunsInProcessUnderTheMaintenanceRule)
{
    TApplRemote remote(*appl, ExecuteReceivedCommand);
    RegisterServerAgentHandler("delete_step", [](TActionCall&) { return CommandReply(); });
    TCommand command = BuildAgentExecuteCommand("SERVER_AG.1", "delete_step", {"a"}, "maria;h");
    const QByteArray encoded = EncodeCommand(kEncodingStandard1, "DEMO", command, 1, 0);

    TCommand reply;
    int replyFlag = 0, queueFlag = 0;
    DecodeCommand(remote.ExecuteEncodedCommand(encoded, context()), reply, replyFlag, queueFlag);
    EXPECT_EQ(GetCommandString(reply, 1), "ok");

    // The same bytes that were answered with "ok" a moment ago now yield nothing, so the empty
    // result is due to the maintenance flag alone.
    appl->Maintenance = true;
    EXPECT_TRUE(remote.ExecuteEncodedCommand(encoded, context()).isEmpty());
    // The flag is cleared before the next call; otherwise the unreadable bytes could be turned
    // away for maintenance, and the test would not show that decoding failed.
    appl->Maintenance = false;

    EXPECT_TRUE(remote.ExecuteEncodedCommand("not a command", context()).isEmpty());
    EXPECT_EQ(appl->LastErrorFlag(), 1);
}

TEST_F(MessagesTest, MissingAgentIsTracedAndAnsweredWithNothing)
{
    // The reader of stored agents is made to find nothing, so the lookup of NOBODY fails without a
    // database. The answer is null even though a reply was asked for.
    application->State<StoredAgentRows>().Read = [](TZThread&, const QString&) { return std::nullopt; };
    TCommand command = BuildAgentExecuteCommand("NOBODY.1", "GetAllVars", {"x"}, "c");
    EXPECT_EQ(ExecuteReceivedCommand(command, true, context()), nullptr);
    EXPECT_TRUE(traceText().contains("ERROR : NULL AGENT : "));
}

TEST_F(MessagesTest, ReturnInfoLoadsIntoTheNamedAgent)
{
    // NewCommand fills slot 1, so the strings added start at slot 2. The agent is the middle part
    // of "x;TERMINAL_AG;maria", and the last four strings are one variable: marker, name, index 0
    // and value.
    TCommand command = NewCommand(0);
    for (const char* p : {"return_info", "x;TERMINAL_AG;maria", "UserLoggedIn", "1", "1", "username", "0", "Maria"})
        AddCommandString(command, p);
    EXPECT_EQ(ExecuteReceivedCommand(command, true, context()), nullptr);
    EXPECT_EQ(application->State<AgentDirectory>().TerminalAgent->GetVar("username", 0), "Maria");
}

TEST_F(MessagesTest, UpdateInfoRepliesOnlyWhenAskedTo)
{
    // A new command is built for each run, so the second does not depend on what the first did to
    // its own.
    auto make = [] {
        TCommand command = NewCommand(0);
        for (const char* p : {"update_info", "TERMINAL_AG", "maria", "c", "GetAllVars", "1", "1", "v", "0", "x"})
            AddCommandString(command, p);
        return command;
    };
    TCommand first = make();
    const CommandReply reply = ExecuteReceivedCommand(first, true, context());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 1), "ok");
    TCommand second = make();
    EXPECT_EQ(ExecuteReceivedCommand(second, false, context()), nullptr);
    EXPECT_EQ(application->State<AgentDirectory>().TerminalAgent->GetVar("v", 0), "x");
}

TEST_F(MessagesTest, SessionTokensAreBoundToApplicationAndLapse)
{
    // A token lives 60 seconds from its last use, not from its issue. The Check at second 59
    // renews it, so it still holds at 119 and has lapsed at 120. Holds at second 99 does not
    // renew, or the token would have lasted until 159.
    TSessionTokens tokens(60);
    QDateTime now = QDateTime::currentDateTimeUtc();
    tokens.Clock = [&] { return now; };
    const QString token = tokens.Issue({"", "DEMO", "Maria", "maria", false, false});
    EXPECT_EQ(token.size(), 32);
    EXPECT_NE(tokens.Issue({"", "DEMO", "Maria", "maria", false, false}), token);
    // The application's name is matched without regard to case, here and in RevokeUser further
    // down.
    ASSERT_TRUE(tokens.Check(token, "demo"));
    EXPECT_EQ(tokens.Check(token, "DEMO")->userName, "Maria");
    EXPECT_FALSE(tokens.Check(token, "OTHER"));
    EXPECT_FALSE(tokens.Check("", "DEMO"));
    EXPECT_FALSE(tokens.Check(token + "0", "DEMO"));
    const QDateTime issued = now;
    now = issued.addSecs(59);
    EXPECT_TRUE(tokens.Check(token, "DEMO"));  // renewed
    now = issued.addSecs(99);                  // 99 s after issue, 40 after the last use
    EXPECT_TRUE(tokens.Holds(token));
    now = issued.addSecs(59 + 60);
    EXPECT_TRUE(tokens.Holds(token));
    now = issued.addSecs(59 + 61);
    EXPECT_FALSE(tokens.Holds(token));
    EXPECT_FALSE(tokens.Check(token, "DEMO"));
    const QString again = tokens.Issue({"", "DEMO", "Maria", "maria", false, false});
    // Two tokens were issued at the start and both have lapsed by now. Issuing a new one sweeps
    // them out, which leaves a count of 1 instead of 3.
    EXPECT_EQ(tokens.Count(), 1);  // the lapsed ones went when it was issued
    tokens.RevokeUser("demo", "Maria");
    EXPECT_FALSE(tokens.Check(again, "DEMO"));
    EXPECT_EQ(tokens.Count(), 0);
}

TEST_F(MessagesTest, ARevokedTokenNoLongerChecksWhileTheUsersOtherTokenDoes)
{
    TSessionTokens tokens(60);
    const QString first = tokens.Issue({"", "DEMO", "Maria", "maria", false, false});
    const QString second = tokens.Issue({"", "DEMO", "Maria", "maria", false, false});
    // Both tokens carry the same user and application, so this shows that Revoke goes by the token
    // itself, where RevokeUser goes by the name.
    tokens.Revoke(first);
    EXPECT_FALSE(tokens.Holds(first));
    EXPECT_FALSE(tokens.Check(first, "DEMO"));
    EXPECT_TRUE(tokens.Holds(second));
    ASSERT_TRUE(tokens.Check(second, "DEMO"));
    EXPECT_EQ(tokens.Check(second, "DEMO")->userName, "Maria");
    EXPECT_EQ(tokens.Count(), 1);
}

}  // namespace
}  // namespace zentra::test
