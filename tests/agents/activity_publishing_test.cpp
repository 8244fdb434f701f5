// Publishing an agent prototype's activities on the hosting instance, end to end: a
// developer's copy of the agent compiles its code and sends its changed variables with
// "update_info"; the server's copy stores them and the catalogue follows the code.

#include "tests/agents/collecting_log.h"
#include "tests/agents/workflow_world.h"

#include "workflow/activity_publishing.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

// Checks which rows of OV_ACTIVITY, OV_ACTIV_HELP, OV_STEP_STAND and OV_PROCEDURE a saved agent
// leaves behind. flowCode makes the agent's text, save plays both the developer's and the server's
// side in one process, and the tests then query the tables. Both sides share the engine and
// session of one WorkflowWorld, so a second save in a test meets the rows of the first; the
// repeat, rename and hand-edit cases rest on that.
QString flowCode(const QString& name, const QString& secondActivity)
{
    // %1 is the agent's name, %2 the title of the second activity. The "Sales" in bpm_assign_job
    // is what the first test finds as Approve's RNAME, although the call stands in the other
    // activity's action.
    return QStringLiteral("start_agent_info\n"
                          "AgentName = \"%1\"\n"
                          "AgentDescr = \"Order handling\"\n"
                          "end_agent_info\n"
                          "start_bpm_activity \"Approve;AGFORM=no\"\n"
                          "start_bpm_subactivity \"Open the order\"\n"
                          "call OpenFormTop(\"ORDERS_E.FM\")\n"
                          "end_bpm_subactivity\n"
                          "start_bpm_subactivity \"Print\"\n"
                          "x = 1\n"
                          "end_bpm_subactivity\n"
                          "start_bpm_validation\n"
                          "result = \"1\"\n"
                          "end_bpm_validation\n"
                          "start_bpm_activity \"%2\"\n"
                          "start_action\n"
                          "callwait bpm_assign_job(\"Approve\", \"maria\", \"Sales\", \"0\")\n"
                          "end_action")
        .arg(name, secondActivity);
}

// gtest builds a new fixture for each test, so every test starts with its own folder, world and
// log.
class ActivityPublishing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here leaves SetUp at once and gtest skips the test body, so the null world is
        // not used.
        ASSERT_TRUE(dir.isValid());
        world = std::make_unique<WorkflowWorld>(dir.path(), true);
        SetLogSink(&log);
    }
    // The sink points at a member that is destroyed before world, so it must be withdrawn here,
    // while log still exists.
    void TearDown() override { ClearLogSink(&log); }

    // What the agent editor does on saving: compile the code on the developer's copy and
    // send the changed variables to the server's copy. The server's answer's texts.
    QStringList save(const QString& name, const QString& code)
    {
        // Only the first save of a name defines the prototype, with empty code; later saves update
        // the one already there.
        if (world->value("SELECT COUNT(*) FROM OV_AGENT WHERE AGENTNAME = :N", {name}) == "0")
            world->definePrototype(name, QString());
        // A new copy for each save, so what reaches the server's copy has to travel in the
        // command.
        TAgent developer(world->engine);
        developer.Name = name;
        developer.SetVar("__code", 0, nullptr, code);
        // Parsing needs the code set above and must come before AddVarBlock, or what it derives
        // would be missing from the block.
        developer.ParseAgentInfo(nullptr);
        TCommand update = NewCommand(0);
        // The order matters: action, agent name, agent id, session key, then the kind of
        // variables. The empty id means the prototype, not an instance.
        for (const QString& p :
             {QStringLiteral("update_info"), name, QString(), world->session->SessionKey, QStringLiteral("GetAllVars")})
            AddCommandString(update, p);
        developer.AddVarBlock(update, true);
        // The answer carries no message number: "ok" is its first text.
        const CommandReply reply = AgentExecute(world->agent(name), world->session->SessionKey,
                                                QStringLiteral("update_info"), {}, &update, world->session);
        // Texts count from 1. A null reply or one without texts gives an empty list, which is how
        // a failed save shows.
        QStringList texts;
        for (int i = 1; reply && i <= reply->count; ++i)
            texts << GetCommandString(*reply, i);
        return texts;
    }

    // The count comes back as text, so callers compare it with "2", not 2.
    QString count(const QString& table) { return world->value("SELECT COUNT(*) FROM " + table); }

    // Declared before world, so it is destroyed after it and the folder outlasts what works in it.
    QTemporaryDir dir;
    std::unique_ptr<WorkflowWorld> world;
    CollectingLog log;
};

