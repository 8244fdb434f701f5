// The coordinator's window driven by the mouse (offscreen): a kind chosen on the toolbar
// and dropped on a line puts its snippet in the code; "Move" carries a job to another
// line; the delete button takes a block's lines away; a double click re-indents; zoom and
// print; code that cannot be read shows its line and no diagram; a running agent's diagram
// takes no edits. Pictures of the window are kept in the test output folder.

#include "controls/diagram_canvas.h"
#include "script/engine.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"
#include "workflow/coordinator/coordinator_window.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>

#include <gtest/gtest.h>

namespace coordinator {
namespace {

const QString kOrder = "start_action\n"
                       "order = __params[1]\n"
                       "c = strcat(\"Order \", order)\n"
                       "call bpm_setprocesscomment(c)\n"
                       "callwait bpm_assign_job(\"Approve order\", \"\", \"Sales desk\", \"0\", order)\n"
                       "callwait bpm_assign_job(\"Ship order\", \"admin\", \"\", \"0\", order)\n"
                       "end_action";

struct Window {
    zentra::ScriptEngine engine;
    CoordinatorWindow window;

    explicit Window(const QString& code, CoordinatorWindow::Mode mode = CoordinatorWindow::Mode::Setup)
        : window(engine, mode)
    {
        window.resize(1250, 800);
        window.show();
        window.SetCode(code);
        window.View()->SetZoom(1.0);
        QApplication::processEvents();
    }

    QWidget* viewport() const { return window.View()->viewport(); }
    QPoint onScreen(QPointF scene) const { return window.View()->mapFromScene(scene); }

    // The toolbar button of a control, clicked.
    void clickTool(const char* name)
    {
        QAction* action = window.Action(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        QWidget* button = window.ToolBar()->widgetForAction(action);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The flow line that leaves the block (its tag) for the next one.
    int lineFrom(int tag) const
    {
        const DiagramLayout& d = window.Layout();
        for (std::size_t i = 0; i < d.lines.size(); ++i)
            if (!d.lines[i].laneBorder && d.shapes[static_cast<std::size_t>(d.lines[i].fromShape)].tag == tag)
                return static_cast<int>(i);
        return -1;
    }

    void clickLine(int line)
    {
        ASSERT_GE(line, 0);
        const QPointF grip = LineGripPoint(*window.Drawn().lines[static_cast<std::size_t>(line)]);
        window.View()->ensureVisible(QRectF(grip, QSizeF(1, 1)));
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, onScreen(grip));
    }

    QPoint shapeCentre(int tag)
    {
        const int shape = window.Layout().ShapeOf(tag);
        const QRectF rect = window.Layout().shapes[static_cast<std::size_t>(shape)].rect;
        window.View()->ensureVisible(rect);
        return onScreen(rect.center());
    }

    void clickShape(int tag) { QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, shapeCentre(tag)); }

    QStringList kinds() const
    {
        QStringList out;
        for (const TStep& b : window.Blocks().blocks)
            if (!b.IsLane())
                out << QStringLiteral("%1@%2").arg(b.kind).arg(b.level);
        return out;
    }

