// What an agent's code makes of its step commands, read back from the rows: the line kind
// decides the mode, pending attributes apply to one step, information steps and the step
// tree, and how finishing treats open children and steps nobody waits on.

#include "tests/agents/workflow_world.h"

#include "tests/agents/collecting_log.h"

#include "script/procedure.h"
#include "workflow/agent_activation.h"
#include "workflow/agent_instances.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class WorkflowSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
    }

    // Runs the first activation of a new instance of a prototype with this action code.
    QString start(const QString& action)
    {
        world->definePrototype("STEPS", "start_bpm_activity \"A\"\nstart_bpm_activity \"C\"\nstart_action\n" + action
                                            + "\nend_action");
        InstanceRequest request;
        request.prototype = "STEPS";
        const QString instance = AgentCreate(*world->session, request);
        AgentRun(nullptr, instance, "NOWAIT", {}, *world->session);
        return instance;
    }

    ServiceRow step(const QString& code)
    {
        const QList<ServiceRow> rows = world->rows("SELECT * FROM OV_STEP WHERE STEP_CODE = :C", {code});
        return rows.size() == 1 ? rows.first() : ServiceRow{};
    }

    QStringList finish(const QString& instance, const QString& code)
    {
        return world->agentAction(instance, "agent_rerun",
                                  {"userstependded", step(code).value("OV_STEP"), "", "", "maria"});
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
};

TEST_F(WorkflowSteps, LineKindsAndPendingAttributes)
{
    const QString longComment(100, u'c');
    const QString instance = start("call bpm_assign_job(\"A\", \"maria\", \"\")\n"
                                   "callnowait bpm_assign_job(\"B\", \"maria\", \"\")\n"
                                   "call bpm_setsteppriority(\"5\")\n"
                                   "call bpm_setstepinfo(\"T\", \"ORDERS\", \"1\", \"x\")\n"
                                   "call bpm_setstepbusiness(\"42\")\n"
                                   "call bpm_setstepcomment(\""
                                   + longComment
                                   + "\")\n"
                                     "call bpm_assign_job(\"C\", \"maria\", \"\")\n"
                                     "call bpm_assign_job(\"D\", \"maria\", \"\")\n"
                                     "callwait bpm_event(\"E\")\n"
                                     "x = 1");
    // The line kind: "call" NOWAIT, "callnowait" nothing, "callwait" WAIT.
    EXPECT_EQ(step("A").value("STEP_MODE"), "0");
    EXPECT_EQ(step("A").value("STEP_ID"), "1");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'B'"), "0");
    EXPECT_EQ(step("E").value("STEP_MODE"), "1");
    EXPECT_EQ(step("E").value("EVENT_FLAG"), "1");
    EXPECT_EQ(step("E").value("UNAME"), "admin");  // an event step is the session's
    // Each attribute applies to the next step only.
    const ServiceRow c = step("C");
    EXPECT_EQ(c.value("PRIORITY"), "5");
    EXPECT_EQ(c.value("COMM"), longComment.left(79));
    EXPECT_EQ(c.value("OV_BUSINESS"), "42");
    EXPECT_EQ(c.value("STEP_ID"), "2");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP_INFO WHERE OV_STEP = :S", {c.value("OV_STEP")}), "2");
    EXPECT_EQ(world->value("SELECT INFOTYPE FROM OV_STEP_INFO WHERE RID = '42'"), "RELATED_BUSINESS");
    const ServiceRow d = step("D");
    EXPECT_EQ(d.value("PRIORITY"), "0");
    EXPECT_EQ(d.value("COMM"), "");
    EXPECT_EQ(d.value("STEP_ID"), "0");  // not declared
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP_INFO WHERE OV_STEP = :S", {d.value("OV_STEP")}), "0");
    EXPECT_EQ(world->agent(instance).GetVar("__in_sleep", 0), "1");

    // A step nobody waits on is finished without waking the agent.
    EXPECT_EQ(finish(instance, "A"), QStringList{"ok"});
    EXPECT_EQ(step("A").value("FINISHED"), "1");
    EXPECT_EQ(world->agent(instance).GetVar("__ov_curr_step", 0), "2");
    EXPECT_FALSE(QDir(dir.filePath("RESOURCES/AGENTS")).exists(instance + ".2.pr"));

    // The awaited event ends the code: WAIT steps close with the process, the NOWAIT
    // jobs stay open.
    EXPECT_EQ(finish(instance, "E"), QStringList{"ok"});
    EXPECT_EQ(world->value("SELECT FINISHED FROM OV_PROCESS"), "1");
    EXPECT_EQ(step("C").value("FINISHED"), "0");
    EXPECT_EQ(step("D").value("FINISHED"), "0");
}

