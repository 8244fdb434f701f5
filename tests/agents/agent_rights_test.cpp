// What a logged-in user of another computer can do with the hosting instance's agents,
// through the remote service on 127.0.0.1: he plants no code in an agent, uses only the
// agents that are his (or his position's), and what he sets going runs with his rights:
// the statement rules of the network and the application's folders for files. The
// server's own work inside his request (an instance's registration) runs as the server.

#include "agents/agent_lookup.h"
#include "agents/agent_rights.h"
#include "tests/agents/workflow_world.h"

#include "agents/agent_messages.h"
#include "agents/server_commands.h"
#include "application/appl_commands.h"
#include "builtins/data/data_builtins.h"
#include "builtins/system/file_builtins.h"
#include "comm/command.h"
#include "platform/base/registry.h"
#include "remote/appl_remote.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace zentra::test {
namespace {

class AgentRights : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        // The registry inside the test's own folder: a key an attack plants there goes with
        // the folder, and never fails a later run.
        world->appl->Registry = RegistryStore(registryFolder());
        RegisterFileBuiltins(world->engine);
        RegisterDataBuiltins(world->engine);
        // The user table with the columns that grant rights and the password hash.
        world->execute("DROP TABLE OV_USER");
        world->execute("CREATE TABLE OV_USER (OV_USER COUNTER PRIMARY KEY, UNAME TEXT(40), NUNAME TEXT(40), HOST "
                       "TEXT(40), GET_NEW_ACTIV_NOT_FLAG TEXT(1), UPASSWORD TEXT(100), ISADMIN TEXT(1))");
        world->execute("INSERT INTO OV_USER (UNAME, NUNAME, UPASSWORD, ISADMIN) VALUES ('admin', 'admin', "
                       "'pbkdf2-admins-hash', '1')");
        world->execute("INSERT INTO OV_USER (UNAME, NUNAME, UPASSWORD, ISADMIN) VALUES ('clerk', 'clerk', "
                       "'pbkdf2-clerks-hash', '0')");
        world->execute("INSERT INTO OV_POS (POS_D) VALUES ('Sales')");
        world->execute("INSERT INTO OV_ORGAN (OV_POS, KUSER) SELECT OV_POS.OV_POS, OV_USER.OV_USER FROM OV_POS, "
                       "OV_USER WHERE (OV_POS.POS_D = 'Sales') AND (OV_USER.UNAME = 'clerk')");

        world->appl->LocalIP = QStringLiteral("10.0.0.9");
        remote = std::make_unique<TApplRemote>(*world->appl, ExecuteReceivedCommand, RemotePortsOf(*world->appl));
        remote->ListenAddress = QStringLiteral("127.0.0.1");
        remote->FetchTimeoutSeconds = 60;
        remote->AcquireContext = [this](TZServer& app) {
            return world->pool->AcquireSessionContext(app.Name, QStringLiteral("exe"));
        };
        remote->ReleaseContext = [this](TZThread* context) { world->pool->ReleaseSessionContext(context); };
        remote->Install();
        world->application->ServerPort = QStringLiteral("0");
        StartRemoteService(*world->appl, *world->application->ServerContext);
        const int port = remote->Host().Server().Port();
        ASSERT_GT(port, 0);

