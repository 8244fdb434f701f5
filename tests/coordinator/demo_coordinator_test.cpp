// The coordinator in the running demo (offscreen, in process): "Experts › Process
// coordinator" opens the order process's action code as blocks in lanes; the job
// "Approve order" is deleted with the mouse and a code block dropped after the remaining
// job; Save stores the code on the server the way the agent editor does, and the order
// process started afterwards runs the edited code: its first job is "Ship order", and
// OpenCoordDraw("running", instance) shows that instance's code read-only. Pictures of the
// windows are kept in the test output folder.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "application/appl.h"
#include "controls/diagram_canvas.h"
#include "platform/ui/menus.h"
#include "tests/support/demo_run.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"
#include "workflow/coordinator/coordinator_window.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;
using coordinator::CoordinatorWindow;

void clickTool(CoordinatorWindow& window, const char* name)
{
    QWidget* button = window.ToolBar()->widgetForAction(window.Action(QString::fromLatin1(name)));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

QPoint shapeCentre(CoordinatorWindow& window, int tag)
{
    const QRectF rect = window.Layout().shapes[static_cast<std::size_t>(window.Layout().ShapeOf(tag))].rect;
    window.View()->ensureVisible(rect);
    return window.View()->mapFromScene(rect.center());
}

QPoint lineFrom(CoordinatorWindow& window, int tag)
{
    const coordinator::DiagramLayout& d = window.Layout();
    for (std::size_t i = 0; i < d.lines.size(); ++i)
        if (!d.lines[i].laneBorder && d.shapes[static_cast<std::size_t>(d.lines[i].fromShape)].tag == tag) {
            const QPointF grip = coordinator::LineGripPoint(*window.Drawn().lines[i]);
            window.View()->ensureVisible(QRectF(grip, QSizeF(1, 1)));
            return window.View()->mapFromScene(grip);
        }
    ADD_FAILURE() << "no line leaves block " << tag;
    return {};
}

QStringList lanesAndBlocks(const CoordinatorWindow& window)
{
    QStringList out;
    for (const coordinator::TStep& b : window.Blocks().blocks)
        if (b.kind != u"down")
            out << b.kind + u':' + b.caption;
    return out;
}

TEST(DemoCoordinator, TheOrderProcessIsEditedThroughItsDiagramAndRunsTheEditedCode)
{
    RunDemo("Coord-Demo-Pw-44", [](TDAppl& appl, DemoRun& run) {
        TMenuItem* item = menuItem(appl, {"Experts", "Process coordinator"});
        ASSERT_NE(item, nullptr);
        item->Click();
        QApplication::processEvents();
        CoordinatorWindow* window = test::ShownWindow<CoordinatorWindow>();
        ASSERT_NE(window, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(window->windowTitle(), "Coordinator APPROVE_ORDER");
        EXPECT_EQ(lanesAndBlocks(*window),
                  (QStringList{"start:", "code:code block", "job:Approve order", "job:Ship order",
                               "stop:", "up:OrvoScript", "up:admin", "up:Sales desk"}));
        window->View()->SetZoom(1.0);
        EXPECT_TRUE(window->grab().save(outputFolder() + "/coordinator_demo_opened.png"));

        QWidget* viewport = window->View()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, shapeCentre(*window, 2));
        clickTool(*window, "del_block");
        EXPECT_FALSE(window->Code().contains("Approve order"));
        clickTool(*window, "code_block");
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, lineFrom(*window, 2));
        EXPECT_EQ(lanesAndBlocks(*window), (QStringList{"start:", "code:code block", "job:Ship order",
                                                        "code:code block", "stop:", "up:OrvoScript", "up:admin"}));
        EXPECT_TRUE(window->grab().save(outputFolder() + "/coordinator_demo_edited.png"));
        clickTool(*window, "save");
        ASSERT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join('\n').toStdString();

        // The server's copy holds the edited code, its other blocks kept.
        TAgent stored(*AgentEngine());
        FetchAllVars(stored, "APPROVE_ORDER", *appl.MainContext);
        const QString code = stored.GetVar("__code", 0);
        EXPECT_TRUE(code.contains("start_bpm_activity \"Ship order\"")) << code.toStdString();
        EXPECT_FALSE(code.contains("bpm_assign_job(\"Approve order\"")) << code.toStdString();
        EXPECT_TRUE(code.contains("{ code to calculate....}")) << code.toStdString();

        // A new order process runs the edited code: "Ship order" is its first job.
        appl.Services.RunScript("call bpm_startagent(\"APPROVE_ORDER\", \"4711\")", *appl.MainContext, nullptr);
        const bool shipped = QTest::qWaitFor(
            [&] {
                return DemoDatabaseValue(run.database, "SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Ship order'")
                       != "0";
            },
            20000);
        EXPECT_TRUE(shipped) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(DemoDatabaseValue(run.database, "SELECT COUNT(*) FROM OV_STEP WHERE STEP_CODE = 'Approve order'"),
                  "0");
        window->close();

        // The running instance in running mode: its code as it runs, read-only.
        const QString instance = DemoDatabaseValue(
            run.database, "SELECT AGENTNAME FROM OV_AGENT WHERE AG_NAME = 'APPROVE_ORDER' AND AG_ID <> '' ORDER BY "
                          "OV_AGENT DESC");
        ASSERT_TRUE(instance.startsWith("APPROVE_ORDER.")) << instance.toStdString();
        appl.Services.RunScript("call OpenCoordDraw(\"running\", \"" + instance + "\")", *appl.MainContext, nullptr);
        QApplication::processEvents();
        CoordinatorWindow* running = test::ShownWindow<CoordinatorWindow>();
        ASSERT_NE(running, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(running->GetMode(), CoordinatorWindow::Mode::Running);
        EXPECT_EQ(running->windowTitle(), "Coordinator : " + instance);
        EXPECT_EQ(lanesAndBlocks(*running), (QStringList{"start:", "code:code block", "job:Ship order",
                                                         "code:code block", "stop:", "up:OrvoScript", "up:admin"}));
        EXPECT_FALSE(running->Action("save")->isEnabled());
        EXPECT_TRUE(running->grab().save(outputFolder() + "/coordinator_demo_running.png"));
        running->close();
    });
}

}  // namespace
}  // namespace zentra
