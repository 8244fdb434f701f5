// The server's storing of layouts between two processes on 127.0.0.1: a hosting instance of
// the program with the demo (its project "Website relaunch" and its organisation chart),
// and this test as the client. A clerk may neither save nor grow the administrator's
// project, whatever user the request names; the chart is the administrators'; a save the
// database refuses half-way leaves the stored chart and its layout as they were, and the
// client's diagram data read the host's rows in client mode. The Scheduler Browser's
// rename, dates and delete reach the steps table only through the host's project actions:
// the owner's take effect (the ancestors following), anyone else's change nothing.

#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "planning/diagrams/diagram_data.h"
#include "planning/diagrams/layout_file.h"
#include "planning/diagrams/project_events.h"
#include "planning/diagrams/project_tasks.h"
#include "platform/base/exception.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_login.h"

#include <gtest/gtest.h>

namespace zentra::diagrams {
namespace {

const QString kAdminPassword = QStringLiteral("Diagrams-Processes-Admin-Pw");
const QString kClerkPassword = QStringLiteral("clerk-pw-46");

class DiagramsAcrossProcesses : public test::DemoHostFixture {
protected:
    DiagramsAcrossProcesses() : DemoHostFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        // The database refuses a drawing named "refused", after the positions were written.
        hostExecute("CREATE TRIGGER refuse_drawing BEFORE UPDATE OF DDATA ON OV_POS WHEN NEW.DDATA = 'refused' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    TZThread& logIn(const QString& login, const QString& password)
    {
        return test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), login, password);
    }

    static QString layoutOf(std::vector<TStep> nodes)
    {
        Layout layout;
        layout.coord.steps = std::move(nodes);
        return WriteLayout(layout, LayoutWriter::Chart);
    }

    static TStep node(const QString& descr, const QString& key, int parent, int level, const QString& code)
    {
        TStep step;
        step.descr = descr;
        step.dataId = key;
        step.step0Id = parent;
        step.level = level;
        step.code = code;
        return step;
    }

    TDAppl appl;
    TSessionPool sessions{appl};
    AgentServicesPtr agents;
};

TEST_F(DiagramsAcrossProcesses, AClerkCannotChangeTheAdministratorsProject)
{
    TZThread& clerk = logIn("clerk", kClerkPassword);
    const DiagramData data = SessionDiagramData(clerk);
    // The clerk reads the project through the host.
    const std::vector<TTreeRecord> tasks = LoadProjectTasks(data, "4601");
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[2].activity, "Wireframes");

    // The request names the administrator: the host goes by the session.
    const QStringList saved = data.serverAction(
        "project_save",
        {"admin", "127.0.0.1", "4601",
         layoutOf({node("Mine now", "4601", 0, 0, "4601"), node("Design", "4602", 0, 1, "4601-4602")}), "{}"});
    EXPECT_EQ(saved.value(0), "error");
    EXPECT_TRUE(saved.value(1).contains("not yours")) << saved.join("|").toStdString();
    const auto grown = ProjectAnswer(
        data.serverAction(kInsertChild, {"admin", "127.0.0.1", "Extra", "4601", "4602", "1", "4601-4602"}));
    EXPECT_NE(grown.value("result"), "ok");
    EXPECT_NE(ProjectAnswer(data.serverAction(kDeleteChild, {"admin", "127.0.0.1", "4603", "4602"})).value("result"),
              "ok");
    EXPECT_EQ(hostValue("SELECT ACTIVITY FROM OV_STEP WHERE OV_STEP = 4601"), "Website relaunch");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_STEP WHERE OV_PROJECT = 4601"), "4");

    // A project of the clerk's own is the clerk's to grow.
    const auto own = ProjectAnswer(data.serverAction(kCreateProject, {"clerk", "127.0.0.1", "Clerk's project"}));
    ASSERT_EQ(own.value("result"), "ok") << own.value("msg").toStdString();
    const QString key = own.value("__ov_step");
    EXPECT_EQ(ProjectAnswer(data.serverAction(kInsertChild, {"clerk", "127.0.0.1", "First", key, key, "0", key}))
                  .value("result"),
              "ok");
    EXPECT_EQ(hostValue("SELECT UNAME FROM OV_STEP WHERE STEP_CODE = '_PROJECT' AND PARAMS = '" + key + "'"), "clerk");
    // And the organisation chart is the administrators'.
    EXPECT_EQ(data.serverAction("organogram_save", {"clerk", "127.0.0.1", "4601", layoutOf({}), "{}"}).value(0),
              "error");
}