    void picture(const QString& name) { EXPECT_TRUE(window.grab().save(zentra::test::outputFolder() + u'/' + name)); }
};

TEST(CoordinatorWindow, AnIfDroppedOnTheLineLeavingTheStartStandsRightAfterIt)
{
    Window w(kOrder);
    w.picture("coordinator_opened.png");
    ASSERT_EQ(w.kinds(), (QStringList{"start@0", "code@1", "job@1", "job@1", "stop@0"}));
    w.clickTool("if_block");
    EXPECT_EQ(w.window.PendingKind(), "if");
    EXPECT_EQ(w.window.Drawn().lines[static_cast<std::size_t>(w.lineFrom(0))]->pen().width(), 5);
    w.clickLine(w.lineFrom(0));
    EXPECT_EQ(w.window.Code().split('\n').mid(0, 6),
              (QStringList{"start_action", "", "if (expression) then", "", "endif", "order = __params[1]"}));
    EXPECT_EQ(w.kinds(), (QStringList{"start@0", "if@1", "endif@1", "code@1", "job@1", "job@1", "stop@0"}));
    EXPECT_TRUE(w.window.PendingKind().isEmpty());
    w.picture("coordinator_if_dropped.png");

    // A drop on a block is refused and leaves the kind chosen for a line.
    const QString before = w.window.Code();
    w.clickTool("code_block");
    w.clickShape(3);
    EXPECT_EQ(w.window.Code(), before);
    EXPECT_EQ(w.window.PendingKind(), "code");
    w.clickLine(w.lineFrom(5));
    EXPECT_EQ(w.window.Code().split('\n').mid(10), (QStringList{"{ code to calculate....}", "", "end_action"}));
    // With nothing chosen a line takes no text.
    const QString after = w.window.Code();
    w.clickLine(w.lineFrom(0));
    EXPECT_EQ(w.window.Code(), after);
}

TEST(CoordinatorWindow, AJobMovedByTheMenuAndACodeBlockDeletedEditTheCode)
{
    Window w(kOrder);
    // Ship order (tag 3) before Approve order: moved onto the line leaving the code block.
    w.clickShape(3);
    ASSERT_EQ(w.window.Scene()->selectedItems().size(), 1);
    QAction* move = w.window.Action("Move");
    ASSERT_NE(move, nullptr);
    move->trigger();
    EXPECT_EQ(w.window.PendingKind(), "job");
    w.clickLine(w.lineFrom(1));
    QStringList lines = w.window.Code().split('\n');
    EXPECT_EQ(lines.mid(4, 2),
              (QStringList{"callwait bpm_assign_job(\"Ship order\", \"admin\", \"\", \"0\", order)",
                           "callwait bpm_assign_job(\"Approve order\", \"\", \"Sales desk\", \"0\", order)"}));
    EXPECT_EQ(lines.size(), 7);

    // The code block of three lines goes with its shape, exactly those lines.
    w.clickShape(1);
    w.clickTool("del_block");
    lines = w.window.Code().split('\n');
    EXPECT_EQ(
        lines,
        (QStringList{"start_action", "callwait bpm_assign_job(\"Ship order\", \"admin\", \"\", \"0\", order)",
                     "callwait bpm_assign_job(\"Approve order\", \"\", \"Sales desk\", \"0\", order)", "end_action"}));
    // The start cannot be deleted.
    w.clickShape(0);
    w.clickTool("del_block");
    EXPECT_EQ(w.window.Code().split('\n'), lines);
    // Ctrl+Z in the code takes the deletion back.
    ASSERT_NO_FATAL_FAILURE(zentra::test::screen::Click(w.window.Editor()));
    ASSERT_NO_FATAL_FAILURE(zentra::test::screen::Key(w.window.Editor(), Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(w.window.Code().split('\n').size(), 7);
}

TEST(CoordinatorWindow, AClickShowsTheBlocksLineAndADoubleClickReindentsTheCode)
{
    Window w("start_action\nif a then\nx = 1\nfor i = 1 to 2\ny = i\nnext\nendif\nend_action");
    w.clickShape(3);  // the for
    EXPECT_EQ(w.window.Editor()->textCursor().blockNumber(), 3);
    w.clickShape(0);
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, Qt::NoModifier, w.shapeCentre(3));
    EXPECT_EQ(w.window.Code(), "start_action\n    if a then\n        x = 1\n        for i = 1 to 2\n"
                               "            y = i\n        next\n    endif\nend_action");
    EXPECT_EQ(w.window.Editor()->textCursor().blockNumber(), 3);
}

TEST(CoordinatorWindow, CodeThatCannotBeReadShowsItsLineAndNoDiagram)
{
    Window w("start_action\nx = 1\nif x then\ny = 2\nend_action");
    EXPECT_EQ(w.window.Message(), "Line 3: \"if x then\" is never closed");
    EXPECT_TRUE(w.window.findChild<QLabel*>("message")->isVisible());
    EXPECT_TRUE(w.window.Scene()->items().isEmpty());
    // Typing the missing line brings the diagram back once the typing pauses.
    QTextCursor end(w.window.Editor()->document()->findBlockByNumber(3));
    end.movePosition(QTextCursor::EndOfBlock);
    w.window.Editor()->setTextCursor(end);
    QTest::keyClick(w.window.Editor(), Qt::Key_Return);
    QTest::keyClicks(w.window.Editor(), "endif");
    QTRY_VERIFY_WITH_TIMEOUT(w.window.Message().isEmpty(), 3000);
    EXPECT_EQ(w.kinds(), (QStringList{"start@0", "code@1", "if@1", "code@2", "endif@1", "stop@0"}));
}

TEST(CoordinatorWindow, ZoomAndPrintToPdf)
{
    Window w(kOrder);
    w.clickTool("zoom_plus");
    EXPECT_DOUBLE_EQ(w.window.View()->Zoom(), 1.25);
    w.clickTool("zoom_minus");
    w.clickTool("zoom_minus");
    EXPECT_DOUBLE_EQ(w.window.View()->Zoom(), 0.8);
    w.window.SetCode("start_action\nsplit_in_branch\nfor i = 1 to n\ncallwait bpm_event ( \"Paid\", i )\nnext\n"
                     "and_branch\nif a then\nx = 1\nelseif b then\nelse\ny = 2\nendif\njoin_branches\n"
                     "split_for i = 1 to 3\ncallwait bpm_assign_job ( \"Check\", \"anna\" , \"Store\" , 0 )\n"
                     "next_branch\nend_action");
    w.window.View()->SetZoom(1.0);
    w.picture("coordinator_all_kinds.png");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("coordinator.pdf");
    ASSERT_TRUE(w.window.PrintToPdf(pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST(CoordinatorWindow, ARunningAgentsDiagramShowsItsHoldersAndTakesNoEdits)
{
    Window w(kOrder, CoordinatorWindow::Mode::Running);
    w.window.SetReachedSteps({{"Approve order", "anna"}});
    EXPECT_EQ(w.window.Blocks().blocks[2].user, "anna");
    EXPECT_FALSE(w.window.Action("if_block")->isEnabled());
    EXPECT_TRUE(w.window.Editor()->isReadOnly());
    const QString before = w.window.Code();
    w.window.Action("if_block")->trigger();
    w.clickLine(w.lineFrom(0));
    EXPECT_EQ(w.window.Code(), before);
    w.clickShape(1);
    w.clickTool("del_block");
    EXPECT_EQ(w.window.Code(), before);
    w.picture("coordinator_running.png");
}

}  // namespace
}  // namespace coordinator
