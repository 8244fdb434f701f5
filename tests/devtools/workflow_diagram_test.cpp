// The agent's workflow from "Open Workflow" of its editor, clicked: a box per activity in
// the order the action code calls them, an arrow per turn (a return to an earlier
// activity once), a section never called apart, a call without a section said so; and
// drawn from the code as it stands, an unsaved edit included.

#include "devtools/workflow_diagram.h"

#include "devtools/code_editor.h"
#include "devtools/code_frame.h"
#include "devtools_fixture.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

namespace zentra {
namespace {

AgentCodeParts approvalAgent()
{
    AgentCodeParts parts;
    parts.infoLines = {"start_agent_info", "   AgentName = \"Approve\"", "end_agent_info"};
    const auto section = [](const char* name, const char* sub) {
        return AgentSection{QString::fromLatin1(name),
                            {QStringLiteral("start_bpm_activity \"%1\"").arg(QLatin1String(name)),
                             QStringLiteral("start_bpm_subactivity \"%1\"").arg(QLatin1String(sub)),
                             "    rec = __params[1]", "end_bpm_subactivity", "end_bpm_activity"}};
    };
    parts.sections = {section("Check", "Look at it"), section("Ship", "Pack"), section("Archive", "File it")};
    parts.actionText = "start_action\n"
                       "     callwait bpm_assign_job(\"Check\", \"ADMIN\", \"\", 0, 1)\n"
                       "     callwait bpm_assign_job(\"Ship\", \"ADMIN\", \"\", 0, 1)\n"
                       "     if (again = 1)\n"
                       "        callwait bpm_assign_job(\"Check\", \"ADMIN\", \"\", 0, 1)\n"
                       "     end\n"
                       "     call bpm_event(\"Paid\", 1)\n"
                       "end_action";
    return parts;
}

TEST(WorkflowDiagram, OpenWorkflowDrawsTheActivitiesAndTheirTurns)
{
    test::ScriptFixture f;
    CodeFrame frame(f.engine);
    frame.loadAgent(approvalAgent());
    frame.show();
    QAction* open = frame.action(QStringLiteral("openWorkflow"));
    ASSERT_TRUE(open && open->isVisible());
    QTest::mouseClick(frame.toolBar()->widgetForAction(open), Qt::LeftButton);
    WorkflowDiagram* diagram = frame.workflowDiagram();
    ASSERT_NE(diagram, nullptr);
    EXPECT_TRUE(diagram->isVisible());
    EXPECT_EQ(diagram->windowTitle(), "Workflow of Approve");
    EXPECT_EQ(diagram->boxTexts(), (QStringList{"Start", "Check\n  · Look at it", "Ship\n  · Pack",
                                                "Paid\n(no section)", "Archive\n  · File it", "End"}));
    // In the text's order: Start → Check → Ship → back to Check → Paid → End.
    const std::vector<std::pair<int, int>> arrows = {{0, 1}, {1, 2}, {2, 1}, {1, 3}, {3, 5}};
    EXPECT_EQ(diagram->model().arrows, arrows);

    // An unsaved edit of the action code is drawn at the next click, in a new drawing.
    frame.memo()->setCaretLine(1);
    QTest::keyClick(frame.memo(), Qt::Key_Home);
    QTest::keyClick(frame.memo(), Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(frame.memo(), QStringLiteral("     callwait bpm_assign_job(\"Archive\", \"ADMIN\", \"\", 0, 1)"));
    QTest::mouseClick(frame.toolBar()->widgetForAction(open), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_NE(frame.workflowDiagram(), nullptr);
    EXPECT_NE(frame.workflowDiagram(), diagram);
    EXPECT_EQ(frame.workflowDiagram()->boxTexts().value(1), "Archive\n  · File it");
    frame.workflowDiagram()->close();
}

}  // namespace
}  // namespace zentra
