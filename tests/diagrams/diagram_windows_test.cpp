// The user's path through the diagram windows, by mouse and keys offscreen against the
// server actions of a SQLite application: a project of three levels created, a task
// inserted and deleted on the diagram; a task renamed, a leaf's date changed and a leaf
// deleted in the Scheduler Browser, the ancestors following; the organisation chart drawn, refused while
// it is not one tree, saved and opened again; its menus zoom, show rulers, preview the
// page, rename a block, run a stored position and open a diagram file. Each window is saved as a picture in the test
// output folder.

#include "controls/diagram_canvas.h"
#include "planning/diagrams/chart_view_aids.h"
#include "planning/diagrams/layout_file.h"
#include "planning/diagrams/organogram_window.h"
#include "planning/diagrams/project_events.h"
#include "planning/diagrams/scheduler_browser.h"
#include "planning/diagrams/tree_diagram_window.h"
#include "tests/diagrams/diagram_world.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zentra::diagrams {
namespace {

namespace screen = zentra::test::screen;

using test::DiagramWorld;

void shoot(QWidget& window, const char* name)
{
    EXPECT_TRUE(window.grab().save(QDir(zentra::test::outputFolder()).filePath(QString::fromLatin1(name))));
}

QPoint viewPoint(DiagramView* view, const QPointF& scene)
{
    return view->mapFromScene(scene);
}

void clickAt(DiagramView* view, const QPointF& scene, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(view->viewport(), button, {}, viewPoint(view, scene));
}

void clickBlock(TreeDiagramWindow& window, int index)
{
    QGraphicsItem* block = window.Block(index);
    ASSERT_NE(block, nullptr) << index;
    clickAt(window.View(), block->sceneBoundingRect().center());
}

void clickButton(QWidget& window, const char* name)
{
    auto* button = window.findChild<QToolButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

class DiagramWindows : public ::testing::Test {
protected:
    TreeDiagramSetup projectSetup(const QString& code)
    {
        TreeDiagramSetup setup;
        setup.kind = TreeKind::Project;
        setup.mode = "setup";
        setup.code = code;
        setup.caption = "Project";
        setup.data = w.data();
        setup.user = "admin";
        setup.address = "127.0.0.1";
        setup.showMessage = [this](const QString& text) { messages << text; };
        return setup;
    }

    DiagramWorld w;
    QStringList messages;
};

TEST_F(DiagramWindows, AProjectOfThreeLevelsIsGrownAndPrunedOnTheDiagram)
{
    TreeDiagramWindow window(projectSetup(""));
    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.Steps().size(), 1u);
    EXPECT_EQ(window.Steps()[0].caption, "project name");

    clickButton(window, "job_block");
    EXPECT_EQ(window.Pending(), "job");
    // A click beside every block keeps the window placing.
    clickAt(window.View(), QPointF(600, 400));
    EXPECT_EQ(window.Pending(), "job");
    clickBlock(window, 0);
    EXPECT_EQ(window.Pending(), "");
    const QString project = window.Code();
    ASSERT_FALSE(project.isEmpty()) << messages.join("; ").toStdString();
    ASSERT_EQ(window.Steps().size(), 2u);
    EXPECT_EQ(window.Steps()[0].caption, "Project Name");
    EXPECT_EQ(window.Steps()[1].caption, "new activity");

    clickButton(window, "job_block");
    clickBlock(window, 1);
    ASSERT_EQ(window.Steps().size(), 3u);
    EXPECT_EQ(window.Steps()[2].level, 2);
    EXPECT_EQ(window.LineCount(), 2);
    // The outline: one row a step, one block width right a level.
    EXPECT_EQ(window.Block(0)->pos(), QPointF(-60, 10));
    EXPECT_EQ(window.Block(1)->pos(), QPointF(90, 65));
    EXPECT_EQ(window.Block(2)->pos(), QPointF(240, 120));
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_STEP WHERE OV_PROJECT = :P", {project}), "3");
    shoot(window, "project_diagram.png");

    // The root cannot be deleted; a selected leaf goes from the canvas at once.
    clickBlock(window, 0);
    clickButton(window, "del_block");
    EXPECT_NE(window.Block(0), nullptr);
    const QString leaf = window.Steps()[2].id;
    clickBlock(window, 2);
    clickButton(window, "del_block");
    EXPECT_EQ(window.Block(2), nullptr);
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_STEP WHERE OV_STEP = :K", {leaf}), "0");
    clickButton(window, "btn_refresh");
    EXPECT_EQ(window.Steps().size(), 2u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(DiagramWindows, TheSchedulerBrowserRenamesATaskRollsItsDatesUpAndDeletesALeaf)
{
    const QString root = ProjectAnswer(w.send(kCreateProject, {"admin", "127.0.0.1", "Launch"})).value("__ov_step");
    const QString design =
        ProjectAnswer(w.send(kInsertChild, {"admin", "127.0.0.1", "Design", root, root, "0", root})).value("__ov_step");
    const QString sketch =
        ProjectAnswer(w.send(kInsertChild, {"admin", "127.0.0.1", "Sketch", root, design, "1", ""})).value("__ov_step");

    SchedulerBrowserSetup setup;
    setup.code = root;
    setup.data = w.data();
    setup.user = "admin";
    setup.address = "127.0.0.1";
    setup.showMessage = [this](const QString& text) { messages << text; };
    SchedulerBrowser browser(setup);
    browser.setAttribute(Qt::WA_DeleteOnClose, false);
    browser.resize(1200, 400);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    QTableWidget* grid = browser.Tasks()->Grid();
    ASSERT_EQ(grid->rowCount(), 4);  // three tasks and the empty row
    EXPECT_EQ(grid->item(2, TaskGrid::Activity)->text(), "      Sketch");

    // Right click on "Design", "Edit Activity" by keys, a new name typed.
    const QPoint cell = grid->visualItemRect(grid->item(1, TaskGrid::Activity)).center();
    screen::RightClick(grid->viewport(), cell);
    QMenu* menu = browser.Tasks()->Menu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    screen::Key(menu, Qt::Key_Down);
    screen::Key(menu, Qt::Key_Down);
    screen::Key(menu, Qt::Key_Return);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != grid) << "no editor opened on the cell";
    screen::Key(&browser, Qt::Key_A, Qt::ControlModifier);
    screen::Type(&browser, "Drawings");
    screen::Key(&browser, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.value("SELECT ACTIVITY FROM OV_STEP WHERE OV_STEP = :K", {design}) == "Drawings"; }));
    QTest::qWait(20);
    EXPECT_EQ(grid->item(1, TaskGrid::Activity)->text(), "   Drawings");