TEST_F(DiagramsAcrossProcesses, OnlyTheOwnerRenamesRedatesAndDeletesTasks)
{
    TZThread& clerk = logIn("clerk", kClerkPassword);
    const DiagramData data = SessionDiagramData(clerk);
    const auto send = [&](const char* action, const QStringList& values) {
        return ProjectAnswer(data.serverAction(action, QStringList{"admin", "127.0.0.1"} + values));
    };
    const auto stepsOf = [&](const QString& project) {
        return hostValue("SELECT GROUP_CONCAT(OV_STEP || ':' || ACTIVITY || ':' || COALESCE(SDATE1, '') || ':' || "
                         "COALESCE(SDATE2, '') || ':' || COALESCE(CHILD_COUNT, '') || ':' || COALESCE(CLD_TOT, ''), "
                         "'|') FROM (SELECT * FROM OV_STEP WHERE OV_PROJECT = "
                         + project + " ORDER BY OV_STEP)");
    };

    // The administrator's project: the clerk's own statements and the actions, even naming
    // the administrator, change nothing.
    const QString adminSteps = stepsOf("4601");
    EXPECT_THROW(RenameTask(data, "4603", "Mine now"), Exception);
    const struct {
        const char* action;
        QStringList values;
    } refused[] = {
        {kRenameTask, {"4603", "Mine now"}},
        {kTaskDates, {"4603", "start", "46000"}},
        {kDeleteLeaf, {"4603"}},
    };
    for (const auto& request : refused) {
        const auto reply = send(request.action, request.values);
        EXPECT_EQ(reply.value("result"), "error") << request.action;
        EXPECT_TRUE(reply.value("msg").contains("not yours")) << reply.value("msg").toStdString();
    }
    EXPECT_EQ(stepsOf("4601"), adminSteps);

    // The clerk's own project: Design over Sketch and Extra.
    const QString root = send(kCreateProject, {"Clerk's plan"}).value("__ov_step");
    ASSERT_FALSE(root.isEmpty());
    const QString design = send(kInsertChild, {"Design", root, root, "0", root}).value("__ov_step");
    const QString sketch = send(kInsertChild, {"Sketch", root, design, "1", ""}).value("__ov_step");
    const QString extra = send(kInsertChild, {"Extra", root, design, "1", ""}).value("__ov_step");
    ASSERT_FALSE(extra.isEmpty());
    const auto column = [&](const char* name, const QString& key) {
        return hostValue(QStringLiteral("SELECT %1 FROM OV_STEP WHERE OV_STEP = %2").arg(name, key));
    };

    ASSERT_EQ(send(kRenameTask, {sketch, "Drawings"}).value("result"), "ok");
    EXPECT_EQ(column("ACTIVITY", sketch), "Drawings");

    ASSERT_EQ(send(kTaskDates, {sketch, "start", "46000"}).value("result"), "ok");
    ASSERT_EQ(send(kTaskDates, {extra, "end", "46030"}).value("result"), "ok");
    const QString start = column("SDATE1", sketch), end = column("SDATE2", extra);
    ASSERT_FALSE(start.isEmpty());
    ASSERT_FALSE(end.isEmpty());
    for (const QString& ancestor : {design, root}) {
        EXPECT_EQ(column("SDATE1", ancestor), start);
        EXPECT_EQ(column("SDATE2", ancestor), end);
    }

    // Requests the grid never sends: a parent's own dates, no day, no key, a key with more
    // after it. Nothing changes.
    const QString ownSteps = stepsOf(root);
    const struct {
        const char* action;
        QStringList values;
    } malformed[] = {
        {kTaskDates, {design, "start", "45000"}},
        {kTaskDates, {sketch, "start", "soon"}},
        {kTaskDates, {sketch, "middle", "46000"}},
        {kTaskDates, {sketch, "end", "inf"}},
        {kRenameTask, {"", "Nameless"}},
        {kRenameTask, {sketch + " OR 1=1", "All"}},
        {kDeleteLeaf, {design}},
        {kDeleteLeaf, {root}},
    };
    for (const auto& request : malformed)
        EXPECT_NE(send(request.action, request.values).value("result"), "ok")
            << request.action << " " << request.values.join(",").toStdString();
    EXPECT_EQ(stepsOf(root), ownSteps);

    // A leaf goes, and every ancestor counts one task less.
    const QString rootCount = column("CHILD_COUNT", root);
    ASSERT_EQ(send(kDeleteLeaf, {extra}).value("result"), "ok");
    EXPECT_EQ(column("COUNT(*)", extra), "0");
    EXPECT_EQ(column("CLD_TOT", design), "1");
    EXPECT_EQ(column("CHILD_COUNT", design), "1");
    EXPECT_EQ(column("CHILD_COUNT", root).toInt(), rootCount.toInt() - 1);

    // A finished task stays.
    hostExecute("UPDATE OV_STEP SET FINISHED = 1 WHERE OV_STEP = " + sketch);
    EXPECT_NE(send(kDeleteLeaf, {sketch}).value("result"), "ok");
    EXPECT_EQ(column("COUNT(*)", sketch), "1");
}

TEST_F(DiagramsAcrossProcesses, AFailedChartSaveLeavesTheStoredChartAsItWas)
{
    TZThread& admin = logIn("admin", kAdminPassword);
    const DiagramData data = SessionDiagramData(admin);
    const QString storedLayout = hostValue("SELECT DDATA1 FROM OV_POS WHERE OV_POS = 4601");
    ASSERT_FALSE(storedLayout.isEmpty());
    const QString layout = layoutOf({node("Company, renamed", "4601", 0, 0, "4601"), node("New", "0", 0, 1, "4601-0")});
    EXPECT_EQ(data.serverAction("organogram_save", {"admin", "127.0.0.1", "4601", layout, "refused"}).value(0),
              "error");
    EXPECT_EQ(hostValue("SELECT POS_D FROM OV_POS WHERE OV_POS = 4601"), "Company");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_POS WHERE POS_D = 'New'"), "0");
    EXPECT_EQ(hostValue("SELECT DDATA1 FROM OV_POS WHERE OV_POS = 4601"), storedLayout);

    const QStringList saved = data.serverAction("organogram_save", {"admin", "127.0.0.1", "4601", layout, "{}"});
    ASSERT_EQ(saved.value(0), "ok") << saved.join("|").toStdString();
    EXPECT_EQ(saved.value(1), "4601");
    const QString added = hostValue("SELECT OV_POS FROM OV_POS WHERE POS_D = 'New'");
    EXPECT_EQ(hostValue("SELECT DCODE FROM OV_POS WHERE POS_D = 'New'"), "4601-" + added);
}

}  // namespace
}  // namespace zentra::diagrams
