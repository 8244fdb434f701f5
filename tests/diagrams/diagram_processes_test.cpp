// The server's storing of layouts between two processes on 127.0.0.1: a hosting instance of
// the program with the demo (its project "Website relaunch" and its organisation chart),
// and this test as the client. A clerk may neither save nor grow the administrator's
// project, whatever user the request names; the chart is the administrators'; a save the
// database refuses half-way leaves the stored chart and its layout as they were, and the
// client's diagram data read the host's rows in client mode.

#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/session_pool.h"
#include "core/zthread.h"
#include "planning/diagrams/diagram_data.h"
#include "planning/diagrams/layout_file.h"
#include "planning/diagrams/project_events.h"
#include "planning/diagrams/project_tasks.h"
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
