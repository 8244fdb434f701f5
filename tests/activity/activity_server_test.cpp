// The server's side of the activity window on a hosting instance over SQLite: who may hand
// a step to another user, and a variable of a sleeping instance's run state changed under
// its activation lock, which the instance's next activation reads.

#include "tests/agents/workflow_world.h"

#include "app/workflow_ports_wiring.h"
#include "remote/request_identity.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

const QString kFlow = QStringLiteral("start_bpm_activity \"Approve\"\n"
                                     "start_bpm_activity \"Ship\"\n"
                                     "start_action\n"
                                     "note = \"as planned\"\n"
                                     "callwait bpm_assign_job(\"Approve\", \"maria\", \"\", \"0\", \"first\")\n"
                                     "callwait bpm_assign_job(\"Ship\", \"admin\", \"\", \"0\", note)\n"
                                     "end_action");

class ActivityServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        world->execute("INSERT INTO OV_USER (UNAME, NUNAME) VALUES ('nikos', 'nikos')");
        world->definePrototype(QStringLiteral("FLOW"), kFlow);
        // Started by admin, who owns the process; maria holds its first job.
        world->serverAction("start_agent", {"FLOW", "admin", "", "", "NOWAIT", ""});
        instance = world->value("SELECT AGENTNAME FROM OV_AGENT WHERE AG_ID <> '' ORDER BY OV_AGENT DESC");
        approve = world->value("SELECT OV_STEP FROM OV_STEP WHERE STEP_CODE = 'Approve'");
        ASSERT_FALSE(approve.isEmpty());
    }

    // The server's answer (item 4 of the reply) to a request of `who` (none: the hosting
    // instance's own call).
    QString asUser(const TSessionIdentity* who, const QString& action, const QStringList& arguments)
    {
        RequestIdentityScope scope(who, who ? QStringLiteral("127.0.0.2") : QString());
        const QStringList reply = world->serverAction(action, QStringList{"caller", action, "synch"} + arguments);
        return reply.value(2, reply.value(0));
    }

    static TSessionIdentity user(const QString& name, bool admin = false, bool developer = false)
    {
        TSessionIdentity identity;
        identity.application = QStringLiteral("DEMO");
        identity.userName = name;
        identity.loginName = name;
        identity.isAdmin = admin;
        identity.isDeveloper = developer;
        return identity;
    }

    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
    QString instance, approve;
};

TEST_F(ActivityServer, AStepIsReassignedByItsHolderItsOwnerOrAnAdministratorOnly)
{
    const TSessionIdentity maria = user("maria"), admin = user("admin"), nikos = user("nikos"),
                           boss = user("nikos", true);
    const struct {
        const char* who;
        const TSessionIdentity* identity;
        const char* to;
        bool allowed;
    } cases[] = {
        {"a user who neither holds nor owns it", &nikos, "nikos", false},
        {"the holder", &maria, "nikos", true},
        {"the process's owner", &admin, "maria", true},
        {"an administrator", &boss, "admin", true},
        {"the hosting instance itself", nullptr, "maria", true},
    };
    for (const auto& c : cases) {
        const QString before = world->value("SELECT UNAME FROM OV_STEP WHERE OV_STEP = :S", {approve});
        const QString said = asUser(c.identity, "reassign_step", {approve, c.to});
        const QString after = world->value("SELECT UNAME FROM OV_STEP WHERE OV_STEP = :S", {approve});
        if (c.allowed) {
            EXPECT_EQ(said, "ok") << c.who;
            EXPECT_EQ(after, c.to) << c.who;
        } else {
            EXPECT_NE(said, "ok") << c.who;
            EXPECT_EQ(after, before) << c.who;
        }
    }
    // Nobody hands a step to a user who does not exist, nor a finished step.
    EXPECT_EQ(asUser(&boss, "reassign_step", {approve, "ghost"}), "There is no user \"ghost\"");
    world->execute("UPDATE OV_STEP SET FINISHED = 1 WHERE OV_STEP = :S", {approve});
    EXPECT_EQ(asUser(&boss, "reassign_step", {approve, "maria"}), "The activity is finished already");
    EXPECT_NE(asUser(&boss, "reassign_step", {"1; DROP TABLE OV_STEP", "maria"}), "ok");
}