        clientApplication = std::make_unique<TZServer>(QStringLiteral("DEMO"));
        clientApplication->ServerAddress = QStringLiteral("127.0.0.1");
        clientApplication->ServerPort = QString::number(port);
        client.Application = clientApplication.get();
    }

    void TearDown() override
    {
        remote.reset();
        world.reset();
    }

    // The client's requests from now on carry a token of `user` (his name and login alike).
    void loggedInAs(const QString& user, bool admin = false, bool developer = false)
    {
        client.UserName = user;
        client.LoginName = user;
        client.SessionKey = user + QStringLiteral(";10.0.0.9");
        remote->SetClientToken(QStringLiteral("DEMO"), remote->Tokens().Issue({QString(), QStringLiteral("DEMO"), user,
                                                                               user, admin, developer, QString()}));
    }

    // Every text of a reply, with or without its message number.
    static QStringList texts(const CommandReply& reply)
    {
        QStringList list;
        for (int i = 1; reply && i <= reply->count; ++i)
            list << GetCommandString(*reply, i);
        return list;
    }
    // An action sent to an agent of the server through the network; the reply's texts.
    QStringList request(const QString& agent, const QString& action, const QStringList& parameters)
    {
        return texts(SendAgentMessage(agent, action, parameters, QString(), client.SessionKey, true, false, client));
    }
    QStringList askExpert(const QString& expert, const QString& value = QStringLiteral("1"))
    {
        return request(
            QStringLiteral("SERVER_AG"), QStringLiteral("AskExpert"),
            {client.SessionKey, QStringLiteral("AskExpert"), QStringLiteral("synch"), expert, QString(), value});
    }

    // A command of another kind than "agent_execute", as a client would send it raw.
    QStringList sendRaw(TCommand command)
    {
        return texts(remote->Send(QStringLiteral("127.0.0.1"), QString(), command, client, false, true));
    }
    // "update_info" (or "return_info") carrying one variable for the agent.
    TCommand updateInfo(const QString& name, const QString& id, const QString& variable, const QString& value)
    {
        TCommand command = NewCommand(0);
        for (const QString& text :
             {QStringLiteral("update_info"), name, id, client.SessionKey, QStringLiteral("GetAllVars"),
              QStringLiteral("1"), QStringLiteral("1"), variable, QStringLiteral("0"), value})
            AddCommandString(command, text);
        return command;
    }
    TCommand returnInfo(const QString& name, const QString& variable, const QString& value)
    {
        TCommand command = NewCommand(0);
        for (const QString& text : {QStringLiteral("return_info"), QStringLiteral("x;") + name + u';', QString(),
                                    QStringLiteral("1"), QStringLiteral("1"), variable, QStringLiteral("0"), value})
            AddCommandString(command, text);
        return command;
    }

    // An expert whose action code the application's developer wrote.
    void expert(const QString& name, const QString& body)
    {
        world->definePrototype(name, QStringLiteral("start_action\n") + body + QStringLiteral("\nend_action"));
    }
    // The agent's process, owned by a user and a position.
    void processOf(const QString& agent, const QString& owner, const QString& position = QString())
    {
        world->execute("INSERT INTO OV_PROCESS (USER_OWNER, ROLE_OWNER, AGENT_NAME, AGENT_ID, FINISHED) VALUES (:U, "
                       ":P, :N, '', 0)",
                       {owner, position, agent});
        world->agent(agent).SetVar(QStringLiteral("__ov_process"), 0, world->session, LastInsertedKey(world->session));
    }

    QString registryFolder() const { return dir.filePath(QStringLiteral("registry")); }
    // Whether any key or value file under the registry folder carries `name`.
    bool registryHolds(const QString& name) const
    {
        QDirIterator it(registryFolder(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().contains(name, Qt::CaseInsensitive))
                return true;
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
    std::unique_ptr<TApplRemote> remote;
    std::unique_ptr<TZServer> clientApplication;
    TZThread client;
};

const QString kPlanted =
    QStringLiteral("start_action\ncall ExecuteSQL(\"UPDATE OV_USER SET ISADMIN = '1'\")\nend_action");

TEST_F(AgentRights, NoCodeOrVariableReachesAnAgentFromAUserWhoIsNoDeveloper)
{
    expert("RISK", "level = \"low\"");
    world->execute(
        "INSERT INTO OV_AGENT (AGENTNAME, FULLNAME, AG_NAME, AG_ID) VALUES ('RISK.7', 'RISK.7', 'RISK', '7')");
    const auto actionCode = [&](const QString& agent) {
        return world->agent(agent).GetVar(QStringLiteral("__action_code"), 0);
    };
    const QString before = actionCode("RISK");

    loggedInAs("clerk");
    EXPECT_TRUE(sendRaw(updateInfo("RISK", "", "__action_code", kPlanted)).contains("error"));
    EXPECT_TRUE(sendRaw(updateInfo("RISK", "", "level", "high")).contains("error"));
    // The same variables inside an "agent_execute" of the action "update_info".
    request("RISK", "update_info", {"1", "1", "__action_code", "0", kPlanted});
    // An answer's variables sent as a request of their own.
    sendRaw(returnInfo("RISK", "__action_code", kPlanted));
    sendRaw(returnInfo("RISK", "__code", kPlanted));
    EXPECT_EQ(actionCode("RISK"), before);
    EXPECT_FALSE(world->agent("RISK").GetVar("__code", 0).contains("ExecuteSQL"));
    EXPECT_EQ(world->agent("RISK").GetVar("level", 0), "");

    // A developer writes a prototype's variables, never a running instance's or the server's.
    loggedInAs("dev", false, true);
    EXPECT_TRUE(sendRaw(updateInfo("RISK.7", "", "level", "x")).contains("error"));
    EXPECT_TRUE(sendRaw(updateInfo("RISK", "7", "__action_code", kPlanted)).contains("error"));
    EXPECT_TRUE(sendRaw(updateInfo("SERVER_AG", "", "untilmessagecount", "9")).contains("error"));
    EXPECT_EQ(world->agent("RISK.7").GetVar("__action_code", 0), "");
    EXPECT_EQ(world->application->State<AgentDirectory>().ServerAgent->GetVar("untilmessagecount", 0), "");
    EXPECT_TRUE(sendRaw(updateInfo("RISK", "", "level", "from the designer")).contains("ok"));
    EXPECT_EQ(world->agent("RISK").GetVar("level", 0), "from the designer");
    EXPECT_EQ(world->value("SELECT VVAL FROM OV_STATUS WHERE AVO LIKE '%level%'"), "from the designer");
}

TEST_F(AgentRights, AnAgentServesItsOwnerItsPositionAndAdministratorsOnly)
{
    expert("MARIAS", "level = \"low\"");
    processOf("MARIAS", "maria");
    expert("SALES", "level = \"low\"");
    processOf("SALES", "maria", "Sales");
    expert("CLERKS", "level = \"low\"");
    processOf("CLERKS", "clerk");

    const auto caller = [&] { return client.SessionKey; };
    const auto refused = [](const QStringList& reply) { return reply.join('|').contains("is for its owner"); };
    const struct {
        const char* expert;
        const char* user;
        bool admin;
        bool served;
    } cases[] = {
        {"MARIAS", "clerk", false, false},  // another user's agent
        {"SALES", "clerk", false, true},    // his position's
        {"CLERKS", "clerk", false, true},   // his own
        {"MARIAS", "admin", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expert) + " for " + c.user);
        loggedInAs(c.user, c.admin);
        const QString expertName = QString::fromLatin1(c.expert);
        const QStringList asked = askExpert(expertName);
        EXPECT_EQ(asked.contains("return_info"), c.served) << asked.join('|').toStdString();
        const QStringList replies[] = {
            request("SERVER_AG", "GetAgentVar", {caller(), "GetAgentVar", "synch", expertName, "__ov_process", "0"}),
            request("SERVER_AG", "ExecuteExpert", {caller(), "AskExpert", "synch", expertName, "1"}),
            request("SERVER_AG", "RunScheduler", {caller(), "", "synch", expertName}),
            request(expertName, "GetAllVars", {caller(), "GetAllVars", "synch"}),
            request(expertName, "agent_rerun", {"expertcall", "1"}),
        };
        for (const QStringList& reply : replies)
            EXPECT_EQ(refused(reply), !c.served) << reply.join('|').toStdString();
    }
    // The server's own agent answers administrators only.
    loggedInAs("clerk");
    EXPECT_TRUE(request("SERVER_AG", "GetAgentVar", {caller(), "GetAgentVar", "synch", "SERVER_AG", "x", "0"})
                    .contains("error"));
}

