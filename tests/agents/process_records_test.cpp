// What users do to a process's records through the server agent, each as a request of a
// logged-in user: the comment, the first view of a step and its withdrawal go only where
// the request's own user has the right, whatever user name the request carries; and the
// lookups, the snapshot of the agents' variables and the repair of lost agent links.

#include "tests/agents/workflow_world.h"

#include "remote/request_identity.h"
#include "workflow/process_lookups.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Seeds two processes and their steps in a database under a temporary directory, sends requests to
// the server agent or calls the workflow functions directly, and checks the rows left behind.
// SetUp gives the tests the same start: process 10 with steps 100 and 101, process 20 with step
// 200. A request runs under one of the four identities through refused(), which reports only
// whether an error came back, so tests read the records again, often through step(), to see what
// really changed. The fixture's clock is the member now, which a test may move between requests.
class ProcessRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
        // null world.
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        // The lambda reads now at each call instead of copying it, so a test that changes now
        // shifts the time seen by later requests.
        world->appl->Clock = [this] { return now; };
        world->execute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (3, 'nikos', 'nikos')");
        // eva gets no position here. What she may do with step 101 rests on her name in its UNAME,
        // while nikos reaches step 100 through the position in RNAME.
        world->execute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME) VALUES (4, 'eva', 'eva')");
        // nikos holds the position "Sales".
        world->execute("INSERT INTO OV_POS (OV_POS, POS_D) VALUES (1, 'Sales')");
        // KUSER 3 is the OV_USER key of nikos, and OV_POS 1 is Sales. This row is the link that
        // makes him an assignee of step 100, which names no user.
        world->execute("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (1, 3)");
        // Process 10 of maria: step 100 to the position Sales, step 101 to eva.
        // Process 20 of admin: step 200 to nikos.
        world->execute("INSERT INTO OV_PROCESS (OV_PROCESS, USER_OWNER, AGENT_NAME, AGENT_ID, COMM) VALUES "
                       "(10, 'maria', 'APPROVE', '7', 'old')");
        world->execute("INSERT INTO OV_PROCESS (OV_PROCESS, USER_OWNER, AGENT_NAME, AGENT_ID, COMM) VALUES "
                       "(20, 'admin', 'APPROVE', '8', 'old')");
        world->execute("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, RNAME, FINISHED, ISTEP, COMM) VALUES "
                       "(100, 10, 'Sales', 0, '0', 'old')");
        world->execute("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, UNAME, FINISHED, ISTEP, COMM) VALUES "
                       "(101, 10, 'eva', 0, '0', 'old')");
        world->execute("INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, UNAME, FINISHED, ISTEP, COMM) VALUES "
                       "(200, 20, 'nikos', 0, '0', 'old')");
    }

    // The action as a request of `identity`; true when the dispatcher answered an error.
    bool refused(const TSessionIdentity& identity, const QString& action, const QStringList& parameters)
    {
        // The scope has to be a named local: an unnamed temporary would end at its semicolon, and
        // the action would then run without the identity.
        RequestIdentityScope scope(&identity);
        // value(0) gives an empty text for an empty reply, so a reply with nothing in it counts as
        // not refused.
        return world->serverAction(action, parameters).value(0) == u"error";
    }
    QString step(int key, const char* column)
    {
        // A column name cannot be bound as a parameter, so it goes into the statement's text;
        // callers pass literals.
        return world->value(
            QStringLiteral("SELECT %1 FROM OV_STEP WHERE OV_STEP = %2").arg(QLatin1String(column)).arg(key));
    }

    // The first-view test expects 14/03/2026 and 09:30, which come from this start value.
    QDateTime now{QDate(2026, 3, 14), QTime(9, 30)};
    const TSessionIdentity maria{"t1", "DEMO", "maria", "maria", false, false};
    const TSessionIdentity nikos{"t2", "DEMO", "nikos", "nikos", false, false};
    const TSessionIdentity eva{"t3", "DEMO", "eva", "eva", false, false};
    // The fifth member is true for boss alone, and that is what the cases below call an
    // administrator. boss owns neither process and is assigned no step.
    const TSessionIdentity boss{"t4", "DEMO", "boss", "boss", true, false};
    // Members are destroyed in reverse order, so world goes before dir and the directory is
    // removed after the world that was built on its path.
    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
};

