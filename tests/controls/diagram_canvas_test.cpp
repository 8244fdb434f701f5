// The diagram canvas as a user meets it: Ctrl+wheel zooms within its bounds, the middle
// button pans, the connectors' legs and heads, and a tall diagram printing on more pages.
#include "controls/diagram_canvas.h"
#include "tests/support/screen_input.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Drives the diagram view with simulated wheel and mouse input and checks the zoom and the scroll
// bars afterwards, as the view's state is visible there. The connector tests need no window: they
// compare the computed path points and look at the arrow head, a child item of the connector. The
// printing test writes PDF files to a temporary folder and counts their pages. Tests that send
// input first show the view and wait until it is exposed.
void wheel(DiagramView& view, int notches, Qt::KeyboardModifiers modifiers)
{
    test::screen::Wheel(view.viewport(), notches, modifiers);
}

TEST(DiagramCanvas, ElbowPathsRunInHorizontalAndVerticalLegs)
{
    struct Case {
        QPointF from, to;
        Qt::Orientation first;
        QPolygonF expected;
    };
    // The turn lies halfway along the first direction: from (0,0) to (100,60) it comes at y = 30
    // when starting vertically and at x = 50 when starting horizontally. Points that share an x or
    // y give a single leg, whichever direction is asked for.
    const Case cases[] = {
        {{0, 0}, {100, 60}, Qt::Vertical, QPolygonF{{0, 0}, {0, 30}, {100, 30}, {100, 60}}},
        {{0, 0}, {100, 60}, Qt::Horizontal, QPolygonF{{0, 0}, {50, 0}, {50, 60}, {100, 60}}},
        {{10, 5}, {10, 90}, Qt::Horizontal, QPolygonF{{10, 5}, {10, 90}}},  // in line: one leg
        {{80, 40}, {0, 40}, Qt::Vertical, QPolygonF{{80, 40}, {0, 40}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElbowPath(c.from, c.to, c.first), c.expected) << c.from.x() << "," << c.from.y();
}

TEST(DiagramCanvas, AConnectorsHeadPointsAlongItsLastLegAndFollowsANewPath)
{
    QGraphicsScene scene;
    auto* line = new DiagramConnector(ElbowPath({0, 0}, {100, 60}, Qt::Vertical), QPen(Qt::black));
    scene.addItem(line);
    ASSERT_EQ(line->childItems().size(), 1);
    // The cast is unchecked and relies on the head being the connector's only child, which the
    // assertion before it confirms.
    auto* head = static_cast<QGraphicsPolygonItem*>(line->childItems().front());
    // The polygon's first point is the tip and sits on the end of the path.
    EXPECT_EQ(head->polygon().front(), QPointF(100, 60));
    EXPECT_LT(head->polygon()[1].y(), 60);  // the head's back lies above a downward tip

    // Both ends have y = 0, so the path is one horizontal leg although a vertical start is asked
    // for. The head pointer is used again below, so SetPath has to update the same item and not
    // replace it.
    line->SetPath(ElbowPath({0, 0}, {200, 0}, Qt::Vertical));
    EXPECT_EQ(head->polygon().front(), QPointF(200, 0));
    EXPECT_LT(head->polygon()[1].x(), 200);
    EXPECT_TRUE(DiagramConnector(QPolygonF{{0, 0}, {5, 5}}, QPen(), false).childItems().isEmpty());
}

TEST(DiagramCanvas, CtrlWheelZoomsWithinBoundsAndAPlainWheelScrolls)
{
    QGraphicsScene scene(0, 0, 4000, 4000);
    DiagramView view;
    view.setScene(&scene);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    wheel(view, 1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.25);
    EXPECT_DOUBLE_EQ(view.transform().m11(), 1.25);
    // Each notch is a factor of 1.25, so two back from 1.25 give 1.25 / 1.5625 = 0.8.
    wheel(view, -2, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.8);
    // Unbounded, 40 notches would multiply the zoom by several thousand, so the result can only be
    // the limit.
    for (int i = 0; i < 40; ++i)
        wheel(view, 1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.Zoom(), DiagramView::kMaxZoom);
    for (int i = 0; i < 80; ++i)
        wheel(view, -1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.Zoom(), DiagramView::kMinZoom);

    view.SetZoom(1);
    // Read after the zoom is reset, because zooming changes the scroll range and position.
    const int before = view.verticalScrollBar()->value();
    wheel(view, -1, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);
    EXPECT_GT(view.verticalScrollBar()->value(), before);
}

TEST(DiagramCanvas, TheMiddleButtonPansAndTheLeftOnePansOnlyAReadOnlyDiagram)
{
    QGraphicsScene scene(0, 0, 4000, 4000);
    DiagramView view;
    view.setScene(&scene);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto drag = [&view](Qt::MouseButton button) {
        // The pointer moves 50 left and 40 up. The content follows it, so the scroll bars grow by
        // 50 and 40.
        test::screen::Drag(view.viewport(), QPoint(200, 150), QPoint(150, 110), {}, 1, button);
    };
    const QPoint start(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    drag(Qt::MiddleButton);
    EXPECT_EQ(view.horizontalScrollBar()->value(), start.x() + 50);
    EXPECT_EQ(view.verticalScrollBar()->value(), start.y() + 40);

    const int x = view.horizontalScrollBar()->value();
    drag(Qt::LeftButton);  // interactive: the left button belongs to the blocks
    EXPECT_EQ(view.horizontalScrollBar()->value(), x);
    // With no blocks to operate, the left button now pans as the middle one does.
    view.setInteractive(false);
    drag(Qt::LeftButton);
    EXPECT_EQ(view.horizontalScrollBar()->value(), x + 50);
}

TEST(DiagramCanvas, ATallDiagramPrintsOnSeveralPagesAndAnEmptyOneOnOne)
{
    QTemporaryDir dir;
    const auto pages = [](const QString& file) {
        QFile pdf(file);
        if (!pdf.open(QIODevice::ReadOnly))
            return -1;
        // Counts the page objects in the raw PDF text. The newline in the pattern keeps the "/Type
        // /Pages" tree node out of the count. A file that cannot be opened gives -1, which fails
        // either check below.
        return static_cast<int>(pdf.readAll().count("/Type /Page\n"));
    };
    QGraphicsScene scene;
    DiagramView view;
    view.setScene(&scene);
    scene.addRect(0, 0, 300, 200);
    ASSERT_TRUE(view.PrintToPdf(dir.filePath("short.pdf")));
    EXPECT_EQ(pages(dir.filePath("short.pdf")), 1);

    // 3,000 pixels at their own size (about 80 cm) need three A4 pages or more.
    for (int i = 0; i < 30; ++i)
        scene.addRect(0, i * 100, 300, 80);
    ASSERT_TRUE(view.PrintToPdf(dir.filePath("tall.pdf")));
    EXPECT_GE(pages(dir.filePath("tall.pdf")), 3);
}

}  // namespace
}  // namespace zentra
