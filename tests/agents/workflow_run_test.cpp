// Agents at work on a SQLite database: an instance started through the server agent makes
// a step and sleeps; the hosting process is replaced by a new one over the same folder;
// the user's finishing of the step wakes the agent on its branch with its variables, and
// it goes on to its next step and its end. Step-back, process numbering, and the undo of
// failing activations, and the run states a running and an ended instance keep.

#include "tests/agents/workflow_world.h"

#include "workflow/agent_activation.h"
#include "workflow/agent_instances.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Two jobs one after the other; the second carries a value the first activation kept.
const QString kFlow = QStringLiteral("start_bpm_activity \"Approve\"\n"
                                     "start_bpm_activity \"Ship\"\n"
                                     "start_action\n"
                                     "note = __params[1]\n"
                                     "callwait bpm_assign_job(\"Approve\", \"maria\", \"\", \"0\", \"first\")\n"
                                     "callwait bpm_assign_job(\"Ship\", \"admin\", \"\", \"0\", note)\n"
                                     "end_action");

class WorkflowRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        world->definePrototype(QStringLiteral("FLOW"), kFlow);
    }

    void restart()
    {
        world.reset();
        world = std::make_unique<WorkflowWorld>(dir.path(), false);
    }

    // The instance the last start made.
    QString lastInstance()
    {
        return world->value("SELECT AGENTNAME FROM OV_AGENT WHERE AG_ID <> '' ORDER BY OV_AGENT DESC");
    }

    QString stepOf(const QString& code)
    {
        return world->value("SELECT OV_STEP FROM OV_STEP WHERE STEP_CODE = :C", {code});
    }

    QString runState(const QString& name) { return dir.filePath("RESOURCES/AGENTS/" + name); }

    // The run-state files an instance has in the agents' folder.
    QStringList runStatesOf(const QString& instance)
    {
        return QDir(dir.filePath("RESOURCES/AGENTS")).entryList({instance + ".*.pr"}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
};

TEST_F(WorkflowRun, AnInstanceSleepsOnItsStepSurvivesARestartAndResumesOnItsBranch)
{
    EXPECT_TRUE(world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT", "kept across"}).isEmpty());
    const QString instance = lastInstance();
    ASSERT_TRUE(instance.startsWith("FLOW.")) << instance.toStdString();
    const QString id = instance.mid(5);

    // The first activation made the process, the WAIT job, and saved its state as step 1.
    const QList<ServiceRow> process = world->rows("SELECT * FROM OV_PROCESS");
    ASSERT_EQ(process.size(), 1);
    EXPECT_EQ(process[0].value("PCODE"), "0000000001");
    EXPECT_EQ(process[0].value("PLEVEL"), "0");
    EXPECT_EQ(process[0].value("AGENT_ID"), id);
    EXPECT_EQ(process[0].value("FINISHED"), "0");
    const QString processKey = process[0].value("OV_PROCESS");
    QList<ServiceRow> steps = world->rows("SELECT * FROM OV_STEP ORDER BY OV_STEP");
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0].value("STEP_CODE"), "Approve");
    EXPECT_EQ(steps[0].value("STEP_ID"), "1");
    EXPECT_EQ(steps[0].value("STEP_MODE"), "1");
    EXPECT_EQ(steps[0].value("UNAME"), "maria");
    EXPECT_EQ(steps[0].value("S1"), "1");
    EXPECT_EQ(steps[0].value("FINISHED"), "0");
    EXPECT_EQ(steps[0].value("OV_PROCESS"), processKey);
    EXPECT_TRUE(steps[0].value("PARAMS").startsWith("first#$%#$%"));
    EXPECT_TRUE(QFile::exists(runState("FLOW." + id + ".1.pr")));
    EXPECT_EQ(world->agent(instance).GetVar("__in_sleep", 0), "1");
    EXPECT_EQ(world->agent(instance).GetVar("__ov_curr_step", 0), "2");
    EXPECT_EQ(world->value("SELECT UMODE FROM OV_DATAUPDATE_LOG WHERE REC_NAME = 'OV_PROCESS'"), "start process");

    // A new hosting process: nothing of the old one but the database and the files.
    restart();
    const QString approve = stepOf("Approve");
    EXPECT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", approve, "1", processKey, "maria"}),
              QStringList{"ok"});
    EXPECT_EQ(world->value("SELECT FINISHED || '/' || S2 || '/' || UNAME FROM OV_STEP WHERE OV_STEP = :S", {approve}),
              "1/2/maria");
    const QList<ServiceRow> ship = world->rows("SELECT * FROM OV_STEP WHERE STEP_CODE = 'Ship'");
    ASSERT_EQ(ship.size(), 1);
    EXPECT_EQ(ship[0].value("S1"), "2");
    EXPECT_EQ(ship[0].value("STEP_MODE"), "1");
    // The variable set before the first wait came back with the state.
    EXPECT_TRUE(ship[0].value("PARAMS").startsWith("kept across#$%")) << ship[0].value("PARAMS").toStdString();
    EXPECT_TRUE(QFile::exists(runState("FLOW." + id + ".2.pr")));
    EXPECT_EQ(world->agent(instance).GetVar("__ov_curr_step", 0), "3");
    EXPECT_EQ(world->value("SELECT UMODE FROM OV_DATAUPDATE_LOG WHERE REC_NAME = 'OV_STEP'"), "forward");

    // The same finish again is ignored: the reply says nothing.
    EXPECT_TRUE(
        world->agentAction(instance, "agent_rerun", {"userstependded", approve, "1", processKey, "maria"}).isEmpty());
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), "2");

    // Another instance, still waiting on its first step.
    world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT", "other"});
    const QString other = lastInstance();
    ASSERT_NE(other, instance);

    // Another restart, then the last job: the agent ends and so does its process.
    restart();
    EXPECT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", stepOf("Ship"), "2", processKey, "admin"}),
              QStringList{"ok"});
    EXPECT_EQ(world->agent(instance).GetVar("__action_code_terminated", 0), "1");
    EXPECT_EQ(world->value("SELECT FINISHED FROM OV_PROCESS WHERE OV_PROCESS = :P", {processKey}), "1");
    EXPECT_FALSE(world->value("SELECT FINISHED_AT_DATE FROM OV_PROCESS WHERE OV_PROCESS = :P", {processKey}).isEmpty());
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE FINISHED = 0 AND OV_PROCESS = :P", {processKey}), "0");
    // Its run states went with it but the one a new run of it would load; the waiting
    // instance keeps the one it wakes from.
    EXPECT_EQ(runStatesOf(instance), QStringList{instance + ".2.pr"});
    EXPECT_EQ(runStatesOf(other), QStringList{other + ".1.pr"});
}