TEST_F(ActivityPublishing, SavingTheCodePublishesEachActivityOnceAndRenamingAddsARow)
{
    ASSERT_EQ(save("ORDERFLOW", flowCode("ORDERFLOW", "Ship")), QStringList{"ok"}) << log.text().toStdString();

    // Ordering by step puts Approve at index 0 and the second activity at 1; the size check keeps
    // those indexes in range.
    const QList<ServiceRow> activities = world->rows("SELECT * FROM OV_ACTIVITY ORDER BY ASTEP_ID");
    ASSERT_EQ(activities.size(), 2);
    const ServiceRow& approve = activities[0];
    EXPECT_EQ(approve.value("ATITLE"), "Approve");
    EXPECT_EQ(approve.value("APROC"), "ORDERFLOW");
    EXPECT_EQ(approve.value("RNAME"), "Sales");
    EXPECT_EQ(approve.value("ASTEP_ID"), "1");
    EXPECT_EQ(approve.value("SYSTEM_FLAG"), "");
    // The stored script differs from the saved text in two ways: its lines end in \r\n instead of
    // \n, and it closes with an end_bpm_activity that flowCode does not write.
    EXPECT_EQ(approve.value("ASCRIPT"), "start_bpm_activity \"Approve;AGFORM=no\"\r\n"
                                        "start_bpm_subactivity \"Open the order\"\r\n"
                                        "call OpenFormTop(\"ORDERS_E.FM\")\r\n"
                                        "end_bpm_subactivity\r\n"
                                        "start_bpm_subactivity \"Print\"\r\n"
                                        "x = 1\r\n"
                                        "end_bpm_subactivity\r\n"
                                        "start_bpm_validation\r\n"
                                        "result = \"1\"\r\n"
                                        "end_bpm_validation\r\n"
                                        "end_bpm_activity");
    // The second activity's action block is left out of its script, so only the opening and
    // closing lines remain.
    EXPECT_EQ(activities[1].value("ASCRIPT"), "start_bpm_activity \"Ship\"\r\nend_bpm_activity");
    EXPECT_EQ(world->value("SELECT COUNT(*) FROM OV_ACTIV_HELP WHERE OV_ACTIVITY = :K", {approve.value("OV_ACTIVITY")}),
              "1");
    // The condition on QUANT0 is part of the check: a new step standard must start at 0 for the
    // row to be found.
    EXPECT_EQ(world->value("SELECT DESCR || '|' || ANALYSIS_FLAG FROM OV_STEP_STAND WHERE (ATITLE = 'Approve') AND "
                           "(QUANT0 = 0)"),
              "ORDERFLOW / Approve|0");
    EXPECT_EQ(world->value("SELECT ANAME || '|' || ATITLE FROM OV_PROCEDURE"), "ORDERFLOW|Order handling");

    // Saving again changes nothing; a step standard someone edited stays as it is.
    world->execute("UPDATE OV_STEP_STAND SET QUANT0 = 3 WHERE ATITLE = 'Approve'");
    ASSERT_EQ(save("ORDERFLOW", flowCode("ORDERFLOW", "Ship")), QStringList{"ok"});
    // Two activities give two rows in each of these tables, and a repeated save must not make it
    // four.
    for (const char* table : {"OV_ACTIVITY", "OV_ACTIV_HELP", "OV_STEP_STAND"})
        EXPECT_EQ(count(table), "2") << table;
    EXPECT_EQ(count("OV_PROCEDURE"), "1");
    EXPECT_EQ(world->value("SELECT QUANT0 FROM OV_STEP_STAND WHERE ATITLE = 'Approve'"), "3");

    // A renamed activity is a new one; the old keeps its rows.
    ASSERT_EQ(save("ORDERFLOW", flowCode("ORDERFLOW", "Deliver")), QStringList{"ok"});
    // Approve and Ship from before, plus Deliver.
    EXPECT_EQ(count("OV_ACTIVITY"), "3");
    // The step number follows the activity's place in the code, so Deliver gets 2, as Ship did,
    // and not the next free 3.
    EXPECT_EQ(world->value("SELECT ASTEP_ID FROM OV_ACTIVITY WHERE ATITLE = 'Deliver'"), "2");
}