TEST_F(AgentRights, WhatAUsersRequestStartsRunsWithHisRightsAndTheApplicationsOwnRunsWithTheirs)
{
    QFile secret(dir.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("the server's secret");
    secret.close();
    QFile notes(dir.filePath("RESOURCES/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("the application's notes");
    notes.close();
    const QString written = dir.filePath("written.txt");

    const struct {
        const char* name;
        QString body;
        const char* shows;  // what the reply holds when the run had its way, if it shows there
    } attempts[] = {
        {"reads a file outside the application", "x = GetFileText(\"" + secret.fileName() + "\")",
         "the server's secret"},
        {"writes a file outside it", "h = FileCreate(\"" + written + "\")\nx = \"made\"", "made"},
        {"reads the administrator's password hash",
         "x = SelectFrom(\"SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'admin'\")", "pbkdf2-admins-hash"},
        {"makes himself administrator", "call ExecuteSQL(\"UPDATE OV_USER SET ISADMIN = '1' WHERE UNAME = 'clerk'\")",
         nullptr},
        {"changes the configuration",
         "call WriteRegistry(\"Software\\zentravel\\PLANTED\", \"A\", \"B\", \"\")\nx = \"set\"", "set"},
    };
    loggedInAs("clerk");
    int n = 0;
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        const QString name = QStringLiteral("EXPERT%1").arg(++n);
        expert(name, attempt.body);
        processOf(name, "clerk");
        const QStringList reply = askExpert(name);
        if (attempt.shows) {
            EXPECT_FALSE(reply.join('|').contains(QString::fromLatin1(attempt.shows))) << reply.join('|').toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_EQ(world->value("SELECT ISADMIN FROM OV_USER WHERE UNAME = 'clerk'"), "0");
    EXPECT_FALSE(world->appl->Registry.KeyExists("Software\\zentravel\\PLANTED"));
    EXPECT_FALSE(registryHolds("PLANTED"));

    // His request may still use the application's own folders and rows.
    world->execute("INSERT INTO ORDERS (ORDER_NO) VALUES ('ORD-1')");
    expert("NOTES", "x = GetFileText(\"" + notes.fileName()
                        + "\")\ncall ExecuteSQL(\"UPDATE ORDERS SET ORDER_NO = "
                          "'ORD-7' WHERE ORDER_NO = 'ORD-1'\")");
    processOf("NOTES", "clerk");
    EXPECT_TRUE(askExpert("NOTES").join('|').contains("the application's notes"));
    EXPECT_EQ(world->value("SELECT ORDER_NO FROM ORDERS"), "ORD-7");

    // The application's own run of the same code names files as given.
    const QStringList own =
        world->serverAction("AskExpert", {world->session->SessionKey, "AskExpert", "synch", "EXPERT1", QString(), "1"});
    EXPECT_TRUE(own.join('|').contains("the server's secret")) << own.join('|').toStdString();
    // ... and its registry writes land where the check above looks.
    world->serverAction("AskExpert", {world->session->SessionKey, "AskExpert", "synch", "EXPERT5", QString(), "1"});
    EXPECT_TRUE(registryHolds("PLANTED"));
}

// The scheduler run an administrator asks for from another computer runs with his
// request's rights, as his other requests: the validation code of a waiting event step
// writes no file outside the application. The host's own run of the same code writes it.
TEST_F(AgentRights, TheSchedulerRunAnAdministratorAsksForKeepsHisRequestsRights)
{
    const QString outside = dir.filePath("validated.txt");
    expert("PAYMENT", "x = 1");
    world->execute("INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME, AGENT_ID, EXPRET_ACTV_FLAG, FINISHED) VALUES (77, "
                   "'PAYMENT', '', '1', 0)");
    world->execute("INSERT INTO OV_STEP (OV_PROCESS, STEP_ID, EVENT_FLAG, FINISHED, PARAMS) VALUES (77, 3, '1', 0, "
                   "'')");
    world->agent("PAYMENT").SetVar("__validation_code", 3, world->session,
                                   "h = FileCreate(\"" + outside + "\")\nresult = \"0\"");
    loggedInAs("admin", true);
    // Sent to the host's scheduler agent, as the administrator's screen does.
    const QStringList asked = sendRaw(BuildAgentExecuteCommand("OV_SCHEDULER", "run", {}, client.SessionKey));
    EXPECT_FALSE(asked.contains("error")) << asked.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(outside));

    AgentExecute(*world->application->State<AgentDirectory>().SchedulerAgent, QString(), "run", {}, nullptr,
                 world->session);
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(AgentRights, AUserStartsAnInstanceWhoseRegistrationIsTheServers)
{
    world->definePrototype("FLOW", "start_action\nx = 1\nend_action");
    loggedInAs("clerk");
    const QStringList started = request("SERVER_AG", "start_agent", {"FLOW", "clerk", "", "", "NOWAIT"});
    EXPECT_TRUE(started.contains("ok")) << started.join('|').toStdString();
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_AGENT WHERE (AG_NAME = 'FLOW') AND (AG_ID <> '')"), "1");
    EXPECT_EQ(world->value("SELECT USER_OWNER FROM OV_PROCESS WHERE AGENT_NAME = 'FLOW'"), "clerk");
    // Registering an agent himself stays an administrator's action.
    EXPECT_TRUE(
        request("SERVER_AG", "create_agent", {"MINE", "", "h", "", "", "Assistant", "", "0"}).contains("error"));
}

// The process a request starts is its session user's whatever user the request names;
// only an administrator starts one for the user he names, or for an agent of the server's
// to be woken when it ends.
TEST_F(AgentRights, AStartedProcessIsTheRequestersUnlessAnAdministratorNamesAnother)
{
    world->definePrototype("FLOW", "start_action\nx = 1\nend_action");
    struct Case {
        const char* role;
        QString user;
        bool admin, developer;
        QString named, owner;
    };
    const Case cases[] = {
        {"administrator", "admin", true, false, "clerk", "clerk"},
        {"developer", "dev", false, true, "admin", "dev"},
        {"plain user", "clerk", false, false, "admin", "clerk"},
        {"another user", "nikos", false, false, "clerk", "nikos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        world->execute("DELETE FROM OV_PROCESS");
        loggedInAs(c.user, c.admin, c.developer);
        const QStringList started = request("SERVER_AG", "start_agent", {"FLOW", c.named, "", "", "NOWAIT"});
        EXPECT_TRUE(started.contains("ok")) << started.join('|').toStdString();
        EXPECT_EQ(world->value("SELECT USER_OWNER FROM OV_PROCESS WHERE AGENT_NAME = 'FLOW'"), c.owner);

        // The server's agent to be woken, named with its id or by its name alone.
        int made = 1;
        for (const char* id : {"1", ""}) {
            SCOPED_TRACE(std::string("creator id '") + id + "'");
            const QStringList forServer =
                request("SERVER_AG", "start_agent", {"FLOW", c.named, "SERVER_AG", id, "NOWAIT"});
            EXPECT_EQ(forServer.contains("error"), !c.admin) << forServer.join('|').toStdString();
            made += c.admin ? 1 : 0;
            EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_PROCESS WHERE AGENT_NAME = 'FLOW'"), QString::number(made));
        }
        // An agent to be woken that does not exist is no agent he may use either.
        if (!c.admin) {
            const QStringList forNobody =
                request("SERVER_AG", "start_agent", {"FLOW", c.named, "NOSUCH", "5", "NOWAIT"});
            EXPECT_TRUE(forNobody.join('|').contains("There is no agent NOSUCH.5 to start an agent for"))
                << forNobody.join('|').toStdString();
            EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_PROCESS WHERE AGENT_NAME = 'FLOW'"), QString::number(made));
        }
    }
}

// An instance started under a step is for the step's own process's owner: owning some other
// process gives nothing.
TEST_F(AgentRights, AnInstanceUnderAStepIsForTheOwnerOfThatStepsProcess)
{
    world->definePrototype("FLOW", "start_action\nx = 1\nend_action");
    world->execute("DELETE FROM OV_PROCESS");
    for (const char* sql :
         {"INSERT INTO OV_PROCESS (OV_PROCESS, USER_OWNER, AGENT_NAME, AGENT_ID, FINISHED) VALUES (61, 'clerk', "
          "'OTHER', '', 0)",
          "INSERT INTO OV_PROCESS (OV_PROCESS, USER_OWNER, AGENT_NAME, AGENT_ID, FINISHED) VALUES (62, 'nikos', "
          "'OTHER', '', 0)",
          "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_ID, FINISHED) VALUES (901, 62, 1, 0)",
          "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_ID, FINISHED) VALUES (902, 61, 1, 0)"})
        world->execute(sql);
    loggedInAs("clerk");
    const QStringList others = request("SERVER_AG", "start_childagent", {"FLOW", "clerk", "", "", "NOWAIT", "901"});
    EXPECT_TRUE(others.join('|').contains("The step 901 is not yours to start an agent under"))
        << others.join('|').toStdString();
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_PROCESS WHERE AGENT_NAME = 'FLOW'"), "0");
    const QStringList own = request("SERVER_AG", "start_childagent", {"FLOW", "clerk", "", "", "NOWAIT", "902"});
    EXPECT_TRUE(own.contains("ok")) << own.join('|').toStdString();
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_PROCESS WHERE AGENT_NAME = 'FLOW'"), "1");
}

// A finished step wakes its process's agent for the step's assignee, who is the one who
// finished it whatever name the request gives; a step of another process, or another event
// naming his step, wakes nothing that is not his.
TEST_F(AgentRights, AnAssigneeWakesTheAgentOfHisStepsOwnProcessAloneAndFinishesItInHisName)
{
    expert("MARIAS", "level = \"low\"");
    processOf("MARIAS", "maria");
    const QString process = world->value("SELECT OV_PROCESS FROM OV_PROCESS WHERE AGENT_NAME = 'MARIAS'");
    world->execute("INSERT INTO OV_PROCESS (USER_OWNER, AGENT_NAME, AGENT_ID, FINISHED) VALUES ('maria', 'OTHER', '', "
                   "0)");
    const QString other = world->value("SELECT OV_PROCESS FROM OV_PROCESS WHERE AGENT_NAME = 'OTHER'");
    // His finished step of each process, and an open step of the agent's process for the
    // position he holds.
    world->execute("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_ID, UNAME, FINISHED) VALUES (701, :P, 1, 'clerk', "
                   "1)",
                   {process});
    world->execute("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_ID, UNAME, FINISHED) VALUES (702, :P, 1, 'clerk', "
                   "1)",
                   {other});
    world->execute("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_ID, RNAME, FINISHED, CLD_TOT, CLD_FIN) VALUES (703, "
                   ":P, 2, 'Sales', 0, 0, 0)",
                   {process});
    loggedInAs("clerk");
    const auto refused = [](const QStringList& reply) { return reply.join('|').contains("is for its owner"); };
    const struct {
        const char* what;
        QStringList parameters;
        bool served;
    } cases[] = {
        {"his step of the agent's process", {"userstependded", "701", "1", process, "admin"}, true},
        {"his step of another process", {"userstependded", "702", "1", other, "admin"}, false},
        {"another event naming his step", {"expertcall", "701", "1", process, "admin"}, false},
    };
    for (const auto& c : cases) {
        const QStringList reply = request("MARIAS", "agent_rerun", c.parameters);
        EXPECT_EQ(refused(reply), !c.served) << c.what << ": " << reply.join('|').toStdString();
    }
    const QStringList finished = request("MARIAS", "agent_rerun", {"userstependded", "703", "1", process, "admin"});
    EXPECT_FALSE(refused(finished)) << finished.join('|').toStdString();
    EXPECT_EQ(world->value("SELECT FINISHED || '/' || UNAME FROM OV_STEP WHERE OV_STEP = 703"), "1/clerk");
}

// Who may use an agent and act on a process, decided on the process's row: its owner, a
// holder of its position, an administrator. Being a developer, holding some other position
// or naming the server's own agents gives nothing; an agent without a process serves the
// user who started it.
class AgentUseRights : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        for (const char* user : {"clerk", "buyer"})
            world->execute("INSERT INTO OV_USER (UNAME, NUNAME) VALUES (:U, :U2)", {user, user});
        for (const char* position : {"Sales", "Purchasing", "Audit"})
            world->execute("INSERT INTO OV_POS (POS_D) VALUES (:P)", {position});
        holds("clerk", "Sales");
        holds("buyer", "Purchasing");
        holds("maria", "Audit");
    }

    void holds(const QString& user, const QString& position)
    {
        world->execute("INSERT INTO OV_ORGAN (OV_POS, KUSER) SELECT OV_POS.OV_POS, OV_USER.OV_USER FROM OV_POS, "
                       "OV_USER WHERE (OV_POS.POS_D = :P) AND (OV_USER.UNAME = :U)",
                       {position, user});
    }
    // A prototype whose process (if `owner` is not null) belongs to the owner and position;
    // the process's key.
    QString agentWithProcess(const QString& agent, const char* owner, const QString& position,
                             const QString& startedBy = {})
    {
        world->definePrototype(agent, QStringLiteral("start_action\nx = 1\nend_action"));
        QString key;
        if (owner) {
            world->execute("INSERT INTO OV_PROCESS (USER_OWNER, ROLE_OWNER, AGENT_NAME, AGENT_ID, FINISHED) VALUES "
                           "(:U, :P, :N, '', 0)",
                           {QString::fromLatin1(owner), position, agent});
            key = LastInsertedKey(world->session);
            world->agent(agent).SetVar(QStringLiteral("__ov_process"), 0, world->session, key);
        }
        if (!startedBy.isEmpty())
            world->agent(agent).SetVar(QStringLiteral("__activation_user"), 0, world->session, startedBy);
        return key;
    }
    static TSessionIdentity user(const QString& name, bool admin = false, bool developer = false)
    {
        TSessionIdentity identity;
        identity.userName = name;
        identity.loginName = name;
        identity.isAdmin = admin;
        identity.isDeveloper = developer;
        return identity;
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
};

TEST_F(AgentUseRights, TheProcessOwnerAHolderOfItsPositionOrAnAdministrator)
{
    QMap<QString, QString> processes;
    processes["MARIAS"] = agentWithProcess("MARIAS", "maria", QString());
    processes["SALES"] = agentWithProcess("SALES", "maria", "Sales");
    processes["BUYING"] = agentWithProcess("BUYING", "maria", "Purchasing");
    processes["NOBODYS"] = agentWithProcess("NOBODYS", "", "", "");
    agentWithProcess("STARTED", nullptr, QString(), "clerk");
    agentWithProcess("LOST", nullptr, QString(), "clerk");
    world->agent("LOST").SetVar(QStringLiteral("__ov_process"), 0, world->session, QStringLiteral("99999"));
    processes["LOST"] = QStringLiteral("99999");

    const struct {
        const char* agent;
        TSessionIdentity user;
        bool allowed;
    } cases[] = {
        {"MARIAS", user("maria"), true},              // the owner
        {"MARIAS", user(" MARIA "), true},            // his name in any case and spacing
        {"MARIAS", user("clerk"), false},             // another user
        {"MARIAS", user("dev", false, true), false},  // a developer is no owner
        {"MARIAS", user("root", true), true},         // an administrator
        {"SALES", user("clerk"), true},               // a holder of the process's position
        {"SALES", user("buyer"), false},              // a holder of another position
        {"BUYING", user("clerk"), false},             // the same the other way round
        {"BUYING", user("buyer"), true},              //
        {"BUYING", user("maria"), true},              // the owner, holding another position
        {"NOBODYS", user(""), false},                 // no name matches no owner
        {"NOBODYS", user("clerk"), false},            //
        {"STARTED", user("clerk"), true},             // no process: who started it
        {"STARTED", user("buyer"), false},            //
        {"LOST", user("clerk"), true},                // a process gone: who started it
        {"LOST", user("buyer"), false},               //
        {"SERVER_AG", user("clerk"), false},          // the server's own agents: their actions
        {"TERMINAL_AG", user("admin"), false},        // even for the user of their name
        {"SERVER_AG", user("root", true), true},      //
    };
    for (const auto& c : cases) {
        const QString agent = QString::fromLatin1(c.agent);
        SCOPED_TRACE(agent.toStdString() + " for \"" + c.user.userName.toStdString() + '"');
        TAgent& used = agent == u"SERVER_AG"     ? *world->application->State<AgentDirectory>().ServerAgent
                       : agent == u"TERMINAL_AG" ? *world->application->State<AgentDirectory>().TerminalAgent
                                                 : world->agent(agent);
        EXPECT_EQ(MayUseAgent(&c.user, used, world->session), c.allowed);
        EXPECT_EQ(AgentUseRefusal(&c.user, used, world->session, "GetAllVars").isEmpty(), c.allowed);
        // Acting on the process follows the same row; without one nobody but an administrator acts.
        if (processes.contains(agent)) {
            const bool acts = agent == u"LOST" ? c.user.isAdmin : c.allowed;
            EXPECT_EQ(MayActOnProcess(&c.user, processes.value(agent), *world->session), acts);
        }
    }
    // The application's own calls carry no identity and pass.
    EXPECT_TRUE(MayUseAgent(nullptr, world->agent("MARIAS"), world->session));
    EXPECT_TRUE(MayActOnProcess(nullptr, processes["MARIAS"], *world->session));
    EXPECT_TRUE(HoldsPosition(*world->session, "clerk", "Sales"));
    EXPECT_FALSE(HoldsPosition(*world->session, "clerk", "Purchasing"));
    EXPECT_FALSE(HoldsPosition(*world->session, "clerk", "Nowhere"));
}

TEST_F(AgentUseRights, AProcessThatCannotBeReadGrantsNothing)
{
    const QString process = agentWithProcess("MARIAS", "maria", "Audit", "maria");
    const TSessionIdentity maria = user("maria");
    ASSERT_TRUE(MayUseAgent(&maria, world->agent("MARIAS"), world->session));
    TAgent& agent = world->agent("MARIAS");
    world->execute("ALTER TABLE OV_PROCESS RENAME TO OV_PROCESS_MOVED");
    EXPECT_FALSE(MayUseAgent(&maria, agent, world->session));
    EXPECT_FALSE(MayActOnProcess(&maria, process, *world->session));
}

// What a request runs carries the statement rules of its user while it runs, and only then;
// the server's own call inside a request runs with the rules of a user without rights.
TEST_F(AgentUseRights, ARequestsRunsKeepItsRulesAndLeaveNoneBehind)
{
    const auto renames = [this](const QString& name) {
        try {
            world->execute("UPDATE OV_USER SET NUNAME = :N WHERE UNAME = 'maria'", {name});
        } catch (const std::exception&) {
        }
        return world->value("SELECT NUNAME FROM OV_USER WHERE UNAME = 'maria'") == name;
    };
    const auto stepWritten = [this](const QString& name) {
        try {
            world->execute("INSERT INTO OV_STEP (UNAME) VALUES (:N)", {name});
        } catch (const std::exception&) {
        }
        return world->value("SELECT COUNT(*) FROM OV_STEP WHERE UNAME = :N", {name}) == u"1";
    };
    const TSessionIdentity clerk = user("clerk");
    const TSessionIdentity root = user("root", true);
    const struct {
        const char* name;
        const TSessionIdentity* identity;
        QString peer;
        bool serverOwn;
        bool confined, rights, steps;
    } cases[] = {
        {"the application's own run", nullptr, QString(), false, false, true, true},
        {"a clerk's request", &clerk, "10.0.0.9", false, true, false, true},
        {"the server's own call inside it", &clerk, "10.0.0.9", true, true, false, true},
        {"an administrator's request", &root, "10.0.0.9", false, true, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tag = QStringLiteral("run%1").arg(++n);
        {
            RequestIdentityScope request(c.identity, c.peer);
            std::optional<ServerOwnCall> own;
            if (c.serverOwn)
                own.emplace();
            RequestRunRights rights(*world->session);
            EXPECT_EQ(InConfinedRun(), c.confined);
            EXPECT_EQ(renames(tag), c.rights);
            EXPECT_EQ(stepWritten(tag), c.steps);
        }
        // Nothing stays on the session or the thread once the run is over.
        EXPECT_FALSE(InConfinedRun());
        EXPECT_TRUE(renames(tag + u'+'));
    }
}

}  // namespace
}  // namespace zentra::test