    // A parent's dates are not its own; the leaf's start is typed and the ancestors follow.
    EXPECT_FALSE(grid->item(1, TaskGrid::Start)->flags() & Qt::ItemIsEditable);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(2, TaskGrid::Start)).center());
    QTest::keyClick(grid, Qt::Key_F2);
    editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "07/12/2026");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !w.value("SELECT SDATE1 FROM OV_STEP WHERE OV_STEP = :K", {root}).isEmpty(); }));
    QTest::qWait(20);
    const QString start = w.value("SELECT SDATE1 FROM OV_STEP WHERE OV_STEP = :K", {sketch});
    EXPECT_EQ(w.value("SELECT SDATE1 FROM OV_STEP WHERE OV_STEP = :K", {design}), start);
    EXPECT_EQ(w.value("SELECT SDATE1 FROM OV_STEP WHERE OV_STEP = :K", {root}), start);
    EXPECT_EQ(grid->item(0, TaskGrid::Start)->text(), "07/12/2026");
    shoot(browser, "scheduler_browser.png");

    // Not a date: nothing is written.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(2, TaskGrid::End)).center());
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), "soon");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(w.value("SELECT SDATE2 FROM OV_STEP WHERE OV_STEP = :K", {sketch}), "");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();

    // "Delete Activity" on a row by right click and keys.
    const auto deleteRow = [&](int row) {
        const QPoint at = grid->visualItemRect(grid->item(row, TaskGrid::Activity)).center();
        screen::RightClick(grid->viewport(), at);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        for (int i = 0; i < 3; ++i)
            screen::Key(menu, Qt::Key_Down);
        screen::Key(menu, Qt::Key_Return);
        QTest::qWait(20);
    };
    // The project itself is no leaf task: it stays, and the user is told why.
    deleteRow(0);
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_STEP WHERE OV_STEP = :K", {root}), "1");
    EXPECT_EQ(messages.size(), 1);
    // The leaf goes and its ancestors count one task less.
    deleteRow(2);
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_STEP WHERE OV_STEP = :K", {sketch}), "0");
    EXPECT_EQ(w.value("SELECT CLD_TOT FROM OV_STEP WHERE OV_STEP = :K", {design}), "0");
    EXPECT_EQ(w.value("SELECT CHILD_COUNT FROM OV_STEP WHERE OV_STEP = :K", {root}), "1");
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(messages.size(), 1) << messages.join("; ").toStdString();
}