TEST_F(ActivityServer, ARunStateVariableStoredBackIsWhatTheNextActivationUses)
{
    const TSessionIdentity nikos = user("nikos"), developer = user("nikos", false, true);
    EXPECT_NE(asUser(&nikos, "store_run_state_var", {instance, "note", "0", "stolen"}), "ok");
    EXPECT_EQ(asUser(&developer, "store_run_state_var", {instance, "note", "0", "rush"}), "ok");
    const QString process = world->value("SELECT OV_PROCESS FROM OV_PROCESS");
    EXPECT_EQ(world->agentAction(instance, "agent_rerun", {"userstependded", approve, "1", process, "maria"}),
              QStringList{"ok"});
    EXPECT_TRUE(world->value("SELECT PARAMS FROM OV_STEP WHERE STEP_CODE = 'Ship'").startsWith("rush#$%"))
        << world->value("SELECT PARAMS FROM OV_STEP WHERE STEP_CODE = 'Ship'").toStdString()
        << world->host.traceText().right(1500).toStdString();
    // A name that is no running instance, or no variable, changes nothing.
    EXPECT_NE(asUser(nullptr, "store_run_state_var", {"FLOW.999", "note", "0", "x"}), "ok");
    EXPECT_NE(asUser(nullptr, "store_run_state_var", {instance, "", "0", "x"}), "ok");
}

// The guide's data of a step: its jobs, its parameters, and whether notes were written.
TEST_F(ActivityServer, TheGuidesDataSaysWhetherTheProcessHasNotes)
{
    const QStringList arguments{
        "admin;127.0.0.1", "GetUserActivityData", "synch", approve, "1", "FLOW", instance.section('.', 1), "", "maria"};
    const auto notesFlag = [&] {
        const QStringList reply = world->serverAction("GetUserActivityData", arguments);
        const qsizetype at = reply.indexOf("notes_flag");
        return at < 0 ? QStringLiteral("<none>") : reply.value(at + 2);
    };
    EXPECT_EQ(notesFlag(), "0");
    world->execute("UPDATE OV_STEP SET UCOMM = 'Call the customer first' WHERE OV_STEP = :S", {approve});
    EXPECT_EQ(notesFlag(), "1");
}

// A monitored job the user opens starts his time record of it, charged to his own resource
// group, once the record of the job he worked on last is closed.
TEST_F(ActivityServer, OpeningAMonitoredJobStartsTheUsersTimeRecordOfIt)
{
    RegisterWorkflowPortsWiring(*world->appl);
    for (const char* sql : {"ALTER TABLE OV_STEP_SCHED ADD COLUMN OV_RESOURCE_GROUP INTEGER",
                            "ALTER TABLE OV_STEP_SCHED ADD COLUMN OV_PROCESS INTEGER",
                            "ALTER TABLE OV_STEP_SCHED ADD COLUMN STITLE TEXT(80)",
                            "CREATE TABLE OV_RESOURCE_GROUP (OV_RESOURCE_GROUP INTEGER PRIMARY KEY, RECID INTEGER, "
                            "RTYPE TEXT(20))"})
        world->execute(QString::fromLatin1(sql));
    const QString maria = world->value("SELECT OV_USER FROM OV_USER WHERE UNAME = 'maria'");
    world->execute("INSERT INTO OV_RESOURCE_GROUP (OV_RESOURCE_GROUP, RECID, RTYPE) VALUES (40, :U, 'OV_USER')",
                   {maria});
    world->execute("UPDATE OV_STEP SET MONIT_FLAG = '1' WHERE OV_STEP = :S", {approve});
    const QStringList arguments{
        "admin;127.0.0.1", "GetUserActivityData", "synch", approve, "1", "FLOW", instance.section('.', 1), "", "maria"};
    world->serverAction("GetUserActivityData", arguments);
    EXPECT_EQ(world->value("SELECT COUNT(*) || '|' || UNAME || '|' || OV_STEP || '|' || OV_RESOURCE_GROUP || '|' || "
                           "STAT || '|' || MONIT_FLAG || '|' || STITLE FROM OV_STEP_SCHED"),
              "1|maria|" + approve + "|40|WORKING|1|Approve");
    world->serverAction("GetUserActivityData", arguments);
    EXPECT_EQ(world->value("SELECT GROUP_CONCAT(STAT) FROM (SELECT STAT FROM OV_STEP_SCHED ORDER BY OV_STEP_SCHED)"),
              "FINISHED,WORKING");
}

}  // namespace
}  // namespace zentra::test
