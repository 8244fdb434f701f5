// The server agent's smaller service families on a real SQLite file: activity claims,
// mail header uploads, agent administration (administrators only: crafted requests of
// other users are all refused), follow-ups, agent variables and the re-run of record
// triggers.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "app/agent_services.h"
#include "comm/command.h"
#include "query_fixture.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/ztable.h"
#include "tests/storage/schema_fixture.h"

#include <QDateTime>

namespace zentra::test {
namespace {

// Runs actions of the server agent through AgentExecute against a SQLite file, then checks the
// reply fields, the tables and the agent's variables. A test sends its requests with as(), which
// acts under a session identity, reads one reply field with text() and one database field with
// value(). Requests within a test build on each other through the database and the server agent's
// variables, so their order matters. The handlers are registered once the tables exist and removed
// again before the base fixture goes.
class ServiceFamiliesTest : public QueryFixture {
protected:
    // Set in the constructor because GoogleTest calls SetUp after construction, so the zero is in
    // place before QueryFixture::SetUp runs.
    ServiceFamiliesTest() { rows = 0; }

    void SetUp() override
    {
        QueryFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function; without this check
        // the statements below would run on a half-built fixture. TearDown is still called after
        // this return.
        if (HasFatalFailure())
            return;
        // The INTEGER PRIMARY KEY columns let SQLite number rows whose insert leaves the key out,
        // which the tests rely on. Boss is the one user logged out, which the terminate_users
        // check needs.
        for (const char* sql : {
                 "CREATE TABLE OV_USER (OV_USER INTEGER PRIMARY KEY, UNAME TEXT(40), NUNAME TEXT(40), HOST TEXT(40), "
                 "USTATUS TEXT(20))",
                 "INSERT INTO OV_USER VALUES (1, 'Maria', 'maria', '10.0.0.9', 'Logged In')",
                 "INSERT INTO OV_USER VALUES (2, 'Nikos', 'nikos', '10.0.0.8', 'Logged In')",
                 "INSERT INTO OV_USER VALUES (3, 'Boss', 'boss', '10.0.0.7', 'Logged Out')",
                 "CREATE TABLE OV_STEP (OV_STEP INTEGER PRIMARY KEY, OV_PROCESS INTEGER, UNAME TEXT(40), "
                 "STEP_DESCR TEXT(40), TIMELIMIT FLOAT, ASSIGNED_AT_DATE DATETIME, ASSIGNED_AT_TIME DATETIME, "
                 "FINISHED INTEGER, ISTEP INTEGER, FTIME FLOAT)",
                 "CREATE UNIQUE INDEX OV_STEP_KEY ON OV_STEP (OV_STEP)",
                 "CREATE TABLE OV_PROCESS (OV_PROCESS INTEGER PRIMARY KEY, AGENT_ID TEXT(20))",
                 "CREATE TABLE OV_AGENT (OV_AGENT INTEGER PRIMARY KEY, AGENTNAME TEXT(60), FULLNAME TEXT(60), "
                 "AG_NAME TEXT(40), AG_ID TEXT(20), AGENTHOST TEXT(40), AGENTTYPE TEXT(20), PLANNER TEXT(1), "
                 "STARTED TEXT(1))",
                 "CREATE TABLE OV_STATUS (OV_STATUS INTEGER PRIMARY KEY, ANAME TEXT(60))",
                 "CREATE TABLE OV_FOLLOWUP (OV_FOLLOWUP INTEGER PRIMARY KEY, ANAME TEXT(40), ADESCR TEXT(40))",
                 "CREATE TABLE OV_FOLLOWUP_JOB (OV_FOLLOWUP_JOB INTEGER PRIMARY KEY, JNAME TEXT(40), OV_FOLLOWUP "
                 "INTEGER)",
                 "CREATE TABLE OV_MAIL (OV_MAIL INTEGER PRIMARY KEY, FOLDER_STR TEXT(40), PRIORITY TEXT(10), "
                 "SENDER_NAME TEXT(40), SUBJECT TEXT(80), MAPI_ENTRYID TEXT(40), OV_USER INTEGER)",
             })
            serverExecute(QString::fromLatin1(sql));
        RegisterAgentServiceFamilies(*appl);
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the handlers go before the fixture that supplied appl is torn
        // down.
        UnregisterAgentServiceFamilies();
        QueryFixture::TearDown();
    }