class OrganogramPath : public DiagramWindows {
protected:
    OrganogramSetup setup(const QString& head)
    {
        OrganogramSetup s;
        s.mode = "setup";
        s.headKey = head;
        s.data = w.data();
        s.user = "admin";
        s.address = "127.0.0.1";
        s.administrator = true;
        s.showMessage = [this](const QString& text) { messages << text; };
        s.ask = [](const QString&) { return true; };
        return s;
    }

    static void tool(OrganogramWindow& chart, const char* name)
    {
        auto* bar = chart.findChild<QToolBar*>("ToolBar2");
        QAction* action = chart.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(bar && action) << name;
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    }

    static void placeBlock(OrganogramWindow& chart, QPointF at, const char* name)
    {
        tool(chart, "block_tool");
        clickAt(chart.View(), at);
        QTest::keySequence(chart.View()->viewport(), QKeySequence::SelectAll);
        QTest::keyClicks(chart.View()->viewport(), QString::fromLatin1(name));
        QTest::keyClick(chart.View()->viewport(), Qt::Key_Return);
    }

    static void drawLine(OrganogramWindow& chart, QPointF from, QPointF to)
    {
        tool(chart, "line_tool");
        QTest::mousePress(chart.View()->viewport(), Qt::LeftButton, {}, viewPoint(chart.View(), from));
        QTest::mouseRelease(chart.View()->viewport(), Qt::LeftButton, {}, viewPoint(chart.View(), to));
    }
};

TEST_F(OrganogramPath, TheChartIsDrawnCheckedSavedAndOpenedAgain)
{
    OrganogramWindow chart(setup("0"));
    chart.resize(900, 600);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    placeBlock(chart, {200, 100}, "Board");
    placeBlock(chart, {100, 260}, "Sales");
    placeBlock(chart, {320, 260}, "Plant");
    ASSERT_EQ(chart.Blocks().size(), 3u);
    EXPECT_EQ(chart.Blocks()[0]->Caption(), "Board");
    EXPECT_EQ(chart.Blocks()[2]->Caption(), "Plant");

    // Not one tree yet: the check names the last root, and nothing is stored.
    drawLine(chart, {200, 100}, {100, 260});
    tool(chart, "mi_saveorgan");
    EXPECT_EQ(messages, QStringList{"error in Plant"});
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_POS"), "0");

    messages.clear();
    drawLine(chart, {200, 100}, {320, 260});
    tool(chart, "mi_saveorgan");
    ASSERT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    const QString head = chart.HeadKey();
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_POS"), "3");
    const QString plant = w.value("SELECT OV_POS FROM OV_POS WHERE POS_D = 'Plant'");
    EXPECT_EQ(w.value("SELECT DCODE FROM OV_POS WHERE OV_POS = :K", {plant}), head + "-" + plant);
    EXPECT_EQ(w.value("SELECT PARENT_POS FROM OV_POS WHERE OV_POS = :K", {plant}), head);
    EXPECT_EQ(w.value("SELECT CHILD_COUNT FROM OV_POS WHERE OV_POS = :K", {head}), "2");
    // Read back, the blocks carry the keys the server gave them.
    EXPECT_EQ(chart.Blocks()[2]->Key(), plant.toLongLong());
    shoot(chart, "organogram_setup.png");

    OrganogramWindow again(setup(head));
    again.resize(900, 600);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    ASSERT_EQ(again.Blocks().size(), 3u);
    EXPECT_EQ(again.Lines().size(), 2u);
    EXPECT_EQ(again.Blocks()[1]->Caption(), "Sales");
    EXPECT_EQ(again.windowTitle(), "Organogram : Board");

    // A stored block taken away goes with the next save.
    again.Scene()->clearSelection();
    again.Blocks()[1]->setSelected(true);
    QTest::keyClick(again.View(), Qt::Key_Delete);
    ASSERT_EQ(again.Blocks().size(), 2u);
    tool(again, "mi_saveorgan");
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_POS WHERE POS_D = 'Sales'"), "0");
    EXPECT_EQ(w.value("SELECT CHILD_COUNT FROM OV_POS WHERE OV_POS = :K", {head}), "1");
}