TEST_F(WorkflowRun, AnInstanceEndingInItsFirstRunKeepsItsFinalState)
{
    // Never asleep: its step counter stays at 1, and a new run loads the final state.
    world->definePrototype("ONCE", QStringLiteral("start_action\nkept = 1\nend_action"));
    InstanceRequest request;
    request.prototype = "ONCE";
    const QString instance = AgentCreate(*world->session, request);
    AgentRun(nullptr, instance, "NOWAIT", {}, *world->session);
    EXPECT_EQ(world->agent(instance).GetVar("__action_code_terminated", 0), "1");
    EXPECT_EQ(runStatesOf(instance), QStringList{instance + ".0.pr"});
}

TEST_F(WorkflowRun, AnEndUndoneWithItsActivationKeepsTheRunStates)
{
    world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT", "x"});
    const QString instance = lastInstance();
    const QString process = world->value("SELECT OV_PROCESS FROM OV_PROCESS");
    ASSERT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", stepOf("Approve"), "1", process, "maria"}),
              QStringList{"ok"});
    ASSERT_EQ(runStatesOf(instance), (QStringList{instance + ".1.pr", instance + ".2.pr"}));
    // The code reaches its end, but the process cannot be closed: the activation is undone
    // and the instance lives on, waiting on its step, so it must still wake from its state.
    world->execute("CREATE TRIGGER KEEP_OPEN BEFORE UPDATE ON OV_PROCESS WHEN NEW.FINISHED = 1 "
                   "BEGIN SELECT RAISE(ABORT, 'kept open'); END");
    const QStringList reply =
        world->agentAction(instance, "agent_rerun", {"userstependded", stepOf("Ship"), "2", process, "admin"});
    ASSERT_EQ(reply.value(0), "error") << reply.join('|').toStdString();
    EXPECT_EQ(world->value("SELECT FINISHED FROM OV_STEP WHERE OV_STEP = :S", {stepOf("Ship")}), "0");
    EXPECT_EQ(runStatesOf(instance), (QStringList{instance + ".1.pr", instance + ".2.pr"}));
}