TEST_F(WorkflowSteps, ChildStepsFormATreeAndHoldTheirParentOpen)
{
    const QString instance = start("i = bpm_assign_info(\"Info\", \"maria\", \"\")\n"
                                   "call bpm_setstepparent(i)\n"
                                   "call bpm_assign_job(\"Child\", \"maria\", \"\")\n"
                                   "callwait bpm_event(\"Never\")");
    const ServiceRow info = step("Info");
    EXPECT_EQ(info.value("ISTEP"), "1");
    EXPECT_EQ(info.value("STEP_MODE"), "0");
    const QString parent = info.value("OV_STEP");
    const ServiceRow child = step("Child");
    EXPECT_EQ(child.value("OV_STEP_PARENT"), parent);
    EXPECT_EQ(child.value("SCODE"), parent + "-" + child.value("OV_STEP"));
    EXPECT_EQ(child.value("SLEVEL"), "1");
    const ServiceRow root = step("Info");
    EXPECT_EQ(root.value("SCODE"), parent);
    EXPECT_EQ(root.value("CHILD_COUNT"), "1");
    EXPECT_EQ(root.value("CLD_TOT"), "1");

    // Finishing the parent while its child is open is refused and writes nothing.
    EXPECT_EQ(finish(instance, "Info"),
              (QStringList{"error", "There are (1) Child Activities Open. You cannot continue!"}));
    EXPECT_EQ(step("Info").value("FINISHED"), "0");
    // The child's finish counts on the parent, which can then be finished.
    EXPECT_EQ(finish(instance, "Child"), QStringList{"ok"});
    EXPECT_EQ(step("Info").value("CLD_FIN"), "1");
    EXPECT_EQ(finish(instance, "Info"), QStringList{"ok"});
}

// Parent links are rows users write: deleting an activity under a circle of parents lowers
// each parent's counts once.
TEST_F(WorkflowSteps, DeletingAnActivityUnderACircleOfParentsCountsOnEachOnce)
{
    for (const char* row : {"501, 502, 5, 5", "502, 501, 5, 5", "503, 501, 0, 0"})
        world->execute(QStringLiteral("INSERT INTO OV_STEP (OV_STEP, OV_STEP_PARENT, CHILD_COUNT, CLD_TOT) VALUES (%1)")
                           .arg(QLatin1String(row)));
    start("call bpm_deleteactivity(503, 501)");
    EXPECT_EQ(world->value("SELECT GROUP_CONCAT(OV_STEP || ':' || CHILD_COUNT || '/' || CLD_TOT, ',') FROM (SELECT * "
                           "FROM OV_STEP WHERE OV_STEP >= 501 AND OV_STEP <= 503 ORDER BY OV_STEP)"),
              "501:4/4,502:4/5");
}

TEST_F(WorkflowSteps, AJobsParametersAreItsTenArgumentsEachClosedBySeparator)
{
    start("i = bpm_assign_info(\"Info\", \"maria\", \"\")\n"
          "call bpm_setjobparams(i, \"a\", \"\", \"c\")\n"
          "callwait bpm_event(\"E\")");
    // The arguments not given are empty, and every one of the ten ends with "#$%": the
    // readers split the text there.
    EXPECT_EQ(step("Info").value("PARAMS"), "a#$%#$%c#$%#$%#$%#$%#$%#$%#$%#$%");
}

TEST_F(WorkflowSteps, GetAllVarsListsEveryElement)
{
    const QString instance = start("callwait bpm_event(\"E\")");
    world->agent(instance).SetVar("list", 2, world->session, "two");
    const QStringList reply = world->agentAction(instance, "GetAllVars", {"me"});
    ASSERT_GE(reply.size(), 4);
    EXPECT_EQ(reply.mid(0, 2), (QStringList{"return_info", "me"}));
    EXPECT_EQ(reply[2], "GetAllVars");
    const qsizetype at = reply.indexOf("list");
    ASSERT_GT(at, 0);
    EXPECT_EQ(reply[at - 1], "3");  // elements 0 to 2
    EXPECT_EQ(reply.mid(at + 6, 3), (QStringList{"list", "2", "two"}));
}