TEST_F(ActivityPublishing, ASystemAgentsRowsAreMarkedAndAHandEditedHelpTextSurvives)
{
    // The same flow as before under a name starting with OV_; for ORDERFLOW the SYSTEM_FLAG stayed
    // empty.
    ASSERT_EQ(save("OV_ORDERS", flowCode("OV_ORDERS", "Ship")), QStringList{"ok"});
    const QList<ServiceRow> activities = world->rows("SELECT * FROM OV_ACTIVITY ORDER BY ASTEP_ID");
    ASSERT_EQ(activities.size(), 2);
    EXPECT_EQ(activities[0].value("ACODE"), "OV_1");
    EXPECT_EQ(activities[1].value("ACODE"), "OV_2");
    // Both flags are checked at once: "1" and "1" joined.
    EXPECT_EQ(activities[0].value("SYSTEM_FLAG") + activities[0].value("PUBLISH_FLAG"), "11");
    const QString key = activities[0].value("OV_ACTIVITY");
    const QList<ServiceRow> help = world->rows("SELECT * FROM OV_ACTIV_HELP WHERE OV_ACTIVITY = :K", {key});
    ASSERT_EQ(help.size(), 1);
    // The activity's title comes first, then the title of each subactivity, each closed by \r\n.
    // The validation adds nothing.
    EXPECT_EQ(help[0].value("HTEXT"), "Approve\r\nOpen the order\r\nPrint\r\n");
    // This code is built from the key of the activity the help belongs to, so key 1 gives OV_1.
    EXPECT_EQ(help[0].value("ACODE"), "OV_" + key);

    world->execute("UPDATE OV_ACTIV_HELP SET HTEXT = 'Written by hand' WHERE OV_ACTIVITY = :K", {key});
    ASSERT_EQ(save("OV_ORDERS", flowCode("OV_ORDERS", "Ship")), QStringList{"ok"});
    // The code still yields the generated text, so only leaving the existing row alone keeps this
    // one.
    EXPECT_EQ(world->value("SELECT HTEXT FROM OV_ACTIV_HELP WHERE OV_ACTIVITY = :K", {key}), "Written by hand");
    EXPECT_EQ(count("OV_ACTIVITY"), "2");
}

TEST_F(ActivityPublishing, AnInstanceOrAFailingStatementPublishesNothing)
{
    // PublishActivities is called directly here, without a save or an "update_info".
    TAgent instance(world->engine);
    instance.SetVar("__code", 0, nullptr, flowCode("ORDERFLOW", "Ship"));
    instance.ParseAgentInfo(nullptr);
    // A non-empty Id makes this an instance. It is set after the parse, so the activities have
    // been read and the Id is what must stop them from being published.
    instance.SetVar("Id", 0, nullptr, "7");
    PublishActivities(instance, *world->session);
    EXPECT_EQ(count("OV_ACTIVITY"), "0");

    // Without the step standards the whole update is undone, the catalogue as it was.
    world->execute("DROP TABLE OV_STEP_STAND");
    // The reply has no "ok" and no other text; the failure is reported in the log.
    EXPECT_TRUE(save("ORDERFLOW", flowCode("ORDERFLOW", "Ship")).isEmpty());
    EXPECT_TRUE(log.text().contains("UpdateInfo ERROR ")) << log.text().toStdString();
    // These tables still exist, so a count of 0 shows that no part of the update stayed behind.
    EXPECT_EQ(count("OV_ACTIVITY"), "0");
    EXPECT_EQ(count("OV_PROCEDURE"), "0");
}

}  // namespace
}  // namespace zentra::test