TEST_F(WorkflowRun, StepBackDeletesTheLastActivationsStepsAndReopensTheOneThatStartedIt)
{
    world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT", "x"});
    const QString instance = lastInstance();
    const QString process = world->value("SELECT OV_PROCESS FROM OV_PROCESS");
    const QString approve = stepOf("Approve");
    ASSERT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", approve, "1", process, "maria"}),
              QStringList{"ok"});
    const QString ship = stepOf("Ship");
    // A record the Ship job made, and one it only touched.
    world->execute("INSERT INTO ORDERS (ORDER_NO) VALUES ('made')");
    const QString made = world->value("SELECT ORDERS FROM ORDERS WHERE ORDER_NO = 'made'");
    world->execute("INSERT INTO ORDERS (ORDER_NO) VALUES ('touched')");
    const QString touched = world->value("SELECT ORDERS FROM ORDERS WHERE ORDER_NO = 'touched'");
    world->execute("INSERT INTO OV_JOB (OV_STEP, REC_NAME, REC_ID, NEWFLAG) VALUES (:S, 'ORDERS', :R, '1')",
                   {ship, made});
    world->execute("INSERT INTO OV_JOB (OV_STEP, REC_NAME, REC_ID, NEWFLAG) VALUES (:S, 'ORDERS', :R, '0')",
                   {ship, touched});

    world->agentAction(instance, "agent_step_back", {});
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Ship'"), "0");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_JOB"), "0");
    EXPECT_EQ(world->value("SELECT ORDER_NO FROM ORDERS"), "touched");
    EXPECT_EQ(world->value("SELECT FINISHED || '/' || S2 FROM OV_STEP WHERE OV_STEP = :S", {approve}), "0/0");
    EXPECT_EQ(world->agent(instance).GetVar("__ov_curr_step", 0), "2");

    // The reopened step finished again resumes from the state before the undone
    // activation: the Ship job is made once more.
    restart();
    EXPECT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", approve, "1", process, "maria"}),
              QStringList{"ok"});
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Ship' AND FINISHED = 0"), "1");

    // The first activation cannot be undone.
    world->agentAction(instance, "agent_step_back", {});
    world->agentAction(instance, "agent_step_back", {});
    EXPECT_EQ(world->agent(instance).GetVar("__ov_curr_step", 0), "2");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Approve'"), "1");
}

// One job per turn of a loop until the instance is told to stop (by the agent variable
// each activation copies); each job carries its turn.
const QString kTicks = QStringLiteral("start_bpm_activity \"Tick\"\n"
                                      "start_action\n"
                                      "for i = 1 to 6\n"
                                      "if __activation_agent <> \"stop\" then\n"
                                      "callwait bpm_assign_job(\"Tick\", \"admin\", \"\", \"0\", i)\n"
                                      "endif\n"
                                      "next\n"
                                      "end_action");

class TickingRun : public WorkflowRun {
protected:
    void SetUp() override
    {
        WorkflowRun::SetUp();
        world->definePrototype(QStringLiteral("TICKS"), kTicks);
        world->serverAction("start_agent", {"TICKS", "admin", "", "", "NOWAIT"});
        instance = lastInstance();
        process = world->value("SELECT OV_PROCESS FROM OV_PROCESS");
        ASSERT_EQ(openTurn(), "1") << world->agent(instance).GetVar("__failed_reason", 0).toStdString();
    }
    // The user finishes the open job; the reply.
    QStringList finishOpenJob()
    {
        const QString open = world->value("SELECT OV_STEP FROM OV_STEP WHERE FINISHED = 0");
        return world->agentAction(instance, "agent_rerun", {"userstependded", open, "1", process, "admin"});
    }
    // The turn the open job was made in.
    QString openTurn() { return world->value("SELECT PARAMS FROM OV_STEP WHERE FINISHED = 0").section("#$%", 0, 0); }
    QString counter() { return world->agent(instance).GetVar("__ov_curr_step", 0); }
    void stepBack(int times)
    {
        for (int i = 0; i < times; ++i)
            world->agentAction(instance, "agent_step_back", {});
    }
    QStringList states(std::initializer_list<int> steps)
    {
        QStringList names;
        for (const int step : steps)
            names << QStringLiteral("%1.%2.pr").arg(instance).arg(step);
        return names;
    }
    QByteArray bytesOf(const QString& name)
    {
        QFile file(runState(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString instance;
    QString process;
};

// A running instance keeps the state of every activation a step back can return to, back
// to the first, and nothing else; a step back goes that far and no further, and the states
// it leaves above the counter go with the next save or with the instance's end.
TEST_F(TickingRun, KeepsOneStatePerActivationAStepBackCanReturnTo)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(finishOpenJob(), QStringList{"ok"});
    EXPECT_EQ(counter(), "5");
    EXPECT_EQ(openTurn(), "4");
    EXPECT_EQ(runStatesOf(instance), states({1, 2, 3, 4}));
    EXPECT_EQ(QDir(dir.filePath("RESOURCES/AGENTS")).entryList(QDir::Files).size(), 4);

    stepBack(2);
    EXPECT_EQ(counter(), "3");
    EXPECT_EQ(openTurn(), "2");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), "2");
    // Finished again, the job resumes the loop from the state saved in its own turn.
    ASSERT_EQ(finishOpenJob(), QStringList{"ok"});
    EXPECT_EQ(openTurn(), "3");
    EXPECT_EQ(runStatesOf(instance), states({1, 2, 3}));