TEST_F(WorkflowSteps, ACanceledBranchSkipsItsLinesAndACanceledProcessClosesEverything)
{
    // The branch waiting on E is canceled: its remaining lines do not run (no step F); the
    // root branch goes straight to the end of the code and its final state is saved.
    const QString instance = start("call bpm_assign_job(\"A\", \"maria\", \"\")\n"
                                   "callwait bpm_event(\"E\")\n"
                                   "call bpm_assign_job(\"F\", \"maria\", \"\")");
    world->agentAction(instance, "branch_cancel", {"userstependded", step("E").value("OV_STEP"), "", "", "maria"});
    EXPECT_EQ(step("E").value("FINISHED") + "/" + step("E").value("CANCELED"), "1/1");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'F'"), "0");
    EXPECT_TRUE(QDir(dir.filePath("RESOURCES/AGENTS")).exists(instance + ".0.pr"));
    EXPECT_EQ(world->agent(instance).GetVar("__in_sleep", 0), "1");

    const QString second = start("call bpm_assign_job(\"A\", \"maria\", \"\")\ncallwait bpm_event(\"W\")");
    world->agentAction(second, "agent_cancel", {"nikos"});
    const QString process =
        world->value("SELECT OV_PROCESS FROM OV_PROCESS WHERE AGENT_ID = :I", {AgentIdPart(second)});
    EXPECT_EQ(world->value("SELECT FINISHED || COMM FROM OV_PROCESS WHERE OV_PROCESS = :P", {process}), "1<canceled>");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE OV_PROCESS = :P AND FINISHED = 1 AND CANCELED = 1 AND "
                           "UNAME = 'nikos'",
                           {process}),
              "2");
}

TEST_F(WorkflowSteps, AProcessDocumentListsItsOpenJobsAndClosesWhenTheProcessEnds)
{
    // Each new job rewrites what the process's documents wait on; the end of the process,
    // whether it completes or is canceled, closes them. A document of no process is left.
    for (const char* end : {"agent_end", "agent_cancel"}) {
        SCOPED_TRACE(end);
        const QString instance = start("call bpm_assign_job(\"A\", \"maria\", \"SALES\")\n"
                                       "callwait bpm_event(\"W\")\n"
                                       "call bpm_assign_job(\"B\", \"\", \"BUYERS\")\n"
                                       "callwait bpm_event(\"X\")");
        const QString process =
            world->value("SELECT OV_PROCESS FROM OV_PROCESS WHERE AGENT_ID = :I", {AgentIdPart(instance)});
        world->execute("DELETE FROM OV_DOC");
        world->execute("INSERT INTO OV_DOC (OV_PROCESS, FILE_NAME) VALUES (:P, 'offer.docx')", {process});
        world->execute("INSERT INTO OV_DOC (FILE_NAME, PROCESS_POS) VALUES ('other.docx', 'kept')");
        const QString w =
            world->value("SELECT OV_STEP FROM OV_STEP WHERE OV_PROCESS = :P AND STEP_CODE = 'W'", {process});
        world->agentAction(instance, "agent_rerun", {"userstependded", w, "", "", "maria"});
        EXPECT_EQ(world->value("SELECT PROCESS_POS FROM OV_DOC WHERE FILE_NAME = 'offer.docx'"), "SALES maria BUYERS ");

        world->agentAction(instance, end, {"nikos"});
        EXPECT_EQ(world->value("SELECT CLOSE_FLAG || '/' || PROCESS_POS FROM OV_DOC WHERE FILE_NAME = 'offer.docx'"),
                  "1/");
        EXPECT_EQ(world->value("SELECT COALESCE(CLOSE_FLAG, '') || '/' || PROCESS_POS FROM OV_DOC WHERE FILE_NAME = "
                               "'other.docx'"),
                  "/kept");
    }
}

TEST_F(WorkflowSteps, ANewJobRewritesTheNewestFiftyDocumentsOfItsProcessAnAppendedOneToo)
{
    // A job appended to a record's logged work is finished as it is made; it still
    // rewrites what the documents wait on, which job A alone is now.
    world->execute("INSERT INTO OV_DATAUPDATE_LOG (REC_NAME, REC_ID, UMODE, DURATION_MIN) VALUES ('ORDERS', 77, "
                   "'append', 30)");
    const QString instance = start("call bpm_assign_job(\"A\", \"maria\", \"SALES\")\n"
                                   "callwait bpm_event(\"W\")\n"
                                   "call bpm_onappend(\"ORDERS\", \"77\")\n"
                                   "call bpm_assign_job(\"B\", \"\", \"BUYERS\")\n"
                                   "callwait bpm_event(\"X\")\n"
                                   "call bpm_assign_job(\"C\", \"\", \"STORES\")\n"
                                   "callwait bpm_event(\"Y\")");
    const QString process =
        world->value("SELECT OV_PROCESS FROM OV_PROCESS WHERE AGENT_ID = :I", {AgentIdPart(instance)});
    world->execute("DELETE FROM OV_DOC");
    for (int n = 1; n <= 51; ++n)
        world->execute("INSERT INTO OV_DOC (OV_DOC, OV_PROCESS, FILE_NAME, PROCESS_POS) VALUES (:K, :P, :F, 'none')",
                       {QString::number(n), process, QStringLiteral("d%1.docx").arg(n)});
    finish(instance, "W");
    EXPECT_EQ(step("B").value("FINISHED"), "1");
    EXPECT_EQ(world->value("SELECT PROCESS_POS FROM OV_DOC WHERE OV_DOC = 51"), "SALES maria ");

    finish(instance, "X");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_DOC WHERE PROCESS_POS = 'SALES maria STORES '"), "50");
    EXPECT_EQ(world->value("SELECT PROCESS_POS FROM OV_DOC WHERE OV_DOC = 2"), "SALES maria STORES ");
    EXPECT_EQ(world->value("SELECT PROCESS_POS FROM OV_DOC WHERE OV_DOC = 1"), "none");  // the oldest
}