TEST_F(ProcessRecords, TheCommentGoesToTheProcessAndEveryStepOnlyForThoseWithTheRight)
{
    // refused and changed are separate because a request may be answered without an error and
    // still change nothing, as the last two cases do.
    struct Case {
        const char* what;
        const TSessionIdentity* who;
        QString step, process;
        bool refused;
        bool changed;
    };
    // The request names both a step and a process, and they must belong together. nikos is the
    // assignee of step 200, but that step is of process 20, so naming process 10 with it is
    // refused; eva's step 101 gives her no hold on process 20 either.
    const Case cases[] = {
        {"the owner", &maria, "101", "10", false, true},
        {"an administrator", &boss, "100", "10", false, true},
        {"a holder of the step's position", &nikos, "100", "10", false, true},
        {"the assignee of a step of another process", &nikos, "200", "10", true, false},
        {"the assignee of a step, for another process", &eva, "101", "20", true, false},
        {"no step", &maria, "", "10", false, false},
        {"process 0", &maria, "101", "0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables go back to 'old' before each case; otherwise "urgent" left by one case would
        // let the next pass without writing anything.
        world->execute("UPDATE OV_PROCESS SET COMM = 'old'");
        world->execute("UPDATE OV_STEP SET COMM = 'old'");
        EXPECT_EQ(refused(*c.who, "client_changes_process_comments", {c.step, c.process, "urgent"}), c.refused);
        const QString expected = c.changed ? "urgent" : "old";
        EXPECT_EQ(world->value("SELECT COMM FROM OV_PROCESS WHERE OV_PROCESS = 10"), expected);
        // Both steps are checked though the request names one of them: with step 101 in the
        // owner's request, step 100 must change as well.
        EXPECT_EQ(step(100, "COMM"), expected);
        EXPECT_EQ(step(101, "COMM"), expected);
        EXPECT_EQ(world->value("SELECT COMM FROM OV_PROCESS WHERE OV_PROCESS = 20"), "old");
        EXPECT_EQ(step(200, "COMM"), "old");
    }
}

TEST_F(ProcessRecords, TheRunningProcessAgentLearnsTheComment)
{
    // AG_NAME and AG_ID match the AGENT_NAME 'APPROVE' and AGENT_ID '7' of process 10, which ties
    // a comment on that process to this agent.
    world->execute("INSERT INTO OV_AGENT (AGENTNAME, FULLNAME, AG_NAME, AG_ID, AGENTTYPE, PLANNER) VALUES "
                   "('APPROVE.7', 'APPROVE.7', 'APPROVE', '7', 'Assistant', '0')");
    // The agent is fetched before the request and the same object is read after it, so the
    // variables checked are those of the running agent and not just database rows.
    TAgent& agent = world->agent("APPROVE.7");
    EXPECT_FALSE(refused(maria, "client_changes_process_comments", {"100", "10", "call the customer"}));
    EXPECT_EQ(agent.GetVar("__comment", 0), "call the customer");
    EXPECT_EQ(agent.GetVar("__step_comment", 0), "call the customer");
}

TEST_F(ProcessRecords, TheFirstViewIsStampedOnceAndOnlyByTheAssignee)
{
    // eva names nikos, to whose position the step goes: the request is still hers, and her
    // look stamps nothing (quietly: the activity window sends it for whoever opens a job).
    EXPECT_FALSE(refused(eva, "user_viewed_activity", {"100", "nikos"}));
    // An unfilled stamp reads as an empty text. Since the request itself was not refused, this is
    // the check that shows eva's look was ignored.
    EXPECT_EQ(step(100, "FIRST_VIEWED_AT_DATE"), "");

    EXPECT_FALSE(refused(nikos, "user_viewed_activity", {"100", "nikos"}));
    const QString date = step(100, "FIRST_VIEWED_AT_DATE");
    const QString time = step(100, "FIRST_VIEWED_AT_TIME");
    EXPECT_EQ(date, "14/03/2026");
    EXPECT_TRUE(time.contains("09:30")) << time.toStdString();

    // One day on, a rewritten stamp would read 15/03/2026, so comparing with the saved date and
    // time proves that the first view is kept.
    now = now.addDays(1);
    EXPECT_FALSE(refused(nikos, "user_viewed_activity", {"100", "nikos"}));
    EXPECT_EQ(step(100, "FIRST_VIEWED_AT_DATE"), date);
    EXPECT_EQ(step(100, "FIRST_VIEWED_AT_TIME"), time);
    EXPECT_EQ(step(101, "FIRST_VIEWED_AT_DATE"), "");

    // A key that is no number is an error even for the assignee, unlike the quiet answer eva got
    // above for a valid key.
    EXPECT_TRUE(refused(nikos, "user_viewed_activity", {"100; DROP TABLE OV_STEP", "nikos"}));
}

TEST_F(ProcessRecords, AStepIsWithdrawnOnlyByItsProcessOwnerOrAnAdministratorAndNeverDeleted)
{
    // Step 300 to eva belongs to no process: planned on its own.
    world->execute("INSERT INTO OV_STEP (OV_STEP, UNAME, FINISHED, ISTEP, COMM) VALUES (300, 'eva', 0, '0', 'old')");
    struct Case {
        const char* what;
        const TSessionIdentity* who;
        QString mode, step, namedUser;
        bool refused;
        QString flag;
    };
    // namedUser is the name the request carries and must not decide: eva naming maria is still
    // refused. An empty mode withdraws just as "0" does, while "1" leaves the flag empty. Step 300
    // has no process and so no owner, which leaves it to the administrator; being its assignee is
    // not enough.
    const Case cases[] = {
        {"the assignee naming the owner", &eva, "0", "101", "maria", true, ""},
        {"mode 1 only reloads the lists", &maria, "1", "101", "maria", false, ""},
        {"the owner", &maria, "0", "101", "maria", false, "1"},
        {"an administrator", &boss, "", "200", "boss", false, "1"},
        {"a step that does not exist", &boss, "0", "999", "boss", true, ""},
        {"an administrator, a step of no process", &boss, "0", "300", "boss", false, "1"},
        {"the assignee, a step of no process", &eva, "0", "300", "eva", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refused(*c.who, "delete_step", {c.mode, c.step, c.namedUser, "10.0.0.5"}), c.refused);
        // Step 999 has no row, so there is no flag to read and the refusal is all that can be
        // checked.
        if (c.step != u"999") {
            EXPECT_EQ(step(c.step.toInt(), "DELETED_FLAG"), c.flag);
        }
        // Three cases share step 101 and two share step 300, so the flag is cleared to keep one
        // case's withdrawal out of the next.
        world->execute("UPDATE OV_STEP SET DELETED_FLAG = NULL");
    }
    // Steps 100, 101, 200 and 300 are all still there: a withdrawal sets DELETED_FLAG and leaves
    // the row in place.
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP"), "4");
}

TEST_F(ProcessRecords, AStepIsFinishedByItsAssigneeUnderHerOwnNameAndByNobodyElse)
{
    // The flow assigns Approve to the position Sales and waits for it before it assigns Ship to
    // admin. A row for Ship therefore tells that Approve was finished and the flow moved on.
    world->definePrototype("FLOW", "start_bpm_activity \"Approve\"\nstart_bpm_activity \"Ship\"\nstart_action\n"
                                   "callwait bpm_assign_job(\"Approve\", \"\", \"Sales\", \"0\", \"x\")\n"
                                   "callwait bpm_assign_job(\"Ship\", \"admin\", \"\", \"0\", \"y\")\nend_action");
    world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT"});
    // The comparison drops rows whose AG_ID is empty or NULL, which leaves the started instance
    // and not its prototype.
    const QString instance = world->value("SELECT AGENTNAME FROM OV_AGENT WHERE AG_ID <> ''");
    const QString approve = world->value("SELECT OV_STEP FROM OV_STEP WHERE STEP_CODE = 'Approve'");
    const QString process = world->value("SELECT OV_PROCESS FROM OV_STEP WHERE STEP_CODE = 'Approve'");
    ASSERT_FALSE(approve.isEmpty());
    // The last parameter names admin for both callers, so a result that differs between them can
    // come only from the identity in the scope. The scope ends when the lambda returns, before the
    // next caller's begins.
    const auto finish = [&](const TSessionIdentity& who) {
        RequestIdentityScope scope(&who);
        return world->agentAction(instance, "agent_rerun", {"userstependded", approve, "1", process, "admin"});
    };
    // eva holds no position of the step and owns nothing of the process.
    EXPECT_EQ(finish(eva).value(0), "error");
    EXPECT_EQ(step(approve.toInt(), "FINISHED"), "0");
    // nikos holds Sales: the step is finished in his name, not the one he gave.
    EXPECT_EQ(finish(nikos), QStringList{"ok"});
    EXPECT_EQ(step(approve.toInt(), "FINISHED") + "/" + step(approve.toInt(), "UNAME"), "1/nikos");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Ship'"), "1");
}

// A step finishes only the process it belongs to: its assignee who wakes another instance
// with it is refused, and neither instance moves on.
TEST_F(ProcessRecords, AStepsAssigneeFinishesItOnlyThroughItsOwnProcess)
{
    world->definePrototype("FLOW", "start_bpm_activity \"Approve\"\nstart_bpm_activity \"Ship\"\nstart_action\n"
                                   "callwait bpm_assign_job(\"Approve\", \"\", \"Sales\", \"0\", \"x\")\n"
                                   "callwait bpm_assign_job(\"Ship\", \"admin\", \"\", \"0\", \"y\")\nend_action");
    world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT"});
    world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT"});
    // Both lists are ordered by their keys, so index 0 is meant to be the first started instance
    // in each and index 1 the second.
    const auto instances = world->rows("SELECT AGENTNAME FROM OV_AGENT WHERE AG_ID <> '' ORDER BY OV_AGENT");
    const auto approvals = world->rows("SELECT OV_STEP, OV_PROCESS FROM OV_STEP WHERE STEP_CODE = 'Approve' ORDER BY "
                                       "OV_STEP");
    // Both sizes are asserted because the lines below index the lists directly.
    ASSERT_EQ(instances.size(), 2);
    ASSERT_EQ(approvals.size(), 2);
    const QString first = approvals[0].value("OV_STEP");
    // nikos holds Sales and so is an assignee of both Approve steps. The refusal below thus comes
    // from pairing a step with the wrong instance, not from a missing right on the step.
    RequestIdentityScope scope(&nikos);
    // The first process's step, sent to the second instance.
    EXPECT_EQ(world
                  ->agentAction(instances[1].value("AGENTNAME"), "agent_rerun",
                                {"userstependded", first, "1", approvals[0].value("OV_PROCESS"), "nikos"})
                  .value(0),
              "error");
    for (const auto& approval : approvals)
        EXPECT_EQ(step(approval.value("OV_STEP").toInt(), "FINISHED"), "0");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Ship'"), "0");
}

TEST_F(ProcessRecords, LookupsFindTheStepNumberAndTheJobsRecord)
{
    // The AVO text joins its parts with "#@!": the agent, the variable and a number. That number,
    // 3 here, is what the lookup returns when agent and description match.
    world->execute("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES "
                   "('APPROVE.7', 'APPROVE;7#@!__step_descr#@!3#@!', 'Approve order')");
    world->execute("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES "
                   "('AXPROVE.7', 'AXPROVE;7#@!__step_descr#@!5#@!', 'Approve order')");
    EXPECT_EQ(AgentStepId(*world->session, "APPROVE", "Approve order"), "3");
    // "_" is no wildcard here: "A_PROVE" does not find AXPROVE's step.
    EXPECT_EQ(AgentStepId(*world->session, "A_PROVE", "Approve order"), "");
    EXPECT_EQ(AgentStepId(*world->session, "APPROVE", "Ship order"), "");

    world->execute("INSERT INTO OV_JOB (OV_STEP, JOB_NO, REC_ID) VALUES (100, '1', 501)");
    world->execute("INSERT INTO OV_JOB (OV_STEP, JOB_NO, REC_ID) VALUES (101, '2', 502)");
    world->execute("INSERT INTO OV_JOB (OV_STEP, JOB_NO, REC_ID) VALUES (200, '1', 601)");
    struct Case {
        JobRecordQuery query;
        QString record;
    };
    // Job 601 exists for step 200, but process 20 has AGENT_ID '8', so asking with "7" finds
    // nothing. Without a step the process narrows the search: job 2 in process 10 is record 502,
    // while process 20 has only job 1. An empty job number finds nothing even with a valid step.
    const Case cases[] = {
        {{"1", "100", "", "7"}, "501"},     // the process agent's own job
        {{"1", "200", "", "7"}, ""},        // a step of another agent's process
        {{"2", "101", "", ""}, "502"},      // by step
        {{"2", "", "10", ""}, "502"},       // by process
        {{"2", "", "20", ""}, ""},          // no such job in that process
        {{"1", "100 OR 1=1", "", ""}, ""},  // a key that is no number
        {{"", "100", "", ""}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobRecordId(*world->session, c.query), c.record)
            << c.query.jobNo.toStdString() << "/" << c.query.step.toStdString() << "/" << c.query.process.toStdString();
}

TEST_F(ProcessRecords, TheSnapshotHoldsOneRowPerAgentWithItsVariablesAsLines)
{
    // This row has no counterpart in OV_STATUS. The count of 2 below, for APPROVE.7 and SHIP.2,
    // shows that the snapshot replaces the old content instead of adding to it.
    world->execute("INSERT INTO OV_STATUS0 (ANAME, VVAL) VALUES ('GONE.1', 'stale')");
    world->execute("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES ('APPROVE.7', 'APPROVE;7#@!TOTAL#@!0#@!', '42')");
    world->execute("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES ('APPROVE.7', 'APPROVE;7#@!NOTE#@!0#@!', 'it''s')");
    world->execute("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES ('SHIP.2', 'SHIP;2#@!X#@!1#@!', '')");
    world->engine.RunCommandText("call Status_to_status0()", ControlRef{}, world->session);
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_STATUS0"), "2");
    const QString approve = world->value("SELECT VVAL FROM OV_STATUS0 WHERE ANAME = 'APPROVE.7'");
    // The lines are sorted before comparing, so the test does not depend on the order in which an
    // agent's variables are written.
    QStringList lines = approve.split(u'\n');
    lines.sort();
    // A line is the AVO text followed by the value between two "#@!!@#" marks. The doubled quote
    // in the INSERT is SQL's way to write one, so the value reads it's.
    EXPECT_EQ(lines,
              QStringList({"APPROVE;7#@!NOTE#@!0#@!#@!!@#it's#@!!@#", "APPROVE;7#@!TOTAL#@!0#@!#@!!@#42#@!!@#"}));
    // An empty value still gets its line, with the two marks directly next to each other.
    EXPECT_EQ(world->value("SELECT VVAL FROM OV_STATUS0 WHERE ANAME = 'SHIP.2'"), "SHIP;2#@!X#@!1#@!#@!!@##@!!@#");
}

TEST_F(ProcessRecords, ProcessesWithoutAnAgentLinkGetTheInstanceThePrototypeOrNothing)
{
    // Row 50, without an AG_ID, is the prototype of APPROVE and row 51 its instance 7.
    world->execute("INSERT INTO OV_AGENT (OV_AGENT, AG_NAME, AG_ID) VALUES (50, 'APPROVE', NULL)");
    world->execute("INSERT INTO OV_AGENT (OV_AGENT, AG_NAME, AG_ID) VALUES (51, 'APPROVE', '7')");
    world->execute("INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME, AGENT_ID) VALUES (30, 'APPROVE', '')");
    world->execute("INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME, AGENT_ID) VALUES (31, 'SHIP', '4')");
    world->execute("INSERT INTO OV_PROCESS (OV_PROCESS, AGENT_NAME, AGENT_ID, OV_AGENT) VALUES "
                   "(32, 'APPROVE', '7', 99)");
    // Process 20 is of instance 8, which has no row of its own: the prototype's.
    world->engine.RunCommandText("call CheckForProcessAgents()", ControlRef{}, world->session);
    // Process 10 matches name and id and gets 51; process 30 has an empty id and falls back to 50.
    // No agent is called SHIP, so 31 stays without a link. Process 32 would match 51 but keeps 99,
    // because a link that is already set is not replaced.
    const QString links[][2] = {{"10", "51"}, {"20", "50"}, {"30", "50"}, {"31", ""}, {"32", "99"}};
    for (const auto& link : links)
        EXPECT_EQ(world->value("SELECT OV_AGENT FROM OV_PROCESS WHERE OV_PROCESS = :P", {link[0]}), link[1])
            << link[0].toStdString();
}

}  // namespace
}  // namespace zentra::test