    // Back to the first activation, which cannot be undone.
    stepBack(5);
    EXPECT_EQ(counter(), "2");
    EXPECT_EQ(openTurn(), "1");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), "1");

    // The instance ends from its first state: only that state stays, for a new run of it.
    world->agent(instance).SetVar("__activation_agent", 0, world->session, "stop");
    ASSERT_EQ(finishOpenJob(), QStringList{"ok"});
    EXPECT_EQ(world->agent(instance).GetVar("__action_code_terminated", 0), "1");
    EXPECT_EQ(runStatesOf(instance), states({1}));
    EXPECT_EQ(QDir(dir.filePath("RESOURCES/AGENTS")).entryList(QDir::Files).size(), 1);
}

// An ended instance keeps only its last state, so a step back has nothing to resume from:
// it changes nothing, where it would otherwise reopen a job of a closed process whose
// finishing starts the code over.
TEST_F(WorkflowRun, AnEndedInstanceIsNotSteppedBackPastItsLastState)
{
    world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT", "x"});
    const QString instance = lastInstance();
    const QString process = world->value("SELECT OV_PROCESS FROM OV_PROCESS");
    ASSERT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", stepOf("Approve"), "1", process, "maria"}),
              QStringList{"ok"});
    ASSERT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", stepOf("Ship"), "2", process, "admin"}),
              QStringList{"ok"});
    ASSERT_EQ(world->agent(instance).GetVar("__action_code_terminated", 0), "1");
    ASSERT_EQ(runStatesOf(instance), QStringList{instance + ".2.pr"});

    world->agentAction(instance, "agent_step_back", {});
    EXPECT_EQ(world->agent(instance).GetVar("__ov_curr_step", 0), "3");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE FINISHED = 1"), "2");
}

// A wake-up after a step back saves over the state of its turn and removes the ones above.
// Cut short at any statement, the last one (after its save) included, the activation is
// undone with its files: the states are back as they were and the job is still open.
TEST_F(TickingRun, AnUndoneActivationPutsBackTheStatesItReplacedAndRemoved)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(finishOpenJob(), QStringList{"ok"});
    stepBack(2);
    const QStringList before = states({1, 2, 3, 4});
    ASSERT_EQ(runStatesOf(instance), before);
    QList<QByteArray> bytes;
    for (const QString& name : before)
        bytes << bytesOf(name);
    TAgent& agent = world->agent(instance);
    int failures = 0;
    for (qint64 budget = 1; budget < 100; ++budget) {
        agent.MaxActivationStatements = budget;
        const QStringList reply = finishOpenJob();
        if (reply.value(0) != u"error")
            break;
        ++failures;
        ASSERT_TRUE(reply.value(1).contains("statements")) << reply.join('|').toStdString();
        ASSERT_EQ(runStatesOf(instance), before) << budget;
        for (int i = 0; i < before.size(); ++i)
            ASSERT_EQ(bytesOf(before[i]), bytes[i]) << before[i].toStdString() << " after " << budget;
        ASSERT_EQ(openTurn(), "2");
    }
    EXPECT_GT(failures, 1);
    EXPECT_EQ(openTurn(), "3");
    EXPECT_EQ(runStatesOf(instance), states({1, 2, 3}));
}