// An appended job lasted what its own record's append row logged, kept in days; the job
// after it is an ordinary open one. The other rows (another record, table or kind of
// change) come first, so that a look-up missing one of its terms finds one of them. The
// appended job, finished already, tells its assignee nothing; the open one does, through
// the remote service, which this world lacks and whose absence the log then says.
TEST_F(WorkflowSteps, AnAppendedJobTakesItsDurationFromItsRecordsOwnAppendRow)
{
    for (const char* row : {"('ORDERS', 77, 'edit', 45)", "('ORDERS', 78, 'append', 15)",
                            "('INVOICE', 77, 'append', 600)", "('ORDERS', 77, 'append', 90)"})
        world->execute(QStringLiteral("INSERT INTO OV_DATAUPDATE_LOG (REC_NAME, REC_ID, UMODE, DURATION_MIN) VALUES ")
                       + QString::fromLatin1(row));
    world->execute("UPDATE OV_USER SET HOST = '10.0.0.9', GET_NEW_ACTIV_NOT_FLAG = '1' WHERE UNAME = 'maria'");
    CollectingLog log;
    SetLogSink(&log);
    start("call bpm_onappend(\"ORDERS\", \"77\")\n"
          "call bpm_assign_job(\"B\", \"maria\", \"\")\n"
          "call bpm_assign_job(\"C\", \"maria\", \"\")\n"
          "callwait bpm_event(\"X\")");
    const auto job = [&](const char* code) {
        return world->value("SELECT FINISHED || '/' || COALESCE(APPEND_FLAG, '') || '/' || "
                            "COALESCE(CAST(ROUND(FTIME * 1440) AS INTEGER), '') FROM OV_STEP WHERE STEP_CODE = :C",
                            {code});
    };
    ClearLogSink(&log);
    EXPECT_EQ(job("B"), "1/1/90");  // 90 minutes: 0.0625 days
    EXPECT_EQ(job("C"), "0//");
    EXPECT_EQ(log.text().count("SendAgentMessage: the remote service is not available"), 1) << log.text().toStdString();
}

TEST_F(WorkflowSteps, ACommandWithoutASessionIsRefusedByNameInsteadOfRunningOnAnotherSession)
{
    // The agent's own session and the main session are both at hand: a call that names
    // none must use neither.
    const QString instance = start("call bpm_assign_job(\"A\", \"maria\", \"\")");
    TAgent& agent = world->agent(instance);
    TZThread* const agentSession = agent.Store().session();
    agent.Store().SetSession(world->session);
    world->appl->MainContext = world->session;
    const QString comment = world->value("SELECT COMM FROM OV_PROCESS WHERE AGENT_ID = :I", {AgentIdPart(instance)});
    struct Case {
        const char* line;
        const char* command;
    };
    for (const Case& c : {
             Case{"call bpm_setprocesscomment(\"changed\")", "bpm_setprocesscomment"},
             Case{"call bpm_finishstep(1, \"\", \"\")", "bpm_finishstep"},
             Case{"call bpm_startagent(\"STEPS\")", "bpm_startagent"},
             Case{"x = agent_find(\"STEPS\")", "agent_find"},
             Case{"x = bpm_createprocess(\"P\", \"1\", \"admin\", \"0\", \"\", \"\", \"\", \"\")", "bpm_createprocess"},
         }) {
        TProcedure run(world->engine);
        run.SetAgent(&agent);
        run.SetSource({QString::fromLatin1(c.line)});
        run.Compile(nullptr);
        RunState().LastError.clear();
        run.ExecLine(nullptr);
        EXPECT_TRUE(RunState().LastError.contains(QString::fromLatin1(c.command) + " needs a session"))
            << c.line << ": " << RunState().LastError.toStdString();
    }
    world->appl->MainContext = nullptr;
    agent.Store().SetSession(agentSession);
    EXPECT_EQ(world->value("SELECT COMM FROM OV_PROCESS WHERE AGENT_ID = :I", {AgentIdPart(instance)}), comment);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_PROCESS WHERE AGENT_NAME = 'P'"), "0");
}

}  // namespace
}  // namespace zentra::test
