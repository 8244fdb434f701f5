// The coordinator between two processes on 127.0.0.1: a hosting instance of the program
// with the demo, and this test as the client. The administrator opens the order process
// in the coordinator, drops a code block on a line with the mouse and saves: the host
// keeps the new code with the agent's other blocks. A clerk is not let into the
// coordinator, and the host's code stays as it was.

#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "controls/diagram_canvas.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/demo_session.h"
#include "tests/support/remote_demo_login.h"
#include "workflow/coordinator/coordinator_commands.h"
#include "workflow/coordinator/coordinator_window.h"

#include <QAction>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kAdminPassword = QStringLiteral("Coord-Processes-Admin-Pw");
const QString kClerkPassword = QStringLiteral("clerk-pw-44c");

// Gives each test its own host process and a client application inside the test. The tests act
// through the client and then read the host's stored value, so they see what really crossed
// between the two.
class CoordinatorAcrossProcesses : public test::DemoHostFixture {
protected:
    CoordinatorAcrossProcesses() : DemoHostFixture(kAdminPassword, Ending::Terminate) {}

    void SetUp() override
    {
        // A fatal failure inside the base only leaves the base's own function. The wrapper stops
        // this setup too, so no clerk is added to a half-built host.
        ASSERT_NO_FATAL_FAILURE(DemoHostFixture::SetUp());
        // The clerk is entered before the host is started.
        addHostClerk(QStringLiteral("clerk"), kClerkPassword);
        ASSERT_NO_FATAL_FAILURE(startHost());
    }

    TZThread& logIn(const QString& login, const QString& password)
    {
        TZThread& context =
            test::LogInToDemoHost(appl, sessions, agents, port, root.filePath("client"), login, password);
        // The returned context also becomes the application's main context, and person becomes its
        // user, so messages meant for the user collect in person->shown for the tests to check.
        appl.MainContext = &context;
        appl.User = person;
        return context;
    }

    QString hostCode() const { return hostValue("SELECT VVAL FROM OV_STATUS WHERE AVO LIKE 'APPROVE_ORDER;%__code%'"); }

    // Declared before sessions, which is built with a reference to it; members are built in this
    // order and destroyed in reverse.
    TDAppl appl;
    TSessionPool sessions{appl};
    AgentServicesPtr agents;
    std::shared_ptr<test::MessageKeeper> person = std::make_shared<test::MessageKeeper>();
};

TEST_F(CoordinatorAcrossProcesses, TheAdministratorsEditThroughTheDiagramIsStoredByTheHost)
{
    TZThread& context = logIn("admin", kAdminPassword);
    coordinator::CoordinatorWindow* window =
        coordinator::OpenCoordinator(*AgentEngine(), context, "setup", "APPROVE_ORDER");
    ASSERT_NE(window, nullptr) << person->shown.join('\n').toStdString();
    window->View()->SetZoom(1.0);
    // Pins "Ship order" to index 3, the tag the search for the line below relies on.
    ASSERT_EQ(window->Blocks().blocks[3].caption, "Ship order");

    QTest::mouseClick(window->ToolBar()->widgetForAction(window->Action("code_block")), Qt::LeftButton);
    const coordinator::DiagramLayout& d = window->Layout();
    int line = -1;
    // Lane borders are ruled out first, so fromShape is used as an index only for flow lines. The
    // match is the line leaving block 3, towards the end of the code.
    for (std::size_t i = 0; i < d.lines.size(); ++i)
        if (!d.lines[i].laneBorder && d.shapes[static_cast<std::size_t>(d.lines[i].fromShape)].tag == 3)
            line = static_cast<int>(i);
    // Must stop the test here, since -1 cast to size_t would index far outside the drawn lines.
    ASSERT_GE(line, 0);
    const QPointF grip = coordinator::LineGripPoint(*window->Drawn().lines[static_cast<std::size_t>(line)]);
    // Scrolling has to come before mapFromScene, because it changes where the scene point lies in
    // the viewport.
    window->View()->ensureVisible(QRectF(grip, QSizeF(1, 1)));
    QTest::mouseClick(window->View()->viewport(), Qt::LeftButton, Qt::NoModifier, window->View()->mapFromScene(grip));
    // So far only the window's own text has changed; the click on save sends it to the host.
    ASSERT_TRUE(window->Code().contains("{ code to calculate....}"));
    QTest::mouseClick(window->ToolBar()->widgetForAction(window->Action("save")), Qt::LeftButton);
    EXPECT_TRUE(person->shown.isEmpty()) << person->shown.join('\n').toStdString();

    const QString stored = hostCode();
    // The code snippet is the braces line plus an empty one, hence the two line breaks before
    // end_action.
    EXPECT_TRUE(stored.contains("callwait bpm_assign_job(\"Ship order\", \"admin\", \"\", \"0\", order)\n"
                                "{ code to calculate....}\n\nend_action"))
        << stored.toStdString();
    EXPECT_TRUE(stored.startsWith("start_bpm_activity \"Approve order\"")) << stored.toStdString();
    window->close();
}

TEST_F(CoordinatorAcrossProcesses, AClerkIsNotLetIntoTheCoordinator)
{
    const QString before = hostCode();
    // Without this check an empty value before and after would compare equal and prove nothing.
    ASSERT_TRUE(before.contains("end_action")) << before.toStdString();
    TZThread& context = logIn("clerk", kClerkPassword);
    EXPECT_EQ(coordinator::OpenCoordinator(*AgentEngine(), context, "setup", "APPROVE_ORDER"), nullptr);
    // Compares the whole list, so exactly one message may appear.
    EXPECT_EQ(person->shown, QStringList{"A_USERS_MESSAGE:You must have the \"Developer\" role!"});
    EXPECT_EQ(hostCode(), before);
}

}  // namespace
}  // namespace zentra