    // An action of the server agent as a request of a user from the network.
    CommandReply as(const QString& user, bool admin, const QString& action, const QStringList& parameters)
    {
        // Declared before the scope, which takes its address, so it is destroyed after it and the
        // pointer stays valid for the whole call.
        const TSessionIdentity identity{QString(), "DEMO", user, user.toLower(), admin, false, QString()};
        RequestIdentityScope scope(&identity, "10.0.0.50");
        return AgentExecute(*application->State<AgentDirectory>().ServerAgent, user.toLower() + ";10.0.0.50", action,
                            parameters, nullptr, db);
    }
    QString value(const QString& sql)
    {
        TZQuery query(db);
        query.SQL = QStringList{sql};
        query.Activate(true);
        query.First();
        return query.IsOpen() && !query.Eof() ? query.Field(0).asString() : QString("<none>");
    }
    static QString text(const CommandReply& reply, int i) { return reply ? GetCommandString(*reply, i) : "<none>"; }
};

TEST_F(ServiceFamiliesTest, AStepIsTakenOnceAndGivenBackByItsHolder)
{
    // An empty UNAME is what makes the step free: TakeIt writes the holder's name there and
    // LeaveIt empties it again.
    serverExecute("INSERT INTO OV_STEP (OV_STEP, UNAME) VALUES (5, '')");
    // The user comes from the token, whatever parameter 4 says.
    EXPECT_EQ(text(as("Maria", false, "TakeIt", {"", "", "", "5", "Boss", "Sales"}), 4), "ok");
    EXPECT_EQ(value("SELECT UNAME FROM OV_STEP"), "Maria");
    // The lost claim is read from field 4, where the successful one had "ok", and its text names
    // the holder. The wrongful release below is recognised by "error" in field 2.
    EXPECT_EQ(text(as("Nikos", false, "TakeIt", {"", "", "", "5", "Nikos", "Sales"}), 4),
              "Activity has just been taken by Maria");
    EXPECT_EQ(text(as("Nikos", false, "LeaveIt", {"", "", "", "5", "", "Sales"}), 2), "error");
    EXPECT_EQ(value("SELECT UNAME FROM OV_STEP"), "Maria");
    EXPECT_EQ(text(as("Maria", false, "LeaveIt", {"", "", "", "5", "", "Sales"}), 2), "return_info");
    EXPECT_EQ(value("SELECT UNAME FROM OV_STEP"), "");
    // The step is free again here, so the refusal cannot come from a holder. Pasted into a WHERE
    // clause, this key would match every step.
    EXPECT_EQ(text(as("Maria", false, "TakeIt", {"", "", "", "5 OR 1=1", "", ""}), 2), "error");
}

TEST_F(ServiceFamiliesTest, AMailTransferReplacesTheUsersEarlierHeaders)
{
    // Maria's two rows differ in MAPI_ENTRYID: the one without it is her own mail and must stay,
    // the one with it is an earlier upload and must go.
    serverExecute("INSERT INTO OV_MAIL (SUBJECT, MAPI_ENTRYID, OV_USER) VALUES ('own mail', '', 1)");
    serverExecute("INSERT INTO OV_MAIL (SUBJECT, MAPI_ENTRYID, OV_USER) VALUES ('old upload', 'X', 1)");
    serverExecute("INSERT INTO OV_MAIL (SUBJECT, MAPI_ENTRYID, OV_USER) VALUES ('nikos upload', 'Y', 2)");
    // Only the first header carries "1", which clears the earlier upload. Maria's 2 rows become 1,
    // and three inserts make 4. Clearing at every header would leave 2, never clearing would leave
    // 5.
    for (const char* first : {"1", "0", "0"})
        EXPECT_EQ(text(as("Maria", false, "AppendOutlookMail",
                          {"", "", "", "Nikos", QString::fromLatin1(first), "Inbox", "ID", "1", "Anna", "hello"}),
                       5),
                  "1000");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_MAIL WHERE OV_USER = 1"), "4");  // own mail + three uploads
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_MAIL WHERE OV_USER = 2"), "1");  // not Nikos's, whatever 3 says
}

TEST_F(ServiceFamiliesTest, AdministratorActionsAreRefusedToEveryoneElse)
{
    // The target of the requests below: a stopped agent that gets key 1 as the first row of the
    // table.
    serverExecute("INSERT INTO OV_AGENT (AGENTNAME, AG_NAME, STARTED) VALUES ('PLAN', 'PLAN', '0')");
    struct Crafted {
        const char* action;
        QStringList parameters;
    };
    // Some requests also name admin in their parameters, a claim that must count no more than the
    // one in the caller.
    const Crafted requests[] = {
        {"create_agent", {"EVIL", "", "host", "", "", "Planner", "", "1"}},
        {"delete_agent_prototype", {"PLAN"}},
        {"delete_active_agent", {"PLAN.1", "PLAN", "1"}},
        {"start_stop_scheduler", {"1"}},
        {"terminate_users", {}},
        {"upgrade_database", {"admin;10.0.0.1", "upgrade_database", "synch", "x"}},
        {"organogram_save", {"admin"}},
    };
    for (const Crafted& r : requests) {
        // Claiming the administrator in the caller changes nothing: the token decides.
        const TSessionIdentity identity{QString(), "DEMO", "Maria", "maria", false, false, QString()};
        RequestIdentityScope scope(&identity, "10.0.0.50");
        // Called directly because as() builds the caller from the same user as the identity; here
        // the two have to disagree.
        const CommandReply reply = AgentExecute(*application->State<AgentDirectory>().ServerAgent, "admin;10.0.0.1",
                                                QString::fromLatin1(r.action), r.parameters, nullptr, db);
        EXPECT_EQ(text(reply, 2), "error") << r.action;
        EXPECT_TRUE(text(reply, 3).contains("administrator")) << r.action;
    }
    // A create that got through would make the count 2, a delete 0, and a start would turn STARTED
    // to '1'.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_AGENT"), "1");
    EXPECT_EQ(value("SELECT STARTED FROM OV_AGENT"), "0");
    EXPECT_EQ(text(as("Maria", false, "get_client_messages", {"nikos"}), 6), "<none>");  // nobody terminated
}

TEST_F(ServiceFamiliesTest, AnAdministratorCreatesStartsStopsAndDeletesAgents)
{
    EXPECT_EQ(text(as("Boss", true, "create_agent", {"SERVER_AG", "", "h", "", "", "Server", "", "x"}), 3),
              "SERVER_AG");
    // In SQL, || gives NULL when either side is NULL, so "1/0" also proves that both columns were
    // filled.
    EXPECT_EQ(value("SELECT AG_ID || '/' || PLANNER FROM OV_AGENT WHERE AG_NAME = 'SERVER_AG'"), "1/0");
    EXPECT_EQ(text(as("Boss", true, "create_agent", {"PLAN", "", "h", "", "", "Planner", "", "1"}), 3), "PLAN");
    EXPECT_EQ(value("SELECT PLANNER FROM OV_AGENT WHERE AG_NAME = 'PLAN'"), "1");
    // start_stop_scheduler takes the OV_AGENT key, which the database assigned, so it is read back
    // rather than assumed.
    const QString key = value("SELECT OV_AGENT FROM OV_AGENT WHERE AG_NAME = 'PLAN'");
    as("Boss", true, "start_stop_scheduler", {key});
    EXPECT_EQ(value("SELECT STARTED FROM OV_AGENT WHERE AG_NAME = 'PLAN'"), "1");
    // The same request as before now stops the agent: the action flips STARTED instead of setting
    // a given state.
    as("Boss", true, "start_stop_scheduler", {key});
    EXPECT_EQ(value("SELECT STARTED FROM OV_AGENT WHERE AG_NAME = 'PLAN'"), "0");
    EXPECT_EQ(text(as("Boss", true, "delete_agent_prototype", {"PLAN"}), 1), "ok");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_AGENT WHERE AG_NAME = 'PLAN'"), "0");
    // Boss sends this but is 'Logged Out' in OV_USER, so the message waits for Nikos and not for
    // the sender.
    as("Boss", true, "terminate_users", {});
    EXPECT_EQ(text(as("Nikos", false, "get_client_messages", {}), 6), "terminate");
    EXPECT_EQ(text(as("Boss", false, "get_client_messages", {}), 6), "<none>");  // logged out
}

TEST_F(ServiceFamiliesTest, AwaitedMessagesAreNotedInTheServerAgentsVariables)
{
    // Agents note their waits; a user of the network cannot fill the server agent with them.
    as("Maria", false, "untilmessage", {"PLAN.1", "from a user"});
    for (const char* message : {"a", "b", "c"})
        as("Boss", true, "untilmessage", {"PLAN.1", QString::fromLatin1(message)});
    TAgent& server = *application->State<AgentDirectory>().ServerAgent;
    // Index 0 holds the count and the waits start at 1, with message and agent under the same
    // index. Had Maria's request been noted, the count would be 4 and message 3 would be "b".
    EXPECT_EQ(server.GetVar("untilmessagecount", 0), "3");
    EXPECT_EQ(server.GetVar("untilmessagemsg", 3), "c");
    // The server agent's own variables are for administrators to read.
    EXPECT_EQ(text(as("Boss", true, "GetAgentVar", {"", "", "", "SERVER_AG", "untilmessageagent", "2"}), 4), "PLAN.1");
    EXPECT_EQ(text(as("Maria", false, "GetAgentVar", {"", "", "", "NOBODY", "x", "0"}), 4), "");
    EXPECT_EQ(text(as("Maria", false, "GetAgentVar", {"", "", "", "SERVER_AG", "x", "zero"}), 2), "error");

    // It keeps 10,000 waits: the last of them is noted, the one after refused and not noted.
    server.SetVar("untilmessagecount", 0, db, "9999");
    // A missing reply would pass this check too, so the count and the message below are what prove
    // the wait was noted.
    EXPECT_NE(text(as("Boss", true, "untilmessage", {"PLAN.1", "the last"}), 2), "error");
    EXPECT_EQ(server.GetVar("untilmessagecount", 0), "10000");
    EXPECT_EQ(server.GetVar("untilmessagemsg", 10000), "the last");
    const CommandReply refused = as("Boss", true, "untilmessage", {"PLAN.1", "one more"});
    EXPECT_EQ(text(refused, 2), "error");
    EXPECT_EQ(text(refused, 3), "The server agent already keeps 10000 waits for messages");
    EXPECT_EQ(server.GetVar("untilmessagecount", 0), "10000");
    EXPECT_EQ(server.GetVar("untilmessagemsg", 10001), "");
}

TEST_F(ServiceFamiliesTest, FollowUpsAreSetUpOnceAndFindOverdueSteps)
{
    // Two agent rows share the AG_NAME FLOW, one with an empty AG_ID and one with 7; with the
    // single step Approve they must yield one follow-up job, not two.
    serverExecute("INSERT INTO OV_AGENT (AGENTNAME, AG_NAME, AG_ID) VALUES ('FLOW', 'FLOW', '')");
    serverExecute("INSERT INTO OV_AGENT (AGENTNAME, AG_NAME, AG_ID) VALUES ('FLOW.7', 'FLOW', '7')");
    serverExecute("INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_ID) VALUES (1, '')");
    serverExecute("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_DESCR) VALUES (1, 1, 'Approve')");
    as("Maria", false, "followup_setup", {"Maria"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_FOLLOWUP_JOB"), "1");
    as("Maria", false, "followup_setup", {"Maria"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_FOLLOWUP_JOB"), "1");
    // Each call fetches one queued message, oldest first: this one is from the first set-up, the
    // next from the second. Both must be taken here, or the check at the end would read an older
    // message.
    const QString first = text(as("Maria", false, "get_client_messages", {}), 7);
    EXPECT_TRUE(first.endsWith("Define time limits for jobs!")) << first.toStdString();
    EXPECT_TRUE(text(as("Maria", false, "get_client_messages", {}), 7).endsWith("No new jobs to define time limits!"));

    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    // A fixed clock makes the elapsed times exact. It captures now by value, so it does not depend
    // on this local.
    appl->Clock = [now] { return now; };
    // Date and time go into separate columns. Step 10 gets 2026-03-09 and step 11 gets 2026-03-10,
    // both at 00:00:00, so only the date tells them apart.
    const auto assigned = [&](int key, const QDateTime& at) {
        serverExecute(QStringLiteral("INSERT INTO OV_STEP (OV_STEP, TIMELIMIT, ASSIGNED_AT_DATE, ASSIGNED_AT_TIME, "
                                     "FINISHED, ISTEP) VALUES (%1, 1, '%2', '%3', 0, 0)")
                          .arg(key)
                          .arg(at.date().toString(Qt::ISODate), at.time().toString(Qt::ISODate)));
    };
    assigned(10, now.addSecs(-36 * 3600));
    assigned(11, now.addSecs(-12 * 3600));
    // With no assignment date there is nothing to measure from, so the step must stay without an
    // FTIME.
    serverExecute("INSERT INTO OV_STEP (OV_STEP, TIMELIMIT, FINISHED, ISTEP) VALUES (12, 1, 0, 0)");
    as("Maria", false, "followup_results", {"Maria"});
    // FTIME is in days: 36 hours / 24 = 1.5, over the limit of 1. Step 11 stands at 0.5, within
    // its limit, and stays empty.
    EXPECT_EQ(value("SELECT FTIME FROM OV_STEP WHERE OV_STEP = 10"), "1.5");
    EXPECT_EQ(value("SELECT FTIME FROM OV_STEP WHERE OV_STEP = 11"), "");
    EXPECT_EQ(value("SELECT FTIME FROM OV_STEP WHERE OV_STEP = 12"), "");
    EXPECT_TRUE(text(as("Maria", false, "get_client_messages", {}), 7).endsWith("There are delayed jobs!"));
}

TEST_F(ServiceFamiliesTest, RecordTriggersRunAgainForEveryKeyTheSelectReturns)
{
    auto schema = std::make_shared<TRdb>();
    // The index name and key column match the OV_STEP_KEY index made in SetUp.
    BuildSchema(*schema, {{"OV_STEP", "OV_STEP", {{"OV_STEP", 14}, {"UNAME", 1, 40}}, {{"OV_STEP_KEY", "OV_STEP"}}}});
    application->Schema = schema;
    serverExecute("INSERT INTO OV_STEP (OV_STEP) VALUES (1)");
    serverExecute("INSERT INTO OV_STEP (OV_STEP) VALUES (2)");
    QStringList events;
    // Bind returns the handler it replaces. This one captures events by reference, so the previous
    // handler must be back before the test ends.
    auto previous = application->State<TableEvents>().Bind([&](int code, TSTable* table, TZThread*) {
        if (code == table_event::EndUpdates)
            events << table->TableData->LastKeyText + "/" + table->TableData->OperationMarker;
        return true;
    });
    appl->Services.ShowUserMessage = [](const QString&, const QString&) {};
    // The select yields 1, 2, 2 and 99. The repeated 2 runs its triggers twice, while 99 has no
    // record and runs none.
    as("Boss", true, "update_records",
       {"OV_STEP", "SELECT OV_STEP FROM OV_STEP UNION ALL SELECT 2 UNION ALL SELECT 99"});
    EXPECT_EQ(text(as("Maria", false, "update_records", {"OV_STEP", "SELECT OV_STEP FROM OV_STEP"}), 2), "error");
    EXPECT_EQ(text(as("Boss", true, "update_records", {"OV_STEP", "DELETE FROM OV_STEP"}), 2), "error");
    // Restored only after the two refused requests, so triggers run by either of them would show
    // up in events.
    application->State<TableEvents>().Bind(previous);
    EXPECT_EQ(events, (QStringList{"1/edit", "2/edit", "2/edit"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP"), "2");
}

}  // namespace
}  // namespace zentra::test
