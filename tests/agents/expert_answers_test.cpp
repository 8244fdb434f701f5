// agent_askexpert on the hosting instance: the expert runs on a clean activation with the
// values, its variables come back in a local agent that agent_getvar reads by handle, and
// the answers live exactly as long as the script run that asked.

#include "tests/agents/collecting_log.h"
#include "tests/agents/workflow_world.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/source_procedure.h"
#include "script/procedure.h"
#include "workflow/expert_answers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class ExpertAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        SetLogSink(&log);
        world->definePrototype("RISK", "start_action\n"
                                       "score = __params[1] * 2\n"
                                       "if score > 40 then\n"
                                       "level = \"high\"\n"
                                       "else\n"
                                       "level = \"low\"\n"
                                       "endif\n"
                                       "end_action");
    }

    void TearDown() override { ClearLogSink(&log); }

    std::unique_ptr<TProcedure> run(const QString& source)
    {
        return RunSourceProcedure("proc Ask()\n" + source + "\nend", *world->session, nullptr, {});
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
    CollectingLog log;
};

TEST_F(ExpertAnswers, TheAnswersVariablesAreReadByHandleUntilTheRunEnds)
{
    auto procedure = run("h1 = agent_askexpert(\"RISK\", \"21\")\n"
                         "h2 = agent_askexpert(\"RISK\", \"5\")\n"
                         "a = agent_getvar(h1, \"level\")\n"
                         "b = agent_getvar(h2, \"level\")\n"
                         "s = agent_getvar(h1, \"score\")\n"
                         "made = agent_getvar(\"123456789\", \"level\")");
    EXPECT_EQ(ProcedureValue(*procedure, "a"), "high") << log.text().toStdString();
    EXPECT_EQ(ProcedureValue(*procedure, "b"), "low");
    EXPECT_EQ(ProcedureValue(*procedure, "s"), "42");
    EXPECT_EQ(ProcedureValue(*procedure, "made"), "");  // a number that names no answer
    const QString h1 = ProcedureValue(*procedure, "h1");
    ASSERT_NE(ExpertAnswerAgent(world->engine, h1), nullptr);
    EXPECT_NE(h1, ProcedureValue(*procedure, "h2"));
    // The expert ran on a clean activation and left no state behind.
    EXPECT_TRUE(QDir(dir.filePath("RESOURCES/AGENTS")).entryList(QDir::Files).isEmpty());

    procedure.reset();  // the run is over: its answers are freed
    EXPECT_EQ(ExpertAnswerAgent(world->engine, h1), nullptr);
}

// agent_setvar hands a variable of the agent's code, every element, to its agent; a run
// without an agent has nobody to hand it to and changes nothing.
TEST_F(ExpertAnswers, AgentCodeHandsAVariableToItsAgent)
{
    TAgent& agent = *world->application->State<AgentDirectory>().ServerAgent;
    const QString source = QStringLiteral("proc Give()\ndim parts[3]\nparts[1] = \"a\"\nparts[3] = \"c\"\n"
                                          "total = 7\ncall agent_setvar(\"parts\")\nend");
    RunSourceProcedure(source, *world->session, &agent, {});
    EXPECT_EQ(agent.GetVar(QStringLiteral("parts"), 1), QStringLiteral("a"));
    EXPECT_EQ(agent.GetVar(QStringLiteral("parts"), 3), QStringLiteral("c"));
    EXPECT_EQ(agent.GetVar(QStringLiteral("total"), 0), QString());  // only the variable named
    EXPECT_NO_THROW(run(QStringLiteral("x = 1\ncall agent_setvar(\"x\")")));
}

// An agent hands a variable back to the agent its "__caller" names; an address of no agent
// or a caller that is no agent changes nothing.
TEST_F(ExpertAnswers, AnAgentHandsAVariableBackToItsCaller)
{
    AgentDirectory& agents = world->application->State<AgentDirectory>();
    TAgent& caller = *agents.ServerAgent;
    TAgent& called = *agents.SchedulerAgent;
    const QString address = QString::number(reinterpret_cast<quintptr>(&called));
    called.SetVar(QStringLiteral("total"), 0, world->session, QStringLiteral("42"));
    const struct {
        const char* callerVar;
        const char* handle;  // null: the called agent's address
        const char* received;
    } cases[] = {
        {"ag;SERVER_AG;1", nullptr, "42"},
        {"ag;SERVER_AG;1", "123456789", ""},
        {"user;SERVER_AG;1", nullptr, ""},
        {"ag;NOBODY;9", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callerVar);
        caller.SetVar(QStringLiteral("total"), 0, world->session, QString());
        called.SetVar(QStringLiteral("__caller"), 0, world->session, QLatin1String(c.callerVar));
        const QString handle = c.handle ? QLatin1String(c.handle) : address;
        run(QStringLiteral("call SendVarToCallerAgent(%1, \"total\")").arg(handle));
        EXPECT_EQ(caller.GetVar(QStringLiteral("total"), 0), QLatin1String(c.received)) << log.text().toStdString();
    }
}

TEST_F(ExpertAnswers, AnExpertThatDoesNotExistGivesAnAgentWithoutVariables)
{
    auto procedure = run("h = agent_askexpert(\"NOBODY\", \"1\")\n"
                         "v = agent_getvar(h, \"level\")");
    const QString handle = ProcedureValue(*procedure, "h");
    TAgent* answer = ExpertAnswerAgent(world->engine, handle);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Store().VarCount(), 0);
    EXPECT_EQ(ProcedureValue(*procedure, "v"), "");
}

// An expert or planner woken without a process gets one at its first wake-up and keeps it:
// the next wake-ups, by an ask or by the scheduler, run in the same process, and the log
// has nothing to say about it.
TEST_F(ExpertAnswers, AnExpertWokenWithoutAProcessGetsOneAndKeepsIt)
{
    EXPECT_EQ(world->agent("RISK").GetVar(QStringLiteral("__ov_process"), 0), QString());
    world->serverAction("AskExpert", {world->session->SessionKey, "AskExpert", "synch", "RISK", "", "21"});
    const QString process = world->agent("RISK").GetVar(QStringLiteral("__ov_process"), 0);
    ASSERT_GT(process.toLongLong(), 0) << log.text().toStdString();
    EXPECT_EQ(world->value("SELECT AGENT_NAME FROM OV_PROCESS WHERE OV_PROCESS = :P", {process}), "RISK");

    world->serverAction("RunScheduler", {world->session->SessionKey, "", "synch", "RISK"});
    world->serverAction("AskExpert", {world->session->SessionKey, "AskExpert", "synch", "RISK", "", "5"});
    EXPECT_EQ(world->agent("RISK").GetVar(QStringLiteral("__ov_process"), 0), process);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_PROCESS WHERE AGENT_NAME = 'RISK'"), "1");
    EXPECT_FALSE(log.text().contains("process of RISK")) << log.text().toStdString();
}

}  // namespace
}  // namespace zentra::test