// A job row is anybody's to write through a form; the step-back it leads to is the
// owner's or an administrator's, and deletes records of the application's data only.
TEST_F(WorkflowRun, OnlyTheOwnerOrAnAdministratorStepsBackAndOnlyDataRecordsGo)
{
    world->serverAction("start_agent", {"FLOW", "maria", "", "", "NOWAIT", "x"});
    const QString instance = lastInstance();
    const QString process = world->value("SELECT OV_PROCESS FROM OV_PROCESS");
    ASSERT_EQ(world->value("SELECT USER_OWNER FROM OV_PROCESS"), "maria");
    ASSERT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", stepOf("Approve"), "1", process, "maria"}),
              QStringList{"ok"});
    const QString ship = stepOf("Ship");
    world->execute("INSERT INTO ORDERS (ORDER_NO) VALUES ('made')");
    const QString made = world->value("SELECT ORDERS FROM ORDERS");
    const QString prototype = world->value("SELECT OV_AGENT FROM OV_AGENT WHERE AGENTNAME = 'FLOW'");
    const QString logged = world->value("SELECT MIN(OV_DATAUPDATE_LOG) FROM OV_DATAUPDATE_LOG");
    const QString named[][2] = {{"ORDERS", made},
                                {"OV_USER", "1"},
                                {"ov_agent", prototype},
                                {"OV_DATAUPDATE_LOG", logged},
                                {"ORDERS] WHERE 1 = 1; DELETE FROM [OV_USER", "1"}};
    for (const auto& [table, key] : named)
        world->execute("INSERT INTO OV_JOB (OV_STEP, REC_NAME, REC_ID, NEWFLAG) VALUES (:S, :T, :R, '1')",
                       {ship, table, key});
    const auto state = [&] {
        QStringList values;
        for (const char* sql :
             {"SELECT COUNT(*) FROM OV_STEP", "SELECT COUNT(*) FROM OV_JOB", "SELECT COUNT(*) FROM ORDERS",
              "SELECT COUNT(*) FROM OV_USER", "SELECT COUNT(*) FROM OV_AGENT", "SELECT COUNT(*) FROM OV_DATAUPDATE_LOG",
              "SELECT FINISHED FROM OV_PROCESS", "SELECT SUM(FINISHED) FROM OV_STEP"})
            values << world->value(QString::fromLatin1(sql));
        return values;
    };
    const QStringList before = state();

    // Nikos of another computer is neither the owner nor an administrator.
    const TSessionIdentity nikos{QString(), "DEMO", "nikos", "nikos", false, false, "3"};
    {
        RequestIdentityScope request(&nikos, "10.0.0.50");
        const std::pair<QString, QStringList> refused[] = {
            {"agent_step_back", {"nikos"}},
            {"agent_cancel", {"nikos"}},
            {"agent_end", {"nikos"}},
            {"branch_cancel", {"userstependded", ship, "", "", "nikos"}}};
        for (const auto& [action, parameters] : refused)
            world->agentAction(instance, action, parameters);
        EXPECT_EQ(world->agentAction(instance, "finish_step", {"", ship, "", "", "maria"}).value(0), "error");
    }
    EXPECT_EQ(state(), before);

    // The owner steps back: the record the job made goes, and nothing else a job names.
    const TSessionIdentity maria{QString(), "DEMO", "maria", "maria", false, false, "2"};
    {
        RequestIdentityScope request(&maria, "10.0.0.9");
        world->agentAction(instance, "agent_step_back", {});
    }
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Ship'"), "0");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM ORDERS"), "0");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_USER"), before[3]);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_AGENT"), before[4]);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_DATAUPDATE_LOG WHERE OV_DATAUPDATE_LOG = :K", {logged}), "1");
}

TEST_F(WorkflowRun, ProcessCodesCountPerLevel)
{
    ProcessRequest top;
    top.agentName = "FLOW";
    const QString first = BpmCreateProcess(*world->session, top);
    const QString second = BpmCreateProcess(*world->session, top);
    ProcessRequest child = top;
    child.parentProcess = second;
    BpmCreateProcess(*world->session, child);
    const QString childKey = BpmCreateProcess(*world->session, child);
    ProcessRequest grandChild = top;
    grandChild.parentProcess = childKey;
    BpmCreateProcess(*world->session, grandChild);
    top.parentProcess = "0";  // "0" is no parent
    BpmCreateProcess(*world->session, top);
    QStringList codes;
    for (const ServiceRow& row : world->rows("SELECT PCODE, PLEVEL FROM OV_PROCESS ORDER BY OV_PROCESS"))
        codes << row.value("PCODE") + "/" + row.value("PLEVEL");
    EXPECT_EQ(codes, (QStringList{"0000000001/0", "0000000002/0", "0000000002-0000000001/1", "0000000002-0000000002/1",
                                  "0000000002-0000000002-0000000001/2", "0000000003/0"}));
    EXPECT_EQ(world->value("SELECT CHILD_COUNT FROM OV_PROCESS WHERE OV_PROCESS = :P", {second}), "2");
    EXPECT_EQ(world->value("SELECT CHILD_COUNT FROM OV_PROCESS WHERE OV_PROCESS = :P", {first}), "0");
}

