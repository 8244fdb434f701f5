// The agent's variable store: change marks, persistence in OV_STATUS, the queue of changed
// names, variable blocks in commands, kinds.

#include "agents/agent_lookup.h"
#include "agents_fixture.h"

#include "agents/agent_end.h"
#include "comm/command.h"
#include "script/procedure.h"

#include <QFile>
#include <QTemporaryDir>

namespace zentra::test {
namespace {

// Exercises the life of an agent and its variables against a fixture store that counts inserts,
// updates and rollbacks. The status of an element tells where it stands: a plain row ID means
// saved, "*" means changed without a row, and "*" before an ID means changed since that row was
// written. On the host a persistent agent saves each write at once until its first flush; after
// that, changed names wait in a queue for the next flush. The later tests turn to the directory in
// each application's state, through which agents are found, started and freed, and to the
// listeners called when an agent ends.
class AgentTest : public AgentsFixture {
protected:
    std::unique_ptr<TAgent> agent(bool persistent, const QString& name = "ORDERS", const QString& id = "7")
    {
        auto a = std::make_unique<TAgent>(engine);
        a->Name = name;
        a->Id = id;
        a->SetPersistent(persistent);
        return a;
    }
};

TEST_F(AgentTest, ClientSideWritesStayMarkedOnce)
{
    // With the application hosted elsewhere, even a persistent agent only marks its changes, and
    // the store is not touched.
    application->HostedHere = false;
    auto a = agent(true);
    a->SetVar("total", 0, &context(), "10");
    EXPECT_EQ(a->GetVarStatus("total", 0), "*");
    // Writing an element that is already marked must not add a second "*".
    a->SetVar("total", 0, &context(), "11");
    EXPECT_EQ(a->GetVarStatus("total", 0), "*");
    EXPECT_EQ(a->GetVar("total", 0), "11");
    EXPECT_EQ(store->inserts, 0);
}

TEST_F(AgentTest, NonPersistentAgentOnTheHostIsNotStored)
{
    auto a = agent(false);
    a->SetVar("x", 2, &context(), "v");
    EXPECT_EQ(a->GetVarStatus("x", 2), "*");
    // Only element 2 was written; an index that was not set reads as an empty string.
    EXPECT_EQ(a->GetVar("x", 0), "");
    EXPECT_EQ(store->inserts, 0);
}

TEST_F(AgentTest, UpdateModeInsertsThenUpdatesByRowId)
{
    auto a = agent(true);
    a->SetVar("total", 1, &context(), "10");
    ASSERT_EQ(store->inserts, 1);
    const QString id = a->GetVarStatus("total", 1);
    // The fixture store hands out 101 first. The element's status becomes that ID, which is how
    // the next write finds its row.
    EXPECT_EQ(id, "101");
    EXPECT_EQ(store->rows[id].aname, "ORDERS.7");
    EXPECT_EQ(store->rows[id].avo, "ORDERS;7#@!total#@!1#@!");
    a->SetVar("total", 1, &context(), "12");
    EXPECT_EQ(store->inserts, 1);
    EXPECT_EQ(store->updates, 1);
    EXPECT_EQ(store->rows[id].value, "12");
    EXPECT_EQ(a->GetVarStatus("total", 1), id);
}

TEST_F(AgentTest, FailedSaveIsRolledBackAndStaysChanged)
{
    auto a = agent(true);
    a->SetVar("total", 0, &context(), "10");
    // The store refuses the value FAIL. The row keeps 10 after the rollback, while the agent's
    // memory holds the new value.
    a->SetVar("total", 0, &context(), "FAIL");
    EXPECT_EQ(store->rollbacks, 1);
    EXPECT_EQ(store->rows["101"].value, "10");
    EXPECT_EQ(a->GetVar("total", 0), "FAIL");
    // The mark goes in front of the old ID instead of replacing it, so the element stays tied to
    // row 101.
    EXPECT_EQ(a->GetVarStatus("total", 0), "*101");
    EXPECT_TRUE(traceText().contains("update refused"));
}

TEST_F(AgentTest, AfterTheFirstFlushWritesQueueUntilTheNext)
{
    auto a = agent(true);
    // Nothing is waiting yet, but this first flush is what switches the agent from saving at once
    // to queueing.
    a->FlushChangedVars(&context());
    EXPECT_FALSE(a->UpdateMode());
    a->SetVar("list", 0, &context(), "a");
    a->SetVar("list", 1, &context(), "b");
    // SetVar finds the variable without regard to case, so c replaces b in element 1 and no second
    // name is queued.
    a->SetVar("LIST", 1, &context(), "c");  // the same variable
    EXPECT_EQ(a->ChangedNames(), QStringList{"list"});
    EXPECT_EQ(store->inserts, 0);
    EXPECT_EQ(a->GetVarStatus("list", 1), "*");

    a->FlushChangedVars(&context());
    // The queue holds names, but rows are made per element: list[0] = a and list[1] = c give two
    // inserts for one queued name, and the overwritten b is not stored.
    EXPECT_EQ(store->inserts, 2);
    EXPECT_TRUE(a->ChangedNames().isEmpty());
    EXPECT_FALSE(a->UpdateMode());
    EXPECT_EQ(store->rows[a->GetVarStatus("list", 1)].value, "c");
}

TEST_F(AgentTest, StoredVariablesLoadOnceAndBadRowsAreSkipped)
{
    store->rows.insert("5", {"ORDERS.7", "ORDERS;7#@!var#@!3#@!", "three"});
    store->rows.insert("6", {"ORDERS.7", "ORDERS;7#@!var#@!x#@!", "bad index"});
    store->rows.insert("7", {"OTHER.1", "OTHER;1#@!var#@!0#@!", "not ours"});
    auto a = agent(true);
    // A BuFlag of "1" makes the load ask for the backup rows, which the fixture store records in
    // loadedFromBackup.
    a->BuFlag = "1";
    a->LoadStatusVars(&context());
    EXPECT_TRUE(store->loadedFromBackup);
    EXPECT_EQ(a->GetVar("var", 3), "three");
    EXPECT_EQ(a->GetVarStatus("var", 3), "5");
    // Element 0 stays empty for two reasons: the index x is skipped rather than read as 0, and the
    // row that does have index 0 belongs to OTHER.1.
    EXPECT_EQ(a->GetVar("var", 0), "");
    // Changes the row behind the agent's back, so a second real load would show up as "changed".
    store->rows["5"].value = "changed";
    a->LoadStatusVars(&context());  // only once
    EXPECT_EQ(a->GetVar("var", 3), "three");
}

TEST_F(AgentTest, GetVarComparesNamesExactly)
{
    auto a = agent(false);
    a->SetVar("Total", 0, nullptr, "1");
    EXPECT_EQ(a->GetVar("Total", 0), "1");
    // Reading is stricter than writing: SetVar matches names in any case, GetVar does not.
    EXPECT_EQ(a->GetVar("total", 0), "");
    EXPECT_EQ(a->GetVar("Total", 5), "");
}

TEST_F(AgentTest, VariableBlockWithAnOverlargeCountSetsWhatIsThere)
{
    TCommand command = NewCommand(0);
    AddCommandString(command, "return_info");
    AddCommandString(command, "maria;10.0.0.2");
    AddCommandString(command, "UserLoggedIn");
    // The count claims 1000 variables but only three groups follow, so loading has to stop at the
    // end of the command. Each group is four strings, with the name second, the index third and
    // the value last.
    AddCommandString(command, "1000");  // parameter 5: the count
    for (const auto& [name, value] : {std::pair{"username", "Maria"}, {"isadmin", "1"}, {"Type", "4"}}) {
        AddCommandString(command, "1");
        AddCommandString(command, name);
        AddCommandString(command, "0");
        AddCommandString(command, value);
    }
    auto a = agent(false);
    // Loading starts at 6, the parameter right after the count.
    a->LoadVarsFromCommand(command, 6, nullptr);
    EXPECT_EQ(a->GetVar("username", 0), "Maria");
    EXPECT_EQ(a->GetVar("isadmin", 0), "1");
    EXPECT_EQ(a->Store().VarCount(), 3);
    // Setting the variable Type also sets the agent's Kind, here to 4.
    EXPECT_EQ(a->Kind.load(), 4);
}

TEST_F(AgentTest, ChangedOnlyBlockRoundTripsThroughUpdateInfo)
{
    application->HostedHere = false;
    auto client = agent(true);
    // Stored elements arrive unchanged on the client: status = their ID.
    client->Store().SetVarEx("a", "A", 0, 0, "11");
    client->Store().SetVarEx("b", "B0", 0, 0, "12");
    client->Store().SetVarEx("b", "B1", 0, 1, "13");
    // The only change on the client, so b[1] is the only value the block has to carry.
    client->SetVar("b", 1, &context(), "B1-new");

    TCommand update = NewCommand(0);
    for (const char* p : {"update_info", "ORDERS", "7", "maria;10.0.0.2", "GetAllVars"})
        AddCommandString(update, p);
    client->AddVarBlock(update, true);
    // The first string added is parameter 2, so the five above fill 2 to 6 and the block opens at
    // 7 with its count of variables, a and b. The first name comes two places later, at 9.
    EXPECT_EQ(GetCommandString(update, 7), "2");
    EXPECT_EQ(GetCommandString(update, 9), "*");  // "a" unchanged

    application->HostedHere = true;
    auto server = agent(true);
    // Differs from the client's B0, so an unchanged element that was applied by mistake would be
    // noticed.
    server->SetVar("b", 0, &context(), "server B0");
    const CommandReply reply = server->UpdateInfo("maria;10.0.0.2", update, &context());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(GetCommandString(*reply, 1), "ok");
    EXPECT_EQ(server->GetVar("b", 0), "server B0");  // the "*" triple changed nothing
    EXPECT_EQ(server->GetVar("b", 1), "B1-new");
    EXPECT_EQ(server->GetVar("a", 0), "");
    // The placeholder for a did not create a variable either; b is the only one.
    EXPECT_EQ(server->Store().VarCount(), 1);
}

TEST_F(AgentTest, UpdateInfoFailureRollsBackAndAnswersNothing)
{
    TCommand update = NewCommand(0);
    // The index "bad" is not a number, so applying the block fails. UpdateInfo catches that
    // itself: it rolls back once, traces the error and returns a null reply.
    for (const char* p : {"update_info", "ORDERS", "7", "c", "GetAllVars", "1", "1", "v", "bad", "x"})
        AddCommandString(update, p);
    auto server = agent(true);
    EXPECT_EQ(server->UpdateInfo("c", update, &context()).get(), nullptr);
    EXPECT_EQ(store->rollbacks, 1);
    EXPECT_TRUE(traceText().contains("UpdateInfo ERROR "));
}

TEST_F(AgentTest, TypeNamesAreExact)
{
    struct Case {
        const char* name;
        int kind;
    };
    // Kind 0 stands for a name that is not known. The lower-case "assistant" lands there, and
    // GetTypeName then returns an empty string rather than the text that was passed in.
    for (const Case& c :
         {Case{"ZidoraruRoza", 1}, {"Assistant", 4}, {"Planner", 5}, {"Expert", 6}, {"assistant", 0}, {"", 0}}) {
        auto a = agent(false);
        a->SetTypeName(c.name);
        EXPECT_EQ(a->Kind.load(), c.kind) << c.name;
        EXPECT_EQ(a->GetTypeName(), c.kind ? QString(c.name) : QString()) << c.name;
    }
    auto a = agent(false);
    // SetAgentType also writes the number to the variable Type. Kind 2 has no name to give back.
    a->SetAgentType(2, nullptr);
    EXPECT_EQ(a->GetVar("Type", 0), "2");
    EXPECT_EQ(a->GetTypeName(), "");
}

TEST_F(AgentTest, LocksAreNumberedOneToTwoHundredAndReentrant)
{
    auto a = agent(false);
    std::lock_guard<std::recursive_mutex> outer(a->Lock(36));
    // The same thread takes lock 36 twice; with a mutex that is not recursive this line could
    // hang.
    std::lock_guard<std::recursive_mutex> inner(a->Lock(36));
    EXPECT_NO_THROW(a->Lock(1));
    EXPECT_NO_THROW(a->Lock(200));
    EXPECT_THROW(a->Lock(0), Exception);
    EXPECT_THROW(a->Lock(201), Exception);
}

TEST_F(AgentTest, LeaseAgentLoadsStoredAgentsOnce)
{
    int reads = 0;
    // Supplies the stored agent's row and counts the lookups, so a repeated read would show. The
    // key is the name and id joined by a dot.
    application->State<StoredAgentRows>().Read = [&](TZThread&, const QString& fullName) -> std::optional<ResultRow> {
        ++reads;
        if (fullName != "PLAN.3")
            return std::nullopt;
        return ResultRow{{"AGENTTYPE", "Planner"}, {"BU_FLAG", "1"}};
    };
    store->rows.insert("9", {"PLAN.3", "PLAN;3#@!step#@!0#@!4", "4"});
    const AgentLease found = LeaseAgent("PLAN", "3", context());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Kind.load(), 5);
    EXPECT_EQ(found->BuFlag, "1");
    EXPECT_TRUE(found->Persistent());
    EXPECT_EQ(found->GetVar("step", 0), "4");
    // Found among the agents already loaded: the name matches in any case, and "*" accepts the
    // agent with id 3. Neither call reads the stored row again.
    EXPECT_EQ(LeaseAgent("plan", "3", context()), found);
    EXPECT_EQ(LeaseAgent("PLAN", "*", context()), found);
    EXPECT_EQ(reads, 1);
    // For this name the id does not matter; the directory's own server agent is returned.
    EXPECT_EQ(LeaseAgent("SERVER_AG", "anything", context()).get(), application->State<AgentDirectory>().ServerAgent);
    EXPECT_EQ(LeaseAgent("NOBODY", "", context()).get(), nullptr);
}

TEST_F(AgentTest, RunningAgentsKeepTheirOrderAndRemovalClosesUp)
{
    TZServer other(QStringLiteral("OTHER"));
    TZThread session;
    // The session points at a server of its own, so the list checked below holds just the agents
    // added here.
    session.Application = &other;
    // Made-up addresses that must not be dereferenced. The directory only stores and compares
    // them.
    auto* a = reinterpret_cast<TAgent*>(0x10);
    auto* b = reinterpret_cast<TAgent*>(0x20);
    auto* c = reinterpret_cast<TAgent*>(0x30);
    for (TAgent* agent : {a, b, c})
        AddRunningAgent(agent, session);
    RemoveRunningAgent(b, session);
    RemoveRunningAgent(reinterpret_cast<TAgent*>(0x40), session);  // absent: nothing changes
    EXPECT_EQ(other.State<AgentDirectory>().RunningAgents, (QList<TAgent*>{a, c}));
}

TEST_F(AgentTest, FixedAgentsAreMadeOncePerApplicationByKind)
{
    TZServer other(QStringLiteral("OTHER"));
    StartFixedAgent(other, {1, "TERMINAL_AG", "maria", false});
    TAgent* terminal = other.State<AgentDirectory>().TerminalAgent;
    ASSERT_NE(terminal, nullptr);
    // The terminal agent's place is already taken, so this start changes neither the pointer nor
    // the first agent's Id.
    StartFixedAgent(other, {1, "TERMINAL_AG", "nikos", false});  // a later start keeps the first
    EXPECT_EQ(other.State<AgentDirectory>().TerminalAgent, terminal);
    EXPECT_EQ(terminal->Id, "maria");
    EXPECT_EQ(other.State<AgentDirectory>().ServerAgent, nullptr);
    // Kind 4 is not one of the fixed agents, so starting it this way throws.
    EXPECT_THROW(StartFixedAgent(other, {4, "HELP", "", false}), Exception);
    // The callback does the actual freeing; FreeApplicationAgents walks the directory and clears
    // its pointers.
    FreeApplicationAgents(other, [](TAgent* agent, bool flush) { FreeAgent(agent, flush, nullptr); });
    EXPECT_EQ(other.State<AgentDirectory>().TerminalAgent, nullptr);
}

TEST_F(AgentTest, FreeingAnApplicationsAgentsFlushesTheRunningOnesAndGoesOnPastAFailure)
{
    TZServer other(QStringLiteral("OTHER"));
    // Turns n into the fake address n * 16, and the callback divides by 16 to get it back:
    // agent(3) is address 48. These pointers must not be followed.
    auto agent = [](int n) { return reinterpret_cast<TAgent*>(quintptr(n * 16)); };
    AgentDirectory& directory = other.State<AgentDirectory>();
    directory.RunningAgents = {agent(1), agent(2), agent(3)};
    directory.TerminalAgent = agent(4);
    directory.SchedulerAgent = agent(5);
    directory.ServerAgent = agent(6);
    QStringList freed;
    FreeApplicationAgents(other, [&](TAgent* a, bool flush) {
        const int n = int(quintptr(a) / 16);
        // Throws before agent 2 is noted, so it is missing from the list, yet agent 3 and the
        // fixed agents still get their turn.
        if (n == 2)
            throw Exception("cannot flush");
        freed << QStringLiteral("%1%2").arg(n).arg(flush ? " flushed" : "");
    });
    // Running agents come first, in list order and with flush set. Terminal, scheduler and server
    // follow without it.
    EXPECT_EQ(freed, (QStringList{"1 flushed", "3 flushed", "4", "5", "6"}));
    EXPECT_EQ(appl->LastErrorText(), "cannot flush");  // logged
    // The list is emptied even though one agent could not be freed, so no pointer to it stays
    // behind.
    EXPECT_TRUE(directory.RunningAgents.isEmpty());
    EXPECT_EQ(directory.TerminalAgent, nullptr);
    EXPECT_EQ(directory.SchedulerAgent, nullptr);
    EXPECT_EQ(directory.ServerAgent, nullptr);
}

TEST_F(AgentTest, StarIdNeverSelectsEmptyOrZero)
{
    // No stored agent exists, so a lease can succeed only with an agent that is already running.
    application->State<StoredAgentRows>().Read = [](TZThread&, const QString&) { return std::nullopt; };
    TAgent* zero = CreateAgent(*application, {4, "HELP", "0", false});
    TAgent* empty = CreateAgent(*application, {4, "HELP", "", false});
    application->State<AgentDirectory>().RunningAgents << zero << empty;
    // Both running HELP agents are passed over, because "*" does not accept the id "0" or an empty
    // one.
    EXPECT_EQ(LeaseAgent("HELP", "*", context()).get(), nullptr);
    TAgent* two = CreateAgent(*application, {4, "HELP", "2", false});
    application->State<AgentDirectory>().RunningAgents << two;
    EXPECT_EQ(LeaseAgent("HELP", "*", context()).get(), two);
    // An empty id is an exact match for the agent whose Id is empty, not another way to write "*".
    EXPECT_EQ(LeaseAgent("HELP", "", context()).get(), empty);
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

TEST_F(AgentTest, AnAgentsEndReachesItsSubscribersInOrderOnce)
{
    QStringList heard;
    const auto listen = [&heard](const QString& who) {
        return [&heard, who](TAgent& ended, TZThread* session) { heard << who + ":" + ended.Name; };
    };
    // Subscribing takes no agent or application, only a key, so a listener is called for whichever
    // agent ends.
    SubscribeAgentEnd("first", listen("first"));
    SubscribeAgentEnd("second", listen("second"));
    SubscribeAgentEnd("first", listen("again"));  // replaced in its place, not added
    auto a = agent(false);
    a->SuccessfullEnd();
    EXPECT_EQ(heard, QStringList({"again:ORDERS", "second:ORDERS"}));

    heard.clear();
    // An empty function removes the listener under that key. The listeners hold a reference to the
    // local list heard, so they must be gone before this test returns.
    SubscribeAgentEnd("first", {});
    SubscribeAgentEnd("second", {});
    a->SuccessfullEnd();
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(AgentsFixture, AgentCodeFileIsParsedForItsDeclarations)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("orders.agn");
    {
        // The inner block closes the file, so its text is written out before the agent loads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("start_agent_info\r\nAgentName = \"ORDERS\"\r\nAgentType = \"Planner\"\r\n"
                   "__timer_interval = 60\r\nend_agent_info\r\n");
    }
    TAgent agent(engine);
    // Replaced by the AgentName found in the file.
    agent.Name = "NEW";
    agent.LoadCodeFromFile(path, nullptr);
    EXPECT_EQ(agent.Name, "ORDERS");
    EXPECT_EQ(agent.GetVar("AgentType", 0), "Planner");
    EXPECT_EQ(agent.GetVar("__timer_interval", 0), "60");
    // The file declares no steps, yet the counter is set to "0" rather than left empty.
    EXPECT_EQ(agent.GetVar("__step_count", 0), "0");
    EXPECT_TRUE(agent.GetVar("__agent_info_code", 0).contains("AgentName"));

    const QString copy = dir.filePath("copy.agn");
    agent.SaveCodeToFile(copy);
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Opened without text mode, so the comparison is byte for byte: saving must keep the \r\n line
    // ends and add nothing.
    EXPECT_EQ(file.readAll(), QByteArray("start_agent_info\r\nAgentName = \"ORDERS\"\r\nAgentType = \"Planner\"\r\n"
                                         "__timer_interval = 60\r\nend_agent_info\r\n"));
}

}  // namespace
}  // namespace zentra::test