TEST_F(OrganogramPath, ABlockWithALineToItselfIsRefused)
{
    OrganogramWindow chart(setup("0"));
    chart.resize(700, 500);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    placeBlock(chart, {200, 100}, "Solo");
    drawLine(chart, {180, 95}, {220, 105});
    tool(chart, "mi_saveorgan");
    EXPECT_EQ(messages, QStringList{"circular reference in Solo"});
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_POS"), "0");
}

// The chart's menus by the mouse: the zoom steps, the rulers and the grid of "View", the
// print preview of "File" showing the drawing on its page, "Edit Text" of "Object" on the
// selected block; "Run Activity" opens the jobs of a stored position and refuses one not
// saved yet; a diagram file opened over unsaved changes asks first.
TEST_F(OrganogramPath, TheMenusZoomShowRulersPreviewEditAndRunTheSelectedPosition)
{
    OrganogramSetup s = setup("0");
    QStringList commands, asked;
    s.runCommand = [&](const QString& command, const QStringList& arguments) {
        commands << command + "(" + arguments.join(",") + ")";
    };
    QString chosen;
    s.chooseFile = [&](const QString& title, const QString& filter) {
        asked << title + "|" + filter;
        return chosen;
    };
    const QString myEdits = w.dir.filePath("My Edits");
    ASSERT_TRUE(QDir().mkpath(myEdits));
    s.myEditsFolder = myEdits;
    bool yes = false;
    s.ask = [&](const QString& question) {
        asked << question;
        return yes;
    };
    OrganogramWindow chart(s);
    chart.resize(900, 600);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    const auto menuPick = [&](const QStringList& path) {
        QMenuBar* bar = chart.MenuBar();
        QMenu* menu = nullptr;
        for (QAction* top : bar->actions())
            if (top->text() == path.first())
                menu = top->menu();
        ASSERT_NE(menu, nullptr) << path.first().toStdString();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        for (qsizetype i = 1; i < path.size(); ++i) {
            QAction* item = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == path[i])
                    item = a;
            ASSERT_NE(item, nullptr) << path[i].toStdString();
            if (!item->menu()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                continue;
            }
            // A sub-menu opens by the arrow key on its item.
            menu->setActiveAction(item);
            QTest::keyClick(menu, Qt::Key_Right);
            menu = item->menu();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        }
    };

    // The zoom list in its order, each step setting the canvas's scale.
    QMenu* view = nullptr;
    for (QAction* top : chart.MenuBar()->actions())
        if (top->text() == "View")
            view = top->menu();
    ASSERT_NE(view, nullptr);
    QStringList zoomSteps;
    for (QAction* a : view->actions())
        if (a->menu())
            for (QAction* step : a->menu()->actions())
                zoomSteps << (step->isSeparator() ? "-" : step->text());
    EXPECT_EQ(zoomSteps, (QStringList{"100 %", "-", "300 %", "150 %", "75 %", "50 %", "25 %", "10 %"}));
    menuPick({"View", "Zoom", "50 %"});
    EXPECT_DOUBLE_EQ(chart.View()->Zoom(), 0.5);
    menuPick({"View", "Zoom", "100 %"});
    EXPECT_DOUBLE_EQ(chart.View()->Zoom(), 1.0);

    EXPECT_TRUE(chart.TopRuler()->isVisible());
    menuPick({"View", "Top ruler"});
    EXPECT_FALSE(chart.TopRuler()->isVisible());
    EXPECT_TRUE(chart.LeftRuler()->isVisible());
    menuPick({"View", "Top ruler"});
    EXPECT_TRUE(chart.TopRuler()->isVisible());

    placeBlock(chart, {200, 100}, "Board");
    placeBlock(chart, {200, 260}, "Sales");
    drawLine(chart, {200, 100}, {200, 260});

    // Not saved yet: the position cannot be run.
    chart.Scene()->clearSelection();
    chart.Blocks()[1]->setSelected(true);
    tool(chart, "acRunActivity");
    EXPECT_EQ(messages, QStringList{"You must save first the Organogram to database!"});
    EXPECT_TRUE(commands.isEmpty());

    // "Edit Text": the selected block's name typed anew.
    menuPick({"Object", "Edit Text"});
    QTest::keyClicks(chart.View()->viewport(), "Sales desk");
    QTest::keyClick(chart.View()->viewport(), Qt::Key_Return);
    EXPECT_EQ(chart.Blocks()[1]->Caption(), "Sales desk");

    messages.clear();
    tool(chart, "mi_saveorgan");
    ASSERT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    const QString sales = w.value("SELECT OV_POS FROM OV_POS WHERE POS_D = 'Sales desk'");
    ASSERT_FALSE(sales.isEmpty());
    // The drawing and its layout went through the client's files: the reload left the
    // stored layout in "_dddd", the drawing sent is in "_dddd1".
    const auto fileText = [&](const char* name) {
        QFile file(QDir(myEdits).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_TRUE(fileText("_dddd1").contains("Sales desk"));
    // The drawing is stored in the layout file's form: a block a node, with its place.
    const QString stored = w.value("SELECT DDATA FROM OV_POS WHERE DHEAD = '1'");
    EXPECT_TRUE(stored.startsWith("[OPTIONS]")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("descr1=Sales desk\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("[CONNS]\nSteps10=0\nSteps20=1\n")) << stored.toStdString();
    EXPECT_TRUE(fileText("_dddd").contains("[OPTIONS]"));
    EXPECT_TRUE(fileText("_dddd").contains("data_id1=" + sales)) << fileText("_dddd").toStdString();
    chart.Scene()->clearSelection();
    chart.Blocks()[1]->setSelected(true);
    tool(chart, "acRunActivity");
    EXPECT_EQ(commands, QStringList{"OpenFormTop(ptBrowse,OV_ORGAN_JOBS_B.FM,QRY.DATA," + sales + ")"});

    // The print preview: the page holds the drawing (dark pixels of the blocks' frames and
    // names) and is white elsewhere.
    menuPick({"File", "Print Preview"});
    auto* preview = dynamic_cast<DiagramPrintPreview*>(chart.findChild<QDialog*>("PrintPreview"));
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    const QImage page = preview->PageImage();
    int dark = 0;
    for (int y = 0; y < page.height() / 2; ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
    EXPECT_EQ(qGray(page.pixel(page.width() - 5, page.height() - 5)), 255);
    shoot(*preview, "organogram_preview.png");
    preview->close();

    // A diagram file over unsaved changes: asked first; No keeps the drawing.
    const QString file = w.dir.filePath("other.dgr");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(R"({"blocks":[{"x":0,"y":0,"text":"Elsewhere","key":"0"}],"lines":[]})");
    }
    chosen = file;
    chart.Blocks()[0]->moveBy(10, 0);  // a change
    ASSERT_TRUE(chart.Modified());
    asked.clear();
    tool(chart, "acOpenDiagram");
    EXPECT_EQ(asked, (QStringList{"Select diagram file|Diagram files (*.dgr);;All files (*.*)",
                                  "Open new diagram and discard current changes?"}));
    EXPECT_EQ(chart.Blocks().size(), 2u);
    yes = true;
    tool(chart, "acOpenDiagram");
    ASSERT_EQ(chart.Blocks().size(), 1u);
    EXPECT_EQ(chart.Blocks()[0]->Caption(), "Elsewhere");
    EXPECT_FALSE(chart.Modified());
}

// A diagram file of exactly the largest size opens; one byte more is refused with its
// name and the size, and the drawing on the screen stays.
TEST_F(OrganogramPath, ADiagramFileOfTheLargestSizeOpensAndOneByteMoreIsRefused)
{
    constexpr qint64 kLargest = 16LL * 1024 * 1024;
    OrganogramSetup s = setup("0");
    const QString file = w.dir.filePath("large.dgr");
    s.chooseFile = [&](const QString&, const QString&) { return file; };
    OrganogramWindow chart(s);
    chart.resize(700, 500);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    placeBlock(chart, {200, 100}, "Board");

    const QByteArray drawing = R"({"blocks":[{"x":0,"y":0,"text":"Elsewhere","key":"0"}],"lines":[]})";
    const auto writeOfSize = [&](qint64 size) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(drawing.leftJustified(size, ' '));  // trailing blanks a drawing may have
    };
    ASSERT_NO_FATAL_FAILURE(writeOfSize(kLargest + 1));
    messages.clear();
    tool(chart, "acOpenDiagram");
    EXPECT_EQ(messages, QStringList{"The file " + file + " is larger than a diagram (16 MB)"});
    ASSERT_EQ(chart.Blocks().size(), 1u);
    EXPECT_EQ(chart.Blocks()[0]->Caption(), "Board");

    ASSERT_NO_FATAL_FAILURE(writeOfSize(kLargest));
    messages.clear();
    tool(chart, "acOpenDiagram");
    EXPECT_EQ(messages, QStringList{});
    ASSERT_EQ(chart.Blocks().size(), 1u);
    EXPECT_EQ(chart.Blocks()[0]->Caption(), "Elsewhere");
}

TEST_F(DiagramWindows, TheTopologyGrowsNumberedPlacesAndKeepsThoseWithChildren)
{
    TreeDiagramSetup setup = projectSetup("");
    setup.kind = TreeKind::Topology;
    TreeDiagramWindow window(setup);
    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.Steps().size(), 1u);
    EXPECT_EQ(window.Steps()[0].caption, "topology name");
    EXPECT_EQ(window.findChild<QToolButton*>("btn_list"), nullptr);

    // On the placeholder: a root place and its first child.
    clickButton(window, "job_block");
    clickBlock(window, 0);
    ASSERT_EQ(window.Steps().size(), 2u) << messages.join("; ").toStdString();
    const QString root = window.Steps()[0].id;
    EXPECT_EQ(w.value("SELECT TITLE || '/' || TLEVEL || '/' || TCODE FROM OV_TOPO WHERE OV_TOPO = :K", {root}),
              "New Topo/1/" + root);
    EXPECT_EQ(window.Steps()[1].code, root + "-" + window.Steps()[1].id);

    clickButton(window, "job_block");
    clickBlock(window, 1);
    ASSERT_EQ(window.Steps().size(), 3u);
    // A place with places under it stays; a leaf goes.
    clickBlock(window, 1);
    clickButton(window, "del_block");
    EXPECT_EQ(window.Steps().size(), 3u);
    clickBlock(window, 2);
    clickButton(window, "del_block");
    EXPECT_EQ(window.Steps().size(), 2u);
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM OV_TOPO"), "2");
}

TEST_F(OrganogramPath, InUseTheMenuOpensOnlyOverTheUsersDepartment)
{
    w.execute("INSERT INTO OV_POS (OV_POS, POS_D, DHEAD, DLEVEL, DCODE, PARENT_POS, IS_DEP) VALUES (12, 'Board', "
              "'1', 0, '12', 12, '1')");
    w.execute("INSERT INTO OV_POS (OV_POS, POS_D, DLEVEL, DCODE, PARENT_POS, IS_DEP) VALUES (15, 'Sales', 1, "
              "'12-15', 12, '1')");
    w.execute("INSERT INTO OV_POS (OV_POS, POS_D, DLEVEL, DCODE, PARENT_POS, IS_DEP) VALUES (16, 'Plant', 1, "
              "'12-16', 12, '1')");
    w.execute("INSERT INTO OV_ORGAN (KUSER, OV_POS) SELECT OV_USER, 15 FROM OV_USER WHERE UNAME = 'maria'");
    // A chart stored before charts took the layout file's form is read as it was; its text
    // now is the layout file's, which reads back to the same drawing.
    const QString earlier = R"({"blocks":[{"x":0,"y":0,"text":"Board","key":"12"},{"x":-150,"y":150,"text":"Sales",)"
                            R"("key":"15"},{"x":150,"y":150,"text":"Plant","key":"16"}],"lines":[{"from":0,"to":1},)"
                            R"({"from":0,"to":2},{"from":1,"to":-1,"x":-150,"y":320}]})";
    w.execute("UPDATE OV_POS SET DDATA = :D WHERE OV_POS = 12", {earlier});
    {
        OrganogramWindow drawn(setup("12"));
        drawn.LoadDiagramText(earlier);
        OrganogramWindow again(setup("12"));
        again.LoadDiagramText(drawn.DiagramText());
        ASSERT_EQ(again.Blocks().size(), 3u);
        EXPECT_EQ(again.Blocks()[1]->Caption(), "Sales");
        EXPECT_EQ(again.Blocks()[1]->Key(), 15);
        EXPECT_EQ(again.Blocks()[2]->pos(), QPointF(150, 150));
        ASSERT_EQ(again.Lines().size(), 3u);
        EXPECT_EQ(again.Lines()[1].target, again.Blocks()[2]);
        EXPECT_EQ(again.Lines()[2].target, nullptr);
        EXPECT_EQ(again.Lines()[2].looseEnd, QPointF(-150, 320));
        EXPECT_EQ(again.DiagramText(), drawn.DiagramText());
    }

    OrganogramSetup running = setup("12");
    running.mode = "running";
    running.user = "maria";
    running.administrator = false;
    QStringList commands;
    running.runCommand = [&](const QString& command, const QStringList& arguments) {
        commands << command + "(" + arguments.join(",") + ")";
    };
    OrganogramWindow chart(running);
    chart.resize(800, 500);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    ASSERT_EQ(chart.Blocks().size(), 3u);
    EXPECT_TRUE(chart.findChild<QToolBar*>("ToolBar2")->isHidden());

    QTest::mouseMove(chart.View()->viewport(),
                     viewPoint(chart.View(), chart.Blocks()[2]->sceneBoundingRect().center()));
    QTest::qWait(20);
    EXPECT_FALSE(chart.RunningMenu()->isVisible());
    QTest::mouseMove(chart.View()->viewport(),
                     viewPoint(chart.View(), chart.Blocks()[1]->sceneBoundingRect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.RunningMenu()->isVisible(); }));
    shoot(chart, "organogram_running.png");
    QTest::keyClick(chart.RunningMenu(), Qt::Key_Down);
    QTest::keyClick(chart.RunningMenu(), Qt::Key_Return);
    EXPECT_EQ(commands, QStringList{"OpenFormTop(ptBrowse,OV_ORGANOGRAMME_JOBS_B.FM,QRY.DATA,FILTER_DEPART,15)"});
}

// A chart stored in the earlier form is drawn as far as the most blocks a chart holds: of
// one block more, its first 10,000.
TEST_F(OrganogramPath, AnEarlierChartIsDrawnUpToTheMostBlocks)
{
    QString blocks, lines;
    for (int i = 0; i <= kMaxLayoutNodes; ++i) {
        blocks += QStringLiteral(R"({"x":%1,"y":0,"text":"B%1","key":"0"},)").arg(i);
        lines += QStringLiteral(R"({"from":%1,"to":%2,"x":0,"y":0},)").arg(i).arg(i + 1);
    }
    blocks.chop(1);
    lines.chop(1);
    OrganogramWindow drawn(setup("12"));
    drawn.LoadDiagramText(QStringLiteral(R"({"blocks":[%1],"lines":[%2]})").arg(blocks, lines));
    ASSERT_EQ(drawn.Blocks().size(), size_t(kMaxLayoutNodes));
    EXPECT_EQ(drawn.Blocks().back()->Caption(), QStringLiteral("B%1").arg(kMaxLayoutNodes - 1));
    EXPECT_EQ(drawn.Lines().size(), size_t(kMaxLayoutNodes));
}

}  // namespace
}  // namespace zentra::diagrams