// Code that fails in three ways: each activation is undone whole and the agent says why.
struct FailingCase {
    const char* name;
    const char* action;
    qint64 statements;
    int seconds;
    const char* reason;
};

const FailingCase kFailing[] = {
    {"raises", "call bpm_onappend(\"ORDERS\", \"77\")\ncall bpm_assign_job(\"Approve\", \"maria\", \"\")", 20'000'000,
     120, "bpm_onappend"},
    {"loops", "for i = 1 to 100000000\nnext", 5000, 120, "statements"},
    {"overruns", "for i = 1 to 1000000000\nnext", 20'000'000'000, 1, "time"},
};

class FailingActivation : public WorkflowRun, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(FailingActivation, IsRolledBackAndMarksTheAgentFailed)
{
    const FailingCase& c = GetParam();
    world->definePrototype("BAD", QStringLiteral("start_bpm_activity \"Approve\"\nstart_action\n"
                                                 "call bpm_assign_job(\"Approve\", \"maria\", \"\")\n%1\nend_action")
                                      .arg(QString::fromLatin1(c.action)));
    // The limits are the prototype's too: its instances copy them when they are made.
    InstanceRequest request;
    request.prototype = "BAD";
    const QString instance = AgentCreate(*world->session, request);
    TAgent& agent = world->agent(instance);
    agent.MaxActivationStatements = c.statements;
    agent.MaxActivationSeconds = c.seconds;
    try {
        AgentRun(nullptr, instance, "NOWAIT", {}, *world->session);
        FAIL() << "the activation did not fail";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.reason))) << e.message().toStdString();
    }
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), "0");
    EXPECT_EQ(agent.GetVar("__failed", 0), "1");
    EXPECT_TRUE(agent.GetVar("__failed_reason", 0).contains(QString::fromLatin1(c.reason)));
    EXPECT_EQ(agent.GetVar("__ov_curr_step", 0), "1");
    EXPECT_FALSE(QFile::exists(runState(instance + ".0.pr")));
    // The failure was stored: a new host sees it.
    restart();
    EXPECT_EQ(world->agent(instance).GetVar("__failed", 0), "1");
    // And serves the next start as if nothing happened.
    world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT", "next"});
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Approve'"), "1");
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingActivation, ::testing::ValuesIn(kFailing),
                         [](const ::testing::TestParamInfo<FailingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WorkflowRun, ATruncatedRunStateIsRefusedAndTheStepStaysOpen)
{
    world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT", "x"});
    const QString instance = lastInstance();
    const QString file = runState(instance + ".1.pr");
    QFile state(file);
    ASSERT_TRUE(state.open(QIODevice::ReadWrite));
    const QByteArray whole = state.readAll();
    ASSERT_TRUE(state.resize(whole.size() / 2));
    state.close();
    restart();
    const QString approve = stepOf("Approve");
    const QStringList reply =
        world->agentAction(instance, "agent_rerun", {"userstependded", approve, "1", "", "maria"});
    ASSERT_EQ(reply.value(0), "error");
    EXPECT_TRUE(reply.value(1).contains("run state")) << reply.value(1).toStdString();
    EXPECT_TRUE(world->host.traceText().contains("truncated")) << world->host.traceText().toStdString();
    // Nothing of the wake-up stays: the user can finish the step again once the file is
    // back.
    EXPECT_EQ(world->value("SELECT FINISHED FROM OV_STEP WHERE OV_STEP = :S", {approve}), "0");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), "1");
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    state.write(whole);
    state.close();
    EXPECT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", approve, "1", "", "maria"}),
              QStringList{"ok"});
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Ship'"), "1");
}

}  // namespace
}  // namespace zentra::test
